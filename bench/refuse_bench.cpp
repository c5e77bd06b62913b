// refuse_bench.cpp - how long the image loader takes to refuse a broken picture of 1 GiB.
//
// BM_RefuseZeros times LoadImageFile on a 1 GiB file of zero bytes (what a failed copy leaves);
// BM_RefuseSignatureZeros on a PNG signature followed by 1 GiB of zero bytes. Both files are sparse and
// must be refused (-1). BM_RefuseBaseline opens the same file, reads its first 4 KiB and closes it: the
// floor for refusing a file by its first bytes. The kit runs headless.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "platform/headless.h"
#include "platform/kit.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;

// Writes head and then extends the file by 1 GiB of zeros, without writing them.
bool MakeBrokenPicture(const char* path, const std::string& head) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool written = std::fwrite(head.data(), 1, head.size(), f) == head.size();
  if (std::fclose(f) != 0 || !written) return false;
  std::error_code ec;
  fs::resize_file(path, head.size() + kGiB, ec);
  return !ec;
}

void TimeRefusal(benchmark::State& state, const std::string& head) {
  BenchFolder folder;
  if (!MakeBrokenPicture("broken.png", head)) {
    state.SkipWithError("cannot make the broken picture");
    return;
  }
  HeadlessReset();
  if (StartKit() != 0) {
    state.SkipWithError("the kit did not start");
    return;
  }
  for (auto _ : state) {
    if (LoadImageFile("broken.png", 0) != -1) {
      state.SkipWithError("the broken picture loaded");
      break;
    }
  }
  ShutDownKit();
}

void BM_RefuseZeros(benchmark::State& state) { TimeRefusal(state, ""); }
BENCHMARK(BM_RefuseZeros)->Unit(benchmark::kMicrosecond);

void BM_RefuseSignatureZeros(benchmark::State& state) {
  TimeRefusal(state, std::string("\x89PNG\r\n\x1a\n", 8));
}
BENCHMARK(BM_RefuseSignatureZeros)->Unit(benchmark::kMicrosecond);

void BM_RefuseBaseline(benchmark::State& state) {
  BenchFolder folder;
  if (!MakeBrokenPicture("broken.png", "")) {
    state.SkipWithError("cannot make the broken picture");
    return;
  }
  unsigned char block[4096];
  for (auto _ : state) {
    const int fd = open("broken.png", O_RDONLY | O_CLOEXEC);
    if (fd < 0 || read(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block)) {
      if (fd >= 0) close(fd);
      state.SkipWithError("cannot read the file");
      break;
    }
    close(fd);
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_RefuseBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
