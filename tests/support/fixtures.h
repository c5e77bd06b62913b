// fixtures.h - small helpers shared by the tests: temporary working directories and files.
#pragma once
#include <string>
#include <vector>

// A fresh temporary directory that becomes the working directory for the fixture's life, and is
// removed (with everything in it) afterwards; the previous working directory is restored.
class TempWorkDir {
 public:
  TempWorkDir();
  ~TempWorkDir();
  TempWorkDir(const TempWorkDir&) = delete;
  TempWorkDir& operator=(const TempWorkDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Writes bytes to a file (creating parent folders); returns false on failure.
bool WriteFile(const std::string& path, const std::string& bytes);
// Reads a whole file; empty when missing.
std::string ReadFile(const std::string& path);

// A valid 2x1 RGBA PNG (an opaque red pixel and a half-transparent red one), for fixtures that need a
// picture file that loads.
std::string TinyPng();

// Records every kit operation while alive (the kit's call trace), in order.
struct RecordedCall {
  std::string op;
  std::vector<double> args;
  std::string text;
};
class TraceRecorder {
 public:
  TraceRecorder();
  ~TraceRecorder();
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;
  std::vector<RecordedCall> calls;
  // The calls named op, in order.
  std::vector<RecordedCall> Named(const std::string& op) const;
  // How many calls named op.
  int Count(const std::string& op) const;
};
