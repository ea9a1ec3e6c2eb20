// TAdsConnection: the driver's connection component. It either opens a database of its own or
// takes over a connection handle that someone else (the server) owns.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "platform/data/component.h"
#include "platform/engine/connection.h"

enum TAdsServerType { stADS_REMOTE, stADS_LOCAL, stADS_AIS };
using TAdsServerTypes = std::set<TAdsServerType>;

class TAdsConnection : public TComponent {
 public:
  explicit TAdsConnection(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TAdsConnection() override;

  /// Takes over connection handle `h`. With `shared` the connection stays its owner's: this
  /// component never closes it. Raises EADSDatabaseError 5121 for an unknown handle.
  void SetHandle(uint64_t h, bool shared);
  /// Opens a database file of its own (closed with the component).
  void OpenDatabase(const std::string& path);
  /// Handle of the connection (0 when not connected).
  uint64_t Handle() const { return handle_; }
  /// Runs one statement; raises EADSDatabaseError 5121 when not connected.
  void Execute(const String& sql);
  /// The engine connection; raises EADSDatabaseError 5121 when not connected.
  qb::engine::Connection& Engine() const;
  std::shared_ptr<qb::engine::Connection> EngineShared() const { return conn_; }
  void Disconnect();

  TAdsServerTypes AdsServerTypes{stADS_REMOTE, stADS_LOCAL};
  bool LoginPrompt = false;
  bool StoredProcedureConnection = false;

 private:
  std::shared_ptr<qb::engine::Connection> conn_;
  uint64_t handle_ = 0;
  bool owns_handle_ = false;
};
