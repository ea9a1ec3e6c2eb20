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
#include <cstring>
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
#include "platform/rtl/date_time.h"

namespace {

// Bump whenever the table, its data or its tags change: cached databases are rebuilt.
constexpr int kDataVersion = 2;
// Figures use each benchmark's fastest repetition: other load on the machine only slows runs down.
constexpr int kRepetitions = 5;
constexpr int kWalkRepetitions = 3;
constexpr int64_t kRowsPerKonto = 50;
constexpr int64_t kRowsPerItem = 4;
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

// Open items as the business procedures read and write them: every BUCHID holds kRowsPerItem
// rows spread over the table (bookings of one item are written at different times), document
// numbers are a permutation of the row numbers. OPLOAD has the same columns and no tags.
void BuildItems(qb::engine::Connection& conn, int64_t rows) {
  for (const char* t : {"OPBELEG", "OPLOAD"})
    conn.ExecuteUtf8(std::string("CREATE TABLE ") + t +
                     " (BUCHID Char(10), BELEGNR Char(20), NUMMER Char(5), FAELLIG Date, BRUTTO Double, TEXT Char(40))");
  const std::string n = std::to_string(rows), items = std::to_string(rows / kRowsPerItem);
  Exec(conn.db(),
       "BEGIN;"
       "WITH RECURSIVE i(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM i WHERE x < " + n + " - 1) "
       "INSERT INTO OPBELEG (BUCHID, BELEGNR, NUMMER, FAELLIG, BRUTTO, TEXT) "
       "SELECT printf('%08d', ((x % " + items + ") * 7919) % " + items + "), printf('RE%08d', (x * 7919) % " + n +
           "), printf('%d', x % 7 + 1), date('2020-01-01', '+' || (x % 1500) || ' days'), ((x * 37) % 20000) / 100.0,"
       " 'Rechnung ' || x FROM i;"
       "COMMIT;");
  conn.ExecuteUtf8("CREATE INDEX BUCHID ON OPBELEG (BUCHID)");
  conn.ExecuteUtf8("CREATE INDEX BELNUM ON OPBELEG (BELEGNR, NUMMER)");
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
  if (rows == kLarge) BuildItems(*conn, rows);
  conn.reset();
  // The engine's connections refuse checkpoints: the mark and the checkpoint go through SQLite.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  Exec(db, "CREATE TABLE bench_ready (version INTEGER); INSERT INTO bench_ready VALUES (" +
               std::to_string(kDataVersion) + "); PRAGMA wal_checkpoint(TRUNCATE);");
  sqlite3_close(db);
}

// One connection per database size, kept for the whole run: the tables share its page cache
// with the plain SQLite statements they are compared with.
struct Fixture {
  explicit Fixture(int64_t n) : rows(n) { conn.OpenDatabase(DbPath(n)); }
  std::unique_ptr<TAdsTable> Table(const char16_t* index, const char16_t* name = u"BUCHUNG") {
    auto t = std::make_unique<TAdsTable>();
    t->AdsConnection = &conn;
    t->TableName = name;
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

// The SQL of a tag's key, as its SQLite index is built on it.
std::string KeySql(Fixture& f, const char* table_name, const char* tag_name) {
  auto& engine = f.conn.Engine();
  auto table = engine.catalog().Table(table_name);
  for (const auto& tag : engine.catalog().Tags(table))
    if (tag.name == tag_name) return qb::engine::TranslateIndexKey(table, tag).key_sql;
  std::fprintf(stderr, "bench: tag %s missing\n", tag_name);
  std::exit(2);
}
std::string NameKeySql(Fixture& f) { return KeySql(f, "BUCHUNG", "NAME"); }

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

// ---- a filter answered through a tag

// The rows of one account (its whole KONTO key, blanks included) walked in natural order under a
// filter that tag KONTO answers, against the same rows walked through a scope on KONTO.
String WholeKonto(int64_t rows) { return Utf8ToString(Konto(rows / kRowsPerKonto / 2)) + u"  "; }

void WalkAccount(benchmark::State& state, TAdsTable& t) {
  WalkResult r;
  for (auto _ : state) {
    r = WalkTable(t);
    benchmark::DoNotOptimize(r.sum);
  }
  if (r.rows != kRowsPerKonto) state.SkipWithError("the walk met the wrong rows");
}

void BM_FilterTagWalk(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(u"");
  t->SetFilter(u"KONTO = '" + WholeKonto(f.rows) + u"'");
  t->SetFiltered(true);
  WalkAccount(state, *t);
}

void BM_ScopeTagWalk(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(u"KONTO");
  t->SetScopeStart(WholeKonto(f.rows));
  t->SetScopeEnd(WholeKonto(f.rows));
  t->SetScoped(true);
  WalkAccount(state, *t);
}

// Not a figure: ten accounts (500 rows) walked in NAME order under a filter that bounds KONTO's
// key, with a row written to another table between the steps, as procedures fill one table
// from another. The walk reads the records from KONTO's range and must not grow with the table.
void BM_FilterSetWalk(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  f.conn.Execute(u"CREATE TABLE IF NOT EXISTS #SETWALK (NAME Char(20))");
  auto t = f.Table(u"NAME");
  t->SetFilter(u"KONTO = '" + Utf8ToString(Konto(f.rows / kRowsPerKonto / 20)).substr(0, 7) + u"'");
  t->SetFiltered(true);
  auto out = f.Table(u"", u"#SETWALK");
  int64_t rows = 0;
  for (auto _ : state) {
    rows = 0;
    for (t->First(); !t->Eof(); t->Next()) {
      out->Append();
      out->FieldByName(u"NAME").SetAsString(t->FieldByName(u"NAME").AsString());
      out->Post();
      ++rows;
    }
    state.PauseTiming();
    f.conn.Execute(u"DELETE FROM #SETWALK");
    state.ResumeTiming();
  }
  if (rows != 10 * kRowsPerKonto) state.SkipWithError("the walk met the wrong rows");
}

// ---- open items: scope, seek, append and load against plain SQLite on the same connection

// Per row of an item table the text of each column; the engine gets them as Strings and
// TDateTime, plain SQLite as UTF-8 and the ISO date the engine stores.
struct ItemRow {
  std::string buchid, belegnr, nummer, faellig, text;
  double brutto;
  String w_buchid, w_belegnr, w_nummer, w_text;
  TDateTime w_faellig;
};

std::vector<ItemRow> NewItems() {
  std::vector<ItemRow> rows;
  uint64_t x = 1181783497276652981ull;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    ItemRow r;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%08llu", static_cast<unsigned long long>(x % 250000));
    r.buchid = buf;
    std::snprintf(buf, sizeof buf, "NE%08llu", static_cast<unsigned long long>(x % 100000000));
    r.belegnr = buf;
    r.nummer = std::to_string(i % 7 + 1);
    const int day = static_cast<int>(x % 28) + 1, month = static_cast<int>(x % 12) + 1;
    std::snprintf(buf, sizeof buf, "2024-%02d-%02d", month, day);
    r.faellig = buf;
    r.text = "Neue Rechnung " + std::to_string(i);
    r.brutto = static_cast<double>(x % 100000) / 100.0;
    r.w_buchid = Utf8ToString(r.buchid);
    r.w_belegnr = Utf8ToString(r.belegnr);
    r.w_nummer = Utf8ToString(r.nummer);
    r.w_text = Utf8ToString(r.text);
    r.w_faellig = EncodeDate(2024, month, day);
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<String> ItemIds(int64_t rows) {
  std::vector<String> ids;
  uint64_t x = 3935559000370003845ull;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    ids.push_back(Utf8ToString(Konto(static_cast<int64_t>(x % static_cast<uint64_t>(rows / kRowsPerItem)))));
  }
  return ids;
}

// Set both ends, switch on, walk the item's rows reading two fields, switch off.
void BM_TableScope(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(u"BUCHID", u"OPBELEG");
  const auto ids = ItemIds(f.rows);
  size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    const String& id = ids[i++ % ids.size()];
    t->SetScopeStart(id);
    t->SetScopeEnd(id);
    t->SetScoped(true);
    int64_t n = 0;
    for (; !t->Eof(); t->Next()) {
      n += static_cast<int64_t>(!t->FieldByName(u"BELEGNR").AsString().empty());
      sum += t->FieldByName(u"BRUTTO").AsFloat();
    }
    t->SetScoped(false);
    if (n != kRowsPerItem) {
      state.SkipWithError("scope shows the wrong records");
      return;
    }
  }
  benchmark::DoNotOptimize(sum);
}

// One prepared range query over the same index, stepped to its end.
void BM_SqliteScope(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  sqlite3* db = f.conn.Engine().db();
  const std::string key = KeySql(f, "OPBELEG", "BUCHID");
  const std::string sql = "SELECT rowid, BUCHID, BELEGNR, NUMMER, FAELLIG, BRUTTO, TEXT FROM OPBELEG WHERE " + key +
                          " >= ?1 AND " + key + " <= ?2 ORDER BY " + key + ", rowid";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  std::vector<std::string> ids;
  for (const String& id : ItemIds(f.rows)) ids.push_back(StringToUtf8(id));
  size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    const std::string& lo = ids[i++ % ids.size()];
    const std::string hi = lo + "\xF4\x8F\xBF\xBF";
    sqlite3_bind_text(st, 1, lo.data(), static_cast<int>(lo.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, hi.data(), static_cast<int>(hi.size()), SQLITE_STATIC);
    int64_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      n += static_cast<int64_t>(sqlite3_column_bytes(st, 2) > 0 && sqlite3_column_text(st, 2));
      sum += sqlite3_column_double(st, 5);
    }
    sqlite3_reset(st);
    if (n != kRowsPerItem) {
      state.SkipWithError("range shows the wrong records");
      break;
    }
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(sum);
}

// Whole keys of the BELEGNR+NUMMER tag of existing rows, spread over the table.
std::vector<String> ItemKeys(int64_t rows) {
  std::vector<String> keys;
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const int64_t row = static_cast<int64_t>(x % static_cast<uint64_t>(rows));
    char buf[64];
    std::snprintf(buf, sizeof buf, "RE%08lld", static_cast<long long>((row * 7919) % rows));
    std::string key = buf;
    key.resize(20, ' ');
    key += std::to_string(row % 7 + 1);
    keys.push_back(Utf8ToString(key));
  }
  return keys;
}

void BM_TableSeekItem(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(u"BELNUM", u"OPBELEG");
  const auto keys = ItemKeys(f.rows);
  size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    const String& key = keys[i++ % keys.size()];
    if (!t->AdsSeek(key, stHARD) || t->FieldByName(u"BELEGNR").AsString() != key.substr(0, 10)) {
      state.SkipWithError("seek missed an existing key");
      return;
    }
    sum += t->FieldByName(u"BRUTTO").AsFloat();
  }
  benchmark::DoNotOptimize(sum);
}

void BM_SqliteSeekItem(benchmark::State& state) {
  auto& f = FixtureFor(state.range(0));
  sqlite3* db = f.conn.Engine().db();
  const std::string key = KeySql(f, "OPBELEG", "BELNUM");
  const std::string sql = "SELECT rowid, BUCHID, BELEGNR, NUMMER, FAELLIG, BRUTTO, TEXT FROM OPBELEG WHERE " + key +
                          " >= ?1 ORDER BY " + key + ", rowid LIMIT 1";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  std::vector<std::string> keys;
  for (const String& k : ItemKeys(f.rows)) keys.push_back(StringToUtf8(k));
  size_t i = 0;
  double sum = 0;
  for (auto _ : state) {
    const std::string& k = keys[i++ % keys.size()];
    sqlite3_bind_text(st, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW ||
        k.compare(0, 10, reinterpret_cast<const char*>(sqlite3_column_text(st, 2))) != 0) {
      state.SkipWithError("seek missed an existing key");
      break;
    }
    sum += sqlite3_column_double(st, 5);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(sum);
}

// Appends through TAdsTable (Append, six fields, Post) in one transaction, rolled back at the
// end so that every run starts from the same table. OPBELEG keeps both tags live; OPLOAD has none.
void TableAppend(benchmark::State& state, const char16_t* table, const char16_t* index) {
  auto& f = FixtureFor(state.range(0));
  auto t = f.Table(index, table);
  const auto rows = NewItems();
  size_t i = 0;
  Exec(f.conn.Engine().db(), "BEGIN");
  for (auto _ : state) {
    const ItemRow& r = rows[i++ % rows.size()];
    t->Append();
    t->FieldByName(u"BUCHID").SetAsString(r.w_buchid);
    t->FieldByName(u"BELEGNR").SetAsString(r.w_belegnr);
    t->FieldByName(u"NUMMER").SetAsString(r.w_nummer);
    t->FieldByName(u"FAELLIG").SetAsDateTime(r.w_faellig);
    t->FieldByName(u"BRUTTO").SetAsFloat(r.brutto);
    t->FieldByName(u"TEXT").SetAsString(r.w_text);
    t->Post();
  }
  Exec(f.conn.Engine().db(), "ROLLBACK");
  state.SetItemsProcessed(state.iterations());
}

void SqliteAppend(benchmark::State& state, const char* table) {
  auto& f = FixtureFor(state.range(0));
  sqlite3* db = f.conn.Engine().db();
  const std::string sql =
      std::string("INSERT INTO ") + table + " (BUCHID, BELEGNR, NUMMER, FAELLIG, BRUTTO, TEXT) VALUES (?1,?2,?3,?4,?5,?6)";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  const auto rows = NewItems();
  size_t i = 0;
  Exec(db, "BEGIN");
  for (auto _ : state) {
    const ItemRow& r = rows[i++ % rows.size()];
    sqlite3_bind_text(st, 1, r.buchid.data(), static_cast<int>(r.buchid.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, r.belegnr.data(), static_cast<int>(r.belegnr.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 3, r.nummer.data(), static_cast<int>(r.nummer.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 4, r.faellig.data(), static_cast<int>(r.faellig.size()), SQLITE_STATIC);
    sqlite3_bind_double(st, 5, r.brutto);
    sqlite3_bind_text(st, 6, r.text.data(), static_cast<int>(r.text.size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    sqlite3_reset(st);
  }
  Exec(db, "ROLLBACK");
  sqlite3_finalize(st);
  state.SetItemsProcessed(state.iterations());
}

void BM_TableAppend(benchmark::State& state) { TableAppend(state, u"OPBELEG", u"BUCHID"); }
void BM_SqliteAppend(benchmark::State& state) { SqliteAppend(state, "OPBELEG"); }
void BM_TableLoad(benchmark::State& state) { TableAppend(state, u"OPLOAD", u""); }
void BM_SqliteLoad(benchmark::State& state) { SqliteAppend(state, "OPLOAD"); }

// Statements the components start for one operation on the item tables, and how many of them
// had to be prepared first (a statement that has never run before).
struct StatementCount {
  int64_t runs = 0;
  int64_t fresh = 0;
};

template <class Op>
StatementCount CountStatements(sqlite3* db, int times, Op op) {
  StatementCount c;
  sqlite3_trace_v2(
      db, SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void*) -> int {
        auto* count = static_cast<StatementCount*>(ctx);
        auto* st = static_cast<sqlite3_stmt*>(p);
        const char* sql = sqlite3_sql(st);
        if (!sql || (!std::strstr(sql, "OPBELEG") && !std::strstr(sql, "OPLOAD"))) return 0;
        ++count->runs;
        count->fresh += sqlite3_stmt_status(st, SQLITE_STMTSTATUS_RUN, 0) == 0;
        return 0;
      },
      &c);
  for (int i = 0; i < times; ++i) op(i);
  sqlite3_trace_v2(db, 0, nullptr, nullptr);
  return c;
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
  for (int64_t n : {kSmall, kLarge})
    Repeated(RegisterBenchmark("BM_FilterSetWalk", BM_FilterSetWalk)->Arg(n)->Unit(benchmark::kMicrosecond), kRepetitions);
  Repeated(RegisterBenchmark("BM_FilterTagWalk", BM_FilterTagWalk)->Arg(kLarge)->Unit(benchmark::kMicrosecond),
           kRepetitions);
  Repeated(RegisterBenchmark("BM_ScopeTagWalk", BM_ScopeTagWalk)->Arg(kLarge)->Unit(benchmark::kMicrosecond),
           kRepetitions);
  const std::pair<const char*, void (*)(benchmark::State&)> items[] = {
      {"BM_SqliteScope", BM_SqliteScope},       {"BM_TableScope", BM_TableScope},
      {"BM_SqliteSeekItem", BM_SqliteSeekItem}, {"BM_TableSeekItem", BM_TableSeekItem},
      {"BM_SqliteAppend", BM_SqliteAppend},     {"BM_TableAppend", BM_TableAppend},
      {"BM_SqliteLoad", BM_SqliteLoad},         {"BM_TableLoad", BM_TableLoad},
  };
  for (const auto& [name, fn] : items)
    Repeated(RegisterBenchmark(name, fn)->Arg(kLarge)->Unit(benchmark::kMicrosecond), kRepetitions);
}

// Statements per scope (set both ends, switch on, walk, switch off) and per append, and how
// many of the appends' statements had to be prepared.
struct Counts {
  double per_scope, per_append, append_prepared;
};

Counts CountPerOperation() {
  auto& f = FixtureFor(kLarge);
  sqlite3* db = f.conn.Engine().db();
  constexpr int kTimes = 200;
  const auto ids = ItemIds(f.rows);
  auto t = f.Table(u"BUCHID", u"OPBELEG");
  StatementCount scope = CountStatements(db, kTimes, [&](int i) {
    t->SetScopeStart(ids[size_t(i)]);
    t->SetScopeEnd(ids[size_t(i)]);
    t->SetScoped(true);
    for (; !t->Eof(); t->Next()) benchmark::DoNotOptimize(t->FieldByName(u"BRUTTO").AsFloat());
    t->SetScoped(false);
  });
  const auto rows = NewItems();
  auto a = f.Table(u"BUCHID", u"OPBELEG");
  Exec(db, "BEGIN");
  auto append_one = [&](int i) {
    const ItemRow& r = rows[size_t(i)];
    a->Append();
    a->FieldByName(u"BUCHID").SetAsString(r.w_buchid);
    a->FieldByName(u"BELEGNR").SetAsString(r.w_belegnr);
    a->FieldByName(u"NUMMER").SetAsString(r.w_nummer);
    a->FieldByName(u"FAELLIG").SetAsDateTime(r.w_faellig);
    a->FieldByName(u"BRUTTO").SetAsFloat(r.brutto);
    a->FieldByName(u"TEXT").SetAsString(r.w_text);
    a->Post();
  };
  // The first append prepares the table's statement (and reads how the table stores values);
  // the ones after it must reuse it.
  append_one(0);
  StatementCount append = CountStatements(db, kTimes, [&](int i) { append_one(i + 1); });
  Exec(db, "ROLLBACK");
  return {double(scope.runs) / kTimes, double(append.runs) / kTimes, double(append.fresh)};
}

// ---- query plans

// The distinct statements on `table` that `op` runs on the connection.
template <class Op>
std::vector<std::string> TracedSql(sqlite3* db, const char* table, Op op) {
  struct Sink {
    const char* table;
    std::set<std::string> seen;
    std::vector<std::string> sqls;
  } sink{table, {}, {}};
  sqlite3_trace_v2(
      db, SQLITE_TRACE_STMT,
      [](unsigned, void* ctx, void* p, void*) -> int {
        auto* s = static_cast<Sink*>(ctx);
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(p));
        if (sql && std::strstr(sql, s->table) && s->seen.insert(sql).second) s->sqls.push_back(sql);
        return 0;
      },
      &sink);
  op();
  sqlite3_trace_v2(db, 0, nullptr, nullptr);
  return sink.sqls;
}

// Prints the plans; answers how many statements read more than their position needs: a sort
// through a temporary B-tree reads everything that qualifies before the first row, and a
// statement that starts from a position or a key must search an index or the rowid.
int ExplainPlans(sqlite3* db, const std::vector<std::string>& sqls) {
  int bad_plans = 0;
  for (const auto& sql : sqls) {
    if (sql.rfind("SELECT", 0) != 0) continue;
    std::printf("plan: %s\n", sql.c_str());
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::printf("  (cannot explain: %s)\n", sqlite3_errmsg(db));
      ++bad_plans;
      continue;
    }
    const bool positioned = sql.find(":k") != std::string::npos || sql.find(":r") != std::string::npos ||
                            sql.find(":s") != std::string::npos || sql.find(":lo") != std::string::npos;
    bool bad = false;
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
      // Compound queries list their parts before the searches they run.
      const bool structure = detail.rfind("COMPOUND", 0) == 0 || detail.rfind("LEFT-MOST", 0) == 0 ||
                             detail.rfind("UNION ALL", 0) == 0 || detail.rfind("CO-ROUTINE", 0) == 0 ||
                             detail.rfind("MATERIALIZE", 0) == 0 || detail.rfind("SCAN (subquery", 0) == 0 ||
                             detail.rfind("SCAN subquery", 0) == 0;
      const bool line_bad = detail.find("TEMP B-TREE") != std::string::npos ||
                            (positioned && !structure && detail.rfind("SEARCH", 0) != 0);
      bad |= line_bad;
      std::printf("  %s%s\n", detail.c_str(), line_bad ? "   <-- not O(log n)" : "");
    }
    bad_plans += bad;
    sqlite3_finalize(st);
  }
  return bad_plans;
}

// The plans of the statements the components actually run for walks, steps, seeks, scopes and
// counts, so that a missing index or a sort shows up here rather than as a slow figure.
int ShowPlans() {
  auto& f = FixtureFor(kSmall);
  sqlite3* db = f.conn.Engine().db();
  auto sqls = TracedSql(db, "BUCHUNG", [&] {
    auto t = f.Table(u"NAME");
    OpenFiltered(*t);
    t->First();
    for (int i = 0; i < 300 && !t->Eof(); ++i) t->Next();
    for (int i = 0; i < 300 && !t->Bof(); ++i) t->Prior();
    t->SetFiltered(false);
    t->AdsSeek(u"Kunde 00000042", stHARD);
    t->SetIndexName(u"KONTO");
    t->AdsTableOptions.AdsScopeOptions = RESPECT_SCOPES_WHEN_COUNTING;
    t->SetScopeStart(u"00000010");
    t->SetScopeEnd(u"00000010");
    t->SetScoped(true);
    for (; !t->Eof(); t->Next()) {
    }
    t->RecordCount();
    t->SetScoped(false);
    // A filter that tag KONTO answers in natural order.
    t->SetIndexName(u"");
    t->SetFilter(u"KONTO = '" + WholeKonto(f.rows) + u"'");
    t->SetFiltered(true);
    for (t->First(); !t->Eof(); t->Next()) {
    }
    for (t->Last(); !t->Bof(); t->Prior()) {
    }
    t->RecordCount();
    // In the order of tag NAME the filter bounds KONTO's key, not the order's: the records it
    // admits are read from KONTO's range once and walked by their record numbers.
    t->SetIndexName(u"NAME");
    t->SetFilter(u"KONTO = '0000001'");
    for (t->First(); !t->Eof(); t->Next()) {
    }
    for (t->Last(); !t->Bof(); t->Prior()) {
    }
    t->SetFiltered(false);
  });
  sqls.push_back(BaselineSql(f));
  int bad = ExplainPlans(db, sqls);
  auto& large = FixtureFor(kLarge);
  bad += ExplainPlans(large.conn.Engine().db(), TracedSql(large.conn.Engine().db(), "OPBELEG", [&] {
    auto t = large.Table(u"BUCHID", u"OPBELEG");
    for (const String& id : {String(u"00000010"), String(u"00000011")}) {
      t->SetScopeStart(id);
      t->SetScopeEnd(id);
      t->SetScoped(true);
      for (; !t->Eof(); t->Next()) {
      }
      for (; !t->Bof(); t->Prior()) {
      }
      t->SetScoped(false);
    }
    t->SetIndexName(u"BELNUM");
    t->AdsSeek(ItemKeys(large.rows)[0], stHARD);
    for (int i = 0; i < 40; ++i) t->Next();
  }));
  return bad;
}

// ---- figures

// A count per operation (not a ratio) against its limit, in the same line format.
bool Count(const char* name, double value, double limit) {
  const bool ok = value <= limit;
  std::printf("%s ratio=%.2f limit=%.1f %s\n", name, value, limit, ok ? "ok" : "FAIL");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (int64_t n : {kSmall, kMedium, kLarge}) BuildDb(n);
  const int bad_plans = ShowPlans();
  const Counts counts = CountPerOperation();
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
  if (t[Arg("BM_FilterSetWalk", kSmall)] > 0)
    std::printf("info filter_set_walk_growth ratio=%.2f (500 rows walked through another tag's range, 1,000,000 / 10,000 rows)\n",
                t[Arg("BM_FilterSetWalk", kLarge)] / t[Arg("BM_FilterSetWalk", kSmall)]);
  bool ok = true;
  const std::string walk = Arg("BM_TableWalk", kLarge), base = Arg("BM_SqliteWalk", kLarge);
  // Both walks must have seen the same rows, or the ratio compares different work.
  if (c[walk]["rows"] != c[base]["rows"] || c[walk]["rows"] <= 0) {
    std::printf("walk rows differ: table %.0f, sqlite %.0f\n", c[walk]["rows"], c[base]["rows"]);
    t[walk] = 0;
  }
  ok &= Figure("walk_vs_sqlite", t[walk], t[base], 1.5);
  ok &= Figure("walk_memory", c[Arg("BM_WalkMemory", kLarge)]["peak_bytes"],
               c[Arg("BM_WalkMemory", kMedium)]["peak_bytes"], 1.5);
  ok &= Figure("seek_growth", t[Arg("BM_Seek", kLarge)], t[Arg("BM_Seek", kSmall)], 2.0);
  ok &= Figure("scope_change_growth", t[Arg("BM_ScopeChange", kLarge)], t[Arg("BM_ScopeChange", kSmall)], 2.0);
  ok &= Figure("scope_count_growth", t[Arg("BM_ScopeCount", kLarge)], t[Arg("BM_ScopeCount", kSmall)], 2.0);
  ok &= Figure("filter_tag_vs_scope", t[Arg("BM_FilterTagWalk", kLarge)], t[Arg("BM_ScopeTagWalk", kLarge)], 1.5);
  ok &= Figure("scope_vs_sqlite", t[Arg("BM_TableScope", kLarge)], t[Arg("BM_SqliteScope", kLarge)], 1.2);
  ok &= Figure("seek_vs_sqlite", t[Arg("BM_TableSeekItem", kLarge)], t[Arg("BM_SqliteSeekItem", kLarge)], 1.2);
  ok &= Figure("append_vs_sqlite", t[Arg("BM_TableAppend", kLarge)], t[Arg("BM_SqliteAppend", kLarge)], 1.5);
  ok &= Figure("load_vs_sqlite", t[Arg("BM_TableLoad", kLarge)], t[Arg("BM_SqliteLoad", kLarge)], 2.0);
  for (const char* op : {"Scope", "SeekItem", "Append", "Load"})
    std::printf("info %s_us engine=%.2f sqlite=%.2f\n", op, t[Arg((std::string("BM_Table") + op).c_str(), kLarge)],
                t[Arg((std::string("BM_Sqlite") + op).c_str(), kLarge)]);
  ok &= Count("scope_statements", counts.per_scope, 3);
  ok &= Count("append_statements", counts.per_append, 1);
  ok &= Count("append_prepared", counts.append_prepared, 0);
  ok &= Count("plans_not_log_n", bad_plans, 0);
  return ok ? 0 : 1;
}
