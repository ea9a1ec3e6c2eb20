// The class library's component base: a named object that may own others.
#pragma once

#include "platform/rtl/string.h"

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  String Name;
  TComponent* Owner() const { return owner_; }

 private:
  TComponent* owner_;
};

using TObject = TComponent;
