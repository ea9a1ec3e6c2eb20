#include "platform/engine/cursor.h"

#include "platform/engine/errors.h"
#include "platform/engine/table_schema.h"
#include "platform/rtl/sysutils.h"

namespace qb::engine {

namespace {

constexpr int kMaxBatch = 256;
// Appended to a scope's upper end so that every key starting with it sorts below.
constexpr char kKeyMax[] = "\xF4\x8F\xBF\xBF";  // U+10FFFF

}  // namespace

Cursor::Cursor(std::shared_ptr<Connection> conn, TableInfo table) : conn_(std::move(conn)), table_(std::move(table)) {
  SetNaturalOrder();
}

void Cursor::SetNaturalOrder() {
  tag_.reset();
  key_sql_ = "rowid";
  cond_sql_.clear();
  key_width_ = 0;
  case_insensitive_ = false;
  numeric_key_ = false;
  descending_ = false;
  lo_.reset();
  hi_.reset();
  select_list_ = "rowid, ''";
  for (const auto& c : table_.columns) select_list_ += ", " + QuoteIdent(c.name);
  Invalidate();
}

void Cursor::SetIndexOrder(const IndexTag& tag) {
  IndexKeySql key = TranslateIndexKey(table_, tag);
  auto schema = SchemaOf(table_);
  xbase::Expression expr(Utf8ToString(tag.expression), schema);
  tag_ = tag;
  key_sql_ = key.key_sql;
  cond_sql_ = key.where_sql;
  key_width_ = key.key_width;
  case_insensitive_ = expr.CaseInsensitive();
  numeric_key_ = expr.Type() == xbase::XType::Numeric;
  descending_ = tag.descending;
  lo_.reset();
  hi_.reset();
  select_list_ = "rowid, " + key_sql_;
  for (const auto& c : table_.columns) select_list_ += ", " + QuoteIdent(c.name);
  Invalidate();
}

void Cursor::SetReversed(bool reversed) {
  if (!tag_) return;
  descending_ = tag_->descending != reversed;
  Invalidate();
}

void Cursor::SetFilter(std::string where_sql) {
  filter_sql_ = std::move(where_sql);
  Invalidate();
}

std::string Cursor::NormalKey(const std::string& text) const {
  if (numeric_key_) return xbase::NumericKey(Utf8ToString(text));
  return case_insensitive_ ? StringToUtf8(AnsiUpperCase(Utf8ToString(text))) : text;
}

void Cursor::SetScope(std::optional<std::string> lo, std::optional<std::string> hi) {
  lo_ = lo ? std::optional<std::string>(NormalKey(*lo)) : std::nullopt;
  hi_ = hi ? std::optional<std::string>(NormalKey(*hi) + kKeyMax) : std::nullopt;
  Invalidate();
}

std::string Cursor::Conditions(bool filter, bool scope) const {
  std::string w = "1";
  if (!cond_sql_.empty()) w += " AND (" + cond_sql_ + ")";
  if (filter && !filter_sql_.empty()) w += " AND (" + filter_sql_ + ")";
  if (scope && lo_) w += " AND " + key_sql_ + " >= :lo";
  if (scope && hi_) w += " AND " + key_sql_ + " <= :hi";
  return w;
}

void Cursor::BindConditions(Statement& st, bool scope) const {
  if (!scope) return;
  if (lo_) st.BindText(sqlite3_bind_parameter_index(st.get(), ":lo"), *lo_);
  if (hi_) st.BindText(sqlite3_bind_parameter_index(st.get(), ":hi"), *hi_);
}

Statement& Cursor::Prepared(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    if (statements_.size() > 32) statements_.clear();
    it = statements_.emplace(sql, std::make_unique<Statement>(conn_->db(), sql)).first;
  }
  it->second->Reset();
  return *it->second;
}

std::string Cursor::OrderBy(Dir dir) const {
  bool desc = (dir == Dir::kBackward) != descending_;
  const char* d = desc ? " DESC" : "";
  return tag_ ? " ORDER BY " + key_sql_ + d + ", rowid" + d : std::string(" ORDER BY rowid") + d;
}

void Cursor::ReadRow(Statement& st, CursorRow& row) const {
  row.rowid = st.ColumnInt(0);
  row.key = tag_ ? st.ColumnText(1) : std::string();
  row.values.resize(table_.columns.size());
  for (size_t i = 0; i < table_.columns.size(); ++i) row.values[i] = st.ColumnValue(int(i) + 2);
}

int Cursor::Read(const std::string& where_extra, Dir dir, int limit, const Binder& bind,
                 std::deque<CursorRow>& rows) {
  std::string sql = "SELECT " + select_list_ + " FROM " + table_.SqlName() + " WHERE " + Conditions(true, true) +
                    where_extra + OrderBy(dir) + " LIMIT " + std::to_string(limit);
  Statement& st = Prepared(sql);
  BindConditions(st, true);
  if (bind) bind(st);
  int n = 0;
  while (st.Step()) {
    rows.emplace_back();
    ReadRow(st, rows.back());
    ++n;
  }
  st.Reset();
  return n;
}

bool Cursor::Deliver(std::deque<CursorRow>&& rows, Dir dir, CursorRow& out) {
  ahead_.clear();
  if (rows.empty()) return false;
  out = std::move(rows.front());
  rows.pop_front();
  ahead_ = std::move(rows);
  ahead_dir_ = dir;
  ahead_anchor_ = out.rowid;
  ahead_changes_ = conn_->ChangeCount();
  return true;
}

bool Cursor::Query(const std::string& where_extra, Dir dir, int limit, CursorRow& out, const Binder& bind) {
  std::deque<CursorRow> rows;
  Read(where_extra, dir, limit, bind, rows);
  return Deliver(std::move(rows), dir, out);
}

bool Cursor::First(CursorRow& out) {
  batch_ = 1;
  return Query("", Dir::kForward, batch_, out, nullptr);
}

bool Cursor::Last(CursorRow& out) {
  batch_ = 1;
  return Query("", Dir::kBackward, batch_, out, nullptr);
}

bool Cursor::Step(const CursorRow& from, Dir dir, CursorRow& out, const std::string& extra) {
  if (extra.empty() && !ahead_.empty() && ahead_dir_ == dir && ahead_anchor_ == from.rowid &&
      ahead_changes_ == conn_->ChangeCount()) {
    out = std::move(ahead_.front());
    ahead_.pop_front();
    ahead_anchor_ = out.rowid;
    return true;
  }
  // Walking on in one direction: read further ahead each time.
  batch_ = std::min(kMaxBatch, std::max(4, batch_ * 4));
  bool up = (dir == Dir::kForward) != descending_;
  std::string cmp = up ? " > " : " < ";
  std::string also = extra.empty() ? "" : " AND (" + extra + ")";
  int64_t rowid = from.rowid;
  const std::string& key = from.key;
  auto bind = [&](Statement& st) {
    if (int r = sqlite3_bind_parameter_index(st.get(), ":r")) st.BindInt(r, rowid);
    if (int k = sqlite3_bind_parameter_index(st.get(), ":k")) st.BindText(k, key);
  };
  std::deque<CursorRow> rows;
  if (!tag_) {
    Read(" AND rowid" + cmp + ":r" + also, dir, batch_, bind, rows);
  } else {
    // Two index ranges instead of one row-value comparison, which SQLite cannot match against
    // an expression index: the rest of the current key, then the keys after it.
    int got = Read(" AND " + key_sql_ + " = :k AND rowid" + cmp + ":r" + also, dir, batch_, bind, rows);
    if (got < batch_) Read(" AND " + key_sql_ + cmp + ":k" + also, dir, batch_ - got, bind, rows);
  }
  return Deliver(std::move(rows), dir, out);
}

bool Cursor::Search(const CursorRow& from, bool forward, const std::string& condition_sql, CursorRow& out) {
  bool any = Step(from, forward ? Dir::kForward : Dir::kBackward, out, condition_sql);
  ahead_.clear();  // read ahead under the search condition: not rows of the plain order
  return any;
}

bool Cursor::Next(const CursorRow& from, CursorRow& out) { return Step(from, Dir::kForward, out); }
bool Cursor::Prior(const CursorRow& from, CursorRow& out) { return Step(from, Dir::kBackward, out); }

bool Cursor::Fetch(int64_t rowid, CursorRow& out) {
  Statement& st = Prepared("SELECT " + select_list_ + " FROM " + table_.SqlName() + " WHERE rowid = ?1");
  st.BindInt(1, rowid);
  bool found = st.Step();
  if (found) ReadRow(st, out);
  st.Reset();
  ahead_.clear();
  return found;
}

bool Cursor::Qualifies(int64_t rowid) {
  Statement& st = Prepared("SELECT 1 FROM " + table_.SqlName() + " WHERE rowid = :r AND " + Conditions(true, true));
  BindConditions(st, true);
  st.BindInt(sqlite3_bind_parameter_index(st.get(), ":r"), rowid);
  bool ok = st.Step();
  st.Reset();
  return ok;
}

bool Cursor::Seek(const std::string& key_text, bool soft, CursorRow& out, bool& found) {
  if (!tag_) Raise(kErrMisuse, "Seek ohne aktiven Index: " + table_.name);
  std::string k = NormalKey(key_text);
  // A text longer than the key compares by the key's width.
  if (key_width_ > 0) {
    String wide = Utf8ToString(k);
    if (wide.size() > size_t(key_width_)) k = StringToUtf8(wide.substr(0, size_t(key_width_)));
  }
  batch_ = 1;
  std::string where = descending_ ? " AND " + key_sql_ + " <= :s" : " AND " + key_sql_ + " >= :s";
  std::string bound = descending_ ? k + kKeyMax : k;
  bool any = Query(where, Dir::kForward, 1, out, [&](Statement& st) {
    st.BindText(sqlite3_bind_parameter_index(st.get(), ":s"), bound);
  });
  found = any && out.key.compare(0, k.size(), k) == 0;
  if (!found && !soft) return false;
  return any;
}

int64_t Cursor::Count(bool respect_filter, bool respect_scope) {
  Statement& st = Prepared("SELECT count(*) FROM " + table_.SqlName() + " WHERE " + Conditions(respect_filter, respect_scope));
  BindConditions(st, respect_scope);
  st.Step();
  int64_t n = st.ColumnInt(0);
  st.Reset();
  return n;
}

}  // namespace qb::engine
