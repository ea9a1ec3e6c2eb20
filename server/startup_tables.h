// The temporary tables a library's Startup made on a session's connection. Startup runs once, at
// the connection's first call of the library, and often inside a transaction the client has
// open; yet its tables belong to the connection, not to that transaction. So whatever a ROLLBACK
// (to a savepoint too), the rollback after an error or a change of temp_store takes away is made
// again after the statement, empty, as Startup made it. A table the client drops itself stays
// dropped once the drop holds (committed, or made outside a transaction), and the library's next
// call that needs it names it in its error.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/connection.h"
#include "platform/rtl/thread_annotations.h"

namespace qb::server {

class StartupTables {
 public:
  /// The names of the connection's temporary tables and indexes now.
  static std::set<std::string> Snapshot(qb::engine::Connection& conn) REQUIRES(conn.mutex());

  /// Takes on what `library`'s Startup made: the temporary tables, with their indexes, that exist
  /// now and are not in `before`.
  void Record(qb::engine::Connection& conn, const std::set<std::string>& before, const std::string& library)
      REQUIRES(conn.mutex());

  /// Notes which of the tables exist before a client statement runs.
  void BeforeStatement(qb::engine::Connection& conn) REQUIRES(conn.mutex());
  /// Makes again, after the statement, the tables it took away without the client dropping them.
  /// `failed`: the statement raised (inside a transaction that rolls the transaction back).
  /// Never raises: a table that cannot be made is a warning on stderr, tried again next time.
  void AfterStatement(qb::engine::Connection& conn, std::string_view statement, bool failed, uint32_t connection_id)
      REQUIRES(conn.mutex());

 private:
  enum class Drop { kNone, kPending, kDone };  // the client's drop: none, inside its transaction, holding
  struct Table {
    std::string name;
    std::string create_sql;                // CREATE TEMP TABLE ...
    std::vector<std::string> index_sql;    // CREATE INDEX ... on it
    std::string library;
    bool existed = false;                  // before the statement
    Drop drop = Drop::kNone;
  };
  std::vector<Table> tables_;
  bool in_transaction_ = false;            // before the statement
};

}  // namespace qb::server
