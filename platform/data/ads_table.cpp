#include "platform/data/ads_table.h"

#include "platform/engine/errors.h"
#include "platform/engine/statement.h"

using qb::engine::QuoteIdent;
using qb::engine::Statement;

namespace {

FieldValue ReadValue(const Statement& st, int col) {
  switch (st.ColumnType(col)) {
    case SQLITE_INTEGER: return FieldValue::Int(st.ColumnInt(col));
    case SQLITE_FLOAT: return FieldValue::Real(st.ColumnDouble(col));
    case SQLITE_TEXT: return FieldValue::Text(st.ColumnText(col));
    case SQLITE_BLOB: return FieldValue::Blob(std::string(st.ColumnBlob(col)));
    default: return FieldValue();
  }
}

void BindValue(Statement& st, int index, const FieldValue& v) {
  switch (v.kind) {
    case FieldValue::Kind::Null: return st.BindNull(index);
    case FieldValue::Kind::Integer: return st.BindInt(index, v.i);
    case FieldValue::Kind::Real: return st.BindDouble(index, v.d);
    case FieldValue::Kind::Text: return st.BindText(index, v.bytes);
    case FieldValue::Kind::Blob: return st.BindBlob(index, v.bytes.data(), v.bytes.size());
  }
}

}  // namespace

int64_t TAdsExtendedTable::RecNo() const {
  CheckActive();
  return HasRecord() ? rowid_ : 0;
}

void TAdsExtendedTable::InternalOpen() {
  info_ = Engine().catalog().Table(StringToUtf8(TableName));
  ClearFields();
  for (const auto& c : info_.columns) AddField(Utf8ToString(c.name), c.type);
  rowid_ = 0;
}

void TAdsExtendedTable::InternalClose() { rowid_ = 0; }

std::string TAdsExtendedTable::SelectList() const {
  std::string cols = "rowid";
  for (const auto& c : info_.columns) cols += "," + QuoteIdent(c.name);
  return cols;
}

bool TAdsExtendedTable::LoadOne(const std::string& where_order, std::optional<int64_t> bound) {
  Statement st(Engine().db(), "SELECT " + SelectList() + " FROM " + info_.SqlName() + " " + where_order + " LIMIT 1");
  if (bound) st.BindInt(1, *bound);
  if (!st.Step()) return false;
  rowid_ = st.ColumnInt(0);
  std::vector<FieldValue> values;
  values.reserve(info_.columns.size());
  for (int i = 0; i < int(info_.columns.size()); ++i) values.push_back(ReadValue(st, i + 1));
  SetRecord(std::move(values));
  return true;
}

bool TAdsExtendedTable::InternalFirst() { return LoadOne("ORDER BY rowid", std::nullopt); }
bool TAdsExtendedTable::InternalLast() { return LoadOne("ORDER BY rowid DESC", std::nullopt); }
bool TAdsExtendedTable::InternalNext() { return LoadOne("WHERE rowid > ?1 ORDER BY rowid", rowid_); }
bool TAdsExtendedTable::InternalPrior() { return LoadOne("WHERE rowid < ?1 ORDER BY rowid DESC", rowid_); }
bool TAdsExtendedTable::InternalRefresh() { return LoadOne("WHERE rowid = ?1", rowid_); }

void TAdsExtendedTable::InternalPost(bool inserting) {
  auto& conn = Engine();
  std::string sql;
  std::vector<int> bound;
  for (size_t i = 0; i < info_.columns.size(); ++i)
    if (!inserting ? bool(modified_[i]) : !pending_[i].IsNull()) bound.push_back(int(i));
  if (inserting) {
    if (bound.empty()) {
      sql = "INSERT INTO " + info_.SqlName() + " DEFAULT VALUES";
    } else {
      std::string names, params;
      for (size_t k = 0; k < bound.size(); ++k) {
        names += (k ? "," : "") + QuoteIdent(info_.columns[size_t(bound[k])].name);
        params += (k ? ",?" : "?") + std::to_string(k + 1);
      }
      sql = "INSERT INTO " + info_.SqlName() + " (" + names + ") VALUES (" + params + ")";
    }
  } else {
    if (bound.empty()) {
      record_ = pending_;
      return;
    }
    std::string sets;
    for (size_t k = 0; k < bound.size(); ++k)
      sets += (k ? "," : "") + QuoteIdent(info_.columns[size_t(bound[k])].name) + "=?" + std::to_string(k + 1);
    sql = "UPDATE " + info_.SqlName() + " SET " + sets + " WHERE rowid=?" + std::to_string(bound.size() + 1);
  }
  Statement st(conn.db(), sql);
  for (size_t k = 0; k < bound.size(); ++k) BindValue(st, int(k) + 1, pending_[size_t(bound[k])]);
  if (!inserting) st.BindInt(int(bound.size()) + 1, rowid_);
  st.Run();
  if (inserting) rowid_ = sqlite3_last_insert_rowid(conn.db());
  // Read back what the table holds (defaults, stored forms).
  if (!LoadOne("WHERE rowid = ?1", rowid_)) record_ = pending_;
}

bool TAdsExtendedTable::InternalDelete() {
  Statement st(Engine().db(), "DELETE FROM " + info_.SqlName() + " WHERE rowid = ?1");
  st.BindInt(1, rowid_);
  st.Run();
  int64_t gone = rowid_;
  if (LoadOne("WHERE rowid > ?1 ORDER BY rowid", gone)) return true;
  return LoadOne("WHERE rowid < ?1 ORDER BY rowid DESC", gone);
}
