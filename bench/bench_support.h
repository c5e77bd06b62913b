// bench_support.h - what the benchmarks share: a working folder holding the picture set, the editor's
// state for a pass with everything shown, and the summary line each figure is printed as.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "editor/editor.h"

// Makes a fresh temporary folder the working directory while alive, with a copy of the generated picture
// set (100 badges) in it, as the editor finds its files; removed again afterwards.
class BenchFolder {
 public:
  BenchFolder();
  ~BenchFolder();
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string previous_, path_;
};

// Starts the editor on the headless kit with a script that holds the pointer still over no control and
// loops, types both lines, shows the badge, and runs passes until every animation has come to rest.
// EndEditor shuts it down again. When the start fails the benchmark is skipped with the error, the
// editor is shut down already and the result is false.
bool StartEditorAtRest(EditorState& s, benchmark::State& state);
