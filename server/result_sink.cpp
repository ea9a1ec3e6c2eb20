/*
 * Connects statements to answers. ResultCollector turns the sink calls into one ResultSet.
 * StreamRows steps a statement and feeds any sink, mapping each SQLite column type to a Cell kind.
 */
#include "server/result_sink.h"

namespace qb::server {

// has_rows is set even if no row follows, so PrintResult still shows the columns and a row count.
void ResultCollector::Columns(const std::vector<std::string>& names) {
  result_.has_rows = true;
  result_.columns = names;
}

// push_back copies the row, which StreamRows requires because it reuses one row buffer.
void ResultCollector::Row(const std::vector<Cell>& row) { result_.rows.push_back(row); }

void ResultCollector::End(const std::string& status, int64_t changes) {
  result_.status = status;
  result_.changes = changes;
}

void StreamRows(qb::engine::Statement& st, ResultSink& sink) {
  const int count = st.ColumnCount();
  std::vector<std::string> names;
  for (int c = 0; c < count; ++c) names.push_back(st.ColumnName(c));
  sink.Columns(names);
  // One row buffer is reused for every step, so a sink must copy whatever it keeps past Row.
  std::vector<Cell> row(static_cast<size_t>(count));
  while (st.Step()) {
    for (int c = 0; c < count; ++c) {
      Cell& cell = row[size_t(c)];
      // Each cell is reset because it still holds the previous row's kind and bytes. A NULL column
      // reaches the default case and stays kNull.
      cell.kind = Cell::Kind::kNull;
      cell.bytes.clear();
      switch (st.ColumnType(c)) {
        case SQLITE_INTEGER: cell.kind = Cell::Kind::kInteger; cell.integer = st.ColumnInt(c); break;
        case SQLITE_FLOAT: cell.kind = Cell::Kind::kReal; cell.real = st.ColumnDouble(c); break;
        case SQLITE_TEXT: cell.kind = Cell::Kind::kText; st.ColumnTextInto(c, cell.bytes); break;
        case SQLITE_BLOB: cell.kind = Cell::Kind::kBlob; cell.bytes.assign(st.ColumnBlob(c)); break;
        default: break;
      }
    }
    sink.Row(row);
  }
}

}  // namespace qb::server
