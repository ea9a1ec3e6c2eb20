// Growth of the server's input handling with the size of one statement: a date text behind N
// blanks on each side (qb_store trims them), and a statement of N lines piped into the shell.
// Both must grow linearly: ten times the input, about ten times the time.
// And the memory of its output: a script whose SELECT answers ten times the rows must not take
// more memory to print them, in any format (output_memory_growth_csv, _json, _table).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "bench/alloc_counter.h"
#include "bench/bench_data.h"
#include "bench/figures.h"
#include "platform/engine/connection.h"
#include "platform/engine/statement.h"
#include "server/script_runner.h"
#include "server/server.h"
#include "server/shell.h"

namespace {

constexpr int kRepetitions = 3;
constexpr int64_t kSmallBlanks = 100'000;
constexpr int64_t kLargeBlanks = 1'000'000;
constexpr int64_t kSmallLines = 20'000;
constexpr int64_t kLargeLines = 200'000;
// Beyond the table's sizing rows at both sizes; the large result is 30 to 45 MB of text.
constexpr int64_t kSmallOutputRows = 30'000;
constexpr int64_t kLargeOutputRows = 300'000;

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

// Discards what is printed, counting its bytes and the rows in it: every row holds kRowMark
// once, in every format, and the mark does not overlap itself.
class CountingSink : public std::streambuf {
 public:
  static constexpr std::string_view kRowMark = "Position ";
  int64_t bytes = 0;
  int64_t rows = 0;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) Take(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) Take(s[i]);
    return n;
  }

 private:
  void Take(char c) {
    ++bytes;
    matched_ = c == kRowMark[matched_] ? matched_ + 1 : c == kRowMark[0] ? 1 : 0;
    if (matched_ == kRowMark.size()) {
      ++rows;
      matched_ = 0;
    }
  }
  size_t matched_ = 0;
};

// Rows of one width in every format (numbers of seven digits), so the text printed grows exactly
// with the rows.
std::string OutputScript(int64_t rows) {
  return "WITH RECURSIVE n(i) AS (SELECT 1000000 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(999'999 + rows) +
         ") SELECT i AS nr, printf('%08d', i) AS code, printf('%-60s', 'Position ' || i) AS text, "
         "i + 0.5 AS amount, '2024-12-24' AS datum FROM n;";
}

// Peak memory RunScript adds while printing the rows: live C++ heap plus SQLite's allocator,
// each above its level at the start.
void BM_OutputMemory(benchmark::State& state, qb::server::OutputFormat format) {
  const auto dir = WorkDir();
  qb::server::Server server((dir / "output.db").string(), dir);
  auto session = server.Connect();
  const std::string script = OutputScript(state.range(0));
  int64_t heap = 0, lite = 0, rows = 0, bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    std::ostream out(&sink);
    std::ostringstream err;
    const int64_t lite_start = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    bench::StartHeapCount();
    const int failed = qb::server::RunScript(*session, script, format, out, err);
    bench::StopHeapCount();
    heap = bench::HeapPeak();
    lite = sqlite3_memory_highwater(0) - lite_start;
    rows = sink.rows;
    bytes = sink.bytes;
    if (failed != 0) state.SkipWithError(("the script failed: " + err.str()).c_str());
  }
  if (rows != state.range(0)) state.SkipWithError("wrong number of rows printed");
  state.counters["rows"] = double(rows);
  state.counters["bytes"] = double(bytes);
  state.counters["heap_peak"] = double(heap);
  state.counters["sqlite_peak"] = double(lite);
  state.counters["peak_bytes"] = double(heap + lite);
}

struct OutputFigure {
  const char* benchmark;
  const char* figure;
  qb::server::OutputFormat format;
};
constexpr OutputFigure kOutputFigures[] = {
    {"BM_OutputMemoryCsv", "output_memory_growth_csv", qb::server::OutputFormat::kCsv},
    {"BM_OutputMemoryJson", "output_memory_growth_json", qb::server::OutputFormat::kJson},
    {"BM_OutputMemoryTable", "output_memory_growth_table", qb::server::OutputFormat::kTable},
};

// Both runs must have printed rows of one width: ten times the rows, ten times the bytes (less
// the header printed once).
bool OutputFigureLine(FigureReporter& reporter, const OutputFigure& f) {
  auto& large = reporter.counter[Arg(f.benchmark, kLargeOutputRows)];
  auto& small = reporter.counter[Arg(f.benchmark, kSmallOutputRows)];
  const double bytes_ratio = small["bytes"] > 0 ? large["bytes"] / small["bytes"] : 0;
  std::printf("info %s bytes=%.0f/%.0f heap_peak=%.0f/%.0f sqlite_peak=%.0f/%.0f\n", f.figure, large["bytes"],
              small["bytes"], large["heap_peak"], small["heap_peak"], large["sqlite_peak"], small["sqlite_peak"]);
  if (bytes_ratio < 9.9 || bytes_ratio > 10.0) {
    std::printf("info %s printed %.0f and %.0f bytes, not in proportion to the rows\n", f.figure, large["bytes"],
                small["bytes"]);
    return Figure(f.figure, 0, 0, 1.5);
  }
  return Figure(f.figure, large["peak_bytes"], small["peak_bytes"], 1.5);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Repeated(benchmark::RegisterBenchmark("BM_DateBlanks", BM_DateBlanks), kRepetitions)
      ->Arg(kSmallBlanks)->Arg(kLargeBlanks)->Unit(benchmark::kMillisecond)->Iterations(3);
  Repeated(benchmark::RegisterBenchmark("BM_ShellLines", BM_ShellLines), kRepetitions)
      ->Arg(kSmallLines)->Arg(kLargeLines)->Unit(benchmark::kMillisecond)->Iterations(1);
  // Memory does not vary with the load on the machine: one run each.
  for (const auto& f : kOutputFigures)
    benchmark::RegisterBenchmark(f.benchmark, BM_OutputMemory, f.format)
        ->Arg(kSmallOutputRows)->Arg(kLargeOutputRows)->Unit(benchmark::kMillisecond)->Iterations(1);
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  bool ok = Figure("date_blanks_growth", reporter.time[Arg("BM_DateBlanks", kLargeBlanks)],
                   reporter.time[Arg("BM_DateBlanks", kSmallBlanks)], 20.0);
  ok = Figure("shell_lines_growth", reporter.time[Arg("BM_ShellLines", kLargeLines)],
              reporter.time[Arg("BM_ShellLines", kSmallLines)], 20.0) && ok;
  for (const auto& f : kOutputFigures) ok = OutputFigureLine(reporter, f) && ok;
  return ok ? 0 : 1;
}
