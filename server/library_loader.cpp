/*
 * Loads procedure libraries with dlopen and hands out their function exports. The constructor
 * loads the file, checks the version export and then resolves Startup and Shutdown; these and
 * Procedure go through Resolve, which accepts only a function defined in the library's own file.
 * LibraryRegistry shares one loaded library per name among its users through weak pointers under
 * its mutex.
 */
#include "server/library_loader.h"

#include <dlfcn.h>
#include <elf.h>
#include <fmt/format.h>
#include <link.h>

#include "server/server_error.h"

namespace qb::server {

ProcedureLibrary::ProcedureLibrary(const std::filesystem::path& file) : file_(file) {
  if (!std::filesystem::exists(file_))
    throw ServerError(engine::kErrLibrary, fmt::format("Library file not found: {}", file_.string()));
  // RTLD_NOW binds every undefined symbol at load time, so a missing dependency fails here rather
  // than at a first call.
  handle_ = ::dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = ::dlerror();
    throw ServerError(engine::kErrLibrary, fmt::format("Cannot load library {}: {}", file_.string(), why ? why : "unknown error"));
  }
  try {
    auto version = reinterpret_cast<InterfaceVersionFn>(Resolve("GetInterfaceVersion"));
    uint32_t v = version();
    if (v != kInterfaceVersion)
      throw ServerError(engine::kErrLibrary, fmt::format("Library {} speaks interface version {}; this server needs version {}",
                                                 file_.string(), v, kInterfaceVersion));
    startup_ = reinterpret_cast<StartupFn>(Resolve("Startup"));
    shutdown_ = reinterpret_cast<ShutdownFn>(Resolve("Shutdown"));
  } catch (...) {
    ::dlclose(handle_);
    throw;
  }
}

ProcedureLibrary::~ProcedureLibrary() { ::dlclose(handle_); }

// dlsym also searches the objects the library depends on (the C library among them), so a
// symbol only counts when the library's own file defines it as a function.
void* ProcedureLibrary::Resolve(const std::string& name) const {
  auto missing = [&] {
    return ServerError(engine::kErrLibrary, fmt::format("Library {} has no export '{}'", file_.string(), name));
  };
  // An embedded NUL would make c_str() cut the name short.
  if (name.empty() || name.find('\0') != std::string::npos)
    throw ServerError(engine::kErrLibrary, fmt::format("Library {} has no export '{}'", file_.string(), name));
  ::dlerror();
  // The dlerror call just above clears any earlier error.
  void* symbol = ::dlsym(handle_, name.c_str());
  if (!symbol) throw missing();
  struct link_map* own = nullptr;
  struct link_map* owner = nullptr;
  ElfW(Sym)* entry = nullptr;
  Dl_info info{};
  // The address must lie in this library's link map and be the exact start of the symbol dladdr1
  // finds.
  if (::dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0 || !own ||
      ::dladdr1(symbol, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) == 0 || owner != own ||
      ::dladdr1(symbol, &info, reinterpret_cast<void**>(&entry), RTLD_DL_SYMENT) == 0 || !entry ||
      info.dli_saddr != symbol)
    throw missing();
  int type = ELF64_ST_TYPE(entry->st_info);
  if (type != STT_FUNC && type != STT_GNU_IFUNC)
    throw ServerError(engine::kErrLibrary, fmt::format("Export '{}' of library {} is not a function", name, file_.string()));
  return symbol;
}

ProcedureFn ProcedureLibrary::Procedure(const std::string& name) const {
  // The lifecycle exports have other signatures and belong to the server.
  for (const char* reserved : {"GetInterfaceVersion", "Startup", "Shutdown"})
    if (name == reserved)
      throw ServerError(engine::kErrLibrary, fmt::format("Export '{}' of library {} is not a procedure", name, file_.string()));
  return reinterpret_cast<ProcedureFn>(Resolve(name));
}

std::shared_ptr<ProcedureLibrary> LibraryRegistry::Get(const std::string& name) {
  if (name.empty() || name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
    throw ServerError(engine::kErrLibrary, fmt::format("Invalid library name '{}': give the name of an .aep file in {}",
                                               name, directory_.string()));
  std::lock_guard lock(mutex_);
  // operator[] makes an empty entry on first lookup, and lock yields null for it or for an expired
  // library. Loading under the mutex keeps two callers from loading one name twice, and a load
  // that throws leaves the entry empty.
  if (auto lib = loaded_[name].lock()) return lib;
  auto lib = std::make_shared<ProcedureLibrary>(directory_ / (name + ".aep"));
  loaded_[name] = lib;
  return lib;
}

}  // namespace qb::server
