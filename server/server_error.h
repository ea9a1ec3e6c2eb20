// The error a client sees: a code and a message. Engine failures keep the engine's code; the
// server's own failures use the codes below; a procedure's error row keeps the code it wrote.
//
//   code  name                      meaning
//   7300  kErrProcedureNotFound     EXECUTE PROCEDURE names no declared procedure
//   7301  kErrArgumentCount         the call's argument count differs from the declaration
//   7302  kErrLibrary               a library file or one of its exports cannot be loaded, or it
//                                   speaks another interface version
//   7303  kErrProcedureExists       CREATE PROCEDURE for a name already declared
//   7304  kErrProcedureSyntax       a CREATE or EXECUTE PROCEDURE statement that does not parse
//   7305  kErrProcedureFailed       an export answered a non-zero result and wrote no error row
//   7306  kErrTransactionFailed     a statement of a transaction that an earlier error rolled back,
//                                   up to and including its COMMIT
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qb::server {

inline constexpr int64_t kErrProcedureNotFound = 7300;
inline constexpr int64_t kErrArgumentCount = 7301;
inline constexpr int64_t kErrLibrary = 7302;
inline constexpr int64_t kErrProcedureExists = 7303;
inline constexpr int64_t kErrProcedureSyntax = 7304;
inline constexpr int64_t kErrProcedureFailed = 7305;
inline constexpr int64_t kErrTransactionFailed = 7306;

class ServerError : public std::runtime_error {
 public:
  ServerError(int64_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int64_t code() const { return code_; }

 private:
  int64_t code_;
};

/// Rethrows the exception in flight as a ServerError (call only inside a catch block): engine
/// errors keep their code, anything else gets code 1.
[[noreturn]] void RethrowAsServerError();

}  // namespace qb::server
