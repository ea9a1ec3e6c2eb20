// The session registry: which data module serves which client connection.
#pragma once

#include <memory>
#include <vector>

#include "host/dm.h"
#include "platform/rtl/critical_section.h"

class TAdsAEPSessionObject {
 public:
  int32_t id = 0;  // the connection id's 32 bits, read as signed
  Tdm1Ptr dm;
};

class TAdsAEPSessionMgr : public TComponent {
 public:
  explicit TAdsAEPSessionMgr(TComponent* AOwner);
  /// Entries still registered are left alone, as are their modules.
  ~TAdsAEPSessionMgr() override;

  /// Appends an entry; an id already registered gets a second entry behind the first. Takes
  /// the module only once the entry is in: when it raises, `dm` still holds the module.
  void AddDM(int32_t id, Tdm1Ptr&& dm);
  /// Module of the earliest entry with that id; raises EADSDatabaseError 5121
  /// "Session not found." when there is none.
  Tdm1* GetDM(int32_t id);
  /// Frees the module of the earliest entry with that id (outside the lock), then the entry.
  void FreeDM(int32_t id);

  /// Number of entries, for diagnostics and tests.
  size_t Count();

 protected:
  std::vector<std::unique_ptr<TAdsAEPSessionObject>> Items;
  TCriticalSection ItemsCS;

 private:
  TAdsAEPSessionObject* GetItem(int32_t id);
};
