// Where a statement's answer goes while the statement runs: its column names, its rows one at a
// time, then what it reports. The server hands each row on as it reads it, so no answer needs to
// fit in memory as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/statement.h"
#include "server/result_set.h"

namespace qb::server {

class ResultSink {
 public:
  virtual ~ResultSink() = default;
  /// The statement answers rows under these names (none for a procedure without OUTPUT
  /// parameters); Row follows for each row.
  virtual void Columns(const std::vector<std::string>& names) = 0;
  virtual void Row(const std::vector<Cell>& row) = 0;
  /// The statement is done: what it reports ("" after plain rows, "3 rows changed", a procedure's
  /// row count) and the rows it changed or the procedure counted. Not called when it fails.
  virtual void End(const std::string& status, int64_t changes) = 0;
};

/// Keeps the whole answer, for callers that want it at once.
class ResultCollector : public ResultSink {
 public:
  void Columns(const std::vector<std::string>& names) override;
  void Row(const std::vector<Cell>& row) override;
  void End(const std::string& status, int64_t changes) override;
  ResultSet& result() { return result_; }

 private:
  ResultSet result_;
};

/// Steps `st` to the end, handing over its column names and each row; End is left to the caller.
void StreamRows(qb::engine::Statement& st, ResultSink& sink);

}  // namespace qb::server
