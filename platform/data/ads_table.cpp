/*
 * Implements the driver's table over an engine cursor. Opening loads the catalog's columns and
 * index tags. Each move keeps the cursor's row in row_ and swaps its values into the record in
 * view, and a post writes only the bound columns. Index, filter and scope are stored as properties
 * and applied to the cursor while open; each change defers a reposition that SettleMove carries
 * out. A process-wide registry numbers table and index handles, so AdsSetIndexDirection can find a
 * table by its index handle.
 */
#include "platform/data/ads_table.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "platform/engine/errors.h"
#include "platform/engine/statement.h"
#include "platform/engine/table_schema.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

using qb::engine::AdsType;
using qb::engine::Cursor;
using qb::engine::CursorRow;
using qb::engine::kErrMisuse;
using qb::engine::Raise;
using qb::engine::Storage;

namespace {

// Longest scope text, in UTF-16 units, that SetScopeStart and SetScopeEnd accept.
constexpr size_t kMaxScopeText = 4083;

// Engine handles of open tables and of their active indexes.
struct HandleRegistry {
  std::mutex mutex;
  // Table and index handles share this one counter, so they never repeat within the process.
  std::atomic<uint64_t> next{0x10000};
  // Holds index handles only. An entry must leave before its table closes or changes index,
  // because AdsSetIndexDirection dereferences the pointer.
  std::unordered_map<uint64_t, TAdsExtendedTable*> indexes;
};

HandleRegistry& Handles() {
  static HandleRegistry r;
  return r;
}

// The record in view as xBase expressions read it.
class RecordView : public qb::xbase::Record {
 public:
  RecordView(const TDataSet& ds, const qb::engine::TableInfo& table, int64_t recno)
      : ds_(ds), table_(table), recno_(recno) {}
  // Converts the stored value to the type the expression expects. Numeric text and null read as 0,
  // a date comes from the first ten characters of ISO text, and a logical is any non-zero,
  // non-null number.
  qb::xbase::Value Get(const qb::xbase::ColumnInfo& column) const override {
    using qb::xbase::Value;
    using qb::xbase::XType;
    // The column's position in the table is used directly as its position in the record in view;
    // InternalOpen adds fields in column order so the two agree.
    int pos = table_.Find(StringToUtf8(column.name));
    const FieldValue& v = ds_.CurrentValue(pos);
    auto number = [&] { return v.kind == FieldValue::Kind::Real ? v.d : double(v.i); };
    switch (column.type) {
      case XType::Character:
      case XType::Memo:
      case XType::Other:
        // Text values are UTF-8 and blobs are ANSI-coded; any other kind reads as an empty string.
        return Value::Char(v.kind == FieldValue::Kind::Text ? Utf8ToString(v.bytes)
                           : v.kind == FieldValue::Kind::Blob ? AnsiToString(v.bytes)
                                                              : String());
      case XType::Numeric: return Value::Number(v.IsNull() || v.kind == FieldValue::Kind::Text ? 0 : number());
      case XType::Date: {
        if (v.kind != FieldValue::Kind::Text) return Value::Date(0);
        // Text that does not parse as an ISO date gives date 0.
        auto t = IsoToDateTime(v.bytes.substr(0, 10));
        return Value::Date(t ? *t : 0);
      }
      case XType::Logical: return Value::Logical(!v.IsNull() && number() != 0);
    }
    return Value::Char(String());
  }
  int64_t RecNo() const override { return recno_; }

 private:
  const TDataSet& ds_;
  const qb::engine::TableInfo& table_;
  int64_t recno_;
};

}  // namespace

// The match is case-insensitive because both sides are upper-cased, and the first matching
// definition wins.
const TFieldDef& TFieldDefs::Find(const String& name) const {
  String upper = AnsiUpperCase(name);
  for (const auto& d : defs_)
    if (AnsiUpperCase(d.Name) == upper) return d;
  owner_.RaiseFieldNotFound(name);
}

TAdsExtendedTable::~TAdsExtendedTable() { Close(); }

// The record number is the engine row id of the row in view, or 0 when no row is in view.
int64_t TAdsExtendedTable::RecNo() const {
  CheckActive();
  return HasRecord() ? row_.rowid : 0;
}

int64_t TAdsExtendedTable::RecordCount() const {
  CheckActive();
  // The table's options decide whether the filter and the scope are honoured when counting.
  return cursor_->Count(AdsTableOptions.AdsFilterOptions == RESPECT_WHEN_COUNTING,
                        AdsTableOptions.AdsScopeOptions == RESPECT_SCOPES_WHEN_COUNTING);
}

uint64_t TAdsExtendedTable::Handle() const { return Active() ? handle_ : 0; }
// The index handle while an index is active, otherwise the table handle; 0 when closed.
uint64_t TAdsExtendedTable::ActiveHandle() const { return Active() && index_handle_ ? index_handle_ : Handle(); }

// ---- opening and closing

void TAdsExtendedTable::InternalOpen() {
  auto& engine = Engine();
  auto info = engine.catalog().Table(StringToUtf8(TableName));
  cursor_ = std::make_unique<Cursor>(AdsConnection->EngineShared(), info);
  ClearFields();
  std::vector<TFieldDef> defs;
  for (const auto& c : info.columns) {
    AddField(Utf8ToString(c.name), c.type);
    FieldShape shape = ShapeOf(c.type);
    // Field definitions follow the fields in column order, with the type, size and precision that
    // ShapeOf derives.
    defs.push_back({Utf8ToString(c.name), shape.data_type, shape.size, shape.precision});
  }
  field_defs_.Assign(std::move(defs));
  // Each open takes a fresh handle; a reopened table never gets its old handle back.
  handle_ = Handles().next++;
  ReadIndexDefs();
  try {
    // An index, filter or scope set while closed is applied here. The index comes first because
    // the scope needs an active tag.
    if (!index_name_.empty()) ApplyIndex(index_name_);
    if (filtered_) ApplyFilter();
    if (scoped_) {
      // A scope requested without an active index is dropped rather than raising.
      if (!cursor_->ActiveTag()) scoped_ = false;
      else ApplyScope();
    }
  } catch (...) {
    // Any failure closes the table again, so it is never left half open; the error still
    // propagates.
    InternalClose();
    throw;
  }
}

void TAdsExtendedTable::InternalClose() {
  // The index handle leaves the registry before the cursor goes, so AdsSetIndexDirection can no
  // longer reach this table.
  if (index_handle_) {
    std::lock_guard lock(Handles().mutex);
    Handles().indexes.erase(index_handle_);
  }
  index_handle_ = 0;
  handle_ = 0;
  cursor_.reset();
  row_ = CursorRow();
}

void TAdsExtendedTable::ReadIndexDefs() {
  index_defs_.clear();
  // Rebuilds index_defs_ from the catalog's tags; it runs on open, after AdsCreateIndex and after
  // AdsCloseAllIndexes.
  for (const auto& t : Engine().catalog().Tags(cursor_->table()))
    index_defs_.push_back({Utf8ToString(t.name), Utf8ToString(t.fields), Utf8ToString(t.expression), t.descending});
}

// ---- movement

bool TAdsExtendedTable::Show(bool found) {
  // Each successful move ends here: the cursor's row becomes the record in view and is marked as
  // read under the current order, filter and scope.
  if (!found) return false;
  row_qualified_ = true;
  SwapRecord(row_.values);
  return true;
}

bool TAdsExtendedTable::InternalFirst() { return Show(cursor_->First(row_)); }
bool TAdsExtendedTable::InternalLast() { return Show(cursor_->Last(row_)); }

bool TAdsExtendedTable::InternalNext() {
  // The next row lands in next_ and replaces row_ only on success, so a failed move leaves the row
  // in view untouched.
  if (!cursor_->Next(row_, next_)) return false;
  swap(row_, next_);
  return Show(true);
}

bool TAdsExtendedTable::InternalPrior() {
  if (!cursor_->Prior(row_, next_)) return false;
  swap(row_, next_);
  return Show(true);
}

bool TAdsExtendedTable::InternalRefresh() {
  return Show(cursor_->Fetch(row_.rowid, row_, Cursor::Records::kQualified));
}

void TAdsExtendedTable::DeferReposition(std::optional<int64_t> rowid) {
  // The target row id waits until SettleMove runs; nullopt means starting from the first record.
  deferred_rowid_ = rowid;
  Defer();
}

void TAdsExtendedTable::SettleMove() { Reposition(deferred_rowid_); }

void TAdsExtendedTable::Reposition(std::optional<int64_t> rowid) {
  // A record whose key lies outside the scope needs no query to be passed over.
  if (rowid && !(*rowid == row_.rowid && cursor_->OutsideScope(row_)) &&
      cursor_->Fetch(*rowid, row_, Cursor::Records::kQualified)) {
    row_qualified_ = true;
    SwapRecord(row_.values);
    SetBofEof(false, false);
    return;
  }
  // If the kept row is gone or excluded, the table falls back to its first record, flagged as at
  // the beginning; with no records at all, nothing is in view.
  if (InternalFirst()) {
    SetBofEof(true, false);
  } else {
    SetNoRecord();
  }
}

void TAdsExtendedTable::AdsGotoRecord(int64_t record) {
  CheckBrowseMode();
  if (record <= 0) Raise(qb::engine::kErrRecordNotFound, "Ungültige Datensatznummer: " + std::to_string(record));
  // This reads by row id over all records, ignoring filter and scope, which is why the row is
  // marked unqualified.
  if (cursor_->Fetch(record, row_, Cursor::Records::kAll)) {
    row_qualified_ = false;
    SwapRecord(row_.values);
    SetBofEof(false, false);
    return;
  }
  // Past the last record: the table stands at its end with nothing in view.
  SetNoRecord();
  SetBofEof(false, true);
}

bool TAdsExtendedTable::AdsSeek(const String& key, TAdsSeekType type) {
  CheckBrowseMode();
  if (!cursor_->ActiveTag()) Raise(kErrMisuse, MessagePrefix() + u"Suchen ist ohne aktiven Index nicht möglich");
  bool found = false;
  // Positioning and the result are separate: the table moves whenever the cursor reached a row,
  // and the caller gets `found`.
  if (cursor_->Seek(StringToUtf8(key.substr(0, 4082)), type == stSOFT, next_, found)) {
    swap(row_, next_);
    row_qualified_ = true;
    SwapRecord(row_.values);
    SetBofEof(false, false);
  } else {
    // Nothing found (hard) or nothing at or after the key (soft): the table stands past its end.
    SetNoRecord();
    SetBofEof(false, true);
  }
  return found;
}

bool TAdsExtendedTable::AdsLocate(const String& expression, bool forward) {
  CheckBrowseMode();
  auto schema = qb::engine::SchemaOf(cursor_->table());
  qb::xbase::Expression e(expression, schema);
  // The expression is parsed and converted before the empty check, so a bad expression raises even
  // with no record in view.
  std::string cond = qb::xbase::ToSqlCondition(e);
  if (!HasRecord()) return false;
  // If the record in view already matches, the table stays where it is.
  if (qb::xbase::EvalLogical(e, RecordView(*this, cursor_->table(), row_.rowid))) return true;
  // Otherwise the search runs from the row in view in the given direction; no match leaves the
  // position unchanged.
  if (!cursor_->Search(row_, forward, cond, next_)) return false;
  swap(row_, next_);
  row_qualified_ = true;
  SwapRecord(row_.values);
  SetBofEof(false, false);
  return true;
}

// The filter option is not consulted; the answer is the same row id that RecNo gives.
int64_t TAdsExtendedTable::AdsGetRecordNum(TAdsFilterOption) const {
  CheckActive();
  return HasRecord() ? row_.rowid : 0;
}

// ---- writing

void TAdsExtendedTable::InternalPost(bool inserting) {
  const size_t n = cursor_->table().columns.size();
  bound_.resize(n);
  size_t k = 0;
  // Compacts bound_ in place: each column index is written at slot k, and k advances only for
  // columns to write. So with four columns, where 1 and 3 are modified, bound_ becomes {1, 3}.
  for (size_t i = 0; i < n; ++i) {
    bound_[k] = int(i);
    // An insert writes every non-null pending value; an edit writes only the modified columns.
    k += inserting ? !pending_[i].IsNull() : bool(modified_[i]);
  }
  bound_.resize(k);
  // The written record is in view, with what the table now holds (defaults, stored forms).
  bool as_bound = false;
  // An edit with nothing modified writes nothing and only rereads the row. If the cursor reports
  // the row as bound, the pending values are shown; otherwise the values read back are shown.
  bool shown = inserting || !bound_.empty() ? cursor_->Write(inserting, row_.rowid, bound_, pending_, row_, as_bound)
                                            : cursor_->Fetch(row_.rowid, row_, Cursor::Records::kAll);
  row_qualified_ = false;
  if (as_bound) SwapRecord(pending_);
  else if (shown) SwapRecord(row_.values);
}

bool TAdsExtendedTable::InternalDelete() {
  // After a delete the next row comes into view, or else the prior one; with neither, the answer
  // is false.
  cursor_->Delete(row_.rowid);
  if (InternalNext()) return true;
  return InternalPrior();
}

void TAdsExtendedTable::AdsZapTable() {
  CheckBrowseMode();
  // Empties the table with one DELETE on its SQL name, then invalidates the cursor and moves to
  // the first record.
  Engine().ExecuteUtf8("DELETE FROM " + cursor_->table().SqlName());
  cursor_->Invalidate();
  First();
}

void TAdsExtendedTable::AdsPackTable() {
  // Deleting is physical: nothing waits to be packed away.
  CheckBrowseMode();
  First();
}

// ---- index order, filter and scope

void TAdsExtendedTable::ApplyIndex(const String& name) {
  // The old index handle is dropped first, so each switch gets a fresh handle and natural order
  // has none.
  if (index_handle_) {
    std::lock_guard lock(Handles().mutex);
    Handles().indexes.erase(index_handle_);
    index_handle_ = 0;
  }
  if (name.empty()) {
    cursor_->SetNaturalOrder();
    return;
  }
  String upper = AnsiUpperCase(name);
  // Tag names match case-insensitively; an unknown name raises with the old handle already
  // released.
  for (const auto& t : Engine().catalog().Tags(cursor_->table())) {
    if (AnsiUpperCase(Utf8ToString(t.name)) != upper) continue;
    cursor_->SetIndexOrder(t);
    index_handle_ = Handles().next++;
    std::lock_guard lock(Handles().mutex);
    Handles().indexes[index_handle_] = this;
    return;
  }
  Raise(qb::engine::kErrIndexNotFound, MessagePrefix() + u"Index nicht gefunden: " + name);
}

void TAdsExtendedTable::SetIndexName(const String& name) {
  // While closed, the name is only stored; InternalOpen applies it.
  if (!Active()) {
    index_name_ = name;
    return;
  }
  CheckBrowseMode();
  std::optional<int64_t> keep = HasRecord() ? std::optional<int64_t>(row_.rowid) : std::nullopt;
  String old = index_name_;
  // The scope is switched off with any index change, whether or not the change succeeds.
  scoped_ = false;
  try {
    ApplyIndex(name);
  } catch (...) {
    index_name_ = old;
    // On failure the old index is restored, or natural order if even that fails; the position is
    // rebuilt before the error goes on.
    try {
      ApplyIndex(old);
    } catch (...) {
      cursor_->SetNaturalOrder();
    }
    DeferReposition(keep);
    throw;
  }
  index_name_ = name;
  // The row in view stays in view if the new order still holds it; otherwise Reposition starts
  // from the first record.
  DeferReposition(keep);
}

void TAdsExtendedTable::ApplyFilter() {
  // An unfiltered table or an expression of blanks clears the cursor's filter.
  if (!filtered_ || Trim(filter_).empty()) {
    cursor_->SetFilter("");
    return;
  }
  auto schema = qb::engine::SchemaOf(cursor_->table());
  qb::xbase::Expression e(filter_, schema);
  cursor_->SetFilter(qb::xbase::ToSqlCondition(e), qb::xbase::ImpliedFieldStarts(e));
}

void TAdsExtendedTable::SetFilter(const String& expression) {
  String old = filter_;
  // The expression is stored even while closed or unfiltered, and takes effect on open or when
  // filtering is switched on.
  filter_ = expression;
  if (!Active() || !filtered_) return;
  CheckBrowseMode();
  try {
    ApplyFilter();
  } catch (...) {
    // A rejected expression is undone and the old filter reapplied before the error goes on.
    filter_ = old;
    ApplyFilter();
    throw;
  }
  // A new filter may exclude the row in view, so the table goes back to its first record.
  DeferReposition(std::nullopt);
}

void TAdsExtendedTable::SetFiltered(bool on) {
  if (on == filtered_) return;
  filtered_ = on;
  if (!Active()) return;
  CheckBrowseMode();
  try {
    ApplyFilter();
  } catch (...) {
    // If switching the filter on fails, the table is left unfiltered.
    filtered_ = false;
    ApplyFilter();
    throw;
  }
  DeferReposition(std::nullopt);
}

void TAdsExtendedTable::ApplyScope() {
  if (!scoped_) {
    cursor_->ClearScope();
    return;
  }
  auto end = [](const String& text) {
    // An empty start or end text leaves that side of the scope open.
    return text.empty() ? std::nullopt : std::optional<std::string>(StringToUtf8(text));
  };
  cursor_->SetScope(end(scope_start_), end(scope_end_));
}

void TAdsExtendedTable::SetScopeStart(const String& text) {
  // Only stores the text: an active scope keeps its old bounds until it is switched off and on
  // again, or the table reopens.
  if (text.size() > kMaxScopeText) Raise(kErrMisuse, "Scope text length exceeded 4082");
  scope_start_ = text;
}

void TAdsExtendedTable::SetScopeEnd(const String& text) {
  if (text.size() > kMaxScopeText) Raise(kErrMisuse, "Scope text length exceeded 4082");
  scope_end_ = text;
}

void TAdsExtendedTable::SetScoped(bool on) {
  if (!Active()) {
    scoped_ = on;
    return;
  }
  // Switching to the state it is in does nothing: the scope is not re-applied and a pending
  // insert or edit stays pending.
  if (on == scoped_) return;
  // Switching a scope on needs an active index; switching it off never does.
  if (on && !cursor_->ActiveTag())
    Raise(kErrMisuse, MessagePrefix() + u"Cannot activate scope when there is no active index.");
  CheckBrowseMode();
  std::optional<int64_t> keep = HasRecord() ? std::optional<int64_t>(row_.rowid) : std::nullopt;
  bool widening = scoped_ && !on;
  scoped_ = on;
  ApplyScope();
  // Without the scope the record in view, read within it, still qualifies.
  if (widening && keep && row_qualified_) {
    SetBofEof(false, false);
    return;
  }
  // Otherwise the kept row is sought again under the new bounds, falling back to the first record.
  DeferReposition(keep);
}

void TAdsExtendedTable::AdsCloseAllIndexes() {
  CheckActive();
  // Going through SetIndexName restores natural order, drops any scope and repositions; the tag
  // list is then reread.
  if (!index_name_.empty()) SetIndexName(u"");
  ReadIndexDefs();
}

String TAdsExtendedTable::AdsGetIndexExpr() const {
  CheckActive();
  // Both the expression and the condition come from the cursor's active tag, and both raise
  // without one.
  const auto& tag = cursor_->ActiveTag();
  if (!tag) Raise(kErrMisuse, MessagePrefix() + u"Kein aktiver Index");
  return Utf8ToString(tag->expression);
}

String TAdsExtendedTable::AdsGetIndexCondition() const {
  CheckActive();
  const auto& tag = cursor_->ActiveTag();
  if (!tag) Raise(kErrMisuse, MessagePrefix() + u"Kein aktiver Index");
  return Utf8ToString(tag->condition);
}

void TAdsExtendedTable::AdsCreateIndex(const String&, const String& tag, const String& expression,
                                       const String& condition, const String&, int options) {
  CheckActive();
  qb::engine::IndexTag t;
  t.name = StringToUtf8(AnsiUpperCase(tag));
  t.expression = StringToUtf8(expression);
  t.condition = StringToUtf8(condition);
  // Only the descending bit of the options is read; the first and fifth string arguments are not
  // used.
  t.descending = (options & optDESCENDING) != 0;
  // The field list names the fields the key uses.
  auto schema = qb::engine::SchemaOf(cursor_->table());
  qb::xbase::Expression key(expression, schema);
  // The fields the key expression uses are joined with ';', so two fields A and B give "A;B".
  for (size_t i = 0; i < key.Fields().size(); ++i) {
    if (i) t.fields += ';';
    t.fields += StringToUtf8(key.Fields()[i]);
  }
  // The tag is created and the definitions reread, but the active order stays as it was.
  Engine().CreateIndexTag(cursor_->table().name, t);
  ReadIndexDefs();
}

uint32_t AdsSetIndexDirection(uint64_t hIndex, uint16_t usReverseDirection) {
  TAdsExtendedTable* table = nullptr;
  {
    // The lookup runs under the registry lock and the direction change after it; any non-zero flag
    // reverses.
    std::lock_guard lock(Handles().mutex);
    auto it = Handles().indexes.find(hIndex);
    if (it != Handles().indexes.end()) table = it->second;
  }
  // As a handle-based function it answers an error code rather than raising, for an unknown handle
  // or a table without a cursor.
  if (!table || !table->EngineCursor()) return kErrMisuse;
  table->EngineCursor()->SetReversed(usReverseDirection != 0);
  return 0;
}

// ---- fields as the engine sees them

const qb::engine::ColumnInfo& TAdsExtendedTable::Column(const String& field) const {
  CheckActive();
  // Unknown fields raise the SQL error. Most accessors below go through this lookup, so they also
  // check that the table is open.
  int pos = cursor_->table().Find(StringToUtf8(field));
  if (pos < 0) Raise(qb::engine::kErrSql, MessagePrefix() + u"Spalte nicht gefunden: " + field);
  return cursor_->table().columns[size_t(pos)];
}

bool TAdsExtendedTable::AdsIsRecordDeleted(int64_t) const {
  CheckActive();
  return false;  // deleting is physical: no record in view carries a deleted flag
}

bool TAdsExtendedTable::AdsIsRecordLocked(uint32_t) const {
  CheckActive();
  return false;  // writes lock the database file for a statement, never a record across calls
}

int64_t TAdsExtendedTable::AdsGetBinaryLength(const String& field) const {
  const auto& c = Column(field);
  TField* f = FindField(Utf8ToString(c.name));
  const FieldValue& v = f->Value();
  if (v.IsNull()) return 0;
  // A blob reports its byte count and any other kind the length of its byte form; null reports 0.
  if (v.kind == FieldValue::Kind::Blob) return int64_t(v.bytes.size());
  return int64_t(f->AsBytes().size());
}

String TAdsExtendedTable::AdsGetString(const String& field, TAdsStringOption option) const {
  const auto& c = Column(field);
  String s = FindField(Utf8ToString(c.name))->AsString();
  // With optNONE, fixed-width text is padded with spaces to the column width, so "AB" in a width-5
  // column gives "AB   ".
  if (option == optNONE && qb::engine::IsFixedText(c.type.type) && s.size() < size_t(c.type.width))
    s.append(size_t(c.type.width) - s.size(), u' ');
  return s;
}

int32_t TAdsExtendedTable::AdsGetJulian(const String& field) const {
  const auto& c = Column(field);
  // A value of 1.75 truncates to day 1 and gives 2415020; an empty date of 0 stays 0.
  TDateTime d = FindField(Utf8ToString(c.name))->AsDateTime();
  // Julian day number: 30.12.1899 is day 2415019.
  return d == 0 ? 0 : int32_t(std::trunc(d)) + 2415019;
}

int32_t TAdsExtendedTable::AdsGetFieldOffset(const String& field) const {
  // An engine call on the table handle, like the record length: a closed table has none.
  if (!Active()) Raise(kErrMisuse, MessagePrefix() + kSDataSetClosed);
  return Column(field).offset;
}

int32_t TAdsExtendedTable::AdsGetRecordLength() const {
  if (!Active()) Raise(kErrMisuse, MessagePrefix() + kSDataSetClosed);
  return cursor_->table().record_length;
}

TAdsFieldTypes TAdsExtendedTable::AdsGetFieldType(const String& field) const {
  // Engine type codes run one above the driver's field type enumeration.
  return TAdsFieldTypes(int(Column(field).type.type) - 1);
}

bool TAdsExtendedTable::AdsEvalLogicalExpr(const String& expression) const {
  CheckActive();
  auto schema = qb::engine::SchemaOf(cursor_->table());
  qb::xbase::Expression e(expression, schema);
  // With no record in view, the expression still runs, against record number 0.
  return qb::xbase::EvalLogical(e, RecordView(*this, cursor_->table(), HasRecord() ? row_.rowid : 0));
}

String TAdsExtendedTable::AdsEvalStringExpr(const String& expression) const {
  CheckActive();
  auto schema = qb::engine::SchemaOf(cursor_->table());
  qb::xbase::Expression e(expression, schema);
  return qb::xbase::EvalString(e, RecordView(*this, cursor_->table(), HasRecord() ? row_.rowid : 0));
}
