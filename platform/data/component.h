// The class library's component base: a named object that may own others.
#pragma once

#include "platform/rtl/string.h"

class TComponent {
 public:
  /// The owner is taken for the class library's signature; nothing here frees by ownership.
  explicit TComponent(TComponent* /*owner*/ = nullptr) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  String Name;
};

using TObject = TComponent;
