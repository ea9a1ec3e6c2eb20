/*
 * Answers the executable's path from a test override when one is set, otherwise from the
 * /proc/self/exe link.
 */
#include "platform/rtl/process.h"

#include <filesystem>
#include <mutex>

namespace {
std::mutex g_mutex;
std::optional<String> g_override;
}  // namespace

String HostExecutablePath() {
  {
    std::lock_guard lock(g_mutex);
    // The lock covers only the override, not the filesystem read.
    if (g_override) return *g_override;
  }
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A link that cannot be read gives an empty path.
  return ec ? String() : Utf8ToString(p.string());
}

void SetHostExecutablePathForTesting(std::optional<String> path) {
  std::lock_guard lock(g_mutex);
  g_override = std::move(path);
}
