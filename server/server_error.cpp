/*
 * Builds ServerError messages and maps any exception in flight onto one. RethrowAsServerError
 * rethrows the current exception and tries its catch clauses in order, so a ServerError passes
 * through unchanged.
 */
#include "server/server_error.h"

#include <stdexcept>

#include "platform/rtl/exceptions.h"

namespace qb::server {

namespace {

std::string Printable(const std::string& message) {
  if (message.find('\0') == std::string::npos) return message;
  std::string out;
  for (char c : message) out += c == '\0' ? std::string("\\0") : std::string(1, c);
  return out;
}

}  // namespace

ServerError::ServerError(int64_t code, const std::string& message) : std::runtime_error(Printable(message)), code_(code) {}

void RethrowAsServerError() {
  try {
    throw;
  } catch (const ServerError&) {
    throw;
  } catch (const EADSDatabaseError& e) {
    throw ServerError(e.ACEErrorCode, StringToUtf8(e.Message()));
  } catch (const Exception& e) {
    throw ServerError(engine::kErrGeneral, StringToUtf8(e.Message()));
  } catch (const std::logic_error& e) {
    throw ServerError(engine::kErrInternal, e.what());
  } catch (const std::exception& e) {
    throw ServerError(engine::kErrGeneral, e.what());
  } catch (...) {
    // Nothing a client does throws what is not an exception of ours or of the standard library.
    throw ServerError(engine::kErrInternal, "an exception of an unknown kind");
  }
}

}  // namespace qb::server
