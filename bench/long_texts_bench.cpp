// Speed of the long-text procedures. langtext_vs_reader: GetLangText through its export on a
// 1 MB RTF document against the RTF reader alone on the same bytes, so the call frame, the blob
// read, the plain text and the #Langtext row must cost little beside the reading itself.
// setlangtext_growth: SetLangText of a 1 MB text against a 100 kB one, which must grow linearly.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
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
constexpr int kRepetitions = 5;

std::string DbPath() { return BenchDataPath("long_texts.db"); }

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

std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string hex = "X'";
  for (unsigned char c : bytes) {
    hex += d[c >> 4];
    hex += d[c & 15];
  }
  return hex + "'";
}

// Plain text with line ends and apostrophes, `chars` long.
std::string PlainText(int64_t chars) {
  std::string text;
  for (int i = 0; int64_t(text.size()) < chars; ++i)
    text += "Position " + std::to_string(i) + ": it''s Stahltr\xc3\xa4ger, verzinkt\r\n";
  text.resize(size_t(chars));
  if (text.back() == '\'' || (text.back() & 0x80)) text.back() = 'x';
  return "'" + text + "'";
}

void BM_Reader(benchmark::State& state) {
  const std::string rtf = Document(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(ReadRtf(rtf));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rtf.size()));
}

void BM_GetTextFromRTF(benchmark::State& state) {
  const String rtf = AnsiToString(Document(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(GetTextFromRTF(rtf));
}

void BM_GetLangText(benchmark::State& state) {
  HostSession session(DbPath());
  const std::string blob = Hex(Document(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    session.PrepareCall("RTFData Blob", blob, "Res Char(10)");
    state.ResumeTiming();
    uint32_t rows = 0;
    if (GetLangText(session.id(), session.handle(), &rows) != 0) state.SkipWithError("GetLangText failed");
  }
  auto st = session.conn().Prepare(u"SELECT (SELECT Res FROM __output) || length(text) FROM #Langtext");
  if (!st.Step() || !st.ColumnText(0).starts_with("LANGTEXTOK")) state.SkipWithError("no plain text");
}

void BM_SetLangText(benchmark::State& state) {
  HostSession session(DbPath());
  const std::string text = PlainText(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    session.PrepareCall("Text Memo", text, "Res Memo");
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
      ->Arg(kRtfBytes)->Unit(benchmark::kMillisecond);
  Repeated(benchmark::RegisterBenchmark("BM_SetLangText", BM_SetLangText), kRepetitions)
      ->Arg(kSmallText)->Arg(kLargeText)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  return RunFigures(
      argc, argv,
      [] {
        std::filesystem::remove(DbPath());
        Register();
      },
      [](FigureReporter& r) {
        bool ok = Figure("langtext_vs_reader", r.time[Arg("BM_GetLangText", kRtfBytes)],
                         r.time[Arg("BM_Reader", kRtfBytes)], 1.5);
        ok = Figure("setlangtext_growth", r.time[Arg("BM_SetLangText", kLargeText)],
                    r.time[Arg("BM_SetLangText", kSmallText)], 12.0) && ok;
        return ok;
      });
}
