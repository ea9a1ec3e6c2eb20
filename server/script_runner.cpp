/*
 * Runs a script statement by statement on one session, printing each answer through a new printer
 * in the chosen format and each failure, numbered from 1, to the error stream. RunScript splits
 * the text and counts failures without stopping. With Echo::kResults it wraps the printer in
 * ResultsOnly, so only answers with columns appear. PrintError formats the code and message.
 */
#include "server/script_runner.h"

#include <fmt/format.h>

#include "platform/engine/sql_dialect.h"
#include "server/server_error.h"

namespace qb::server {

void PrintError(std::ostream& err, int64_t code, std::string_view message) {
  if (code == engine::kErrInternal)
    err << fmt::format("Internal error {}: {} (a fault of quillbex, not of the statement)\n", code, message);
  else
    err << fmt::format("Error {}: {}\n", code, message);
  // Flushed so each error is written out before the next statement runs.
  err.flush();
}

namespace {

// Passes on only an answer with columns (rows, a procedure's outputs) and drops the rest.
class ResultsOnly : public ResultPrinter {
 public:
  explicit ResultsOnly(std::unique_ptr<ResultPrinter> printer) : printer_(std::move(printer)) {}
  void Columns(const std::vector<std::string>& names) override {
    // Reset on every Columns call. An answer that never calls Columns keeps the false from
    // construction, so its Row, End and Abandon are dropped.
    shown_ = !names.empty();
    if (shown_) printer_->Columns(names);
  }
  void Row(const std::vector<Cell>& row) override {
    if (shown_) printer_->Row(row);
  }
  void End(const std::string& status, int64_t changes) override {
    if (shown_) printer_->End(status, changes);
  }
  void Abandon() override {
    if (shown_) printer_->Abandon();
  }

 private:
  std::unique_ptr<ResultPrinter> printer_;
  bool shown_ = false;
};

}  // namespace

int RunScript(Session& session, std::string_view script, OutputFormat format, std::ostream& out, std::ostream& err,
              Echo echo) {
  int failed = 0;
  auto statements = qb::engine::SplitStatements(script);
  for (size_t i = 0; i < statements.size(); ++i) {
    // A new printer for each statement, so nothing of one answer carries into the next.
    std::unique_ptr<ResultPrinter> printer = MakeResultPrinter(format, out);
    if (echo == Echo::kResults) printer = std::make_unique<ResultsOnly>(std::move(printer));
    try {
      session.Execute(statements[i], *printer);
    } catch (const ServerError& e) {
      ++failed;
      printer->Abandon();
      // i + 1 numbers statements from 1 for the user: the third statement prints "statement 3: ".
      err << fmt::format("statement {}: ", i + 1);
      PrintError(err, e.code(), e.what());
    }
  }
  return failed;
}

}  // namespace qb::server
