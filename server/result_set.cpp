#include "server/result_set.h"

#include <fmt/format.h>

#include "platform/rtl/codepage.h"

namespace qb::server {

namespace {

// Blobs of the system usually hold Windows-1252 text (RTF, long texts); show those as text and
// anything else as a hex literal.
bool LooksLikeText(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

}  // namespace

std::string Cell::Display() const {
  switch (kind) {
    case Kind::kNull: return "";
    case Kind::kInteger: return std::to_string(integer);
    case Kind::kReal: return fmt::format("{}", real);
    case Kind::kText: return bytes;
    case Kind::kBlob: {
      if (LooksLikeText(bytes)) return StringToUtf8(AnsiToString(bytes));
      std::string hex = "X'";
      for (unsigned char c : bytes) hex += fmt::format("{:02X}", c);
      return hex + "'";
    }
  }
  return "";
}

ResultSet ReadRows(qb::engine::Statement& st) {
  ResultSet rs;
  rs.has_rows = true;
  for (int c = 0; c < st.ColumnCount(); ++c) rs.columns.push_back(st.ColumnName(c));
  while (st.Step()) {
    std::vector<Cell> row(size_t(st.ColumnCount()));
    for (int c = 0; c < st.ColumnCount(); ++c) {
      Cell& cell = row[size_t(c)];
      switch (st.ColumnType(c)) {
        case SQLITE_INTEGER: cell.kind = Cell::Kind::kInteger; cell.integer = st.ColumnInt(c); break;
        case SQLITE_FLOAT: cell.kind = Cell::Kind::kReal; cell.real = st.ColumnDouble(c); break;
        case SQLITE_TEXT: cell.kind = Cell::Kind::kText; cell.bytes = st.ColumnText(c); break;
        case SQLITE_BLOB: cell.kind = Cell::Kind::kBlob; cell.bytes = std::string(st.ColumnBlob(c)); break;
        default: break;
      }
    }
    rs.rows.push_back(std::move(row));
  }
  return rs;
}

}  // namespace qb::server
