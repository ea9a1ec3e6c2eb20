/*
 * Reads the rows of a prepared statement forward only. position_ holds the 1-based number of the
 * row in view. Moving back, to the end or refreshing replays the statement from its start and
 * steps to a counted position. Opening steps one row ahead to learn the column types, and
 * first_row_pending_ keeps that row for the first move. Posting and deleting raise.
 */
#include "platform/data/ads_query.h"

#include "platform/engine/errors.h"
#include "platform/engine/field_types.h"

using qb::engine::AdsType;
using qb::engine::ColumnType;

String TStrings::Text() const {
  String out;
  for (const auto& l : lines_) out += l + u"\r\n";
  return out;
}

void TStrings::SetText(const String& text) {
  lines_.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t e = text.find_first_of(u"\r\n", start);
    if (e == String::npos) e = text.size();
    lines_.push_back(text.substr(start, e - start));
    // A CR LF pair counts as one break: "a\r\nb" gives two lines, "a\n\rb" gives three with an
    // empty middle one, and a trailing break adds no empty last line.
    if (e < text.size() && text[e] == u'\r' && e + 1 < text.size() && text[e + 1] == u'\n') ++e;
    start = e + 1;
  }
}

TAdsQuery::~TAdsQuery() { Close(); }

void TAdsQuery::InternalOpen() {
  String sql;
  for (int i = 0; i < SQL.Count(); ++i) sql += (i ? u"\n" : u"") + SQL[i];
  stmt_.emplace(Engine().Prepare(sql));
  ClearFields();
  // Column types: the declared type of a plain column, else what the first row holds.
  bool has_row = stmt_->Step();
  for (int c = 0; c < stmt_->ColumnCount(); ++c) {
    std::string decl = stmt_->ColumnDeclType(c);
    ColumnType type;
    if (!decl.empty()) {
      type = qb::engine::ColumnTypeFromDeclared(decl);
    } else {
      // With no row to look at, an undeclared column is taken as text and gets a memo field.
      int t = has_row ? stmt_->ColumnType(c) : SQLITE_TEXT;
      type = t == SQLITE_INTEGER ? ColumnType{AdsType::Integer, 4, 0}
             : t == SQLITE_FLOAT ? ColumnType{AdsType::Double, 8, 0}
             : t == SQLITE_BLOB  ? ColumnType{AdsType::Binary, 9, 0}
                                 : ColumnType{AdsType::Memo, 9, 0};
    }
    AddField(Utf8ToString(stmt_->ColumnName(c)), type);
  }
  first_row_pending_ = has_row;
  position_ = 0;
}

void TAdsQuery::InternalClose() {
  stmt_.reset();
  position_ = 0;
}

bool TAdsQuery::StepInto() {
  bool row = first_row_pending_ || stmt_->Step();
  first_row_pending_ = false;
  if (!row) return false;
  std::vector<FieldValue> values;
  for (int c = 0; c < stmt_->ColumnCount(); ++c) values.push_back(stmt_->ColumnValue(c));
  SetRecord(std::move(values));
  ++position_;
  return true;
}

bool TAdsQuery::InternalFirst() {
  // Right after opening, the row read ahead has not been used yet, so it serves as the first row
  // without resetting the statement.
  if (position_ == 0 && first_row_pending_) return StepInto();
  stmt_->Reset();
  position_ = 0;
  first_row_pending_ = false;
  return StepInto();
}

bool TAdsQuery::InternalNext() { return StepInto(); }

bool TAdsQuery::InternalLast() {
  if (!InternalFirst()) return false;
  while (StepInto()) {
  }
  int64_t last = position_;
  // Stepping past the end consumed the statement: come back to the last row.
  InternalFirst();
  while (position_ < last) StepInto();
  return true;
}

bool TAdsQuery::InternalPrior() {
  int64_t target = position_ - 1;
  // At the first row there is no prior one; otherwise the statement is replayed, so from row 5 it
  // resets and steps forward to row 4.
  if (target < 1) return false;
  InternalFirst();
  while (position_ < target) StepInto();
  return true;
}

bool TAdsQuery::InternalRefresh() {
  int64_t target = position_;
  if (!InternalFirst()) return false;
  // Replays up to the same row number; if the statement now yields fewer rows, the answer is
  // false.
  while (position_ < target)
    if (!StepInto()) return false;
  return true;
}

void TAdsQuery::InternalPost(bool) {
  qb::engine::Raise(qb::engine::kErrMisuse, MessagePrefix() + u"Die Abfrage ist nur lesbar");
}

bool TAdsQuery::InternalDelete() {
  qb::engine::Raise(qb::engine::kErrMisuse, MessagePrefix() + u"Die Abfrage ist nur lesbar");
}
