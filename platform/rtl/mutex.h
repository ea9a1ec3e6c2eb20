// Mutexes that clang's lock analysis knows (thread_annotations.h), and the scoped lock that
// holds one. Code the analysis checks takes them with MutexLock; std::lock_guard works too, but
// the analysis does not see it.
#pragma once

#include <mutex>

#include "platform/rtl/thread_annotations.h"

template <class StdMutex>
class CAPABILITY("mutex") BasicMutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  StdMutex mutex_;
};

using Mutex = BasicMutex<std::mutex>;
/// May be taken again by the thread that holds it. The analysis does not follow that: checked
/// code takes it once, and what runs under it says REQUIRES.
using RecursiveMutex = BasicMutex<std::recursive_mutex>;

template <class M>
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(M& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  M& mutex_;
};
