// Speed of the RTF reader. Prints figure lines "NAME ratio=R limit=L ok|FAIL" and exits non-zero
// when a figure fails:
//   rtf_read_vs_scan     reading a generated 10 MB document to plain text, against one pass
//                        counting '{' over the same bytes (limit 25);
//   rtf_read_doubling    reading the 20 MB document against the 10 MB one (limit 2.2, linear);
//   rtf_system_vs_scan   GetTextFromRTF of the 10 MB document, from a String holding the RTF to
//                        the String of its plain text, against the same byte scan (limit 15).
// Also reports the time to convert the whole shared corpus and its throughput.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtf/plain_text_writer.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtl/codepage.h"
#include "procedures/long_texts/procs_wp4aep.h"

namespace {

constexpr std::size_t kMegabyte = 1 << 20;
// Figures use each benchmark's fastest repetition: other load on the machine only slows runs down.
constexpr int kRepetitions = 5;

// A document like a word processor writes: font and colour tables, formatted runs, escapes,
// Unicode characters, fields, hidden text, pictures and table rows.
std::string MakeDocument(std::size_t bytes) {
  static const char* const kWords[] = {"Angebot", "Rechnung", "Lieferung", "the", "quick",
                                       "brown",   "fox",      "jumps",     "over", "lazy",
                                       "dog",     "Betrag",   "Kunde",     "und", "mit"};
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\froman\\fcharset238 Times New Roman CE;}}{\\colortbl;\\red0\\green0\\blue0;"
      "\\red255\\green0\\blue0;}{\\info{\\title Benchmark}}\r\n";
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (std::size_t paragraph = 0; out.size() < bytes; ++paragraph) {
    out += "\\pard\\plain\\f0\\fs20 ";
    for (int w = 0; w < 40; ++w) {
      const char* word = kWords[next() % std::size(kWords)];
      switch (next() % 16) {
        case 0: out += "{\\b "; out += word; out += "}"; break;
        case 1: out += "{\\i\\cf2 "; out += word; out += "}"; break;
        case 2: out += "caf\\'e9"; break;
        case 3: out += "\\u955?"; break;
        case 4: out += "{\\f1 \\'b9}"; break;
        default: out += word;
      }
      out += ' ';
    }
    if (paragraph % 20 == 0)
      out += "{\\field{\\*\\fldinst HYPERLINK \"http://example.com\"}{\\fldrslt link}}";
    if (paragraph % 25 == 0) out += "{\\v hidden}{\\pict\\wmetafile8 0102030405060708090a}";
    if (paragraph % 10 == 0)
      out += "\\par\\trowd\\cellx2000\\cellx4000\\intbl Cell\\cell 12,50\\cell\\row";
    out += "\\par\r\n";
  }
  out += '}';
  return out;
}

const std::string& Document(std::size_t megabytes) {
  static std::map<std::size_t, std::string> docs;
  auto& doc = docs[megabytes];
  if (doc.empty()) doc = MakeDocument(megabytes * kMegabyte);
  return doc;
}

std::string ReadToPlain(std::string_view rtf) {
  const WpDocument doc = ReadRtf(rtf);
  return WritePlainAnsi(doc, {0, doc.text.size()}, false);
}

double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

void BM_CountBraces(benchmark::State& state) {
  const std::string& rtf = Document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto n = std::count(rtf.begin(), rtf.end(), '{');
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_CountBraces)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ComputeStatistics("min", Min);

void BM_ReadToPlain(benchmark::State& state) {
  const std::string& rtf = Document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string text = ReadToPlain(rtf);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadToPlain)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ComputeStatistics("min", Min);

// GetTextFromRTF on a String holding the RTF, as a blob's Windows-1252 text reads: a fresh
// document object loads it, writes it as "ANSI", and the result is widened.
void BM_SystemPath(benchmark::State& state) {
  const std::string& bytes = Document(static_cast<std::size_t>(state.range(0)));
  const String rtf = AnsiToString(bytes);
  for (auto _ : state) {
    String text = GetTextFromRTF(rtf);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SystemPath)->Arg(10)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions)->ComputeStatistics("min", Min);

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(QB_RTF_CORPUS_DIR, ec)) {
    if (e.path().extension() != ".rtf") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    files.push_back(s.str());
  }
  return files;
}

void BM_Corpus(benchmark::State& state) {
  static const std::vector<std::string> files = CorpusFiles();
  std::size_t bytes = 0;
  for (const auto& f : files) bytes += f.size();
  if (files.empty()) {
    state.SkipWithError("corpus not found");
    return;
  }
  for (auto _ : state)
    for (const auto& f : files) {
      std::string text = ReadToPlain(f);
      benchmark::DoNotOptimize(text.data());
    }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_Corpus)->Unit(benchmark::kMillisecond);

// Keeps the console output and remembers each benchmark's best time per iteration (ms) and rate.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // repeated benchmarks count by their "min" aggregate, the others by their one run
      if (run.run_type == Run::RT_Aggregate ? run.aggregate_name != "min" : run.repetitions > 1)
        continue;
      const std::string name = run.run_name.function_name +
                               (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
      ms[name] = run.GetAdjustedRealTime();
      auto bps = run.counters.find("bytes_per_second");
      if (bps != run.counters.end()) rate[name] = bps->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> ms;
  std::map<std::string, double> rate;
};

bool Figure(const char* name, double numerator, double denominator, double limit) {
  const double ratio = denominator > 0 ? numerator / denominator : 0;
  const bool ok = denominator > 0 && numerator > 0 && ratio <= limit;
  std::printf("%s ratio=%.2f limit=%.1f %s\n", name, ratio, limit, ok ? "ok" : "FAIL");
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Keep freed blocks in the heap, as a long-running server's allocator does once warm. By
  // default glibc maps blocks above its dynamic threshold (at most 32 MB) afresh for every
  // iteration, and the 20 MB document's buffers cross it while the 10 MB one's do not: the
  // doubling figure would measure the kernel zeroing pages, not the reader.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& t = reporter.ms;
  bool ok = true;
  ok &= Figure("rtf_read_vs_scan", t["BM_ReadToPlain/10"], t["BM_CountBraces/10"], 25.0);
  ok &= Figure("rtf_read_doubling", t["BM_ReadToPlain/20"], t["BM_ReadToPlain/10"], 2.2);
  ok &= Figure("rtf_system_vs_scan", t["BM_SystemPath/10"], t["BM_CountBraces/10"], 15.0);
  if (t.count("BM_Corpus"))
    std::printf("rtf_corpus total_ms=%.2f mb_per_s=%.1f\n", t["BM_Corpus"],
                reporter.rate["BM_Corpus"] / 1e6);
  return ok ? 0 : 1;
}
