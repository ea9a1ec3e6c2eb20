/*
 * Frees data modules under the process-wide recursive streaming lock after running their
 * OnDestroy, and keeps each thread's current-module pointer.
 */
#include "platform/data/data_module.h"

std::recursive_mutex& TDataModule::StreamingLock() {
  static std::recursive_mutex lock;
  return lock;
}

void TDataModule::Deleter::operator()(TDataModule* module) const {
  std::lock_guard lock(StreamingLock());
  module->DoDestroy();
  delete module;
}

TDataModule*& TDataModule::CurrentOfThread() {
  thread_local TDataModule* current = nullptr;
  return current;
}
