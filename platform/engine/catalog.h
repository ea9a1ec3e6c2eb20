// What the engine knows about a table: its columns (type, width, offset in the record) and its
// index tags. Columns come from SQLite's own schema (the declared types); tags from the table
// "__qb_tags" kept beside the tables (in the temp schema for temporary tables).
//
// Table names: "#name" is a temporary table of the connection (letter case ignored, as for
// every name). A name with a directory and extension, such as "2024\DOC123.ADT", stands for the
// table "2024/DOC123": backslashes become slashes, a leading "./" and a final ".ADT", ".DBF" or
// ".DAT" are dropped.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/field_types.h"

namespace qb::engine {

struct ColumnInfo {
  std::string name;  // as declared
  ColumnType type;
  int offset = 0;    // byte offset in the record; byte 0 is the deleted flag
  bool text_affinity = false;  // SQLite's affinity of the declared type is TEXT
};

struct TableInfo {
  std::string name;  // as SQLite knows it
  bool temporary = false;
  std::vector<ColumnInfo> columns;
  int record_length = 0;

  /// Position of a column (letter case ignored), -1 when absent.
  int Find(std::string_view column) const;
  /// Quoted, schema-qualified name for SQL.
  std::string SqlName() const;
};

struct IndexTag {
  std::string name;        // tag name, upper case
  std::string expression;  // xBase key expression
  std::string condition;   // FOR condition, "" when none
  bool descending = false;
  std::string fields;      // upper-case field names joined by ";"
};

/// The canonical table name for a name as the system writes it.
std::string NormalizeTableName(std::string_view name);
/// Quotes an identifier for SQLite ("a""b").
std::string QuoteIdent(std::string_view name);

class Catalog {
 public:
  explicit Catalog(sqlite3* db);
  ~Catalog();
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  /// Nullopt when no such table exists.
  std::optional<TableInfo> Find(std::string_view name) const;
  /// Raises kErrTableNotFound when no such table exists.
  TableInfo Table(std::string_view name) const;

  /// Tags of a table in creation order.
  std::vector<IndexTag> Tags(const TableInfo& table) const;
  /// Records a tag and creates the SQLite index `index_sql` builds from the quoted index name.
  void AddTag(const TableInfo& table, const IndexTag& tag, const std::string& key_sql,
              const std::string& where_sql);
  void DropTag(const TableInfo& table, const std::string& tag);
  void DropAllTags(const TableInfo& table);
  /// Every tag recorded for the database's own tables (not the temporary ones), with the name
  /// of its table, in creation order.
  std::vector<std::pair<std::string, IndexTag>> StoredTags() const;
  /// Whether the SQLite index of a tag exists and is the one `key_sql` and `where_sql` make.
  bool IndexIs(const TableInfo& table, const std::string& tag, const std::string& key_sql,
               const std::string& where_sql) const;
  /// Makes the SQLite index of a recorded tag again from `key_sql` and `where_sql`.
  void RemakeIndex(const TableInfo& table, const std::string& tag, const std::string& key_sql,
                   const std::string& where_sql);
  /// SQLite index name of a tag.
  static std::string IndexName(const TableInfo& table, const std::string& tag);

 private:
  void EnsureTagTable(bool temporary) const;
  sqlite3* db_;
  // The statements Find runs, prepared on first use and kept for the connection's life.
  struct Lookups;
  std::unique_ptr<Lookups> lookups_;
};

}  // namespace qb::engine
