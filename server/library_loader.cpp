#include "server/library_loader.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include "server/server_error.h"

namespace qb::server {

ProcedureLibrary::ProcedureLibrary(const std::filesystem::path& file) : file_(file) {
  if (!std::filesystem::exists(file_))
    throw ServerError(kErrLibrary, fmt::format("Library file not found: {}", file_.string()));
  handle_ = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    throw ServerError(kErrLibrary, fmt::format("Cannot load library {}: {}", file_.string(), why ? why : "unknown error"));
  }
  try {
    auto version = reinterpret_cast<InterfaceVersionFn>(Resolve("GetInterfaceVersion"));
    uint32_t v = version();
    if (v != kInterfaceVersion)
      throw ServerError(kErrLibrary, fmt::format("Library {} speaks interface version {}; this server needs version {}",
                                                 file_.string(), v, kInterfaceVersion));
    startup_ = reinterpret_cast<StartupFn>(Resolve("Startup"));
    shutdown_ = reinterpret_cast<ShutdownFn>(Resolve("Shutdown"));
  } catch (...) {
    ::dlclose(handle_);
    throw;
  }
}

ProcedureLibrary::~ProcedureLibrary() { ::dlclose(handle_); }

void* ProcedureLibrary::Resolve(const std::string& name) const {
  ::dlerror();
  void* symbol = ::dlsym(handle_, name.c_str());
  if (!symbol) throw ServerError(kErrLibrary, fmt::format("Library {} has no export '{}'", file_.string(), name));
  return symbol;
}

ProcedureFn ProcedureLibrary::Procedure(const std::string& name) const {
  return reinterpret_cast<ProcedureFn>(Resolve(name));
}

std::shared_ptr<ProcedureLibrary> LibraryRegistry::Get(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    throw ServerError(kErrLibrary, fmt::format("Invalid library name '{}': give the name of an .aep file in {}",
                                               name, directory_.string()));
  std::lock_guard lock(mutex_);
  if (auto lib = loaded_[name].lock()) return lib;
  auto lib = std::make_shared<ProcedureLibrary>(directory_ / (name + ".aep"));
  loaded_[name] = lib;
  return lib;
}

}  // namespace qb::server
