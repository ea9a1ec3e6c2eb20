// The process-wide table of connection handles: the server passes a handle (unsigned 64-bit)
// through the library's exports, and the library resolves it to the same connection.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/connection.h"

namespace qb::engine {

/// Registers a connection; handles are never 0 and never reused within the process.
uint64_t RegisterConnection(std::shared_ptr<Connection> connection);
/// The connection of a handle, or null when it is not (or no longer) registered.
std::shared_ptr<Connection> ResolveConnection(uint64_t handle);
void UnregisterConnection(uint64_t handle);

}  // namespace qb::engine
