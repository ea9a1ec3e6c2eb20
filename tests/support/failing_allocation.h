// Memory exhaustion on demand: while a FailNthAllocation lives, the n-th allocation through
// operator new on this thread fails with std::bad_alloc. Link failing_allocation.cpp into the
// test program; it replaces the global operator new and delete.
#pragma once

class FailNthAllocation {
 public:
  explicit FailNthAllocation(long n);
  ~FailNthAllocation();
  FailNthAllocation(const FailNthAllocation&) = delete;
  FailNthAllocation& operator=(const FailNthAllocation&) = delete;

  /// Whether the n-th allocation came and failed.
  bool Happened() const;
};
