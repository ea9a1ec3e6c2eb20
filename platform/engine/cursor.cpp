#include "platform/engine/cursor.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/errors.h"
#include "platform/engine/table_schema.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

namespace qb::engine {

namespace {

constexpr int kMaxBatch = 256;
// A scope is usually a handful of records: its first read takes them in one go.
constexpr int kScopeBatch = 8;
// Appended to a scope's upper end so that every key starting with it sorts below.
constexpr char kKeyMax[] = "\xF4\x8F\xBF\xBF";  // U+10FFFF
// Appended to a text, an exclusive upper end for every text that starts with it: no byte of
// UTF-8 is 0xFF.
constexpr char kAfterAll[] = "\xFF";
// The most records a filter set keeps: a cursor holds no more than a bounded part of a table.
constexpr size_t kMaxFilterSet = 4096;

void BindNamed(Statement& st, const char* name, int64_t value) {
  if (int i = st.ParamIndex(name)) st.BindInt(i, value);
}

// Neither typeof nor length reads the bytes of a blob; length reads a text's. A CASE evaluates
// only the branch it takes (an AND outside a condition evaluates both sides).
std::string LargeBlobFlag(const std::string& column) {
  return "CASE WHEN typeof(" + column + ") = 'blob' THEN length(" + column + ") >= " +
         std::to_string(kLargeBlobBytes) + " ELSE 0 END";
}

}  // namespace

Cursor::Cursor(std::shared_ptr<Connection> conn, TableInfo table) : conn_(std::move(conn)), table_(std::move(table)) {
  SetNaturalOrder();
}

void Cursor::Reshaped() {
  for (auto& s : shaped_) s.fill(nullptr);
  DropAhead();
  ends_memo_.reset();
  ForgetSet();
}

void Cursor::SetNaturalOrder() {
  writes_.clear();
  tag_.reset();
  key_sql_ = "rowid";
  cond_sql_.clear();
  key_width_ = 0;
  case_insensitive_ = false;
  numeric_key_ = false;
  descending_ = false;
  key_leads_.clear();
  lo_.reset();
  hi_.reset();
  FilterRange();
  SetSelectList("''");
  Reshaped();
}

void Cursor::SetIndexOrder(const IndexTag& tag) {
  IndexKeySql key = TranslateIndexKey(table_, tag);
  auto schema = SchemaOf(table_);
  xbase::Expression expr(Utf8ToString(tag.expression), schema);
  writes_.clear();
  tag_ = tag;
  key_sql_ = key.key_sql;
  cond_sql_ = key.where_sql;
  key_width_ = key.key_width;
  case_insensitive_ = expr.CaseInsensitive();
  numeric_key_ = expr.Type() == xbase::XType::Numeric;
  descending_ = tag.descending;
  key_leads_ = xbase::KeyLeadingFields(expr);
  lo_.reset();
  hi_.reset();
  FilterRange();
  SetSelectList(key_sql_);
  Reshaped();
}

void Cursor::SetReversed(bool reversed) {
  if (!tag_) return;
  descending_ = tag_->descending != reversed;
  Reshaped();
}

void Cursor::SetFilter(std::string where_sql, std::vector<xbase::FieldStart> starts) {
  filter_sql_ = std::move(where_sql);
  filter_starts_ = std::move(starts);
  FilterRange();
  Reshaped();
}

void Cursor::FilterRange() {
  range_lo_.reset();
  range_hi_.reset();
  range_key_sql_.clear();
  range_exact_ = false;
  range_of_other_ = false;
  if (filter_sql_.empty() || filter_starts_.empty()) return;
  String start;
  if (tag_) {
    start = xbase::ImpliedKeyStart(key_leads_, filter_starts_);
    if (key_width_ > 0 && start.size() > size_t(key_width_)) start.resize(size_t(key_width_));
    range_key_sql_ = key_sql_;
  } else if (auto pinned = BoundedTag(true)) {
    range_key_sql_ = std::move(pinned->first);
    range_lo_ = StringToUtf8(pinned->second);
    range_exact_ = true;
    return;
  }
  // Keys the set orders byte by byte: a plain column as key compares by its collation.
  if (start.empty() && !(tag_ && key_sql_[0] == '"')) {
    if (auto bounded = BoundedTag(false)) {
      range_key_sql_ = std::move(bounded->first);
      start = std::move(bounded->second);
      range_of_other_ = true;
    }
  }
  if (start.empty()) return;
  range_lo_ = StringToUtf8(start);
  range_hi_ = *range_lo_ + kAfterAll;
}

std::optional<std::pair<std::string, String>> Cursor::BoundedTag(bool whole) const {
  std::optional<std::pair<std::string, String>> best;
  for (const IndexTag& tag : conn_->catalog().Tags(table_)) {
    // A tag with a FOR condition indexes only some records.
    if (!tag.condition.empty()) continue;
    try {
      IndexKeySql key = TranslateIndexKey(table_, tag);
      xbase::Expression expr(Utf8ToString(tag.expression), SchemaOf(table_));
      String start = xbase::ImpliedKeyStart(xbase::KeyLeadingFields(expr), filter_starts_);
      if (key.key_width > 0 && start.size() > size_t(key.key_width)) start.resize(size_t(key.key_width));
      if (start.empty() || (whole && start.size() != size_t(key.key_width))) continue;
      if (!best || start.size() > best->second.size()) best = std::make_pair(key.key_sql, std::move(start));
    } catch (const EADSDatabaseError&) {
      // A tag this engine cannot read answers nothing here; ordering by it reports the error.
    }
  }
  return best;
}

bool Cursor::CurrentSet() {
  const Connection::TableVersion version = Version();
  if (set_ && set_->table_version == version && FileStillAt(set_->file_version)) return !set_->too_large;
  // Reading the range again costs as many rows as the last read: only once the cursor has
  // moved a quarter as often since. A walk that keeps changing its own table meanwhile moves
  // as without the tag.
  if (set_ && set_moves_ * 4 < set_->cost) return false;
  set_.reset();
  set_moves_ = 0;
  Statement& st = Prepared("SELECT rowid, " + std::string(tag_ ? key_sql_ : "''") + " FROM " + table_.SqlName() +
                           " WHERE " + Conditions(true, true, RangeEnds::kBoth, true) + " LIMIT :n");
  BindConditions(st, true);
  BindNamed(st, ":n", int64_t(kMaxFilterSet) + 1);
  FilterSet set;
  while (!set.too_large && st.Step()) {
    set.too_large = set.entries.size() == kMaxFilterSet;
    if (set.too_large) break;
    set.entries.emplace_back(std::string(), st.ColumnInt(0));
    if (tag_) ReadKey(st, 1, set.entries.back().first);
  }
  st.Reset();
  set.cost = int64_t(set.entries.size()) + 1;
  if (set.too_large) set.entries = {};
  std::sort(set.entries.begin(), set.entries.end());
  // The versions the read saw: nothing of the connection ran since.
  set.table_version = Version();
  set.file_version = FileVersion();
  set_ = std::move(set);
  return !set_->too_large;
}

bool Cursor::DeliverFromSet(size_t at, bool up, Dir dir, CursorRow& out) {
  DropAhead();
  const auto& entries = set_->entries;
  Statement& st = Shaped(kFetchShape, [&] { return SelectFrom() + " WHERE rowid = :r"; });
  size_t n = 0;
  size_t i = at;
  for (; n < size_t(batch_) && (up ? i < entries.size() : i > 0); up ? ++i : --i) {
    BindNamed(st, ":r", entries[up ? i : i - 1].second);
    if (st.Step()) {
      if (n == ahead_.size()) ahead_.emplace_back();
      ReadRow(st, ahead_[n++]);
    }
    st.Reset();
  }
  ahead_count_ = n;
  return Deliver(dir, up ? i == entries.size() : i == 0, out);
}

bool Cursor::EndsFromSet(Dir dir, CursorRow& out) {
  const bool up = (dir == Dir::kForward) != descending_;
  return DeliverFromSet(up ? 0 : set_->entries.size(), up, dir, out);
}

bool Cursor::StepInSet(const CursorRow& from, const std::string& from_key, Dir dir, CursorRow& out) {
  const bool up = (dir == Dir::kForward) != descending_;
  const auto& entries = set_->entries;
  const std::pair<std::string, int64_t> here(tag_ ? from_key : std::string(), from.rowid);
  // Up: the first entry after the record; down: the entries before it, counted from their end.
  const auto at = up ? std::upper_bound(entries.begin(), entries.end(), here)
                     : std::lower_bound(entries.begin(), entries.end(), here);
  return DeliverFromSet(size_t(at - entries.begin()), up, dir, out);
}

std::string Cursor::NormalKey(const std::string& text) const {
  if (numeric_key_) return xbase::NumericKey(Utf8ToString(text));
  return case_insensitive_ ? StringToUtf8(AnsiUpperCase(Utf8ToString(text))) : text;
}

void Cursor::SetScope(std::optional<std::string> lo, std::optional<std::string> hi) {
  // The ends are bound, not written into the statements.
  lo_ = lo ? std::optional<std::string>(NormalKey(*lo)) : std::nullopt;
  hi_ = hi ? std::optional<std::string>(NormalKey(*hi) + kKeyMax) : std::nullopt;
  DropAhead();
  ends_memo_.reset();
  ForgetSet();
}

bool Cursor::OutsideScope(const CursorRow& row) const {
  // A plain column as key compares by the column's collation, not byte by byte.
  if (!tag_ || !row.key_is_text || key_sql_.empty() || key_sql_[0] == '"') return false;
  return (lo_ && row.key < *lo_) || (hi_ && row.key > *hi_);
}

std::string Cursor::Conditions(bool filter, bool scope, RangeEnds range, bool any_range) const {
  std::string w = "1";
  if (!cond_sql_.empty()) w += " AND (" + cond_sql_ + ")";
  if (filter && !filter_sql_.empty()) w += " AND (" + filter_sql_ + ")";
  // Another tag's range in a walk's statement would have SQLite sort the range at every step.
  if (range_of_other_ && !any_range) {
  } else if (filter && range_lo_ && range_exact_) {
    if (range != RangeEnds::kNone) w += " AND " + range_key_sql_ + " = :flo";
  } else if (filter && range_lo_) {
    if (range == RangeEnds::kBoth || range == RangeEnds::kLower) w += " AND " + range_key_sql_ + " >= :flo";
    if (range == RangeEnds::kBoth || range == RangeEnds::kUpper) w += " AND " + range_key_sql_ + " < :fhi";
  }
  if (scope && lo_) w += " AND " + key_sql_ + " >= :lo";
  if (scope && hi_) w += " AND " + key_sql_ + " <= :hi";
  return w;
}

void Cursor::BindConditions(Statement& st, bool scope) const {
  if (range_lo_) {
    if (int i = sqlite3_bind_parameter_index(st.get(), ":flo")) st.BindText(i, *range_lo_);
    if (range_hi_)
      if (int i = sqlite3_bind_parameter_index(st.get(), ":fhi")) st.BindText(i, *range_hi_);
  }
  if (!scope) return;
  if (numeric_key_) {
    if (lo_) st.BindDouble(st.ParamIndex(":lo"), xbase::NumericKeyValue(*lo_));
    if (hi_) st.BindDouble(st.ParamIndex(":hi"), xbase::NumericKeyValue(*hi_));
    return;
  }
  // The ends stay as they are while the statement runs: a new scope comes only between runs.
  if (lo_) st.BindTextInPlace(st.ParamIndex(":lo"), *lo_);
  if (hi_) st.BindTextInPlace(st.ParamIndex(":hi"), *hi_);
}

void Cursor::ReadKey(Statement& st, int col, std::string& out) const {
  if (numeric_key_) xbase::NumericKey(st.ColumnDouble(col), out);
  else st.ColumnTextInto(col, out);
}

void Cursor::BindKey(Statement& st, const char* name, const std::string& key) const {
  const int i = st.ParamIndex(name);
  if (!i) return;
  if (numeric_key_) st.BindDouble(i, xbase::NumericKeyValue(key));
  else st.BindText(i, key);
}

Statement& Cursor::Prepared(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    if (statements_.size() > 32) {
#ifndef NDEBUG
      for (auto& entry : statements_) {
        entry.second->Release();
        released_.push_back(std::move(entry.second));
      }
#endif
      statements_.clear();
      for (auto& s : shaped_) s.fill(nullptr);
    }
    it = statements_.emplace(sql, std::make_unique<Statement>(Db(), sql)).first;
  }
  it->second->Reset();
  return *it->second;
}

Statement& Cursor::Shaped(Shape shape, const std::function<std::string()>& sql) {
  Statement*& slot = shaped_[shape][(lo_ ? 1 : 0) | (hi_ ? 2 : 0)];
  if (slot) {
    slot->Rewind();  // callers bind every parameter of a shaped statement
    return *slot;
  }
  Statement& st = Prepared(sql());
  slot = &st;
  return st;
}

void Cursor::SetSelectList(const std::string& key) {
  select_list_ = returning_list_ = "rowid, " + key;
  large_.clear();
  std::string flags;
  for (size_t i = 0; i < table_.columns.size(); ++i) {
    const auto& c = table_.columns[i];
    const std::string name = QuoteIdent(c.name);
    returning_list_ += ", " + name;
    const Storage storage = StorageOf(c.type.type);
    if (storage != Storage::Blob && storage != Storage::Memo) {
      select_list_ += ", " + name;
      continue;
    }
    select_list_ += ", CASE WHEN " + LargeBlobFlag(name) + " THEN NULL ELSE " + name + " END";
    flags += ", " + LargeBlobFlag(name);
    large_.push_back(int(i));
  }
  select_list_ += flags;
}

void Cursor::ReadLargeBlob(int64_t rowid, int column, FieldValue& out) const {
  sqlite3_blob* blob = nullptr;
  int rc = sqlite3_blob_open(Db(), table_.temporary ? "temp" : "main", table_.name.c_str(),
                             table_.columns[size_t(column)].name.c_str(), rowid, 0, &blob);
  if (rc != SQLITE_OK) {
    sqlite3_blob_close(blob);
    RaiseSqlite(Db(), rc, "blob of " + table_.name);
  }
  struct Closer {
    sqlite3_blob* b;
    ~Closer() { sqlite3_blob_close(b); }
  } closer{blob};
  const int size = sqlite3_blob_bytes(blob);
  out.kind = FieldValue::Kind::Blob;
  out.i = 0;
  out.d = 0;
  out.bytes.clear();
  out.bytes.reserve(size_t(size));
  // Through a small buffer that stays in the cache, so that the record's buffer is written once
  // (resizing it first would write it twice).
  char chunk[1 << 16];
  for (int at = 0; at < size;) {
    const int n = std::min(size - at, int(sizeof chunk));
    if ((rc = sqlite3_blob_read(blob, chunk, n, at)) != SQLITE_OK) RaiseSqlite(Db(), rc, "blob of " + table_.name);
    out.bytes.append(chunk, size_t(n));
    at += n;
  }
}

std::string Cursor::SelectFrom() const { return "SELECT " + select_list_ + " FROM " + table_.SqlName(); }

std::string Cursor::OrderBy(Dir dir) const {
  bool desc = (dir == Dir::kBackward) != descending_;
  const char* d = desc ? " DESC" : "";
  return tag_ ? " ORDER BY " + key_sql_ + d + ", rowid" + d : std::string(" ORDER BY rowid") + d;
}

void Cursor::ReadRow(Statement& st, CursorRow& row, bool large_apart) const {
  row.rowid = st.ColumnInt(0);
  if (tag_ && numeric_key_) {
    xbase::NumericKey(st.ColumnDouble(1), row.key);
    row.key_is_text = true;
  } else if (tag_) {
    row.key_is_text = st.ColumnTextInto(1, row.key) == SQLITE_TEXT;
  } else {
    row.key.clear();
    row.key_is_text = false;
  }
  row.key_known = true;
  const size_t n = table_.columns.size();
  row.values.resize(n);
  for (size_t i = 0; i < n; ++i) st.ColumnInto(int(i) + 2, row.values[i]);
  if (!large_apart) return;
  // The flags of the large blobs follow the columns.
  for (size_t k = 0; k < large_.size(); ++k)
    if (st.ColumnInt(int(2 + n + k)) != 0) ReadLargeBlob(row.rowid, large_[k], row.values[size_t(large_[k])]);
}

int Cursor::ReadRows(Statement& st, int limit, size_t at) {
  DropAhead();
  size_t n = at;
  while (n < at + size_t(limit) && st.Step()) {
    if (n == ahead_.size()) ahead_.emplace_back();
    ReadRow(st, ahead_[n]);
    ++n;
  }
  st.Reset();
  ahead_count_ = n;  // only now: a failed read leaves nothing read ahead
  return int(n - at);
}

bool Cursor::Deliver(Dir dir, bool at_end, CursorRow& out) {
  if (ahead_count_ == 0) {
    DropAhead();
    return false;
  }
  swap(out, ahead_[0]);
  ahead_next_ = 1;
  ahead_end_ = at_end;
  ahead_dir_ = dir;
  ahead_anchor_ = out.rowid;
  ahead_changes_ = Changes();
  return true;
}

uint32_t Cursor::FileVersion() const {
  unsigned version = 0;
  sqlite3_file_control(Db(), table_.temporary ? "temp" : "main", SQLITE_FCNTL_DATA_VERSION, &version);
  return version;
}

bool Cursor::FileStillAt(uint32_t version) {
  // The version moves when a read finds the file changed; a temporary table is the
  // connection's own, which changes only by its writes.
  if (!table_.temporary) {
    Statement& st = Prepared("PRAGMA main.data_version");
    st.Step();
    st.Reset();
  }
  return FileVersion() == version;
}

bool Cursor::Ends(Dir dir, CursorRow& out) {
  ++set_moves_;
  batch_ = lo_ || hi_ ? kScopeBatch : 1;
  if (range_of_other_ && CurrentSet()) return EndsFromSet(dir, out);
  if (ends_memo_ && ends_memo_->dir == dir && ends_memo_->changes == Changes() &&
      FileStillAt(ends_memo_->version)) {
    DropAhead();
    const auto& rows = ends_memo_->rows;
    if (ahead_.size() < rows.size()) ahead_.resize(rows.size());
    std::copy(rows.begin(), rows.end(), ahead_.begin());
    ahead_count_ = rows.size();
    return Deliver(dir, ends_memo_->at_end, out);
  }
  ends_memo_.reset();
  Statement& st = Shaped(dir == Dir::kForward ? kFirstFwd : kFirstBack, [&] {
    return SelectFrom() + " WHERE " + Conditions(true, true) + OrderBy(dir) + " LIMIT :n";
  });
  BindConditions(st, true);
  BindNamed(st, ":n", batch_);
  int n = ReadRows(st, batch_);
  // The version the read saw: no other read of the connection came since.
  if (!filter_sql_.empty() && !lo_ && !hi_)
    ends_memo_ = EndsMemo{dir, std::vector<CursorRow>(ahead_.begin(), ahead_.begin() + n), n < batch_,
                          Changes(), FileVersion()};
  return Deliver(dir, n < batch_, out);
}

bool Cursor::First(CursorRow& out) { return Ends(Dir::kForward, out); }
bool Cursor::Last(CursorRow& out) { return Ends(Dir::kBackward, out); }

std::string Cursor::StepSql(Dir dir, bool same_key, const std::string& also) const {
  bool up = (dir == Dir::kForward) != descending_;
  std::string cmp = up ? " > " : " < ";
  std::string where = " WHERE " + Conditions(true, true, up ? RangeEnds::kUpper : RangeEnds::kLower) + also;
  if (!tag_) return SelectFrom() + where + " AND rowid" + cmp + ":r" + OrderBy(dir) + " LIMIT :n";
  // The rest of the current key in record order, so that the index is read as it lies; a
  // row-value comparison cannot be matched against an expression index.
  if (same_key)
    return SelectFrom() + where + " AND " + key_sql_ + " = :k AND rowid" + cmp + ":r ORDER BY rowid" +
           (up ? "" : " DESC") + " LIMIT :n";
  return SelectFrom() + where + " AND " + key_sql_ + cmp + ":k" + OrderBy(dir) + " LIMIT :n";
}

bool Cursor::Step(const CursorRow& from, Dir dir, CursorRow& out, const std::string& extra) {
  ++set_moves_;
  if (extra.empty() && ahead_dir_ == dir && ahead_anchor_ == from.rowid && ahead_changes_ == Changes()) {
    if (ahead_next_ < ahead_count_) {
      swap(out, ahead_[ahead_next_++]);
      ahead_anchor_ = out.rowid;
      return true;
    }
    if (ahead_end_) return false;
  }
  // A record written without reading it back: its key comes from the table.
  std::string written_key;
  if (tag_ && !from.key_known) {
    Statement& key = Shaped(kKeyShape, [&] { return "SELECT " + key_sql_ + " FROM " + table_.SqlName() + " WHERE rowid = :r"; });
    BindNamed(key, ":r", from.rowid);
    bool there = key.Step();
    if (there) ReadKey(key, 0, written_key);
    key.Reset();
    if (!there) return Ends(dir, out);  // gone meanwhile: go on from the end of the order
  }
  // Walking on in one direction: read further ahead each time, unless the rows read ahead were
  // dropped for a write. A walk that writes between its steps (filling one table from another)
  // reads one row at a time; a bigger batch would be read and dropped at every step.
  batch_ = ahead_changes_ != Changes() ? 1 : std::min(kMaxBatch, std::max(4, batch_ * 4));
  if (extra.empty() && range_of_other_ && CurrentSet())
    return StepInSet(from, from.key_known ? from.key : written_key, dir, out);
  const std::string also = extra.empty() ? std::string() : " AND (" + extra + ")";
  const bool forward = dir == Dir::kForward;
  // In index order two statements: the rest of the current key, then the keys after it (as
  // one UNION ALL, SQLite ran both ranges through a co-routine at every step).
  int n = 0;
  for (bool same_key : {true, false}) {
    if (same_key && !tag_) continue;
    Statement& st = !extra.empty() ? Prepared(StepSql(dir, same_key, also))
                    : same_key     ? Shaped(forward ? kStepSameFwd : kStepSameBack, [&] { return StepSql(dir, true, ""); })
                                   : Shaped(forward ? kStepFwd : kStepBack, [&] { return StepSql(dir, false, ""); });
    BindConditions(st, true);
    BindNamed(st, ":r", from.rowid);
    if (tag_) BindKey(st, ":k", from.key_known ? from.key : written_key);
    BindNamed(st, ":n", batch_ - n);
    n += ReadRows(st, batch_ - n, size_t(n));
    if (n == batch_) break;
  }
  return Deliver(dir, n < batch_, out);
}

bool Cursor::Search(const CursorRow& from, bool forward, const std::string& condition_sql, CursorRow& out) {
  bool any = Step(from, forward ? Dir::kForward : Dir::kBackward, out, condition_sql);
  DropAhead();  // read ahead under the search condition: not rows of the plain order
  return any;
}

bool Cursor::Next(const CursorRow& from, CursorRow& out) { return Step(from, Dir::kForward, out); }
bool Cursor::Prior(const CursorRow& from, CursorRow& out) { return Step(from, Dir::kBackward, out); }

bool Cursor::Fetch(int64_t rowid, CursorRow& out, Records records) {
  const bool qualified = records == Records::kQualified;
  Statement& st = qualified ? Shaped(kQualifiedShape,
                                     [&] {
                                       return SelectFrom() + " WHERE rowid = :r AND " +
                                              Conditions(true, true, RangeEnds::kNone);
                                     })
                            : Shaped(kFetchShape, [&] { return SelectFrom() + " WHERE rowid = :r"; });
  if (qualified) BindConditions(st, true);
  BindNamed(st, ":r", rowid);
  bool found = st.Step();
  if (found) ReadRow(st, out);
  st.Reset();
  DropAhead();
  return found;
}

bool Cursor::Qualifies(int64_t rowid) {
  Statement& st =
      Prepared("SELECT 1 FROM " + table_.SqlName() + " WHERE rowid = :r AND " + Conditions(true, true, RangeEnds::kNone));
  BindConditions(st, true);
  BindNamed(st, ":r", rowid);
  bool ok = st.Step();
  st.Reset();
  return ok;
}

bool Cursor::Seek(const std::string& key_text, bool soft, CursorRow& out, bool& found) {
  if (!tag_) Raise(kErrMisuse, "Seek ohne aktiven Index: " + table_.name);
  std::string k = NormalKey(key_text);
  // A text longer than the key compares by the key's width.
  if (key_width_ > 0 && k.size() > size_t(key_width_)) {
    String wide = Utf8ToString(k);
    if (wide.size() > size_t(key_width_)) k = StringToUtf8(wide.substr(0, size_t(key_width_)));
  }
  batch_ = 1;
  Statement& st = Shaped(kSeekShape, [&] {
    return SelectFrom() + " WHERE " + Conditions(true, true, descending_ ? RangeEnds::kLower : RangeEnds::kUpper) + " AND " +
           key_sql_ + (descending_ ? " <= :s" : " >= :s") +
           OrderBy(Dir::kForward) + " LIMIT 1";
  });
  BindConditions(st, true);
  BindKey(st, ":s", descending_ ? k + kKeyMax : k);
  ReadRows(st, 1);
  bool any = Deliver(Dir::kForward, false, out);
  found = any && out.key.compare(0, k.size(), k) == 0;
  if (!found && !soft) return false;
  return any;
}

int64_t Cursor::Count(bool respect_filter, bool respect_scope) {
  Statement& st = Prepared("SELECT count(*) FROM " + table_.SqlName() + " WHERE " +
                           Conditions(respect_filter, respect_scope, RangeEnds::kBoth, true));
  BindConditions(st, respect_scope);
  st.Step();
  int64_t n = st.ColumnInt(0);
  st.Reset();
  return n;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// False only when SQLite surely keeps the text as text under a numeric affinity: it converts
// only texts that are whole numbers with optional blanks around them.
bool MayBecomeNumber(std::string_view s) {
  size_t i = 0, n = s.size(), digits = 0;
  while (i < n && IsSpace(s[i])) ++i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  for (; i < n && IsDigit(s[i]); ++i) ++digits;
  if (i < n && s[i] == '.')
    for (++i; i < n && IsDigit(s[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (i >= n || !IsDigit(s[i])) return true;
    while (i < n && IsDigit(s[i])) ++i;
  }
  while (i < n && IsSpace(s[i])) ++i;
  return i == n;
}

char AffinityOf(std::string declared) {
  for (auto& c : declared) c = char(std::toupper(static_cast<unsigned char>(c)));
  auto has = [&](const char* part) { return declared.find(part) != std::string::npos; };
  if (has("INT")) return 'I';
  if (has("CHAR") || has("CLOB") || has("TEXT")) return 'T';
  if (has("BLOB") || declared.empty()) return 'B';
  if (has("REAL") || has("FLOA") || has("DOUB")) return 'R';
  return 'N';
}

// Whether the table stores `v` under the affinity as the same value, after bringing a number
// to the class SQLite stores it in (a whole real under a numeric affinity becomes the integer,
// an integer under REAL affinity the real); false when only reading the row back tells.
bool StoredAs(FieldValue& v, char affinity) {
  switch (v.kind) {
    case FieldValue::Kind::Null:
    case FieldValue::Kind::Blob: return true;
    case FieldValue::Kind::Text: return affinity == 'T' || affinity == 'B' || !MayBecomeNumber(v.bytes);
    case FieldValue::Kind::Integer:
      if (affinity == 'R') {
        v.kind = FieldValue::Kind::Real;  // in place, as FieldValue::Real makes it
        v.d = double(v.i);
        v.i = 0;
      }
      return affinity != 'T';
    case FieldValue::Kind::Real:
      // NaN is stored as NULL. SQLite makes a whole real an integer only strictly between -2^63
      // and 2^63: both ends stay real.
      if (std::isnan(v.d) || affinity == 'T') return false;
      if ((affinity == 'I' || affinity == 'N') && std::trunc(v.d) == v.d && v.d > -0x1p63 && v.d < 0x1p63) {
        v.kind = FieldValue::Kind::Integer;  // in place, as FieldValue::Int makes it
        v.i = int64_t(v.d);
        v.d = double(v.i);
      }
      return true;
  }
  return false;
}

}  // namespace

void Cursor::ReadStoring() {
  const std::string schema = table_.temporary ? "temp" : "main";
  Statement cols(Db(), "PRAGMA " + schema + ".table_xinfo(" + QuoteIdent(table_.name) + ")");
  while (cols.Step()) {
    if (cols.ColumnInt(6) != 0) continue;  // hidden and generated columns are not fields
    // A primary key column of type INTEGER takes the record number when omitted.
    storing_.push_back({AffinityOf(cols.ColumnText(2)), !cols.IsNull(4) || cols.ColumnInt(5) > 0});
    defaults_ += storing_.back().has_default;
  }
  Statement trig(Db(), "SELECT 1 FROM temp.sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE "
                              "UNION ALL SELECT 1 FROM " + schema +
                                  ".sqlite_master WHERE type = 'trigger' AND tbl_name = ?1 COLLATE NOCASE");
  trig.BindText(1, table_.name);
  has_triggers_ = trig.Step();
  if (storing_.size() != table_.columns.size()) has_triggers_ = true;  // the table changed: read back
}

bool Cursor::StoredAsBound(const std::vector<int>& columns, std::vector<FieldValue>& values, Statement* bind) {
  bool as_bound = !has_triggers_;
  size_t defaults_bound = 0;
  int param = 0;
  // Held here: the binds call into SQLite, after which members would be read again.
  const Storing* const storing = storing_.data();
  const size_t stored = storing_.size();
  FieldValue* const value = values.data();
  for (int c : columns) {
    ++param;
    if (size_t(c) >= stored) {
      as_bound = false;
      continue;
    }
    const Storing& s = storing[c];
    defaults_bound += s.has_default;
    FieldValue& v = value[c];
    // Every bound value is brought to its stored form, also when the row is read back anyway;
    // a text under text affinity, most columns, at once.
    if (!(v.kind == FieldValue::Kind::Text && s.affinity == 'T') && !StoredAs(v, s.affinity)) as_bound = false;
    if (bind) bind->BindValue(param, v, false);
  }
  // A column left out takes its default.
  return as_bound && defaults_bound == defaults_;
}

bool Cursor::Write(bool insert, int64_t rowid, const std::vector<int>& columns, std::vector<FieldValue>& values,
                   CursorRow& out, bool& as_bound) {
  if (storing_.empty() && !table_.columns.empty()) ReadStoring();
  // A run of inserts mostly writes the columns of the one before, stored as bound: its statement
  // is bound while the values are checked, in one pass.
  if (insert && last_write_ < writes_.size()) {
    WriteStatement& w = writes_[last_write_];
    if (w.insert && !w.returning && w.columns == columns && StoredAsBound(columns, values, w.st.get())) {
      as_bound = true;
      w.st->Run();
      out.rowid = sqlite3_last_insert_rowid(Db());
      out.key.clear();
      out.key_is_text = false;
      out.key_known = !tag_;
      w.st->Rewind();
      DropAhead();
      return true;
    }
  }
  as_bound = StoredAsBound(columns, values) && insert;
  // RETURNING shows the row before AFTER triggers ran: with triggers the row is read anew.
  const bool returning = !as_bound && !has_triggers_;
  auto fits = [&](const WriteStatement& w) {
    return w.insert == insert && w.returning == returning && w.columns == columns;
  };
  // A run of posts mostly writes the same columns as the one before.
  WriteStatement* ws = last_write_ < writes_.size() && fits(writes_[last_write_]) ? &writes_[last_write_] : nullptr;
  for (size_t k = 0; !ws && k < writes_.size(); ++k)
    if (fits(writes_[k])) ws = &writes_[k];
  if (!ws) {
    std::string sql;
    if (insert && columns.empty()) {
      sql = "INSERT INTO " + table_.SqlName() + " DEFAULT VALUES";
    } else if (insert) {
      std::string names, params;
      for (size_t k = 0; k < columns.size(); ++k) {
        names += (k ? "," : "") + QuoteIdent(table_.columns[size_t(columns[k])].name);
        params += (k ? ",?" : "?") + std::to_string(k + 1);
      }
      sql = "INSERT INTO " + table_.SqlName() + " (" + names + ") VALUES (" + params + ")";
    } else {
      std::string sets;
      for (size_t k = 0; k < columns.size(); ++k)
        sets += (k ? "," : "") + QuoteIdent(table_.columns[size_t(columns[k])].name) + "=?" + std::to_string(k + 1);
      sql = "UPDATE " + table_.SqlName() + " SET " + sets + " WHERE rowid=?" + std::to_string(columns.size() + 1);
    }
    // The written row comes back from the statement itself, with defaults and stored forms.
    if (returning) sql += " RETURNING " + returning_list_;
    if (writes_.size() > 16) writes_.clear();
    writes_.push_back({insert, returning, columns, std::make_unique<Statement>(Db(), sql)});
    ws = &writes_.back();
  }
  last_write_ = size_t(ws - writes_.data());
  Statement& st = *ws->st;
  // Every parameter is bound, without a copy: the values outlive the run. The statement keeps
  // them after its reset below until they are bound anew; SQLite reads them only while it runs.
  for (size_t k = 0; k < columns.size(); ++k) st.BindValue(int(k) + 1, values[size_t(columns[k])], false);
  if (!insert) st.BindInt(int(columns.size()) + 1, rowid);
  bool written = true;
  if (as_bound) {
    st.Run();
    out.rowid = sqlite3_last_insert_rowid(Db());
    out.key.clear();
    out.key_is_text = false;
    out.key_known = !tag_;
  } else if (returning) {
    written = st.Step();
    if (written) {
      ReadRow(st, out, false);
      st.Run();
      // RETURNING hands out a whole number of a REAL column as stored, as an integer.
      for (size_t c = 0; c < out.values.size() && c < storing_.size(); ++c)
        if (storing_[c].affinity == 'R' && out.values[c].kind == FieldValue::Kind::Integer)
          out.values[c] = FieldValue::Real(double(out.values[c].i));
    }
  } else {
    st.Run();
    written = sqlite3_changes64(Db()) > 0;
    int64_t id = insert ? sqlite3_last_insert_rowid(Db()) : rowid;
    st.Reset();
    written = written && Fetch(id, out, Records::kAll);
  }
  st.Rewind();
  DropAhead();
  return written;
}

void Cursor::Delete(int64_t rowid) {
  Statement& st = Prepared("DELETE FROM " + table_.SqlName() + " WHERE rowid = ?1");
  st.BindInt(1, rowid);
  st.Run();
  st.Reset();
  DropAhead();
}

}  // namespace qb::engine
