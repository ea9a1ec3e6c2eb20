// The error a client sees: a code and a message. Engine failures keep the engine's code; the
// server's own failures use the server's codes of the engine's table (errors.h); a procedure's
// error row keeps the code it wrote.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/engine/errors.h"

namespace qb::server {

class ServerError : public std::runtime_error {
 public:
  /// A NUL byte in `message` shows as \0: the message is a C string from here on, and the client
  /// reads all of it.
  ServerError(int64_t code, const std::string& message);
  int64_t code() const { return code_; }

 private:
  int64_t code_;
};

/// Rethrows the exception in flight as a ServerError (call only inside a catch block): engine
/// errors keep their code; a broken invariant (std::logic_error) and an exception of an unknown
/// kind get kErrInternal; anything else gets kErrGeneral.
[[noreturn]] void RethrowAsServerError();

}  // namespace qb::server
