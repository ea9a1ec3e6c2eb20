/*
 * Keeps the engine's view of tables and index tags inside SQLite. It finds tables by their
 * normalized name, trying the temp schema before main, and builds column metadata with record
 * offsets from table_xinfo. Each schema can hold a `__qb_tags` table that records every tag's
 * expression, condition, direction and fields, next to a real SQLite index named from the table
 * and the upper-cased tag. AddTag and RemakeIndex wrap their statements in a savepoint, so a
 * failure undoes the tag row and the index together. IndexIs compares the stored index SQL with
 * the body the same key and condition would produce, which lets a caller decide whether
 * RemakeIndex is needed.
 */
#include "platform/engine/catalog.h"

#include <cctype>

#include "platform/engine/errors.h"
#include "platform/engine/statement.h"

namespace qb::engine {

namespace {

// Compares byte by byte with toupper, so only single-byte letters are matched without regard to
// case; multibyte UTF-8 letters must be identical.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

std::string Upper(std::string s) {
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Selects the schema prefix: "temp" for temporary tables, otherwise "main".
const char* Schema(bool temporary) { return temporary ? "temp" : "main"; }

// What follows the index's name in its CREATE INDEX, as SQLite keeps the statement.
std::string IndexBody(const TableInfo& table, const std::string& key_sql, const std::string& where_sql) {
  std::string body = " ON " + QuoteIdent(table.name) + " (" + key_sql + ")";  // entries are ordered by (key, rowid) already
  // An empty condition gives an index without a WHERE clause.
  if (!where_sql.empty()) body += " WHERE " + where_sql;
  return body;
}

std::string CreateIndexSql(const TableInfo& table, const std::string& tag, const std::string& key_sql,
                           const std::string& where_sql) {
  // Only the index name carries the schema; SQLite requires the table in CREATE INDEX to be
  // unqualified and to live in the index's schema.
  return std::string("CREATE INDEX ") + Schema(table.temporary) + "." + QuoteIdent(Catalog::IndexName(table, tag)) +
         IndexBody(table, key_sql, where_sql);
}

}  // namespace

// Matches without regard to case and returns the first match, or -1 when there is none.
int TableInfo::Find(std::string_view column) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (EqualNoCase(columns[i].name, column)) return int(i);
  return -1;
}

std::string TableInfo::SqlName() const { return std::string(Schema(temporary)) + "." + QuoteIdent(name); }

// Embedded quotes are doubled: a"b becomes "a""b".
std::string QuoteIdent(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out.push_back(c);
    if (c == '"') out.push_back('"');
  }
  out.push_back('"');
  return out;
}

// Example: ".\\Data\\KUNDEN.DBF" becomes "./Data/KUNDEN.DBF", then "Data/KUNDEN.DBF", then
// "Data/KUNDEN".
std::string NormalizeTableName(std::string_view name) {
  std::string n(name);
  for (auto& c : n)
    if (c == '\\') c = '/';
  while (n.rfind("./", 0) == 0) n.erase(0, 2);
  for (const char* ext : {".ADT", ".DBF", ".DAT"})
    if (EndsWithNoCase(n, ext) && n.size() > 4) n.resize(n.size() - 4);
  return n;
}

// Per schema (temp, main): the table's name as SQLite knows it. SQLite prepares it again by
// itself when the schema changes.
struct Catalog::Lookups {
  // Indexed by the `temporary` flag: slot 1 serves temp and slot 0 serves main.
  std::optional<Statement> table[2];
};

Catalog::Catalog(sqlite3* db) : db_(db), lookups_(std::make_unique<Lookups>()) {}

Catalog::~Catalog() = default;

namespace {

// Prepares the statement on first use and resets it (bindings too) when the caller is done, so
// that no kept statement holds a read transaction between lookups.
class Kept {
 public:
  // Binds to the slot's statement, preparing it into the slot on first use only.
  Kept(std::optional<Statement>& slot, sqlite3* db, const std::string& sql) : st_(slot ? *slot : slot.emplace(db, sql)) {}
  // The reset runs on every exit from the scope, including `continue` and exceptions.
  ~Kept() { st_.Reset(); }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  Statement* operator->() { return &st_; }

 private:
  Statement& st_;
};

}  // namespace

std::optional<TableInfo> Catalog::Find(std::string_view raw) const {
  std::string name = NormalizeTableName(raw);
  // Temp comes first, so a temporary table of the same name hides the main one.
  for (bool temporary : {true, false}) {
    // Temporary tables shadow application tables, as SQLite resolves unqualified names.
    TableInfo info;
    {
      Kept st(lookups_->table[temporary], db_,
              std::string("SELECT name FROM ") + Schema(temporary) +
                  ".sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
      st->BindText(1, name);
      if (!st->Step()) continue;
      // The name is taken as stored, in place of the caller's spelling.
      info.name = st->ColumnText(0);
    }
    info.temporary = temporary;
    // (the table-valued form of this pragma costs more than preparing it)
    Statement cols(db_, std::string("PRAGMA ") + Schema(temporary) + ".table_xinfo(" + QuoteIdent(info.name) + ")");
    // Offsets start at 1 and grow by each column's width: widths 10 and 4 give offsets 1 and 11
    // and a record length of 15.
    int offset = 1;
    while (cols.Step()) {
      if (cols.ColumnInt(6) != 0) continue;  // hidden or generated columns are not fields
      ColumnInfo c;
      c.name = cols.ColumnText(1);
      c.type = ColumnTypeFromDeclared(cols.ColumnText(2));
      c.text_affinity = HasTextAffinity(cols.ColumnText(2));
      c.offset = offset;
      offset += RecordWidth(c.type);
      info.columns.push_back(std::move(c));
    }
    info.record_length = offset;
    return info;
  }
  return std::nullopt;
}

TableInfo Catalog::Table(std::string_view name) const {
  auto t = Find(name);
  // The message shows the name as the caller gave it, not the normalized one.
  if (!t) Raise(kErrTableNotFound, "Tabelle nicht gefunden: " + std::string(name));
  return *t;
}

void Catalog::EnsureTagTable(bool temporary) const {
  // NOCASE with UNIQUE(tbl, tag) allows one row per tag and table whatever the letter case; `seq`
  // records the order in which tags were added.
  ExecScript(db_, std::string("CREATE TABLE IF NOT EXISTS ") + Schema(temporary) +
                      ".__qb_tags (tbl TEXT NOT NULL COLLATE NOCASE, tag TEXT NOT NULL COLLATE NOCASE,"
                      " expr TEXT NOT NULL, cond TEXT NOT NULL, descending INTEGER NOT NULL,"
                      " fields TEXT NOT NULL, seq INTEGER PRIMARY KEY, UNIQUE (tbl, tag))");
}

std::vector<IndexTag> Catalog::Tags(const TableInfo& table) const {
  std::vector<IndexTag> tags;
  // The tag table exists only once a tag has been added, so a schema without it has no tags.
  Statement exists(db_, std::string("SELECT 1 FROM ") + Schema(table.temporary) +
                            ".sqlite_master WHERE name='__qb_tags'");
  if (!exists.Step()) return tags;
  Statement st(db_, std::string("SELECT tag, expr, cond, descending, fields FROM ") +
                        Schema(table.temporary) + ".__qb_tags WHERE tbl=?1 ORDER BY seq");
  st.BindText(1, table.name);
  while (st.Step())
    tags.push_back({st.ColumnText(0), st.ColumnText(1), st.ColumnText(2), st.ColumnInt(3) != 0, st.ColumnText(4)});
  return tags;
}

std::string Catalog::IndexName(const TableInfo& table, const std::string& tag) {
  // The tag is upper-cased and the table name used as stored: table "kunden" with tag "name" gives
  // "qbx_kunden_NAME".
  return "qbx_" + table.name + "_" + Upper(tag);
}

void Catalog::AddTag(const TableInfo& table, const IndexTag& tag, const std::string& key_sql,
                     const std::string& where_sql) {
  // This runs before the savepoint, so a created tag table survives a rollback.
  EnsureTagTable(table.temporary);
  ExecScript(db_, "SAVEPOINT qb_tag");
  try {
    Statement del(db_, std::string("DELETE FROM ") + Schema(table.temporary) + ".__qb_tags WHERE tbl=?1 AND tag=?2");
    del.BindText(1, table.name);
    del.BindText(2, tag.name);
    // An existing tag of the same name is deleted together with its index, so AddTag also replaces
    // a tag.
    del.Run();
    ExecScript(db_, std::string("DROP INDEX IF EXISTS ") + Schema(table.temporary) + "." +
                        QuoteIdent(IndexName(table, tag.name)));
    Statement ins(db_, std::string("INSERT INTO ") + Schema(table.temporary) +
                           ".__qb_tags (tbl, tag, expr, cond, descending, fields) VALUES (?1,?2,?3,?4,?5,?6)");
    ins.BindText(1, table.name);
    ins.BindText(2, Upper(tag.name));
    ins.BindText(3, tag.expression);
    ins.BindText(4, tag.condition);
    ins.BindInt(5, tag.descending);
    ins.BindText(6, tag.fields);
    ins.Run();
    ExecScript(db_, CreateIndexSql(table, tag.name, key_sql, where_sql));
    ExecScript(db_, "RELEASE qb_tag");
  } catch (...) {
    // The result of the rollback is ignored so that the original exception is the one that
    // propagates.
    sqlite3_exec(db_, "ROLLBACK TO qb_tag; RELEASE qb_tag", nullptr, nullptr, nullptr);
    throw;
  }
}

void Catalog::DropTag(const TableInfo& table, const std::string& tag) {
  Statement del(db_, std::string("DELETE FROM ") + Schema(table.temporary) + ".__qb_tags WHERE tbl=?1 AND tag=?2");
  del.BindText(1, table.name);
  del.BindText(2, tag);
  del.Run();
  ExecScript(db_, std::string("DROP INDEX IF EXISTS ") + Schema(table.temporary) + "." +
                      QuoteIdent(IndexName(table, tag)));
}

void Catalog::DropAllTags(const TableInfo& table) {
  // Tag names come from Tags, so this does nothing when the schema has no tag table.
  for (const auto& t : Tags(table)) DropTag(table, t.name);
}

// Reads only the main schema and returns every table's tags in `seq` order, each paired with its
// table name.
std::vector<std::pair<std::string, IndexTag>> Catalog::StoredTags() const {
  std::vector<std::pair<std::string, IndexTag>> tags;
  Statement exists(db_, "SELECT 1 FROM main.sqlite_master WHERE name='__qb_tags'");
  if (!exists.Step()) return tags;
  Statement st(db_, "SELECT tbl, tag, expr, cond, descending, fields FROM main.__qb_tags ORDER BY seq");
  while (st.Step())
    tags.emplace_back(st.ColumnText(0), IndexTag{st.ColumnText(1), st.ColumnText(2), st.ColumnText(3),
                                                 st.ColumnInt(4) != 0, st.ColumnText(5)});
  return tags;
}

bool Catalog::IndexIs(const TableInfo& table, const std::string& tag, const std::string& key_sql,
                      const std::string& where_sql) const {
  Statement st(db_, std::string("SELECT sql FROM ") + Schema(table.temporary) +
                        ".sqlite_master WHERE type='index' AND name=?1");
  st.BindText(1, IndexName(table, tag));
  if (!st.Step()) return false;
  const std::string sql = st.ColumnText(0);
  const std::string body = IndexBody(table, key_sql, where_sql);
  // Only the ending is compared, from " ON " onward, so the head of the statement that holds the
  // index name plays no part.
  return sql.size() >= body.size() && sql.compare(sql.size() - body.size(), body.size(), body) == 0;
}

// Leaves `__qb_tags` untouched; the savepoint restores the dropped index when CREATE fails.
void Catalog::RemakeIndex(const TableInfo& table, const std::string& tag, const std::string& key_sql,
                          const std::string& where_sql) {
  ExecScript(db_, "SAVEPOINT qb_remake");
  try {
    ExecScript(db_, std::string("DROP INDEX IF EXISTS ") + Schema(table.temporary) + "." +
                        QuoteIdent(IndexName(table, tag)));
    ExecScript(db_, CreateIndexSql(table, tag, key_sql, where_sql));
    ExecScript(db_, "RELEASE qb_remake");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK TO qb_remake; RELEASE qb_remake", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace qb::engine
