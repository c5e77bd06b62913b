// save_bench.cpp - the cost of saving the name plate, as the editor does on every frame.
//
// BM_Save times SaveRectAsPng of the 210x66 plate rectangle from a headless 740x160 back buffer holding
// plate-like content (rounded boxes, bars and a gradient, so the encoder has real work). BM_SaveBaseline
// writes as many raw bytes (210 * 66 * 4) with fopen/fwrite/fclose and a rename: the floor set by the
// file system alone. Both run in a fresh temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/kit.h"

namespace fs = std::filesystem;

namespace {

constexpr int kX1 = 0, kY1 = 10, kX2 = 210, kY2 = 76;

// Makes a temporary folder the working directory while alive.
class TempFolder {
 public:
  TempFolder() : previous_(fs::current_path()) {
    std::string templ = (fs::temp_directory_path() / "quellith-bench-XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    path_ = templ;
    fs::current_path(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
  }

 private:
  fs::path previous_, path_;
};

void DrawPlate() {
  ClearTarget(nullptr);
  // A vertical gradient of thin bars, then the plate's boxes on top.
  for (int y = kY1; y < kY2; ++y)
    PaintRectangle(kX1, y, kX2, y + 1, PackColour(20 + 3 * (y - kY1), 40 + (y - kY1), 160 - 2 * (y - kY1)), 1);
  for (int x = kX1; x < kX2; x += 7)
    PaintRectangle(x, kY1, x + 3, kY2, PackColour(x, 255 - x, (x * 5) & 0xFF), 1);
  FillRoundRectSmooth(2.5f, 12.5f, 207.5f, 73.5f, 10.f, 10.f, 8, PackColour(30, 60, 140), 1, 1.f);
  FillRoundRectSmooth(2.5f, 12.5f, 207.5f, 73.5f, 10.f, 10.f, 8, PackColour(250, 220, 90), 0, 2.f);
  FillRoundRectSmooth(12.3f, 20.7f, 120.6f, 40.2f, 6.f, 6.f, 6, PackColour(240, 240, 250), 1, 1.f);
  PaintRectangle(20, 48, 190, 54, PackColour(200, 40, 40), 1);
  PaintRectangle(20, 58, 150, 62, PackColour(40, 200, 90), 1);
  for (int i = 0; i < 12; ++i)
    FillRoundRectSmooth(130.f + 6.1f * i, 22.f, 134.f + 6.1f * i, 40.f + i, 1.5f, 1.5f, 4,
                        PackColour(255, 16 * i, 0), 1, 1.f);
}

void BM_Save(benchmark::State& state) {
  HeadlessReset();
  RequestScreenMode(740, 160, 32, 60);
  if (StartKit() != 0) {
    state.SkipWithError("StartKit failed");
    return;
  }
  {
    TempFolder folder;
    DrawPlate();
    for (auto _ : state) {
      if (SaveRectAsPng(kX1, kY1, kX2, kY2, "1P_NamePlate.png", -1) != 0) {
        state.SkipWithError("SaveRectAsPng refused the rectangle");
        break;
      }
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size("1P_NamePlate.png"));
  }
  ShutDownKit();
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

void BM_SaveBaseline(benchmark::State& state) {
  TempFolder folder;
  std::vector<unsigned char> bytes(static_cast<size_t>(kX2 - kX1) * (kY2 - kY1) * 4);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 31);
  for (auto _ : state) {
    FILE* f = std::fopen(".1P_NamePlate.raw.tmp", "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0 ||
        std::rename(".1P_NamePlate.raw.tmp", "1P_NamePlate.raw") != 0) {
      state.SkipWithError("raw write failed");
      break;
    }
  }
}
BENCHMARK(BM_SaveBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
