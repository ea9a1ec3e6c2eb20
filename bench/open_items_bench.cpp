// Speed and memory of the open-items report (GetOpData, all texts empty) over a generated book of
// N open items with three bookings each, invoices for most, and documents and parties repeated so
// that merges, retentions and credits occur:
//   getopdata_growth     the call at N = 100,000 against N = 10,000 (limit 12): linear;
//   getopdata_vs_engine  the call at N = 100,000 against the engine work of the walk done directly
//                        through the table classes in the same run (limit 2): one walk of OP, one
//                        seek and one booking scope per item, one merge scope per admitted item,
//                        one append and post per report row, the same field reads and writes;
//   getopdata_memory     peak live C++ heap during the call at N = 100,000 against N = 10,000
//                        (limit 1.5): nothing is held per item beyond the two lists. (The report
//                        table itself is a temporary table the engine keeps in its own storage.)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/bench_data.h"
#include "bench/figures.h"
#include "bench/host_session.h"
#include "host/call_frame.h"
#include "host/quillbex.h"
#include "platform/engine/sql_dialect.h"
#include "schema/client_tables.h"
#include "schema/tables.h"
#include "tables/ads_orv_table.h"

namespace {

constexpr int64_t kSmall = 10'000;
constexpr int64_t kLarge = 100'000;
constexpr int kRepetitions = 3;

std::string DbPath(int64_t items) { return BenchDataPath("open_items_v2_" + std::to_string(items) + ".db"); }

// Item i: document R<i - i%4/3> (every fourth item shares the document and party of the one
// before: a merge); every 20th a credit of one of 2,000 parties; every 100th a retention on the
// document before it; the others alternate types 0 and 1. Nine documents in ten have an invoice,
// one invoice in fifty is not printed. Three bookings per item, the second of type 2.
void BuildBook(int64_t items) {
  BuildOnce(DbPath(items), [&](const std::string& tmp) {
    HostSession session(tmp);
    auto& c = session.conn();
    for (const auto& st : qb::engine::SplitStatements(qb::schema::OpenItemsTablesSql())) c.ExecuteUtf8(st);
    const std::string n = std::to_string(items);
    const std::string k = "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + n + " - 1) ";
    // doc(i) and party(doc) as SQL.
    const std::string doc = "(i - (CASE WHEN i % 4 = 3 THEN 1 ELSE 0 END) - (CASE WHEN i % 100 = 7 THEN 1 ELSE 0 END))";
    const std::string party = "printf('%05d', 10000 + (" + doc + " * 7919) % 2000)";
    const std::string type = "(CASE WHEN i % 20 = 5 THEN '6' WHEN i % 100 = 7 THEN '0' ELSE (" + doc + " % 2) || '' END)";
    for (const std::string& sql : std::vector<std::string>{
             "BEGIN",
             "INSERT INTO OP (BUCHID, LFDNR, OPTYP, BUCHTEXT, BELEGNR, PROJEKT, SOLL, HABEN, BRUTTO, NETTO, STEUER, "
             "OFFEN, BEZAHLT, MINDERUNG, SKONTOI1, SKONTOI2, GEAENDERT, FAELLIG, BELEDDAT, ERFASSD, NMAHNUNG, MAHNST, "
             "USER, ERLEDIGT, ISNETTO, RABUCHEXP) " + k +
                 "SELECT printf('%08d', i + 1), '' || (i % 97), " + type +
                 ", CASE WHEN i % 100 = 7 THEN 'Sicherheitseinbehalt  5%' ELSE 'Rechnung  ' || i END, "
                 "printf('R%07d', " + doc + "), 'Projekt ' || (i % 30), "
                 "CASE WHEN " + type + " IN ('0') THEN " + party + " ELSE '8400' END, "
                 "CASE WHEN " + type + " IN ('0') THEN '8400' ELSE " + party + " END, "
                 "119, 100, 19, 119, i % 7, 0, 1.5, 0.5, 45000 + i % 100, date('2024-01-01', '+' || (i % 700) || ' days'), "
                 "date('2023-12-01', '+' || (i % 700) || ' days'), '2023-12-01', "
                 "CASE WHEN i % 3 = 0 THEN '2025-01-01' ELSE NULL END, i % 3, i % 9, i % 2, 1, 0 FROM k",
             "INSERT INTO DOKUMENTE (ID, NAME, PROJNAME, NUMMER, BETREFF, GEDRUCKT, DATUM, STATUS) " + k +
                 "SELECT '3', printf('R%07d', i), 'Projekt ' || (i % 30), 'RE-' || i, 'Arbeiten ' || i, "
                 "CASE WHEN i % 50 = 13 THEN 0 ELSE 1 END, date('2023-12-15', '+' || (i % 700) || ' days'), i % 4 "
                 "FROM k WHERE i % 10 <> 9",
             "INSERT INTO OPBUCH (BUCHID, OPID, LFD, OPTYP, UPTYP, SOLL, HABEN, BELEGNR, BUCHTEXT, USTSCHL, BETRAG, "
             "DATEVEXP, BUCHDATE, WERTDATE) " + k.substr(0, k.size() - 1) + ", j(l) AS (VALUES (1), (2), (3)) "
                 "SELECT i * 3 + l, printf('%08d', i + 1), l, CASE WHEN l = 2 THEN '2' ELSE (i % 2) || '' END, "
                 "CASE WHEN l = 3 THEN 'X' ELSE '' END, printf('%05d', 10000 + (i * 7919) % 2000), '8400', "
                 "printf('R%07d', i), 'Buchung ' || l, '19', 10 * l, 0, '2024-02-01', '2024-02-02' FROM k, j",
             "COMMIT",
         })
      c.ExecuteUtf8(sql);
  });
}

int64_t ReportRows(HostSession& session) {
  auto st = session.conn().Prepare(u"SELECT count(*) FROM #OP2REP");
  st.Step();
  return st.ColumnInt(0);
}

void MakeReportTable(HostSession& session) {
  for (const auto& st : qb::engine::SplitStatements(qb::schema::kOp2RepSql)) session.conn().ExecuteUtf8(st);
}

constexpr const char* kInputColumns =
    "OPTYP VarChar(20), NummerVon VarChar(20), NummerBis VarChar(20), KontoVon VarChar(20), KontoBis VarChar(20), "
    "FaelligVon VarChar(10), FaelligBis VarChar(10), BelegVon VarChar(10), BelegBis VarChar(10)";

void BM_GetOpData(benchmark::State& state) {
  HostSession session(DbPath(state.range(0)));
  MakeReportTable(session);
  uint32_t rows = 0;
  int64_t heap = 0;
  for (auto _ : state) {
    state.PauseTiming();
    session.PrepareCall(kInputColumns, "'', '', '', '', '', '', '', '', ''", "Anzahl Integer");
    bench::StartHeapCount();
    state.ResumeTiming();
    if (GetOpData(session.id(), session.handle(), &rows) != 0) state.SkipWithError("call failed");
    state.PauseTiming();
    bench::StopHeapCount();
    heap = bench::HeapPeak();
    state.ResumeTiming();
  }
  auto err = session.conn().Prepare(u"SELECT count(*) FROM __error");
  err.Step();
  if (err.ColumnInt(0) != 0) state.SkipWithError("error row");
  state.counters["rows"] = double(rows);
  state.counters["heap_peak"] = double(heap);
  if (rows == 0 || ReportRows(session) != int64_t(rows)) state.SkipWithError("wrong row count");
}

// The engine work of the walk without the business rules' lists and decisions: the same tables,
// indexes, seeks, scopes, reads, appends, writes and posts, for the same items and bookings.
class EngineWork {
 public:
  explicit EngineWork(TAdsConnection* conn) : conn_(conn) {}

  int64_t Run() {
    auto op = Open(u"OP");
    auto buch = Open(u"OPBUCH");
    auto dok = Open(u"DOKUMENTE");
    dok->SetFilter(u"ID = '3'");
    dok->SetFiltered(true);
    auto rep = Open(u"#OP2REP");
    conn_->Execute(u"DELETE FROM #OP2REP");
    buch->SetIndexName(u"SOPIDJ");
    dok->SetIndexName(u"SIDNAME");
    rep->SetIndexName(u"SBELEGNR");
    op->SetIndexName(u"SID");
    int64_t written = 0;
    for (op->First(); !op->Eof(); op->Next()) {
      const String id = Col(*op, u"BUCHID").AsString();
      const String typ = Col(*op, u"OPTYP").AsString();
      const String party = Col(*op, typ == u"0" ? u"SOLL" : u"HABEN").AsString();
      sink_ += Col(*op, u"BUCHTEXT").AsString().size();
      const String beleg = Col(*op, u"BELEGNR").AsString();
      const TDateTime faellig = Col(*op, u"FAELLIG").AsDateTime();
      bool printed = true;
      TDateTime beleg_dat = 0;
      String projekt, nummer, betreff;
      int32_t status = 0;
      if (dok->Seek(u"3" + (beleg + String(8, u' ')).substr(0, 8))) {
        printed = Col(*dok, u"GEDRUCKT").AsFloat() > 0;
        beleg_dat = Col(*dok, u"DATUM").AsDateTime();
        projekt = Col(*dok, u"PROJNAME").AsString();
        nummer = Col(*dok, u"NUMMER").AsString();
        betreff = Col(*dok, u"BETREFF").AsString();
        status = Col(*dok, u"STATUS").AsInteger();
      } else {
        beleg_dat = Col(*op, u"BELEDDAT").AsDateTime();
        projekt = Col(*op, u"PROJEKT").AsString();
      }
      const String p = (id + String(10, u' ')).substr(0, 10);
      buch->SetScoped(false);
      buch->SetScopeBegin(p + u"   ");
      buch->SetScopeEnd(p + u"999");
      buch->SetScoped(true);
      buch->First();
      if (!printed || typ == u"6" || Col(*op, u"BUCHTEXT").AsString().starts_with(u"Sicherheit")) continue;
      for (buch->First(); !buch->Eof(); buch->Next()) sink_ += Col(*buch, u"OPTYP").AsString().size() + Col(*buch, u"SOLL").AsString().size();
      const String key = (beleg + String(20, u' ')).substr(0, 20) + (party + String(5, u' ')).substr(0, 5);
      rep->SetScopeBegin(key);
      rep->SetScopeEnd(key);
      if (!rep->Scoped()) rep->SetScoped(true);
      rep->First();
      if (!rep->Eof()) {
        for (; !rep->Eof(); rep->Next()) {
          rep->Edit();
          for (const char16_t* f : {u"BRUTTO", u"NETTO", u"STEUER", u"OFFEN", u"BEZAHLT", u"MINDERUNG", u"SKONTO", u"BETRAG"})
            Col(*rep, f).SetAsFloat(Col(*rep, f).AsFloat() + 1);
          rep->Post();
        }
        continue;
      }
      for (buch->First(); !buch->Eof(); buch->Next()) {
        rep->AppendBlank();
        WriteRow(*rep, *op, *buch, id, beleg, faellig, beleg_dat, party, projekt, nummer, betreff, status);
        rep->Post();
        ++written;
      }
    }
    // The end of the report: every row read for its document and party.
    rep->SetScoped(false);
    for (rep->First(); !rep->Eof(); rep->Next())
      sink_ += Col(*rep, u"OPBELEGNR").AsString().size() + Col(*rep, u"NUMMER").AsString().size();
    return written;
  }
  uint64_t sink() const { return sink_; }

 private:
  std::unique_ptr<TAdsOrvTable> Open(const char16_t* name) {
    auto t = std::make_unique<TAdsOrvTable>();
    t->TableName = name;
    t->AdsConnection = conn_;
    t->Open();
    return t;
  }
  static TField& Col(const TAdsOrvTable& t, const char16_t* name) { return t.FieldByName(name); }
  static void WriteRow(TAdsOrvTable& r, const TAdsOrvTable& op, const TAdsOrvTable& b, const String& id,
                       const String& beleg, TDateTime faellig, TDateTime beleg_dat, const String& party,
                       const String& projekt, const String& nummer, const String& betreff, int32_t status) {
    Col(r, u"OPID").SetAsString(id);
    Col(r, u"LFDNR").SetAsString(Col(op, u"LFDNR").AsString());
    Col(r, u"LFDNR_SORT").SetAsString(Col(op, u"LFDNR").AsString());
    Col(r, u"OPBELEGNR").SetAsString(beleg);
    Col(r, u"FAELLIG").SetAsDateTime(faellig);
    Col(r, u"MAHNSTUFE").SetAsInteger(Col(op, u"MAHNST").AsInteger() + (Col(op, u"NMAHNUNG").AsDateTime() > 0));
    for (const char16_t* f : {u"BRUTTO", u"NETTO", u"STEUER", u"MINDERUNG", u"BEZAHLT", u"OFFEN", u"RABUCHEXP"})
      Col(r, f).SetAsFloat(Col(op, f).AsFloat());
    Col(r, u"SKONTO").SetAsFloat(Col(op, u"SKONTOI1").AsFloat() + Col(op, u"SKONTOI2").AsFloat());
    Col(r, u"ERLEDIGT").SetAsBoolean(Col(op, u"ERLEDIGT").AsBoolean());
    Col(r, u"BELEGDAT").SetAsDateTime(beleg_dat);
    Col(r, u"ERFASSD").SetAsDateTime(Col(op, u"ERFASSD").AsDateTime());
    Col(r, u"ISNETTO").SetAsBoolean(Col(op, u"ISNETTO").AsBoolean());
    Col(r, u"USER").SetAsInteger(Col(op, u"USER").AsInteger());
    Col(r, u"KONTO").SetAsString(Col(b, u"HABEN").AsString());
    Col(r, u"NUMMER").SetAsString(party);
    Col(r, u"OPTEXT").SetAsString(Col(op, u"BUCHTEXT").AsString());
    Col(r, u"PROJEKT").SetAsString(projekt);
    Col(r, u"DOKNUMMER").SetAsString(nummer);
    Col(r, u"DOKBETREFF").SetAsString(betreff);
    Col(r, u"DOKSTATUS").SetAsInteger(status);
    for (const char16_t* f : {u"HABEN", u"SOLL", u"BELEGNR", u"BUCHTEXT", u"USTSCHL"}) Col(r, f).SetAsString(Col(b, f).AsString());
    Col(r, u"BUCHDAT").SetAsDateTime(Col(b, u"BUCHDATE").AsDateTime());
    Col(r, u"WERTDATE").SetAsDateTime(Col(b, u"WERTDATE").AsDateTime());
    Col(r, u"BETRAG").SetAsFloat(Col(b, u"BETRAG").AsFloat());
    Col(r, u"DATEVEXP").SetAsFloat(Col(b, u"DATEVEXP").AsFloat());
    Col(r, u"OPBUCHID").SetAsVariant(Col(b, u"BUCHID").AsVariant());
    Col(r, u"UPTYP").SetAsVariant(Col(b, u"UPTYP").AsVariant());
    Col(r, u"OPTYP").SetAsString(Col(b, u"OPTYP").AsString());
  }

  TAdsConnection* conn_;
  uint64_t sink_ = 0;
};

void BM_EngineWork(benchmark::State& state) {
  HostSession session(DbPath(state.range(0)));
  MakeReportTable(session);
  call_frame::CurrentModuleScope scope(&session.module());
  int64_t written = 0;
  uint64_t sink = 0;
  for (auto _ : state) {
    EngineWork work(session.module().DataConn.get());
    written = work.Run();
    sink += work.sink();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["rows"] = double(written);
  if (written == 0 || ReportRows(session) != written) state.SkipWithError("wrong row count");
}

void Register() {
  Repeated(benchmark::RegisterBenchmark("BM_GetOpData", BM_GetOpData), kRepetitions)
      ->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
  Repeated(benchmark::RegisterBenchmark("BM_EngineWork", BM_EngineWork), kRepetitions)
      ->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  return RunFigures(
      argc, argv,
      [] {
        for (int64_t n : {kSmall, kLarge}) BuildBook(n);
        Register();
      },
      [](FigureReporter& r) {
        const double large = r.time[Arg("BM_GetOpData", kLarge)];
        bool ok = Figure("getopdata_growth", large, r.time[Arg("BM_GetOpData", kSmall)], 12.0);
        ok = Figure("getopdata_vs_engine", large, r.time[Arg("BM_EngineWork", kLarge)], 2.0) && ok;
        auto& c = r.counter;
        ok = Figure("getopdata_memory", c[Arg("BM_GetOpData", kLarge)]["heap_peak"], c[Arg("BM_GetOpData", kSmall)]["heap_peak"],
                    1.5) && ok;
        return ok;
      });
}
