// pass_bench.cpp - one pass of the frame loop at rest, against the least work a full redraw can do.
//
// BM_Pass runs RunPass on the headless kit: the pump, the clear, all ten steps (the plate with both
// lines and the badge, every control drawn) and the present, which copies nothing and waits for
// nothing. It also reports how many heap allocations a pass makes, process-wide. BM_PassBaseline is one
// memset of a 740x160x4 buffer, the size of the back buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/alloc_count.h"
#include "bench/bench_support.h"

namespace {

void BM_Pass(benchmark::State& state) {
  BenchFolder folder;
  EditorState s;
  if (!StartEditorAtRest(s, state)) return;
  const std::int64_t before = AllocationsSoFar();
  std::int64_t passes = 0;
  for (auto _ : state) {
    if (RunPass(s) != 0) {
      state.SkipWithError("the pass ended the loop");
      break;
    }
    ++passes;
  }
  const std::int64_t after = AllocationsSoFar();
  if (before >= 0 && passes > 0)
    state.counters["allocs_per_pass"] = static_cast<double>(after - before) / static_cast<double>(passes);
  EndEditor(s);
}
BENCHMARK(BM_Pass)->Unit(benchmark::kMicrosecond);

void BM_PassBaseline(benchmark::State& state) {
  std::vector<unsigned char> buffer(740 * 160 * 4);
  for (auto _ : state) {
    std::memset(buffer.data(), 0, buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PassBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
