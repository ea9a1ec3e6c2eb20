// Speed of the cumulated quantity list (GetAufmassData) over a source document with S surveys and
// a position table of 2,000 records:
//   aufmass_growth     200 positions and 1,000 measurement lines per survey, the call at S = 40
//                      against S = 4 (limit 12): the work is linear in the rows written, and no
//                      list lookup may grow with the list;
//   aufmass_vs_engine  the call at S = 40 against the same engine work done directly through the
//                      table classes in the same run (limit 2): the filtered walks of AUFMPOSX and
//                      AUFMPOS, the scoped walks that fill the lists, the position table walk, one
//                      append and post per row with the same field reads and writes;
//   aufmass_surveys_growth
//                      10 positions and 20 measurement lines per survey and a tag on AUFMPOSX's
//                      AUFMID, the call at S = 2,000 against S = 200 (limit 12): the walk of one
//                      survey's lines must not read the lines of the others.
// With 200 positions each survey writes 960 rows: 950 of its lines (10 positions of type d list
// nothing) and its 10 time positions; with 10 positions 19 rows: 18 lines and 1 time position.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

constexpr int64_t kSmall = 4;
constexpr int64_t kLarge = 40;
constexpr int64_t kFewSurveys = 200;
constexpr int64_t kManySurveys = 2000;
constexpr int kRepetitions = 5;

// The surveys of one benchmark document: positions and measurement lines per survey.
struct Shape {
  const char* name;
  int64_t positions;
  int64_t lines;
  bool line_tag;  // a tag on AUFMPOSX's AUFMID
  // Every `every`-th position is a time position and the one half-way between is of type d.
  int64_t Every() const { return std::min<int64_t>(20, positions); }
  int64_t RowsPerSurvey() const {
    const int64_t kinds = positions / Every();
    return lines - lines / positions * kinds + kinds;
  }
};
constexpr Shape kBigSurveys{"quantity_list_v1_", 200, 1000, false};
constexpr Shape kSmallSurveys{"quantity_list_surveys_v1_", 10, 20, true};

const Shape& ShapeOf(int64_t surveys) { return surveys >= kFewSurveys ? kSmallSurveys : kBigSurveys; }

std::string DbPath(int64_t surveys) {
  return BenchDataPath(ShapeOf(surveys).name + std::to_string(surveys) + ".db");
}

void Script(qb::engine::Connection& c, const std::string& script) {
  for (const auto& st : qb::engine::SplitStatements(script)) c.ExecuteUtf8(st);
}

void BuildDocument(int64_t surveys) {
  const Shape& shape = ShapeOf(surveys);
  BuildOnce(DbPath(surveys), [&](const std::string& tmp) {
    HostSession session(tmp);
    auto& c = session.conn();
    const std::string s = std::to_string(surveys);
    const std::string p = std::to_string(shape.positions), l = std::to_string(shape.lines);
    const std::string every = std::to_string(shape.Every()), half = std::to_string(shape.Every() / 2);
    Script(c, qb::schema::QuantityListTablesSql());
    for (const std::string& sql : std::vector<std::string>{
             "BEGIN",
             "INSERT INTO config VALUES ('DEFAULTWERTE', 'SHOWLOHNASINDTIME', 't')",
             "CREATE TABLE [1995\\A5000001.ADT] (POSNR Char(12), LINEID Integer, MENGE Double)",
             // Ten head records, then lines 1 to 1990.
             "INSERT INTO [1995\\A5000001.ADT] (POSNR, LINEID, MENGE) WITH RECURSIVE k(i) AS "
             "(SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2000) "
             "SELECT CASE WHEN i <= 10 THEN 'K' ELSE printf('%02d.%04d', i / 100, i) END, "
             "CASE WHEN i <= 10 THEN i ELSE i - 10 END, i * 0.5 FROM k",
             // Every tenth survey is of variant S, the first one among them.
             "INSERT INTO Aufmass WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + s +
                 ") SELECT printf('A%07d', i), 'R1', 'A5000001', CASE WHEN i % 10 = 1 THEN 'S' ELSE 'N' END FROM k",
             "INSERT INTO DOKUMENTE (ID, NAME, BEZUGID, BEZUGNAME) SELECT 'I', AUFMID, 'R1', 'A5000001' FROM Aufmass",
             // Positions per survey: every `every`-th a time position, the one half-way between of type d.
             "INSERT INTO AUFMPOS WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + p +
                 " * " + s + " - 1) SELECT printf('A%07d', 1 + i / " + p + "), 1 + i % " + p +
                 ", printf('%d.%d', 1 + i / " + p + ", 1 + i % " + p + "), CASE WHEN (1 + i % " + p + ") % " + every +
                 " = 0 THEN 'S' WHEN (1 + i % " + p + ") % " + every + " = " + half + " THEN 'd' ELSE 'N' END, 0, "
                 "1 + ((1 + i / " + p + ") * 37 + (1 + i % " + p + ") * 7) % 1990, 'Position ' || (1 + i % " + p +
                 "), 90, '2024-03-01', 'm2', 'F' FROM k",
             // Lines per survey, spread evenly over its positions.
             "INSERT INTO AUFMPOSX WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < " + l +
                 " * " + s + " - 1) SELECT printf('A%07d', 1 + i / " + l + "), 1 + i % " + p + ", 1 + i % " + l +
                 ", 0, i % 7, i % 3, 'Zeile ' || (i % " + l + "), '2*3', 6, '2024-03-02', i % 2, 0 FROM k",
             "COMMIT",
         })
      c.ExecuteUtf8(sql);
    if (shape.line_tag) c.ExecuteUtf8("CREATE INDEX AUFMID ON AUFMPOSX (AUFMID)");
  });
}

int64_t ListRows(HostSession& session) {
  auto st = session.conn().Prepare(u"SELECT count(*) FROM #KAUFMASS");
  st.Step();
  return st.ColumnInt(0);
}

void BM_GetAufmassData(benchmark::State& state) {
  HostSession session(DbPath(state.range(0)));
  Script(session.conn(), qb::schema::KAufmassSql());
  uint32_t rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    session.conn().ExecuteUtf8("DELETE FROM #KAUFMASS");
    session.PrepareCall("DOKNAME VarChar(60)", "'A5000001'", "Anzahl Integer");
    state.ResumeTiming();
    if (GetAufmassData(session.id(), session.handle(), &rows) != 0) state.SkipWithError("call failed");
  }
  auto err = session.conn().Prepare(u"SELECT count(*) FROM __error");
  err.Step();
  if (err.ColumnInt(0) != 0) state.SkipWithError("error row");
  state.counters["rows"] = double(rows);
  if (int64_t(rows) != ShapeOf(state.range(0)).RowsPerSurvey() * state.range(0) || ListRows(session) != int64_t(rows))
    state.SkipWithError("wrong row count");
}

// The engine work of the call without its lists and lookups: the same tables, walks, reads,
// appends, writes and posts.
class EngineWork {
 public:
  explicit EngineWork(TAdsConnection* conn) : conn_(conn) {}

  int64_t Run() {
    auto dok = Open(u"DOKUMENTE");
    auto posx = Open(u"AUFMPOSX");
    auto pos = Open(u"AUFMPOS");
    auto k = Open(u"#KAUFMASS");
    auto obj = std::make_unique<TAdsOrvTable>();
    dok->SetIndexName(u"SBEZUG");
    dok->SetFilter(u"BEZUGID = 'R1' .and. BEZUGNAME = 'A5000001'");
    dok->SetFiltered(true);
    int64_t written = 0;
    for (dok->GoTop(); !dok->Eof(); dok->Next()) {
      if (dok->FieldByName(u"ID").AsString() != u"I") continue;
      String n = dok->FieldByName(u"NAME").AsString();
      String nummer = dok->FieldByName(u"BEZUGNAME").AsString();
      if (obj->Active()) obj->Close();
      obj->AdsConnection = conn_;
      obj->TableName = u"1995\\A5000001.ADT";
      obj->Open();
      if ((std::stoi(StringToUtf8(n.substr(1))) % 10) == 1) ReferenceWalk(n);
      // The survey's positions: their types, by POSLINEID.
      std::vector<char16_t> types(201, 0);
      pos->SetScopeBegin(u"");
      pos->SetScopeEnd(u"");
      pos->SetScoped(false);
      pos->Refresh();
      pos->SetIndexName(u"OLD_AUFMID");
      pos->SetScopeBegin(n);
      pos->SetScopeEnd(n);
      pos->SetScoped(true);
      for (pos->First(); !pos->Eof(); pos->Next()) {
        sink_ += pos->FieldByName(u"DOCPOSNR").AsString().size();
        String t = pos->GetString(u"POSTYPE");
        sink_ += uint64_t(pos->FieldByName(u"NDOCLINEID").AsInteger() + pos->FieldByName(u"DOCLINEID").AsInteger());
        for (const char16_t* f : {u"BESCHR", u"DocPosNr", u"POSTYPE", u"ME", u"XFLAGS", u"DOCLINEID"})
          sink_ += pos->FieldByName(f).AsString().size();
        int32_t line = pos->FieldByName(u"POSLINEID").AsInteger();
        if (line >= 0 && line <= 200) types[size_t(line)] = t.empty() ? 0 : t[0];
      }
      obj->Go(11);
      for (; !obj->Eof(); obj->Next()) {
        int32_t line = obj->GetInteger(u"LINEID");
        if (!obj->GetTrimString(u"POSNR").empty() && line > 0 && line % 8 == 0) {
          sink_ += uint64_t(obj->RecNo() + obj->FieldByName(u"Menge").AsFloat());
          sink_ += obj->FieldByName(u"PosNr").AsString().size();
        }
      }
      posx->SetFilter(u"AUFMID = '" + n + u"'");
      posx->SetFiltered(true);
      for (posx->GoTop(); !posx->Eof(); posx->Next()) {
        int32_t line = posx->FieldByName(u"POSLINEID").AsInteger();
        if (types[size_t(line)] == u'd') continue;
        k->AppendBlank();
        WriteLine(*k, *posx, nummer);
        k->Post();
        ++written;
      }
      pos->SetIndexName(u"OLD_AUFMID");
      pos->SetFilter(u"AUFMID = '" + n + u"'");
      pos->SetFiltered(true);
      for (pos->First(); !pos->Eof(); pos->Next()) {
        if (!pos->GetString(u"POSTYPE").starts_with(u'S')) continue;
        k->AppendBlank();
        WriteTime(*k, *pos, nummer);
        k->Post();
        ++written;
      }
      pos->SetFiltered(false);
    }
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
  void ReferenceWalk(const String& n) {
    auto t = Open(u"AUFMPOS");
    t->SetIndexName(u"OLD_AUFMID");
    t->SetScopeBegin(n);
    t->SetScopeEnd(n);
    t->SetScoped(true);
    for (t->First(); !t->Eof(); t->Next())
      sink_ += t->FieldByName(u"DOCPOSNR").AsString().size() +
               uint64_t(t->FieldByName(u"NDOCLINEID").AsInteger() + t->FieldByName(u"DOCLINEID").AsInteger());
  }
  static TField& Col(const TAdsOrvTable& t, const char16_t* name) { return t.FieldByName(name); }
  // The field reads and writes of quantity_list::WriteMeasurementRow and WriteTimeRow, with
  // constants where those look the survey's lists up. A copy on purpose: this is the engine's
  // share of the call, the side of aufmass_vs_engine without the lookups whose cost the figure
  // measures; the product's functions would put them on both sides.
  void WriteLine(TAdsOrvTable& k, const TAdsOrvTable& x, const String& nummer) {
    sink_ += Col(x, u"POSLINEID").AsString().size();
    Col(k, u"AUFMID").SetAsString(Col(x, u"AUFMID").AsString());
    Col(k, u"NUMMER").SetAsString(nummer);
    for (const char16_t* name : {u"POSLINEID", u"LINEID", u"ABZUGID", u"RAUMBID", u"RAUMLINEID"})
      Col(k, name).SetAsInteger(Col(x, name).AsInteger());
    Col(k, u"AUFMASS").SetAsString(Col(x, u"AUFMASS").AsString());
    Col(k, u"ZRESULT").SetAsFloat(Col(x, u"ZRESULT").AsFloat());
    Col(k, u"DATUM").SetAsDateTime(Col(x, u"DATUM").AsDateTime());
    Col(k, u"ISABZUG").SetAsBoolean(Col(x, u"ISABZUG").AsBoolean());
    Col(k, u"NOTCALC").SetAsBoolean(Col(x, u"NOTCALC").AsBoolean());
    Col(k, u"POSNR").SetAsString(u"1.1");
    Col(k, u"SORTID").SetAsInteger(1);
    Col(k, u"DOCLINEID").SetAsInteger(10);
    Col(k, u"BEZEICH").SetAsString(u"Position 1");
    Col(k, u"BASISMENGE").SetAsFloat(2.5);
    WriteKPosNr(k);
    Col(k, u"ID").SetAsString(u"N");
    Col(k, u"ME").SetAsString(u"m2");
    Col(k, u"XFLAGS").SetAsString(u"F");
    Col(k, u"FLAECHE").SetAsString(Col(x, u"BEZEICH").AsString());
    sink_ += Col(k, u"DOCLINEID").AsInteger() + Col(k, u"POSNR").AsString().size();
    Col(k, u"NSORTID").SetAsInteger(3);
  }
  void WriteTime(TAdsOrvTable& k, const TAdsOrvTable& p, const String& nummer) {
    sink_ += Col(p, u"POSLINEID").AsString().size();
    Col(k, u"AUFMID").SetAsString(Col(p, u"AUFMID").AsString());
    Col(k, u"NUMMER").SetAsString(nummer);
    Col(k, u"POSLINEID").SetAsInteger(Col(p, u"POSLINEID").AsInteger());
    for (const char16_t* name : {u"LINEID", u"ABZUGID", u"RAUMBID", u"RAUMLINEID"}) Col(k, name).SetAsInteger(0);
    Col(k, u"BEZEICH").SetAsString(Col(p, u"BESCHR").AsString());
    Col(k, u"AUFMASS").SetAsString(u"");
    Col(k, u"ZRESULT").SetAsFloat(Col(p, u"ZEIT").AsFloat() / 60.0);
    Col(k, u"DATUM").SetAsDateTime(Col(p, u"DATUM").AsDateTime());
    Col(k, u"ISABZUG").SetAsBoolean(false);
    Col(k, u"NOTCALC").SetAsBoolean(false);
    Col(k, u"POSNR").SetAsString(u"1.20");
    Col(k, u"SORTID").SetAsInteger(20);
    Col(k, u"ID").SetAsString(u"S");
    Col(k, u"ME").SetAsString(Col(p, u"ME").AsString());
    Col(k, u"XFLAGS").SetAsString(Col(p, u"XFLAGS").AsString());
    Col(k, u"DOCLINEID").SetAsInteger(20);
    Col(k, u"BASISMENGE").SetAsFloat(0);
    WriteKPosNr(k);
    Col(k, u"NSORTID").SetAsInteger(Col(k, u"DOCLINEID").AsInteger() % 7);
  }
  static void WriteKPosNr(TAdsOrvTable& k) {
    int32_t d = Col(k, u"DOCLINEID").AsInteger();
    Col(k, u"KPOSNR").SetAsString(d != 0 ? String(u"1.1") : Col(k, u"POSNR").AsString());
    String s = Col(k, u"KPOSNR").AsString();
    Col(k, u"KPOSNR").SetAsString(String(18 - s.size(), u' ') + s);
  }

  TAdsConnection* conn_;
  uint64_t sink_ = 0;
};

void BM_EngineWork(benchmark::State& state) {
  HostSession session(DbPath(state.range(0)));
  Script(session.conn(), qb::schema::KAufmassSql());
  call_frame::CurrentModuleScope scope(&session.module());
  int64_t written = 0;
  uint64_t sink = 0;
  for (auto _ : state) {
    state.PauseTiming();
    session.conn().ExecuteUtf8("DELETE FROM #KAUFMASS");
    state.ResumeTiming();
    EngineWork work(session.module().DataConn.get());
    written = work.Run();
    sink += work.sink();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["rows"] = double(written);
  if (written != ShapeOf(state.range(0)).RowsPerSurvey() * state.range(0) || ListRows(session) != written)
    state.SkipWithError("wrong row count");
}

void Register() {
  Repeated(benchmark::RegisterBenchmark("BM_GetAufmassData", BM_GetAufmassData), kRepetitions)
      ->Arg(kSmall)->Arg(kLarge)->Arg(kFewSurveys)->Arg(kManySurveys)->Unit(benchmark::kMillisecond)->Iterations(1);
  Repeated(benchmark::RegisterBenchmark("BM_EngineWork", BM_EngineWork), kRepetitions)
      ->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

int main(int argc, char** argv) {
  return RunFigures(
      argc, argv,
      [] {
        for (int64_t n : {kSmall, kLarge, kFewSurveys, kManySurveys}) BuildDocument(n);
        Register();
      },
      [](FigureReporter& r) {
        const double large = r.time[Arg("BM_GetAufmassData", kLarge)];
        bool ok = Figure("aufmass_growth", large, r.time[Arg("BM_GetAufmassData", kSmall)], 12.0);
        ok = Figure("aufmass_vs_engine", large, r.time[Arg("BM_EngineWork", kLarge)], 2.0) && ok;
        ok = Figure("aufmass_surveys_growth", r.time[Arg("BM_GetAufmassData", kManySurveys)],
                    r.time[Arg("BM_GetAufmassData", kFewSurveys)], 12.0) &&
             ok;
        std::printf("info engine_growth ratio=%.2f (the engine work alone, S = 40 over S = 4)\n",
                    r.time[Arg("BM_EngineWork", kLarge)] / r.time[Arg("BM_EngineWork", kSmall)]);
        return ok;
      });
}
