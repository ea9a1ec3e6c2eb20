// One column value of a record, as the engine keeps it (SQLite's storage classes).
#pragma once

#include <cstdint>
#include <string>

struct FieldValue {
  enum class Kind { Null, Integer, Real, Text, Blob };
  Kind kind = Kind::Null;
  int64_t i = 0;
  double d = 0;
  std::string bytes;  // UTF-8 text or blob bytes

  bool IsNull() const { return kind == Kind::Null; }
  static FieldValue Int(int64_t v) { return {Kind::Integer, v, double(v), {}}; }
  static FieldValue Real(double v) { return {Kind::Real, 0, v, {}}; }
  static FieldValue Text(std::string v) { return {Kind::Text, 0, 0, std::move(v)}; }
  static FieldValue Blob(std::string v) { return {Kind::Blob, 0, 0, std::move(v)}; }
  bool operator==(const FieldValue&) const = default;
};
