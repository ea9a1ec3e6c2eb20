/*
 * Three printers turn one statement's answer into text on a stream: an aligned table, CSV records,
 * or a JSON array of row objects followed, when there is something to report, by a status object.
 * A caller drives a printer with Columns, then Row for each row, then End, or Abandon when the
 * statement fails. The table printer holds its first rows to measure column widths before it
 * prints anything, while the CSV and JSON printers write each row at once. MakeResultPrinter picks
 * the printer by format, and PrintResult replays a finished ResultSet through one.
 */
#include "server/output_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace qb::server {

namespace {

// Terminal columns of UTF-8 text, counting one per code point.
size_t DisplayWidth(const std::string& s) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "héllo", which is 6
  // bytes, measures 5.
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& s, size_t width, bool right) {
  // Text already at or past the width gets no fill, so a long value pushes its own line out. For
  // example, "ab" at width 5 right-aligned becomes "   ab".
  std::string fill(width > DisplayWidth(s) ? width - DisplayWidth(s) : 0, ' ');
  return right ? fill + s : s + fill;
}

bool IsNumber(const Cell& c) { return c.kind == Cell::Kind::kInteger || c.kind == Cell::Kind::kReal; }

class TablePrinter : public ResultPrinter {
 public:
  explicit TablePrinter(std::ostream& out) : out_(out) {}

  void Columns(const std::vector<std::string>& names) override {
    // Set even for an empty name list, so End prints the row count and not the bare status.
    has_rows_ = true;
    columns_ = names;
    // Widths start at the header's widths and only grow while rows are held.
    for (const auto& name : names) widths_.push_back(DisplayWidth(name));
  }

  void Row(const std::vector<Cell>& row) override {
    ++count_;
    Line line;
    for (size_t c = 0; c < row.size(); ++c) {
      line.text.push_back(row[c].Display());
      // The number flag makes Print right-align integers and reals.
      line.number.push_back(IsNumber(row[c]));
    }
    if (printing_) {
      Print(line);
      return;
    }
    // Cells past the header's column count are not measured, and Print pads them to width 0.
    for (size_t c = 0; c < line.text.size() && c < widths_.size(); ++c) {
      widths_[c] = std::max(widths_[c], DisplayWidth(line.text[c]));
      held_bytes_ += line.text[c].size();
    }
    held_.push_back(std::move(line));
    // Sizing stops at 1000 held rows or 16 MiB (16 << 20 bytes) of held cell text, whichever comes
    // first. After that, widths_ no longer changes.
    if (held_.size() >= kTableSizingRows || held_bytes_ >= kTableSizingBytes) StartPrinting();
  }

  void End(const std::string& status, int64_t) override {
    if (!has_rows_) {
      out_ << status << "\n";
    } else {
      StartPrinting();
      // count_ includes rows printed after sizing, giving "(1 row)" or "(3 rows)".
      out_ << fmt::format("({} row{})\n", count_, count_ == 1 ? "" : "s");
      if (!status.empty()) out_ << status << "\n";
    }
    out_.flush();
  }

  void Abandon() override {
    // With no rows seen, nothing is printed, not even the header.
    if (count_ > 0) StartPrinting();
    out_.flush();
  }

 private:
  struct Line {
    std::vector<std::string> text;
    std::vector<bool> number;
  };

  // The columns are sized by now: the header, the rows held so far, and from here on each row as
  // it comes.
  void StartPrinting() {
    if (printing_) return;
    printing_ = true;
    if (columns_.empty()) return;
    std::string header, rule;
    for (size_t c = 0; c < columns_.size(); ++c) {
      header += (c ? " | " : " ") + Pad(columns_[c], widths_[c], false);
      rule += (c ? "-+-" : "-") + std::string(widths_[c], '-');
    }
    // The rule is one dash longer than the header line, which begins each cell with a space.
    out_ << header << "\n" << rule << "-\n";
    for (const auto& line : held_) Print(line);
    // Swapping with an empty vector releases the held rows' memory, which clear() would keep as
    // capacity.
    std::vector<Line>().swap(held_);
  }

  void Print(const Line& line) {
    std::string text;
    for (size_t c = 0; c < line.text.size(); ++c)
      text += (c ? " | " : " ") + Pad(line.text[c], c < widths_.size() ? widths_[c] : 0, line.number[c]);
    out_ << text << "\n";
  }

  std::ostream& out_;
  bool has_rows_ = false;
  bool printing_ = false;
  std::vector<std::string> columns_;
  std::vector<size_t> widths_;
  std::vector<Line> held_;
  size_t held_bytes_ = 0;
  size_t count_ = 0;
};

std::string CsvField(const std::string& s) {
  // A field with no comma, quote, CR or LF goes out bare. Otherwise it is quoted and its inner
  // quotes are doubled: a"b becomes "a""b".
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

class CsvPrinter : public ResultPrinter {
 public:
  explicit CsvPrinter(std::ostream& out) : out_(out) {}

  void Columns(const std::vector<std::string>& names) override {
    has_rows_ = true;
    columns_ = names;
  }

  void Row(const std::vector<Cell>& row) override {
    Header();
    for (size_t c = 0; c < row.size(); ++c) out_ << (c ? "," : "") << CsvField(row[c].Display());
    out_ << "\r\n";
  }

  void End(const std::string& status, int64_t) override {
    // Calling Header here as well means a result with columns but no rows still shows its header
    // line.
    if (has_rows_) Header();
    // A status after rows (a procedure's row count) is one record of its own.
    if (has_rows_ && !status.empty()) out_ << CsvField(status) << "\r\n";
    out_.flush();
  }

  void Abandon() override { out_.flush(); }

 private:
  // With the first row or the end: a statement that fails before its first row shows nothing.
  void Header() {
    if (header_done_ || columns_.empty()) return;
    header_done_ = true;
    for (size_t c = 0; c < columns_.size(); ++c) out_ << (c ? "," : "") << CsvField(columns_[c]);
    out_ << "\r\n";
  }

  std::ostream& out_;
  bool has_rows_ = false;
  bool header_done_ = false;
  std::vector<std::string> columns_;
};

nlohmann::json JsonValue(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::kNull: return nullptr;
    case Cell::Kind::kInteger: return cell.integer;
    case Cell::Kind::kReal: return cell.real;
    // Text and blobs both go as their Display text, so a blob appears as a JSON string, either as
    // text or as X'..'.
    default: return cell.Display();
  }
}

// Compact output on one line; the replace handler substitutes invalid UTF-8 instead of throwing in
// the middle of a stream.
std::string Dump(const nlohmann::json& doc) { return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

class JsonPrinter : public ResultPrinter {
 public:
  explicit JsonPrinter(std::ostream& out) : out_(out) {}

  void Columns(const std::vector<std::string>& names) override {
    has_rows_ = true;
    columns_ = names;
  }

  void Row(const std::vector<Cell>& row) override {
    nlohmann::json object = nlohmann::json::object();
    // Cells past the column names are dropped, and a repeated column name keeps only its last
    // value in the object.
    for (size_t c = 0; c < row.size() && c < columns_.size(); ++c) object[columns_[c]] = JsonValue(row[c]);
    // The first row opens the array and each later row is prefixed with a comma, so the array
    // stays on one line until End or Abandon closes it.
    out_ << (opened_ ? "," : "[") << Dump(object);
    opened_ = true;
  }

  void End(const std::string& status, int64_t changes) override {
    if (has_rows_) out_ << (opened_ ? "]\n" : "[]\n");
    // The status object is printed for statements without rows, and after rows only when a status
    // is given, as for a procedure call.
    if (!has_rows_ || !status.empty()) out_ << Dump({{"status", status}, {"changes", changes}}) << "\n";
    out_.flush();
  }

  // The array of the rows printed so far is closed; a statement that fails before its first row
  // shows nothing.
  void Abandon() override {
    if (opened_) out_ << "]\n";
    out_.flush();
  }

 private:
  std::ostream& out_;
  bool has_rows_ = false;
  bool opened_ = false;
  std::vector<std::string> columns_;
};

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(const std::string& name) {
  if (name == "table") return OutputFormat::kTable;
  if (name == "csv") return OutputFormat::kCsv;
  if (name == "json") return OutputFormat::kJson;
  return std::nullopt;
}

// Any value not handled above falls through to the table printer.
std::unique_ptr<ResultPrinter> MakeResultPrinter(OutputFormat format, std::ostream& out) {
  switch (format) {
    case OutputFormat::kCsv: return std::make_unique<CsvPrinter>(out);
    case OutputFormat::kJson: return std::make_unique<JsonPrinter>(out);
    case OutputFormat::kTable: break;
  }
  return std::make_unique<TablePrinter>(out);
}

void PrintResult(const ResultSet& rs, OutputFormat format, std::ostream& out) {
  auto printer = MakeResultPrinter(format, out);
  // Without rows, Columns is skipped, so each printer's End prints only the status.
  if (rs.has_rows) {
    printer->Columns(rs.columns);
    for (const auto& row : rs.rows) printer->Row(row);
  }
  printer->End(rs.status, rs.changes);
}

}  // namespace qb::server
