// main.cpp - runs the benchmarks and ends with one line per figure beside its baseline:
//
//   NAME: VALUE UNIT (baseline VALUE UNIT, ratio R)
//
// for NAME pass, startup and save, each pairing BM_<Name> with BM_<Name>Baseline, and for the refusal of
// the two broken pictures, each against BM_RefuseBaseline. A figure is the median
// of the repetitions when the run repeats (--benchmark_repetitions), else the single run's time per
// iteration. A pair with a missing or failed side prints nothing; the program then gives 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Figure {
  double time = 0;
  std::string unit;
  bool median = false;
};

// The console output as usual, and the figures kept for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Coloured only on a terminal.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !isMedian) continue;
      const std::string name = run.run_name.function_name;
      Figure& f = figures_[name];
      if (f.median && !isMedian) continue;
      f = Figure{run.GetAdjustedRealTime(), benchmark::GetTimeUnitString(run.time_unit), isMedian};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints the summary; false when a pair is incomplete.
  bool PrintSummary() const {
    const char* names[][3] = {{"pass", "BM_Pass", "BM_PassBaseline"},
                              {"startup", "BM_Startup", "BM_StartupBaseline"},
                              {"save", "BM_Save", "BM_SaveBaseline"},
                              {"refuse zeros", "BM_RefuseZeros", "BM_RefuseBaseline"},
                              {"refuse signature and zeros", "BM_RefuseSignatureZeros", "BM_RefuseBaseline"}};
    bool complete = true;
    std::printf("\n");
    for (const auto& n : names) {
      const auto figure = figures_.find(n[1]);
      const auto baseline = figures_.find(n[2]);
      if (figure == figures_.end() || baseline == figures_.end() || baseline->second.time <= 0) {
        complete = false;
        continue;
      }
      std::printf("%s: %.4g %s (baseline %.4g %s, ratio %.3g)\n", n[0], figure->second.time,
                  figure->second.unit.c_str(), baseline->second.time, baseline->second.unit.c_str(),
                  ToSeconds(figure->second) / ToSeconds(baseline->second));
    }
    std::fflush(stdout);
    return complete;
  }

 private:
  static double ToSeconds(const Figure& f) {
    if (f.unit == "ns") return f.time * 1e-9;
    if (f.unit == "us") return f.time * 1e-6;
    if (f.unit == "ms") return f.time * 1e-3;
    return f.time;
  }
  std::map<std::string, Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.PrintSummary() ? 0 : 1;
}
