#include "host/session_mgr.h"

#include <algorithm>

#include "platform/engine/errors.h"
#include "platform/rtl/exceptions.h"

TAdsAEPSessionMgr::TAdsAEPSessionMgr(TComponent* AOwner) : TComponent(AOwner) {}

TAdsAEPSessionMgr::~TAdsAEPSessionMgr() {
  // Modules of connections that never shut down are not freed at unload: their connections
  // belong to the server, which may be going away as well.
  for (auto& item : Items) (void)item->dm.release();
}

void TAdsAEPSessionMgr::AddDM(int32_t id, Tdm1Ptr&& dm) {
  auto item = std::make_unique<TAdsAEPSessionObject>();
  item->id = id;
  std::lock_guard lock(ItemsCS);
  // Room first: once the entry holds the module, nothing may fail.
  if (Items.size() == Items.capacity()) Items.reserve(std::max<size_t>(8, 2 * Items.capacity()));
  item->dm = std::move(dm);
  Items.push_back(std::move(item));
}

TAdsAEPSessionObject* TAdsAEPSessionMgr::GetItem(int32_t id) {
  std::lock_guard lock(ItemsCS);
  for (auto& item : Items)
    if (item->id == id) return item.get();
  throw EADSDatabaseError(qb::engine::kErrMisuse, kSSessionNotFound);
}

Tdm1* TAdsAEPSessionMgr::GetDM(int32_t id) { return GetItem(id)->dm.get(); }

void TAdsAEPSessionMgr::FreeDM(int32_t id) {
  TAdsAEPSessionObject* item = GetItem(id);
  item->dm.reset();  // outside the lock: freeing a module may take long
  std::unique_ptr<TAdsAEPSessionObject> removed;
  {
    std::lock_guard lock(ItemsCS);
    for (auto it = Items.begin(); it != Items.end(); ++it) {
      if (it->get() == item) {
        removed = std::move(*it);
        Items.erase(it);
        break;
      }
    }
  }
}

size_t TAdsAEPSessionMgr::Count() {
  std::lock_guard lock(ItemsCS);
  return Items.size();
}
