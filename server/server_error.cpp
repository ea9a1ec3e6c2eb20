#include "server/server_error.h"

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
    throw ServerError(1, StringToUtf8(e.Message()));
  } catch (const std::exception& e) {
    throw ServerError(1, e.what());
  }
}

}  // namespace qb::server
