// startup_bench.cpp - the editor's start, from StartKit to the first present, with 100 badges.
//
// BM_Startup times StartEditor: the kit's start, the loading step (the face name, five fonts, every plate
// picture and the 100 rank badges found by the file search), the initial values and the first present.
// The shut-down after each start is not timed. BM_StartupBaseline decodes the same picture files with
// libpng alone into 8-bit RGBA: the floor that reading the pictures sets.
#include <benchmark/benchmark.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "platform/headless.h"

namespace fs = std::filesystem;

namespace {

void BM_Startup(benchmark::State& state) {
  BenchFolder folder;
  for (auto _ : state) {
    HeadlessReset();
    EditorState s;
    const int started = StartEditor(s);
    state.PauseTiming();
    const bool allBadges = s.badgeCount == 100;
    EndEditor(s);
    state.ResumeTiming();
    if (started != 0 || !allBadges) {
      state.SkipWithError("the editor did not start with 100 badges");
      break;
    }
  }
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);

void BM_StartupBaseline(benchmark::State& state) {
  BenchFolder folder;
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator("Graphs"))
    if (entry.is_regular_file() && entry.path().extension() == ".png") files.push_back(entry.path().string());
  std::vector<unsigned char> pixels;
  for (auto _ : state) {
    for (const std::string& file : files) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_file(&image, file.c_str())) {
        state.SkipWithError("libpng could not read a picture");
        return;
      }
      image.format = PNG_FORMAT_RGBA;
      pixels.resize(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        state.SkipWithError("libpng could not decode a picture");
        return;
      }
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_StartupBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
