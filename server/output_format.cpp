#include "server/output_format.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace qb::server {

namespace {

// Terminal columns of UTF-8 text, counting one per code point.
size_t DisplayWidth(const std::string& s) {
  return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& s, size_t width, bool right) {
  std::string fill(width > DisplayWidth(s) ? width - DisplayWidth(s) : 0, ' ');
  return right ? fill + s : s + fill;
}

bool IsNumber(const Cell& c) { return c.kind == Cell::Kind::kInteger || c.kind == Cell::Kind::kReal; }

void PrintTable(const ResultSet& rs, std::ostream& out) {
  if (!rs.has_rows) {
    out << rs.status << "\n";
    return;
  }
  std::vector<size_t> widths;
  for (const auto& name : rs.columns) widths.push_back(DisplayWidth(name));
  std::vector<std::vector<std::string>> text;
  for (const auto& row : rs.rows) {
    std::vector<std::string> line;
    for (size_t c = 0; c < row.size(); ++c) {
      line.push_back(row[c].Display());
      widths[c] = std::max(widths[c], DisplayWidth(line.back()));
    }
    text.push_back(std::move(line));
  }
  if (!rs.columns.empty()) {
    std::string header, rule;
    for (size_t c = 0; c < rs.columns.size(); ++c) {
      header += (c ? " | " : " ") + Pad(rs.columns[c], widths[c], false);
      rule += (c ? "-+-" : "-") + std::string(widths[c], '-');
    }
    out << header << "\n" << rule << "-\n";
    for (size_t r = 0; r < text.size(); ++r) {
      std::string line;
      for (size_t c = 0; c < text[r].size(); ++c)
        line += (c ? " | " : " ") + Pad(text[r][c], widths[c], IsNumber(rs.rows[r][c]));
      out << line << "\n";
    }
  }
  out << fmt::format("({} row{})\n", rs.rows.size(), rs.rows.size() == 1 ? "" : "s");
  if (!rs.status.empty()) out << rs.status << "\n";
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void PrintCsv(const ResultSet& rs, std::ostream& out) {
  if (!rs.has_rows) return;
  if (!rs.columns.empty()) {
    for (size_t c = 0; c < rs.columns.size(); ++c) out << (c ? "," : "") << CsvField(rs.columns[c]);
    out << "\r\n";
    for (const auto& row : rs.rows) {
      for (size_t c = 0; c < row.size(); ++c) out << (c ? "," : "") << CsvField(row[c].Display());
      out << "\r\n";
    }
  }
  // A status after rows (a procedure's row count) is one record of its own.
  if (!rs.status.empty()) out << CsvField(rs.status) << "\r\n";
}

nlohmann::json JsonValue(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::kNull: return nullptr;
    case Cell::Kind::kInteger: return cell.integer;
    case Cell::Kind::kReal: return cell.real;
    default: return cell.Display();
  }
}

void PrintJson(const ResultSet& rs, std::ostream& out) {
  nlohmann::json doc;
  if (rs.has_rows) {
    doc = nlohmann::json::array();
    for (const auto& row : rs.rows) {
      nlohmann::json object = nlohmann::json::object();
      for (size_t c = 0; c < row.size(); ++c) object[rs.columns[c]] = JsonValue(row[c]);
      doc.push_back(std::move(object));
    }
    if (!rs.status.empty()) {
      out << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
      doc = {{"status", rs.status}, {"changes", rs.changes}};
    }
  } else {
    doc = {{"status", rs.status}, {"changes", rs.changes}};
  }
  out << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(const std::string& name) {
  if (name == "table") return OutputFormat::kTable;
  if (name == "csv") return OutputFormat::kCsv;
  if (name == "json") return OutputFormat::kJson;
  return std::nullopt;
}

void PrintResult(const ResultSet& rs, OutputFormat format, std::ostream& out) {
  switch (format) {
    case OutputFormat::kTable: PrintTable(rs, out); break;
    case OutputFormat::kCsv: PrintCsv(rs, out); break;
    case OutputFormat::kJson: PrintJson(rs, out); break;
  }
  out.flush();
}

}  // namespace qb::server
