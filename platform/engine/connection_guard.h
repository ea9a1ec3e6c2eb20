// What a client statement may not do on a connection: reach outside the database file, hand
// out or plant native pointers, damage the schema, or change settings of the whole process or of
// other connections. Set on every connection after its own settings are made.
#pragma once

#include <sqlite3.h>

#include <string>

namespace qb::engine {

/// Turns off the FTS3 tokenizer hook and double-quoted texts, turns on defensive mode and
/// installs the authorizer. Raises kErrIo when SQLite refuses a setting.
void GuardConnection(sqlite3* db);

/// Why the authorizer refused the last statement prepared on this thread (empty when it did
/// not); cleared by the call.
std::string TakeRefusal();

}  // namespace qb::engine
