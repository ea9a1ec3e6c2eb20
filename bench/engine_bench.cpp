// Speed and memory of the engine through the components, against plain SQLite in the same run.
// Prints figure lines "NAME ratio=R limit=L ok|FAIL" and exits non-zero when a figure fails:
//   walk_vs_sqlite     filtered walk of 1,000,000 rows in index order through TAdsTable, against
//                      stepping the equivalent SELECT ... WHERE ... ORDER BY key (limit 4);
//   walk_memory        peak memory the walk adds (C++ heap and SQLite's allocator) at 1,000,000
//                      rows against 100,000 rows (limit 1.5);
//   seek_growth, scope_change_growth, scope_count_growth
//                      cost of one seek, one scope change, one RecordCount under a 50-row scope
//                      at 1,000,000 rows against 10,000 rows (limit 2 each).
// Test databases are built once into $QB_BENCH_DATA (default: the working directory) and reused
// while their format version matches.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/figures.h"
#include "platform/data/ads_connection.h"
#include "platform/data/ads_table.h"
#include "platform/engine/connection.h"
#include "platform/engine/table_schema.h"

namespace {

// Bump whenever the table, its data or its tags change: cached databases are rebuilt.
constexpr int kDataVersion = 1;
// Figures use each benchmark's fastest repetition: other load on the machine only slows runs down.
constexpr int kRepetitions = 5;
constexpr int kWalkRepetitions = 3;
constexpr int64_t kRowsPerKonto = 50;
constexpr int64_t kSmall = 10'000;
constexpr int64_t kMedium = 100'000;
constexpr int64_t kLarge = 1'000'000;
constexpr const char16_t* kFilter = u"BETRAG > 100";
constexpr const char* kSqlFilter = "BETRAG > 100";

std::string DataDir() {
  const char* d = std::getenv("QB_BENCH_DATA");
  return d && *d ? d : ".";
}

std::string DbPath(int64_t rows) {
  return DataDir() + "/buchung_v" + std::to_string(kDataVersion) + "_" + std::to_string(rows) + ".db";
}

// Names are a permutation of the row numbers (7919 is prime to every size used), so index order
// visits the table's pages out of order as real data does; each KONTO holds exactly 50 rows;
// about half the amounts pass the filter.
std::string KundeName(int64_t k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "Kunde %08lld", static_cast<long long>(k));
  return buf;
}
std::string Konto(int64_t k) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08lld", static_cast<long long>(k));
  return buf;
}

bool DbReady(const std::string& path) {
  if (!std::filesystem::exists(path)) return false;
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT version FROM bench_ready", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      ok = sqlite3_column_int(st, 0) == kDataVersion;
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return ok;
}

void Exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "bench: %s\n  in %s\n", err ? err : "?", sql.c_str());
    std::exit(2);
  }
}

void BuildDb(int64_t rows) {
  const std::string path = DbPath(rows);
  if (DbReady(path)) return;
  std::fprintf(stderr, "bench: building %s ...\n", path.c_str());
  std::filesystem::create_directories(DataDir());
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  auto conn = qb::engine::Connection::Open(path);
  conn->ExecuteUtf8("CREATE TABLE BUCHUNG (NAME Char(20), KONTO Char(10), DATUM Date, BETRAG Double)");
  const std::string n = std::to_string(rows);
  Exec(conn->db(),
       "BEGIN;"
       "WITH RECURSIVE i(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM i WHERE x < " + n + " - 1) "
       "INSERT INTO BUCHUNG (NAME, KONTO, DATUM, BETRAG) "
       "SELECT printf('Kunde %08d', (x * 7919) % " + n + "), printf('%08d', x / " +
           std::to_string(kRowsPerKonto) + "), date('2020-01-01', '+' || (x % 1500) || ' days'), "
       "((x * 37) % 20000) / 100.0 FROM i;"
       "COMMIT;");
  conn->ExecuteUtf8("CREATE INDEX NAME ON BUCHUNG (NAME)");
  conn->ExecuteUtf8("CREATE INDEX KONTO ON BUCHUNG (KONTO)");
  Exec(conn->db(), "CREATE TABLE bench_ready (version INTEGER); INSERT INTO bench_ready VALUES (" +
                       std::to_string(kDataVersion) + "); PRAGMA wal_checkpoint(TRUNCATE);");
}

// One connection per database size, kept for the whole run: the tables share its page cache
// with the plain SQLite statements they are compared with.
struct Fixture {
  explicit Fixture(int64_t n) : rows(n) { conn.OpenDatabase(DbPath(n)); }
  std::unique_ptr<TAdsTable> Table(const char16_t* index) {
    auto t = std::make_unique<TAdsTable>();
    t->AdsConnection = &conn;
    t->TableName = u"BUCHUNG";
    t->Open();
    t->SetIndexName(index);
    return t;
  }
  int64_t rows;
  TAdsConnection conn;
};

Fixture& FixtureFor(int64_t rows) {
  static std::map<int64_t, std::unique_ptr<Fixture>> fixtures;
  auto& f = fixtures[rows];
  if (!f) f = std::make_unique<Fixture>(rows);
  return *f;
}

// The SQL of the NAME tag's key, as its SQLite index is built on it.
std::string NameKeySql(Fixture& f) {
  auto& engine = f.conn.Engine();
  auto table = engine.catalog().Table("BUCHUNG");
  for (const auto& tag : engine.catalog().Tags(table))
    if (tag.name == "NAME") return qb::engine::TranslateIndexKey(table, tag).key_sql;
  std::fprintf(stderr, "bench: tag NAME missing\n");
  std::exit(2);
}

std::string BaselineSql(Fixture& f) {
  return "SELECT NAME, BETRAG FROM BUCHUNG WHERE " + std::string(kSqlFilter) + " ORDER BY " + NameKeySql(f) +
         ", rowid";
}

struct WalkResult {
  int64_t rows = 0;
  double sum = 0;
};

WalkResult WalkTable(TAdsTable& t) {
  WalkResult r;
  for (t.First(); !t.Eof(); t.Next()) {
    r.rows += static_cast<int64_t>(t.FieldByName(u"NAME").AsString().size() > 0);
    r.sum += t.FieldByName(u"BETRAG").AsFloat();
  }
  return r;
}

void OpenFiltered(TAdsTable& t) {
  t.SetFilter(kFilter);
  t.SetFiltered(true);
}

// ---- the filtered walk

void BM_TableWalk(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(u"NAME");
  OpenFiltered(*t);
  WalkResult r;
  for (auto _ : state) {
    r = WalkTable(*t);
    benchmark::DoNotOptimize(r.sum);
  }
  state.counters["rows"] = static_cast<double>(r.rows);
  state.counters["sum"] = r.sum;
}

void BM_SqliteWalk(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  sqlite3* db = f.conn.Engine().db();
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, BaselineSql(f).c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  WalkResult r;
  for (auto _ : state) {
    r = WalkResult();
    while (sqlite3_step(st) == SQLITE_ROW) {
      r.rows += static_cast<int64_t>(sqlite3_column_bytes(st, 0) > 0 && sqlite3_column_text(st, 0));
      r.sum += sqlite3_column_double(st, 1);
    }
    sqlite3_reset(st);
    benchmark::DoNotOptimize(r.sum);
  }
  sqlite3_finalize(st);
  state.counters["rows"] = static_cast<double>(r.rows);
  state.counters["sum"] = r.sum;
}

// One walk on a connection of its own, so that SQLite's page cache starts empty at every size.
// Counts the peak of live C++ heap bytes (engine and components) and of SQLite's allocator
// above their levels when the walk starts.
void BM_WalkMemory(benchmark::State& state) {
  TAdsConnection conn;
  conn.OpenDatabase(DbPath(state.range(0)));
  TAdsTable t;
  t.AdsConnection = &conn;
  t.TableName = u"BUCHUNG";
  t.Open();
  t.SetIndexName(u"NAME");
  OpenFiltered(t);
  int64_t heap = 0, lite = 0;
  WalkResult r;
  for (auto _ : state) {
    const int64_t lite_start = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    bench::StartHeapCount();
    r = WalkTable(t);
    bench::StopHeapCount();
    heap = bench::HeapPeak();
    lite = sqlite3_memory_highwater(0) - lite_start;
  }
  state.counters["rows"] = static_cast<double>(r.rows);
  state.counters["heap_peak"] = static_cast<double>(heap);
  state.counters["sqlite_peak"] = static_cast<double>(lite);
  state.counters["peak_bytes"] = static_cast<double>(heap + lite);
}

// ---- seek, scope, count

// Keys spread over the whole table in an order unrelated to the key order.
std::vector<String> SeekKeys(int64_t rows) {
  std::vector<String> keys;
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    keys.push_back(Utf8ToString(KundeName(static_cast<int64_t>(x % static_cast<uint64_t>(rows)))));
  }
  return keys;
}

std::vector<String> ScopeKontos(int64_t rows) {
  std::vector<String> kontos;
  uint64_t x = 2463534242ull;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    kontos.push_back(Utf8ToString(Konto(static_cast<int64_t>(x % static_cast<uint64_t>(rows / kRowsPerKonto)))));
  }
  return kontos;
}

void BM_Seek(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(u"NAME");
  const auto keys = SeekKeys(f.rows);
  size_t i = 0;
  for (auto _ : state) {
    const String& key = keys[i++ % keys.size()];
    if (!t->AdsSeek(key, stHARD) || t->FieldByName(u"NAME").AsString() != key) {
      state.SkipWithError("seek missed an existing key");
      return;
    }
  }
}

// Not a figure: the same seek in plain SQLite shows how much of the growth is the page cache
// missing on a table 100 times larger rather than the engine.
void BM_SqliteSeek(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  sqlite3* db = f.conn.Engine().db();
  const std::string key = NameKeySql(f);
  const std::string sql = "SELECT rowid, NAME, KONTO, DATUM, BETRAG FROM BUCHUNG WHERE " + key + " >= ?1 ORDER BY " +
                          key + ", rowid LIMIT 1";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  std::vector<std::string> keys;
  for (const String& k : SeekKeys(f.rows)) keys.push_back(StringToUtf8(k));
  size_t i = 0;
  for (auto _ : state) {
    const std::string& k = keys[i++ % keys.size()];
    sqlite3_bind_text(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW || k.compare(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) != 0) {
      state.SkipWithError("seek missed an existing key");
      break;
    }
    benchmark::DoNotOptimize(sqlite3_column_double(st, 4));
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

void BM_ScopeChange(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(u"KONTO");
  const auto kontos = ScopeKontos(f.rows);
  size_t i = 0;
  for (auto _ : state) {
    const String& konto = kontos[i++ % kontos.size()];
    t->SetScoped(false);
    t->SetScopeStart(konto);
    t->SetScopeEnd(konto);
    t->SetScoped(true);
    if (t->Eof() || t->FieldByName(u"KONTO").AsString() != konto) {
      state.SkipWithError("scope shows the wrong records");
      return;
    }
  }
}

void BM_ScopeCount(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(u"KONTO");
  t->AdsTableOptions.AdsScopeOptions = RESPECT_SCOPES_WHEN_COUNTING;
  const String konto = Utf8ToString(Konto(f.rows / kRowsPerKonto / 2));
  t->SetScopeStart(konto);
  t->SetScopeEnd(konto);
  t->SetScoped(true);
  for (auto _ : state) {
    if (t->RecordCount() != kRowsPerKonto) {
      state.SkipWithError("scope count is wrong");
      return;
    }
  }
}

void Register() {
  using benchmark::RegisterBenchmark;
  Repeated(RegisterBenchmark("BM_SqliteWalk", BM_SqliteWalk)->Arg(kLarge)->Unit(benchmark::kMillisecond),
           kWalkRepetitions);
  Repeated(RegisterBenchmark("BM_TableWalk", BM_TableWalk)->Arg(kLarge)->Unit(benchmark::kMillisecond),
           kWalkRepetitions);
  for (int64_t n : {kMedium, kLarge})
    RegisterBenchmark("BM_WalkMemory", BM_WalkMemory)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
  for (int64_t n : {kSmall, kLarge}) {
    Repeated(RegisterBenchmark("BM_SqliteSeek", BM_SqliteSeek)->Arg(n)->Unit(benchmark::kMicrosecond), kRepetitions);
    Repeated(RegisterBenchmark("BM_Seek", BM_Seek)->Arg(n)->Unit(benchmark::kMicrosecond), kRepetitions);
    Repeated(RegisterBenchmark("BM_ScopeChange", BM_ScopeChange)->Arg(n)->Unit(benchmark::kMicrosecond), kRepetitions);
    Repeated(RegisterBenchmark("BM_ScopeCount", BM_ScopeCount)->Arg(n)->Unit(benchmark::kMicrosecond), kRepetitions);
  }
}

// ---- query plans

// The plans of the statements the components actually run for a walk, a seek, a scope and a
// count, so that a missing index shows up here rather than as a slow figure.
bool ShowPlans() {
  auto& f = FixtureFor(kSmall);
  sqlite3* db = f.conn.Engine().db();
  std::set<std::string> seen;
  std::vector<std::string> sqls;
  struct Sink {
    std::set<std::string>* seen;
    std::vector<std::string>* sqls;
  } sink{&seen, &sqls};
  sqlite3_trace_v2(
      db, SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void*) -> int {
        auto* s = static_cast<Sink*>(ctx);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
        if (sql && std::string(sql).find("BUCHUNG") != std::string::npos && s->seen->insert(sql).second)
          s->sqls->push_back(sql);
        return 0;
      },
      &sink);
  {
    auto t = f.Table(u"NAME");
    OpenFiltered(*t);
    t->First();
    for (int i = 0; i < 300 && !t->Eof(); ++i) t->Next();
    t->SetFiltered(false);
    t->AdsSeek(u"Kunde 00000042", stHARD);
    t->SetIndexName(u"KONTO");
    t->AdsTableOptions.AdsScopeOptions = RESPECT_SCOPES_WHEN_COUNTING;
    t->SetScopeStart(u"00000010");
    t->SetScopeEnd(u"00000010");
    t->SetScoped(true);
    t->RecordCount();
  }
  sqlite3_trace_v2(db, 0, nullptr, nullptr);
  sqls.push_back(BaselineSql(f));
  bool ok = true;
  for (const auto& sql : sqls) {
    std::printf("plan: %s\n", sql.c_str());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::printf("  (cannot explain: %s)\n", sqlite3_errmsg(db));
      continue;
    }
    // A statement that starts from a position or a key must search the index or the rowid; a
    // sort reads everything that qualifies before the first row.
    const bool positioned = sql.find(":k") != std::string::npos || sql.find(":r") != std::string::npos ||
                            sql.find(":s") != std::string::npos || sql.find(":lo") != std::string::npos;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
      bool bad = detail.find("TEMP B-TREE") != std::string::npos ||
                 (positioned && detail.rfind("SEARCH", 0) != 0);
      ok &= !bad;
      std::printf("  %s%s\n", detail.c_str(), bad ? "   <-- not O(log n)" : "");
    }
    sqlite3_finalize(st);
  }
  return ok;
}

// ---- figures


}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int64_t n : {kSmall, kMedium, kLarge}) BuildDb(n);
  const bool plans_ok = ShowPlans();
  std::fflush(stdout);
  Register();
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& t = reporter.time;
  auto& c = reporter.counter;
  if (t[Arg("BM_SqliteSeek", kSmall)] > 0)
    std::printf("info sqlite_seek_growth ratio=%.2f (plain SQLite, the same keys, for comparison)\n",
                t[Arg("BM_SqliteSeek", kLarge)] / t[Arg("BM_SqliteSeek", kSmall)]);
  bool ok = true;
  const std::string walk = Arg("BM_TableWalk", kLarge), base = Arg("BM_SqliteWalk", kLarge);
  // Both walks must have seen the same rows, or the ratio compares different work.
  if (c[walk]["rows"] != c[base]["rows"] || c[walk]["rows"] <= 0) {
    std::printf("walk rows differ: table %.0f, sqlite %.0f\n", c[walk]["rows"], c[base]["rows"]);
    t[walk] = 0;
  }
  ok &= Figure("walk_vs_sqlite", t[walk], t[base], 4.0);
  ok &= Figure("walk_memory", c[Arg("BM_WalkMemory", kLarge)]["peak_bytes"],
               c[Arg("BM_WalkMemory", kMedium)]["peak_bytes"], 1.5);
  ok &= Figure("seek_growth", t[Arg("BM_Seek", kLarge)], t[Arg("BM_Seek", kSmall)], 2.0);
  ok &= Figure("scope_change_growth", t[Arg("BM_ScopeChange", kLarge)], t[Arg("BM_ScopeChange", kSmall)], 2.0);
  ok &= Figure("scope_count_growth", t[Arg("BM_ScopeCount", kLarge)], t[Arg("BM_ScopeCount", kSmall)], 2.0);
  if (!plans_ok) std::printf("query plans: a statement sorts or scans the table (see plan: lines above)\n");
  return ok ? 0 : 1;
}
