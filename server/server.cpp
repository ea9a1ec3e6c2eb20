/*
 * Finds the default library directory: the executable's folder through /proc/self/exe, else the
 * current directory.
 */
#include "server/server.h"

#include <system_error>

namespace qb::server {

std::filesystem::path DefaultLibraryDirectory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::filesystem::current_path();
  return exe.parent_path();
}

}  // namespace qb::server
