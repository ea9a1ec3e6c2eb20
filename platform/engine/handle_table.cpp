#include "platform/engine/handle_table.h"

#include <mutex>
#include <unordered_map>

namespace qb::engine {

namespace {

struct Table {
  std::mutex mutex;
  // Handles start high so a small integer mistaken for a handle resolves to nothing.
  uint64_t next = 0x1000;
  std::unordered_map<uint64_t, std::shared_ptr<Connection>> entries;
};

Table& Handles() {
  static Table table;
  return table;
}

}  // namespace

uint64_t RegisterConnection(std::shared_ptr<Connection> connection) {
  Table& t = Handles();
  std::lock_guard lock(t.mutex);
  uint64_t h = t.next++;
  t.entries.emplace(h, std::move(connection));
  return h;
}

std::shared_ptr<Connection> ResolveConnection(uint64_t handle) {
  Table& t = Handles();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(handle);
  return it == t.entries.end() ? nullptr : it->second;
}

void UnregisterConnection(uint64_t handle) {
  std::shared_ptr<Connection> doomed;  // freed outside the lock
  Table& t = Handles();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(handle);
  if (it == t.entries.end()) return;
  doomed = std::move(it->second);
  t.entries.erase(it);
}

}  // namespace qb::engine
