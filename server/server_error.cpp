#include "server/server_error.h"

#include "platform/rtl/exceptions.h"

namespace qb::server {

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
