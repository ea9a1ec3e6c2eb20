// The SQL dialect the system speaks, mapped onto SQLite:
//   - "#name" is a temporary table of the connection (CREATE TABLE #x makes a TEMP table);
//   - [bracketed] identifiers become "quoted" ones;
//   - column types of the xBase family in CREATE TABLE (Char(n) with any white space inside the
//     parentheses, Memo, Blob, Logical, Date, ...) become canonical declared types (field_types.h);
//   - INSERT and UPDATE pass their values through qb_store() so that every value reaches the
//     table in its storage form (character values without trailing blanks, dates as ISO text,
//     logical values as 0/1);
//   - CREATE INDEX tag ON table (col, ...) or (xBase key expression) [DESC] and
//     DROP INDEX table.tag work on index tags;
//   - anything else passes through unchanged; SQLite's own error reports what it cannot run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/catalog.h"

namespace qb::engine {

struct DialectStatement {
  enum class Kind { kPlain, kCreateIndex, kDropIndex, kDropTable };
  Kind kind = Kind::kPlain;
  std::string sql;  // SQLite text for kPlain and kDropTable; kCreateIndex: an xBase key expression
                    // in place of `columns`
  // kCreateIndex / kDropIndex / kDropTable:
  std::string table;
  std::string tag;
  std::vector<std::string> columns;
  bool descending = false;
  // An INSERT, REPLACE or UPDATE with long string literals (whole documents) may also come as
  // `bound_sql`, naming each such literal as a parameter, with `literals` holding their values in
  // that order (parameter kLiteralParameter + index). Running it binds the values instead of
  // having SQLite parse and copy the literal text; `sql` stays the statement as written.
  std::string bound_sql;
  std::vector<std::string> literals;
};

/// String literals from this many bytes on (quotes included) are candidates for `bound_sql`.
inline constexpr size_t kBoundLiteralBytes = 1024;
/// Prefix of the parameter names in `bound_sql`, followed by the literal's index.
inline constexpr std::string_view kLiteralParameter = "@__qb_literal_";

/// Translates one statement (a trailing ';' is allowed). Raises kErrUnsupportedSql for text
/// that cannot be mapped, such as an unknown column type or an unterminated literal.
DialectStatement TranslateSql(std::string_view sql, const Catalog& catalog);

/// Splits a script into statements at ';' outside literals, identifiers and comments;
/// empty statements are dropped.
std::vector<std::string> SplitStatements(std::string_view script);

/// Position of the first character at or after `pos` that is neither white space nor inside a
/// comment ("-- ..." to the line's end, "/* ... */").
size_t SkipBlanksAndComments(std::string_view sql, size_t pos);

/// "BEGIN IMMEDIATE ..." for a BEGIN that names no transaction kind; nothing otherwise.
std::optional<std::string> ImmediateBegin(std::string_view sql);

/// The storage kind letter qb_store() takes for a column type, or 0 when values pass unchanged.
char StoreKind(const ColumnType& type);

}  // namespace qb::engine
