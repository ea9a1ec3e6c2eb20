// Growth of the server's input handling with the size of one statement: a date text behind N
// blanks on each side (qb_store trims them), and a statement of N lines piped into the shell.
// Both must grow linearly: ten times the input, about ten times the time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/bench_data.h"
#include "bench/figures.h"
#include "platform/engine/connection.h"
#include "platform/engine/statement.h"
#include "server/server.h"
#include "server/shell.h"

namespace {

constexpr int kRepetitions = 3;
constexpr int64_t kSmallBlanks = 100'000;
constexpr int64_t kLargeBlanks = 1'000'000;
constexpr int64_t kSmallLines = 20'000;
constexpr int64_t kLargeLines = 200'000;

std::filesystem::path WorkDir() {
  std::filesystem::path dir = BenchDataPath("server_input");
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_DateBlanks(benchmark::State& state) {
  auto conn = qb::engine::Connection::Open(":memory:");
  const std::string blanks(size_t(state.range(0)), ' ');
  const std::string text = blanks + "24.12.2024" + blanks;
  qb::engine::Statement st(conn->db(), "SELECT qb_store('D', ?1)");
  for (auto _ : state) {
    st.Reset();
    st.BindText(1, text);
    if (!st.Step() || st.ColumnText(0) != "2024-12-24") state.SkipWithError("wrong date");
  }
}

// One SELECT over a VALUES list of N lines, read by the shell from a file on standard input.
void BM_ShellLines(benchmark::State& state) {
  const auto dir = WorkDir();
  const std::string input = (dir / ("lines_" + std::to_string(state.range(0)) + ".sql")).string();
  {
    std::ofstream out(input);
    out << "SELECT count(*) AS n FROM (VALUES\n";
    for (int64_t i = 1; i < state.range(0); ++i) out << "(" << i << "),\n";
    out << "(0));\n";
  }
  qb::server::Server server((dir / "shell.db").string(), dir);
  auto session = server.Connect();
  std::ostringstream sink;
  auto* saved = std::cout.rdbuf(sink.rdbuf());
  for (auto _ : state) {
    if (!std::freopen(input.c_str(), "r", stdin)) state.SkipWithError("cannot read the input");
    std::cin.clear();
    if (qb::server::RunShell(*session, qb::server::OutputFormat::kCsv) != 0) state.SkipWithError("shell failed");
  }
  std::cout.rdbuf(saved);
  const std::string count_line = std::string("\n").append(std::to_string(state.range(0)));
  if (sink.str().find(count_line) == std::string::npos) state.SkipWithError("wrong count");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Repeated(benchmark::RegisterBenchmark("BM_DateBlanks", BM_DateBlanks), kRepetitions)
      ->Arg(kSmallBlanks)->Arg(kLargeBlanks)->Unit(benchmark::kMillisecond)->Iterations(3);
  Repeated(benchmark::RegisterBenchmark("BM_ShellLines", BM_ShellLines), kRepetitions)
      ->Arg(kSmallLines)->Arg(kLargeLines)->Unit(benchmark::kMillisecond)->Iterations(1);
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool ok = Figure("date_blanks_growth", reporter.time[Arg("BM_DateBlanks", kLargeBlanks)],
                   reporter.time[Arg("BM_DateBlanks", kSmallBlanks)], 20.0);
  ok = Figure("shell_lines_growth", reporter.time[Arg("BM_ShellLines", kLargeLines)],
              reporter.time[Arg("BM_ShellLines", kSmallLines)], 20.0) && ok;
  return ok ? 0 : 1;
}
