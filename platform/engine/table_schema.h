// How xBase expressions see a table: its columns as expression columns, and the translation
// of an index tag's key expression and FOR condition to SQL.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/catalog.h"
#include "platform/engine/xbase/expression.h"

namespace qb::engine {

/// The expression view of a table's columns. Timestamps take part as dates.
xbase::VectorSchema SchemaOf(const TableInfo& table);

struct IndexKeySql {
  std::string key_sql;    // SQLite expression of the key (TEXT)
  std::string where_sql;  // "" or the FOR condition in SQL
  int key_width = 0;
};
/// Translates a tag's key expression and FOR condition for the table; raises the expression
/// errors (EADSDatabaseError) for text that does not parse or bind.
IndexKeySql TranslateIndexKey(const TableInfo& table, const IndexTag& tag);

}  // namespace qb::engine
