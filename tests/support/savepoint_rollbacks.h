// The ways a client goes back to a savepoint on its connection. SQLite reports none of them to
// its rollback hook, and the connection's count of changed rows does not go back, so every way
// must be seen by the engine itself; each goes through another path of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/data/ads_connection.h"
#include "platform/engine/statement.h"

class SavepointRollback {
 public:
  enum class Way {
    kExecute,         // the dialect's Execute, as the server runs a client's statement
    kSpelledOut,      // ROLLBACK TRANSACTION TO SAVEPOINT, behind a comment
    kPreparedBefore,  // prepared before the writes it undoes, run after them, and run again
    kScript,          // a script run by SQLite at once (sqlite3_exec)
  };
  static std::vector<Way> Ways() { return {Way::kExecute, Way::kSpelledOut, Way::kPreparedBefore, Way::kScript}; }
  static const char* Name(Way way) {
    switch (way) {
      case Way::kExecute: return "ROLLBACK TO";
      case Way::kSpelledOut: return "ROLLBACK TRANSACTION TO SAVEPOINT";
      case Way::kPreparedBefore: return "prepared before the writes";
      case Way::kScript: return "script";
    }
    return "";
  }

  /// Made once the savepoint `name` is set and before the writes it is to undo.
  SavepointRollback(TAdsConnection& conn, Way way, const std::string& name) : conn_(conn), way_(way), name_(name) {
    if (way == Way::kPreparedBefore) prepared_.emplace(conn_.Engine().Prepare(Utf8ToString("ROLLBACK TO " + name)));
  }

  /// Goes back to the savepoint, which stays set; may be called again.
  void Run() {
    switch (way_) {
      case Way::kExecute: conn_.Execute(Utf8ToString("ROLLBACK TO " + name_)); return;
      case Way::kSpelledOut:
        conn_.Execute(Utf8ToString("/* the rows go again */ rollback transaction to savepoint " + name_));
        return;
      case Way::kPreparedBefore:
        prepared_->Run();
        prepared_->Reset();
        return;
      case Way::kScript: qb::engine::ExecScript(conn_.Engine().db(), "ROLLBACK TO " + name_ + ";"); return;
    }
  }

 private:
  TAdsConnection& conn_;
  Way way_;
  std::string name_;
  std::optional<qb::engine::Statement> prepared_;
};
