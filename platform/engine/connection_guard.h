// What a client statement may not do on a connection: reach outside the database file, hand
// out or plant native pointers, damage the schema, or change settings of the whole process or of
// other connections. Set on every connection after its own settings are made. Its authorizer,
// which sees every statement prepared on the connection, also tells which go back to a savepoint.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace qb::engine {

/// Turns off the FTS3 tokenizer hook and double-quoted texts, turns on defensive mode and
/// installs the authorizer. Raises kErrIo when SQLite refuses a setting. `rollbacks` is the
/// connection's count of rollbacks: the authorizer counts every statement prepared on the
/// connection that goes back to a savepoint (see TakeSavepointRollback).
void GuardConnection(sqlite3* db, int64_t* rollbacks);

/// Why the authorizer refused the last statement prepared on this thread (empty when it did
/// not); cleared by the call.
std::string TakeRefusal();

/// The rollback count of the connection when the last statement prepared on this thread goes
/// back to a savepoint, else null; cleared by the call. Each run of that statement counts again.
int64_t* TakeSavepointRollback();

}  // namespace qb::engine
