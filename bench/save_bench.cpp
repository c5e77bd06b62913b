// save_bench.cpp - one save of the plate rectangle, against writing as many raw bytes.
//
// BM_Save brings the editor to rest (both lines typed, the badge shown, the plate in place) and then
// times the save the editor makes: SaveRectAsPng of the 210x66 plate rectangle at (0, 10) of the back
// buffer into 1P_NamePlate.png, written to a temporary name and renamed. BM_SaveBaseline writes the
// same number of raw bytes (210 * 66 * 4) with fopen, fwrite, fclose and the same rename: the floor set
// by the file system alone. Both run in a fresh temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "bench/bench_support.h"
#include "platform/kit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kX1 = 0, kY1 = 10, kX2 = 210, kY2 = 76;

void BM_Save(benchmark::State& state) {
  BenchFolder folder;
  EditorState s;
  if (!StartEditorAtRest(s, state)) return;
  for (auto _ : state) {
    if (SaveRectAsPng(kX1, kY1, kX2, kY2, "1P_NamePlate.png", -1) != 0) {
      state.SkipWithError("SaveRectAsPng refused the rectangle");
      break;
    }
  }
  std::error_code ec;
  state.counters["file_bytes"] = static_cast<double>(fs::file_size("1P_NamePlate.png", ec));
  EndEditor(s);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_SaveBaseline(benchmark::State& state) {
  BenchFolder folder;
  std::vector<unsigned char> bytes(static_cast<size_t>(kX2 - kX1) * (kY2 - kY1) * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 31);
  for (auto _ : state) {
    FILE* f = std::fopen(".1P_NamePlate.raw.tmp", "wb");
    const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = f && std::fclose(f) == 0;
    if (!written || !closed || std::rename(".1P_NamePlate.raw.tmp", "1P_NamePlate.raw") != 0) {
      state.SkipWithError("raw write failed");
      break;
    }
  }
}
BENCHMARK(BM_SaveBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
