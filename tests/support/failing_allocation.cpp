/*
 * Replaces the global operator new and delete with malloc and free plus a countdown kept per
 * thread. FailNthAllocation(n) arms it, the n-th allocation after that throws std::bad_alloc and
 * marks that it happened, and the destructor disarms it.
 */
#include "tests/support/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long t_countdown = 0;  // 0: no failure planned
thread_local bool t_happened = false;

void* Allocate(std::size_t size) {
  // Only the step from 1 to 0 throws, so an armed count fails once and later allocations succeed.
  if (t_countdown > 0 && --t_countdown == 0) {
    t_happened = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

FailNthAllocation::FailNthAllocation(long n) {
  t_countdown = n;
  t_happened = false;
}
FailNthAllocation::~FailNthAllocation() { t_countdown = 0; }
bool FailNthAllocation::Happened() const { return t_happened; }

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
