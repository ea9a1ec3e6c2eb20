// Speed of the long-text procedures. langtext_vs_reader: GetLangText through its export on a
// 1 MB RTF document against the RTF reader alone on the same bytes, so the call frame, the blob
// read, the plain text and the #Langtext row must cost little beside the reading itself.
// setlangtext_growth: SetLangText of a 1 MB text against a 100 kB one, which must grow linearly.
// langtext_size_growth and setlangtext_size_growth: the same calls at 100 MB against 10 MB, where
// every extra copy or pass over a large value shows. The inputs are built once and kept in the
// benchmark data folder; each call's input row is bound as the server binds it.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/bench_data.h"
#include "bench/figures.h"
#include "bench/host_session.h"
#include "host/quillbex.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtl/codepage.h"
#include "procedures/long_texts/procs_wp4aep.h"

namespace {

constexpr int64_t kRtfBytes = 1 << 20;
constexpr int64_t kSmallText = 100 * 1024;
constexpr int64_t kLargeText = 1024 * 1024;
constexpr int64_t kTenMb = 10 << 20;
constexpr int64_t kHundredMb = 100 << 20;
constexpr int kRepetitions = 5;

std::string DbPath() { return BenchDataPath("long_texts.db"); }
std::string BooksPath() { return BenchDataPath("long_text_books.db"); }

// A document as word processors write it: most of its bytes are formatting (paragraph and
// character properties, revision ids), about a quarter is text, with umlauts as \'hh, and a
// Unicode escape now and then.
std::string Document(int64_t bytes) {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Tahoma;}"
      "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl;\\red0\\green0\\blue0;}"
      "{\\stylesheet{\\ql \\li0\\ri0\\widctlpar\\f0\\fs20 Normal;}}\r\n";
  for (int i = 0; int64_t(rtf.size()) < bytes; ++i) {
    rtf += "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\sa120\\widctlpar\\wrapdefault\\aspalpha\\aspnum\\faauto"
           "\\adjustright\\rin0\\lin0\\itap0 \\rtlch\\fcs1 \\af0\\afs20\\alang1025 \\ltrch\\fcs0 "
           "\\f0\\fs20\\lang1031\\langfe1031\\cgrid\\langnp1031\\langfenp1031 {\\rtlch\\fcs1 \\af0 "
           "\\ltrch\\fcs0 \\insrsid" + std::to_string(1000000 + i) + " Wir best\\'e4tigen Auftrag " +
           std::to_string(i) + " f\\'fcr {\\b Lieferung} \\u8364? 1.250,00.}{\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
           "\\insrsid" + std::to_string(2000000 + i) + " \\par }\r\n";
  }
  return rtf + "}";
}

// Plain text with line ends and apostrophes, `bytes` long in UTF-8.
std::string PlainText(int64_t bytes) {
  std::string text;
  for (int i = 0; int64_t(text.size()) < bytes; ++i)
    text += "Position " + std::to_string(i) + ": it's Stahltr\xc3\xa4ger, verzinkt\r\n";
  text.resize(size_t(bytes));
  while (text.back() & 0x80) text.back() = 'x';
  return text;
}

std::string RtfName(int64_t bytes) { return "rtf/" + std::to_string(bytes); }
std::string TextName(int64_t bytes) { return "text/" + std::to_string(bytes); }

// The inputs of every size, made once.
void BuildBooks() {
  BuildOnce(BooksPath(), [](const std::string& tmp) {
    sqlite3* db = nullptr;
    if (sqlite3_open(tmp.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot make " + tmp);
    sqlite3_exec(db, "CREATE TABLE book (name TEXT PRIMARY KEY, value BLOB)", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO book VALUES (?1, ?2)", -1, &st, nullptr);
    auto put = [&](const std::string& name, const std::string& value) {
      sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_blob64(st, 2, value.data(), value.size(), SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
      sqlite3_reset(st);
    };
    for (int64_t n : {kRtfBytes, kTenMb, kHundredMb}) put(RtfName(n), Document(n));
    for (int64_t n : {kSmallText, kLargeText, kTenMb, kHundredMb}) put(TextName(n), PlainText(n));
    sqlite3_finalize(st);
    sqlite3_close(db);
  });
}

std::string Book(const std::string& name) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(BooksPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM book WHERE name = ?1", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  std::string value;
  if (sqlite3_step(st) == SQLITE_ROW)
    value.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  if (value.empty()) throw std::runtime_error("no " + name + " in " + BooksPath());
  return value;
}

void BM_Reader(benchmark::State& state) {
  const std::string rtf = Book(RtfName(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadRtf(rtf));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtf.size()));
}

void BM_GetTextFromRTF(benchmark::State& state) {
  const String rtf = AnsiToString(Book(RtfName(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(GetTextFromRTF(rtf));
}

// Each benchmark runs on a session of its own. Its first call also grows the connection's
// temporary tables to the size of the value, which later calls of that size find done: it runs
// before the timed calls, so that every size is measured the way a connection calls again.
void BM_GetLangText(benchmark::State& state) {
  HostSession session(DbPath());
  const std::string blob = Book(RtfName(state.range(0)));
  auto call = [&] {
    session.PrepareCallBound("RTFData Blob", blob, true, "Res Char(10)");
    uint32_t rows = 0;
    return GetLangText(session.id(), session.handle(), &rows) == 0;
  };
  if (!call()) state.SkipWithError("GetLangText failed");
  for (auto _ : state) {
    state.PauseTiming();
    session.PrepareCallBound("RTFData Blob", blob, true, "Res Char(10)");
    state.ResumeTiming();
    uint32_t rows = 0;
    if (GetLangText(session.id(), session.handle(), &rows) != 0) state.SkipWithError("GetLangText failed");
  }
  auto st = session.conn().Prepare(u"SELECT (SELECT Res FROM __output) || length(text) FROM #Langtext");
  if (!st.Step() || !st.ColumnText(0).starts_with("LANGTEXTOK")) state.SkipWithError("no plain text");
}

void BM_SetLangText(benchmark::State& state) {
  HostSession session(DbPath());
  const std::string text = Book(TextName(state.range(0)));
  auto call = [&] {
    session.PrepareCallBound("Text Memo", text, false, "Res Memo");
    uint32_t rows = 0;
    return SetLangText(session.id(), session.handle(), &rows) == 0;
  };
  if (!call()) state.SkipWithError("SetLangText failed");
  for (auto _ : state) {
    state.PauseTiming();
    session.PrepareCallBound("Text Memo", text, false, "Res Memo");
    state.ResumeTiming();
    uint32_t rows = 0;
    if (SetLangText(session.id(), session.handle(), &rows) != 0) state.SkipWithError("SetLangText failed");
  }
  auto st = session.conn().Prepare(u"SELECT count(*) FROM __output, #txdata WHERE Res = CAST(text AS TEXT) AND length(Res) > 0");
  if (!st.Step() || st.ColumnInt(0) != 1) state.SkipWithError("no RTF answered");
}

void Register() {
  Repeated(benchmark::RegisterBenchmark("BM_Reader", BM_Reader), kRepetitions)
      ->Arg(kRtfBytes)->Unit(benchmark::kMillisecond);
  Repeated(benchmark::RegisterBenchmark("BM_GetTextFromRTF", BM_GetTextFromRTF), kRepetitions)
      ->Arg(kRtfBytes)->Unit(benchmark::kMillisecond);
  Repeated(benchmark::RegisterBenchmark("BM_GetLangText", BM_GetLangText), kRepetitions)
      ->Arg(kRtfBytes)->Arg(kTenMb)->Arg(kHundredMb)->Unit(benchmark::kMillisecond);
  Repeated(benchmark::RegisterBenchmark("BM_SetLangText", BM_SetLangText), kRepetitions)
      ->Arg(kSmallText)->Arg(kLargeText)->Arg(kTenMb)->Arg(kHundredMb)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  return RunFigures(
      argc, argv,
      [] {
        std::filesystem::remove(DbPath());
        BuildBooks();
        Register();
      },
      [](FigureReporter& r) {
        bool ok = Figure("langtext_vs_reader", r.time[Arg("BM_GetLangText", kRtfBytes)],
                         r.time[Arg("BM_Reader", kRtfBytes)], 1.5);
        ok = Figure("setlangtext_growth", r.time[Arg("BM_SetLangText", kLargeText)],
                    r.time[Arg("BM_SetLangText", kSmallText)], 12.0) && ok;
        ok = Figure("langtext_size_growth", r.time[Arg("BM_GetLangText", kHundredMb)],
                    r.time[Arg("BM_GetLangText", kTenMb)], 11.0) && ok;
        ok = Figure("setlangtext_size_growth", r.time[Arg("BM_SetLangText", kHundredMb)],
                    r.time[Arg("BM_SetLangText", kTenMb)], 11.0) && ok;
        return ok;
      });
}
