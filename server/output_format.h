// How results reach the terminal: an aligned table (like psql), CSV (RFC 4180, rows only) or
// JSON (one document per statement: an array of row objects, or {"status", "changes"}). A
// procedure call shows its row count as such a status after its rows, in every format.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "server/result_set.h"

namespace qb::server {

enum class OutputFormat { kTable, kCsv, kJson };

/// nullopt for an unknown name.
std::optional<OutputFormat> ParseOutputFormat(const std::string& name);

void PrintResult(const ResultSet& rs, OutputFormat format, std::ostream& out);

}  // namespace qb::server
