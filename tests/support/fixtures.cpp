#include "support/fixtures.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/trace.h"

namespace fs = std::filesystem;

TempWorkDir::TempWorkDir() {
  previous_ = fs::current_path().string();
  std::string templ = (fs::temp_directory_path() / "quellith-test-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  if (!made) std::abort();
  path_ = made;
  fs::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
  std::error_code ec;
  fs::current_path(previous_, ec);
  fs::remove_all(path_, ec);
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TinyPng() {
  static const char bytes[] =
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01"
      "\x08\x06\x00\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x0e\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
      "\x42\x0d\x00\x0f\x7a\x03\x7e\x77\xe9\x7f\x97\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
  return std::string(bytes, sizeof bytes - 1);
}

static void RecordCall(const KitCall& call, void* user) {
  auto* recorder = static_cast<TraceRecorder*>(user);
  RecordedCall r;
  r.op = call.op;
  r.args.assign(call.args, call.args + call.argCount);
  if (call.text) r.text = call.text;
  recorder->calls.push_back(std::move(r));
}

TraceRecorder::TraceRecorder() { SetKitObserver(RecordCall, this); }
TraceRecorder::~TraceRecorder() { SetKitObserver(nullptr, nullptr); }

std::vector<RecordedCall> TraceRecorder::Named(const std::string& op) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : calls)
    if (c.op == op) out.push_back(c);
  return out;
}

int TraceRecorder::Count(const std::string& op) const {
  int n = 0;
  for (const RecordedCall& c : calls) n += c.op == op ? 1 : 0;
  return n;
}
