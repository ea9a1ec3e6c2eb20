// The one table of error codes: every code the system answers, in a result, an error row or
// what the server prints. Every failure of the engine reaches the components as an
// EADSDatabaseError carrying one of these codes and a clear text; the server answers its own
// failures with the 73xx codes; the library's error rows keep the code of the failure.
//
// Two kinds of failure are told apart: a client's error (a statement, an input, a state the
// client brought about) and a fault of this system's own code (kErrInternal). Code raises
// std::logic_error, or lets the standard library raise one of its kind, only where an invariant
// of its own breaks; the library's error frame and the server answer such a failure, and any
// exception of a kind no failure of a client's raises, with kErrInternal, which the server
// prints as an internal error.
//
//   code  name                    meaning
//      1  kErrGeneral             a failure that is no driver error (the class library's
//                                 exceptions: a text that is not a date, an index out of a list)
//     -1  kErrStoreFailed         SetLangText could not store the text (an error row only)
//   5004  kErrBusy                the database stayed locked by another connection past the busy timeout
//   5121  kErrMisuse              misuse of a component (wrong state, closed data set, unknown handle)
//   7008  kErrIo                  the database file cannot be opened, read or written
//   7017  kErrIndexNotFound       no index tag of that name or position
//   7041  kErrTableNotFound       no table of that name
//   7200  kErrSql                 a statement failed (syntax, constraint, unknown column, ...)
//   7201  kErrUnsupportedSql      a statement the dialect does not map onto the engine
//   5080  kErrRecordNotFound      no record with that record number
//   2115  kErrExprSyntax          an xBase expression that does not parse, is longer than 65535
//                                 characters or nested deeper than 256 (xbase/expression.h)
//   2116  kErrExprSemantic        an xBase expression with an unknown name, a wrong argument count,
//                                 a type mismatch or a condition that is not logical
//   2117  kErrExprUnsupported     an xBase expression not usable where it is given: a memo in a
//                                 key, a key wider than 4082 characters, too complex for SQL
//   7300  kErrProcedureNotFound   EXECUTE PROCEDURE names no declared procedure
//   7301  kErrArgumentCount       the call's argument count differs from the declaration
//   7302  kErrLibrary             a library file or one of its exports cannot be loaded, or it
//                                 speaks another interface version
//   7303  kErrProcedureExists     CREATE PROCEDURE for a name already declared
//   7304  kErrProcedureSyntax     a CREATE or EXECUTE PROCEDURE statement that does not parse
//   7305  kErrProcedureFailed     an export answered a non-zero result and wrote no error row
//   7306  kErrTransactionFailed   a statement of a transaction that an earlier error rolled back,
//                                 up to and including its COMMIT
//   7399  kErrInternal            a fault of this system's own code, not of the client's request
#pragma once

#include <cstdint>

#include "platform/rtl/string.h"

namespace qb::engine {

inline constexpr uint32_t kErrGeneral = 1;
inline constexpr int64_t kErrStoreFailed = -1;
inline constexpr uint32_t kErrBusy = 5004;
inline constexpr uint32_t kErrMisuse = 5121;
inline constexpr uint32_t kErrIo = 7008;
inline constexpr uint32_t kErrIndexNotFound = 7017;
inline constexpr uint32_t kErrTableNotFound = 7041;
inline constexpr uint32_t kErrSql = 7200;
inline constexpr uint32_t kErrUnsupportedSql = 7201;
inline constexpr uint32_t kErrRecordNotFound = 5080;
inline constexpr uint32_t kErrExprSyntax = 2115;
inline constexpr uint32_t kErrExprSemantic = 2116;
inline constexpr uint32_t kErrExprUnsupported = 2117;
inline constexpr uint32_t kErrProcedureNotFound = 7300;
inline constexpr uint32_t kErrArgumentCount = 7301;
inline constexpr uint32_t kErrLibrary = 7302;
inline constexpr uint32_t kErrProcedureExists = 7303;
inline constexpr uint32_t kErrProcedureSyntax = 7304;
inline constexpr uint32_t kErrProcedureFailed = 7305;
inline constexpr uint32_t kErrTransactionFailed = 7306;
inline constexpr uint32_t kErrInternal = 7399;

[[noreturn]] void Raise(uint32_t code, const String& message);
[[noreturn]] void Raise(uint32_t code, const std::string& utf8_message);

}  // namespace qb::engine
