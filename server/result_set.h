// What one statement answers: rows with their column names, or the number of rows it changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::server {

struct Cell {
  enum class Kind { kNull, kInteger, kReal, kText, kBlob };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;  // UTF-8 for kText, raw bytes for kBlob

  /// The value as a person reads it; NULL is "".
  std::string Display() const;
};

struct ResultSet {
  bool has_rows = false;
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;
  int64_t changes = 0;  // rows changed, for statements without rows; a procedure's row count
  // What a statement without rows reports ("3 rows changed"); a procedure call reports its row
  // count here, shown after its rows.
  std::string status;
};

}  // namespace qb::server
