// Speed of the default interest (Tdm1::OPTest): one call over a book of N dunned open items with
// three bookings each, at N = 100,000 against N = 10,000. The work is one query over OP and one
// booking range per item, so the time must grow linearly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_data.h"
#include "bench/figures.h"
#include "bench/host_session.h"
#include "host/call_frame.h"
#include "platform/engine/sql_dialect.h"
#include "platform/rtl/date_time.h"
#include "schema/tables.h"

namespace {

// The growth figure divides the time at kLarge by the time at kSmall. Ten times the items with
// linear work gives a ratio near 10, within the limit of 12.
constexpr int64_t kSmall = 10'000;
constexpr int64_t kLarge = 100'000;
constexpr int kRepetitions = 5;

// One database file per size, so BuildOnce can keep each book between runs.
std::string DbPath(int64_t items) { return BenchDataPath("interest_v2_" + std::to_string(items) + ".db"); }

void Build(const std::string& path, int64_t items) {
  HostSession session(path);
  auto& c = session.conn();
  for (const auto& st : qb::engine::SplitStatements(qb::schema::OpenItemsTablesSql())) c.ExecuteUtf8(st);
  // Both bulk inserts run in one transaction.
  c.ExecuteUtf8("BEGIN");
  const std::string n = std::to_string(items);
  // Items i = 1..n. Example: i = 7 gives BUCHID '7', BELEGNR 'R-7', BRUTTO 1007, FAELLIG
  // 2019-06-08 and MAHNST 2.
  c.ExecuteUtf8("INSERT INTO OP (BUCHID, BELEGNR, BRUTTO, FAELLIG, MAHNST) WITH RECURSIVE k(i) AS "
                "(SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + n + ") "
                "SELECT printf('%d', i), 'R-' || i, 1000 + i % 500, date('2019-06-01', '+' || (i % 300) || ' days'), "
                "1 + i % 3 FROM k");
  // Rows i = 0..3n-1 belong to item 1 + i/3 with LFD 1 to 3. Example: i = 5 gives OPID '2', LFD 3,
  // BETRAG 300 and WERTDATE 2019-06-01 plus 32 days, which is 2019-07-03.
  c.ExecuteUtf8("INSERT INTO OPBUCH (BUCHID, OPID, LFD, BETRAG, WERTDATE) WITH RECURSIVE k(i) AS "
                "(SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 3 * " + n + " - 1) "
                "SELECT i, printf('%d', 1 + i / 3), 1 + i % 3, 100 * (1 + i % 3), "
                "date('2019-06-01', '+' || ((1 + i / 3) % 300 + 10 * (1 + i % 3)) || ' days') FROM k");
  c.ExecuteUtf8("COMMIT");
}

void BuildBook(int64_t items) {
  BuildOnce(DbPath(items), [&](const std::string& tmp) { Build(tmp, items); });
}

void BM_OPTest(benchmark::State& state) {
  HostSession session(DbPath(state.range(0)));
  call_frame::CurrentModuleScope scope(&session.module());
  for (auto _ : state) {
    // Rebuilding the call tables is kept out of the measured time.
    state.PauseTiming();
    session.PrepareCall("", "", "buchid Char(12), belegnr Char(20), Zinsen Double");
    state.ResumeTiming();
    if (session.module().OPTest(EncodeDate(2020, 6, 1), 8) != 0) state.SkipWithError("OPTest failed");
  }
  // Reads __output as left by the last timed call: all its rows, and those with positive interest.
  auto rows = session.conn().Prepare(u"SELECT count(*), sum(Zinsen > 0) FROM __output");
  rows.Step();
  state.counters["rows"] = double(rows.ColumnInt(0));
  state.counters["with_interest"] = double(rows.ColumnInt(1));
  if (rows.ColumnInt(0) != state.range(0)) state.SkipWithError("not one row per item");
}
void Register() {
  // Iterations(1) makes each of the five repetitions exactly one call, and the figure takes the
  // fastest of them.
  Repeated(benchmark::RegisterBenchmark("BM_OPTest", BM_OPTest), kRepetitions)
      ->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  return RunFigures(
      argc, argv,
      [] {
        // The books must exist before the benchmarks that open them are registered and run.
        for (int64_t n : {kSmall, kLarge}) BuildBook(n);
        Register();
      },
      [](FigureReporter& r) {
        return Figure("optest_growth", r.time[Arg("BM_OPTest", kLarge)], r.time[Arg("BM_OPTest", kSmall)], 12.0);
      });
}
