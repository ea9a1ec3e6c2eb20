/*
 * Makes each benchmark report its fastest repetition and turns those times into pass-or-fail
 * lines. Repeated asks the library for a "min" aggregate over the repetitions. FigureReporter
 * records per "function/args" that aggregate's real time and counters, or those of the single run
 * of an unrepeated benchmark, and still prints the console table. RunFigures initialises the
 * library, runs `prepare`, then the benchmarks, then `figures` on the filled reporter. Figure
 * compares one ratio against its limit.
 */
#include "bench/figures.h"

#include <algorithm>
#include <cstdio>

namespace {
double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
}  // namespace

benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b, int times) {
  return b->Repetitions(times)->ComputeStatistics("min", Min)->DisplayAggregatesOnly(true);
}

void FigureReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // Repeated benchmarks count by their fastest repetition, the others by their one run.
    if (run.run_type == Run::RT_Aggregate ? run.aggregate_name != "min" : run.repetitions > 1) continue;
    const std::string name = run.run_name.function_name + "/" + run.run_name.args;
    // A later run with the same key overwrites the earlier one.
    time[name] = run.GetAdjustedRealTime();
    for (const auto& [k, c] : run.counters) counter[name][k] = c.value;
  }
  // The console table still shows every run.
  ConsoleReporter::ReportRuns(runs);
}

int RunFigures(int argc, char** argv, const std::function<void()>& prepare,
               const std::function<bool(FigureReporter&)>& figures) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  prepare();
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return figures(reporter) ? 0 : 1;
}

bool Figure(const char* name, double numerator, double denominator, double limit) {
  // A key missing from the reporter's maps reads as 0 through operator[], so its figure prints
  // FAIL. Example: 110 ms against 10 ms gives ratio 11.00, which is ok under limit 12.0.
  const double ratio = denominator > 0 ? numerator / denominator : 0;
  const bool ok = denominator > 0 && numerator > 0 && ratio <= limit;
  std::printf("%s ratio=%.2f limit=%.1f %s\n", name, ratio, limit, ok ? "ok" : "FAIL");
  return ok;
}

// Arg("BM_OPTest", 10000) gives "BM_OPTest/10000", the key ReportRuns builds when the run's args
// are "10000".
std::string Arg(const char* name, int64_t n) { return std::string(name) + "/" + std::to_string(n); }
