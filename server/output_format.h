// How results reach the terminal: an aligned table (like psql), CSV (RFC 4180, rows only) or
// JSON (one document per statement: an array of row objects, or {"status", "changes"}). A
// procedure call shows its row count as such a status after its rows, in every format.
// Rows go out as they come: CSV and JSON print each at once; the table holds at most its first
// kTableSizingRows rows (or kTableSizingBytes of text) to size its columns, then prints those and
// every later row as it comes, in the same columns (a wider value widens its own line only).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "server/result_sink.h"

namespace qb::server {

enum class OutputFormat { kTable, kCsv, kJson };

inline constexpr size_t kTableSizingRows = 1000;
inline constexpr size_t kTableSizingBytes = 16 << 20;

/// nullopt for an unknown name.
std::optional<OutputFormat> ParseOutputFormat(const std::string& name);

/// Prints one statement's answer while it comes; make one for each statement.
class ResultPrinter : public ResultSink {
 public:
  /// The statement failed: ends what was printed of its answer, so that the output stays well
  /// formed (a JSON array is closed, the rows a table held are shown), without a status.
  virtual void Abandon() = 0;
};

std::unique_ptr<ResultPrinter> MakeResultPrinter(OutputFormat format, std::ostream& out);

/// Prints a whole result.
void PrintResult(const ResultSet& rs, OutputFormat format, std::ostream& out);

}  // namespace qb::server
