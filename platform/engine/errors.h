// The engine's error codes. Every failure of the engine reaches the components as an
// EADSDatabaseError carrying one of these codes and a clear text.
//
//   code  name                  meaning
//   5004  kErrBusy              the database stayed locked by another connection past the busy timeout
//   5121  kErrMisuse            misuse of a component (wrong state, closed data set, unknown handle)
//   7008  kErrIo                the database file cannot be opened, read or written
//   7017  kErrIndexNotFound     no index tag of that name or position
//   7041  kErrTableNotFound     no table of that name
//   7200  kErrSql               a statement failed (syntax, constraint, unknown column, ...)
//   7201  kErrUnsupportedSql    a statement the dialect does not map onto the engine
//   5080  kErrRecordNotFound    no record with that record number
//   2115  kErrExprSyntax        an xBase expression that does not parse (xbase/expression.h)
//   2116  kErrExprSemantic      an xBase expression with an unknown name or a type mismatch
//   2117  kErrExprUnsupported   an xBase expression not usable where it is given (e.g. as a key)
#pragma once

#include <cstdint>

#include "platform/rtl/string.h"

namespace qb::engine {

inline constexpr uint32_t kErrBusy = 5004;
inline constexpr uint32_t kErrMisuse = 5121;
inline constexpr uint32_t kErrIo = 7008;
inline constexpr uint32_t kErrIndexNotFound = 7017;
inline constexpr uint32_t kErrTableNotFound = 7041;
inline constexpr uint32_t kErrSql = 7200;
inline constexpr uint32_t kErrUnsupportedSql = 7201;
inline constexpr uint32_t kErrRecordNotFound = 5080;

[[noreturn]] void Raise(uint32_t code, const String& message);
[[noreturn]] void Raise(uint32_t code, const std::string& utf8_message);

}  // namespace qb::engine
