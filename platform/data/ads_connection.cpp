/*
 * Binds the component to an engine connection: either one resolved from a handle registered
 * elsewhere, or one it opens and registers itself. owns_handle_ records which, so Disconnect
 * unregisters only handles this component registered.
 */
#include "platform/data/ads_connection.h"

#include "platform/engine/errors.h"
#include "platform/engine/handle_table.h"

TAdsConnection::~TAdsConnection() { Disconnect(); }

void TAdsConnection::SetHandle(uint64_t h, bool shared) {
  auto conn = qb::engine::ResolveConnection(h);
  if (!conn) qb::engine::Raise(qb::engine::kErrMisuse, "Ungültiges Verbindungshandle: " + std::to_string(h));
  // Resolving comes first, so an unknown handle raises while the previous connection is still
  // bound.
  Disconnect();
  conn_ = std::move(conn);
  handle_ = h;
  owns_handle_ = !shared;
}

void TAdsConnection::OpenDatabase(const std::string& path) {
  auto conn = qb::engine::Connection::Open(path);
  // The open runs before the disconnect, so a failing open leaves the old connection in place.
  Disconnect();
  handle_ = qb::engine::RegisterConnection(conn);
  conn_ = std::move(conn);
  owns_handle_ = true;
}

void TAdsConnection::Disconnect() {
  if (owns_handle_ && handle_) qb::engine::UnregisterConnection(handle_);
  conn_.reset();
  handle_ = 0;
  owns_handle_ = false;
}

qb::engine::Connection& TAdsConnection::Engine() const {
  if (!conn_) qb::engine::Raise(qb::engine::kErrMisuse, Name + u": Die Verbindung ist nicht geöffnet");
  return *conn_;
}

void TAdsConnection::Execute(const String& sql) { Engine().Execute(sql); }
