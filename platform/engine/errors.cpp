/*
 * Raises each engine failure as an EADSDatabaseError with its code, converting a UTF-8 message to
 * String first.
 */
#include "platform/engine/errors.h"

#include "platform/rtl/exceptions.h"

namespace qb::engine {

void Raise(uint32_t code, const String& message) { throw EADSDatabaseError(code, message); }

void Raise(uint32_t code, const std::string& utf8_message) {
  throw EADSDatabaseError(code, Utf8ToString(utf8_message));
}

}  // namespace qb::engine
