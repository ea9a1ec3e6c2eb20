// Figure lines of the benchmark programs: "NAME ratio=R limit=L ok|FAIL", which bench/run
// collects. Figures use each benchmark's fastest repetition: other load only slows runs down.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

/// Keeps, per "function/args", the fastest repetition's real time and its counters.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  FigureReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override;

  std::map<std::string, double> time;
  std::map<std::string, std::map<std::string, double>> counter;
};

/// Runs `b` `times` times and reports the fastest as the aggregate "min" that figures use.
benchmark::internal::Benchmark* Repeated(benchmark::internal::Benchmark* b, int times);

/// A benchmark program's main: initialises the library, runs `prepare` (build data, register
/// benchmarks), runs them with a FigureReporter and hands it to `figures`, which prints the figure
/// lines and answers whether all pass. Answers the exit status.
int RunFigures(int argc, char** argv, const std::function<void()>& prepare,
               const std::function<bool(FigureReporter&)>& figures);

/// Prints the figure line; true when numerator / denominator is within the limit.
bool Figure(const char* name, double numerator, double denominator, double limit);

/// The reporter's key of a benchmark with one argument: "name/n".
std::string Arg(const char* name, int64_t n);
