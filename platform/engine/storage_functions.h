// SQL functions the engine registers on every connection.
#pragma once

#include <string>

#include "platform/engine/catalog.h"
#include "platform/engine/date_format_setting.h"

struct sqlite3;

namespace qb::engine {

/// qb_store(kind, value): a value in the storage form of a column kind (see StoreKind):
/// 'C' drops trailing blanks, 'D' makes 'YYYY-MM-DD' from ISO text, a date text in the
/// connection's date format or a TDateTime number, 'T' and 'S' times and timestamps, 'L' 0/1
/// from numbers and the letters T/F/Y/N. Empty values become NULL; a value that does not
/// convert is an SQL error. Also registers the xBase expression functions.
/// REQUIRES: `date_format` outlives `db`.
void RegisterStorageFunctions(sqlite3* db, const DateFormatSetting& date_format);

/// The xBase key term of one column, as CREATE INDEX over columns uses it. A numeric column
/// `alone` in its index is its own key, ordered by value; among several it takes its STR text.
std::string KeyTermOf(const ColumnInfo& column, bool alone);

}  // namespace qb::engine
