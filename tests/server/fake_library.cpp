// A small procedure library for the server's tests. Built twice: as Echo.aep (interface
// version 3) and as OldVersion.aep (version 2, which the server must refuse).
//
// Echo answers one __output row: the calling connection's id and the first __input column.
// Startup and Shutdown append "startup <id>" / "shutdown <id>" to the file $QB_ECHO_LOG.
// $QB_ECHO_STARTUP makes Startup fail: "code" answers 77, "row" writes an __error row; "table"
// makes Startup create the temporary table echo_seen with an index.
// EchoCalls is exported data, not a function.
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/engine/handle_table.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_log_mutex;

void Log(const char* what, uint32_t id) {
  const char* file = std::getenv("QB_ECHO_LOG");
  if (!file) return;
  std::lock_guard lock(g_log_mutex);
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s %u\n", what, id);
    std::fclose(f);
  }
}

bool Exec(uint64_t handle, const std::string& sql) {
  auto conn = qb::engine::ResolveConnection(handle);
  if (!conn) return false;
  std::lock_guard lock(conn->mutex());
  return sqlite3_exec(conn->db(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

FAKE_EXPORT uint32_t GetInterfaceVersion() { return QB_FAKE_VERSION; }

FAKE_EXPORT uint32_t Startup(uint32_t id, uint64_t handle) {
  Log("startup", id);
  const char* fail = std::getenv("QB_ECHO_STARTUP");
  if (fail && std::strcmp(fail, "code") == 0) return 77;
  if (fail && std::strcmp(fail, "row") == 0)
    return Exec(handle, "INSERT INTO __error VALUES (78, 'no module for you')") ? 0 : 1;
  if (fail && std::strcmp(fail, "table") == 0)
    return Exec(handle, "CREATE TEMP TABLE echo_seen (v Integer); CREATE INDEX echo_seen_v ON echo_seen (v)") ? 0 : 1;
  return 0;
}

FAKE_EXPORT uint32_t Shutdown(uint32_t id, uint64_t) {
  Log("shutdown", id);
  return 0;
}

FAKE_EXPORT uint32_t Echo(uint32_t id, uint64_t handle, uint32_t* rows) {
  std::string sql = "INSERT INTO __output SELECT " + std::to_string(id) + ", * FROM __input";
  if (!Exec(handle, sql)) return 5121;
  *rows = 1;
  return 0;
}

// Answers failure without an error row, and an error row with an apostrophe, to test how
// the server reports each.
FAKE_EXPORT uint32_t FailCode(uint32_t, uint64_t, uint32_t*) { return 4242; }
FAKE_EXPORT uint32_t FailRow(uint32_t, uint64_t handle, uint32_t*) {
  return Exec(handle, "INSERT INTO __error VALUES (-1, 'it''s broken')") ? 0 : 1;
}

// An exported object that is not a function: declared as a procedure, it must not be called.
extern "C" {
__attribute__((visibility("default"))) uint32_t EchoCalls[4] = {0, 0, 0, 0};
}
// Begins a transaction on the connection, then fails: the server must not go on inside it.
FAKE_EXPORT uint32_t FailInTransaction(uint32_t, uint64_t handle, uint32_t*) {
  return Exec(handle, "BEGIN; INSERT INTO __error VALUES (79, 'half done')") ? 0 : 1;
}
