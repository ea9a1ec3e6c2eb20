// The library driven in-process for procedure benchmarks, as the server drives it: one client
// connection on a database file, Startup for it, and the per-call tables __input, __output and
// __error made before each call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/dm.h"
#include "platform/engine/connection.h"

class HostSession {
 public:
  explicit HostSession(const std::string& db_path);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  qb::engine::Connection& conn() { return *conn_; }
  uint64_t handle() const { return handle_; }
  uint32_t id() const { return kId; }
  Tdm1& module();

  /// Remakes the per-call tables; `input_columns` empty makes a dummy input row.
  void PrepareCall(const std::string& input_columns, const std::string& input_values,
                   const std::string& output_columns);
  /// The same with one input column whose value is bound as the server binds it: the bytes as a
  /// blob (`blob`) or as UTF-8 text.
  void PrepareCallBound(const std::string& input_column, std::string_view value, bool blob,
                        const std::string& output_columns);

 private:
  static constexpr uint32_t kId = 1;
  std::shared_ptr<qb::engine::Connection> conn_;
  uint64_t handle_ = 0;
};
