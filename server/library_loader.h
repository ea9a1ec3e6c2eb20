// A procedure library (an .aep shared object) loaded with dlopen. Its exports are resolved by
// name through the C ABI, so the server never links the library's code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qb::server {

using StartupFn = uint32_t (*)(uint32_t connection_id, uint64_t connection_handle);
using ShutdownFn = uint32_t (*)(uint32_t connection_id, uint64_t connection_handle);
using InterfaceVersionFn = uint32_t (*)();
using ProcedureFn = uint32_t (*)(uint32_t connection_id, uint64_t connection_handle, uint32_t* rows_affected);

/// The interface version this server speaks.
inline constexpr uint32_t kInterfaceVersion = 3;

class ProcedureLibrary {
 public:
  /// Loads the file and checks its interface version; raises ServerError(engine::kErrLibrary) with the
  /// reason when the file, an export or the version is wrong.
  explicit ProcedureLibrary(const std::filesystem::path& file);
  ~ProcedureLibrary();
  ProcedureLibrary(const ProcedureLibrary&) = delete;
  ProcedureLibrary& operator=(const ProcedureLibrary&) = delete;

  const std::filesystem::path& file() const { return file_; }
  uint32_t Startup(uint32_t connection_id, uint64_t handle) const { return startup_(connection_id, handle); }
  uint32_t Shutdown(uint32_t connection_id, uint64_t handle) const { return shutdown_(connection_id, handle); }
  /// The procedure export `name`; raises ServerError(engine::kErrLibrary) when the library lacks it.
  ProcedureFn Procedure(const std::string& name) const;

 private:
  void* Resolve(const std::string& name) const;

  std::filesystem::path file_;
  void* handle_ = nullptr;
  StartupFn startup_ = nullptr;
  ShutdownFn shutdown_ = nullptr;
};

/// The libraries of one server process, loaded on first use and kept while anything uses them.
/// Library `name` is the file "<name>.aep" in the library directory.
class LibraryRegistry {
 public:
  explicit LibraryRegistry(std::filesystem::path directory) : directory_(std::move(directory)) {}
  const std::filesystem::path& directory() const { return directory_; }
  /// Raises ServerError(engine::kErrLibrary) when the library cannot be loaded; a failed load is not
  /// remembered, so a file put in place later is found.
  std::shared_ptr<ProcedureLibrary> Get(const std::string& name);

 private:
  std::filesystem::path directory_;
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<ProcedureLibrary>> loaded_;
};

}  // namespace qb::server
