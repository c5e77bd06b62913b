// bench_support.cpp - the benchmarks' working folder and the editor brought to rest.
#include "bench/bench_support.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/headless.h"

namespace fs = std::filesystem;

BenchFolder::BenchFolder() : previous_(fs::current_path().string()) {
  std::string templ = (fs::temp_directory_path() / "quellith-bench-XXXXXX").string();
  if (!mkdtemp(templ.data())) std::abort();
  path_ = templ;
  const fs::path from(BENCH_SAMPLES_DIR);
  fs::copy(from, path_, fs::copy_options::recursive);
  fs::current_path(path_);
}

BenchFolder::~BenchFolder() {
  std::error_code ec;
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

namespace {

// Copies text into a line and sets its length as an edit that ended would.
void SetLine(char* line, std::int32_t* length, const char* cp932) {
  std::memset(line, 0, kLineBytes);
  std::strncpy(line, cp932, kLineBytes - 1);
  *length = static_cast<std::int32_t>(std::strlen(line));
}

}  // namespace

bool StartEditorAtRest(EditorState& s, benchmark::State& state) {
  HeadlessReset();
  ScriptedPass still;
  still.mouseX = 300;  // between the controls: nothing is hovered, nothing pressed
  still.mouseY = 150;
  HeadlessSetScript({still});
  HeadlessLoopScript(true);
  bool started = StartEditor(s) == 0;
  if (started) {
    // "Grand Master of the Arcade" over "Kenji 名前" (CP932): a long title and a double-byte name.
    SetLine(s.upperLine, &s.upperLength, "Grand Master of the Arcade");
    SetLine(s.lowerLine, &s.lowerLength, "Kenji \x96\xBC\x91\x4F");
    s.badgeShown = 1;
    for (int i = 0; i < 600 && started; ++i) started = RunPass(s) == 0;
  }
  if (!started) {
    state.SkipWithError("the editor did not start");
    EndEditor(s);
  }
  return started;
}
