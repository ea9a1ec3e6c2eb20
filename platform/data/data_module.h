// TDataModule: a container of components made and freed as a whole. The class library makes
// and frees data modules one at a time in the process (its component-streaming lock), and
// calls the module's OnCreate before the making returns and OnDestroy before its components go.
#pragma once

#include <memory>
#include <mutex>

#include "platform/data/component.h"

class TDataModule : public TComponent {
 public:
  struct Deleter {
    void operator()(TDataModule* module) const;
  };
  template <class T>
  using Ptr = std::unique_ptr<T, Deleter>;

  /// Makes a module of class T with no owner and runs its OnCreate; a module whose making
  /// fails is freed (OnDestroy included) before the error goes on.
  /// The data module whose call runs on this thread (null outside a call). Kept by the class
  /// library, which stays loaded, rather than by the procedure library that sets it.
  static TDataModule*& CurrentOfThread();

  template <class T>
  static Ptr<T> Create() {
    std::lock_guard lock(StreamingLock());
    Ptr<T> module(new T());
    module->DoCreate();
    return module;
  }

 protected:
  TDataModule() = default;
  virtual void DoCreate() {}
  virtual void DoDestroy() {}

 private:
  static std::recursive_mutex& StreamingLock();
};
