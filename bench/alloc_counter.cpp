/*
 * Replaces every global operator new and delete so that the process's heap bytes can be counted.
 * Each allocation goes through malloc or aligned_alloc. While counting is on, the block's usable
 * size is added to a live total and the peak is raised. Each delete subtracts the usable size
 * before the block is freed. StartHeapCount zeroes both totals before switching counting on, and
 * StopHeapCount switches it off.
 */
#include "bench/alloc_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_on{false};
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

// Usable size, not the requested one: delete without a size must subtract the same amount.
void Added(void* p) {
  if (!g_on.load(std::memory_order_relaxed) || !p) return;
  // fetch_add returns the total before the add, so the size is added again to get the total that
  // includes this block.
  int64_t now = g_live.fetch_add(int64_t(malloc_usable_size(p)), std::memory_order_relaxed) +
                int64_t(malloc_usable_size(p));
  int64_t peak = g_peak.load(std::memory_order_relaxed);
  // compare_exchange_weak reloads peak when it fails, so the loop ends once the stored peak is at
  // least now. For example, with now 300 and peak 200, it stores 300.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

void Removed(void* p) {
  if (!g_on.load(std::memory_order_relaxed) || !p) return;
  // A block allocated before counting started but freed during the count still subtracts, so the
  // live total can drop below zero.
  g_live.fetch_sub(int64_t(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* Allocate(std::size_t n) {
  // Asking for at least one byte keeps malloc(0) from returning null, which would throw here.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Added(p);
  return p;
}

void* AllocateAligned(std::size_t n, std::align_val_t al) {
  std::size_t a = static_cast<std::size_t>(al);
  // Rounds the size up to a multiple of the alignment. For example, n 100 with a 64 gives 128.
  void* p = std::aligned_alloc(a, (n + a - 1) / a * a);
  if (!p) throw std::bad_alloc();
  Added(p);
  return p;
}

void Free(void* p) noexcept {
  Removed(p);
  std::free(p);
}

}  // namespace

namespace bench {

void StartHeapCount() {
  g_live = 0;
  g_peak = 0;
  // The flag is set last so that the first counted allocation starts from zeroed totals.
  g_on = true;
}
void StopHeapCount() { g_on = false; }
int64_t HeapLive() { return g_live.load(); }
int64_t HeapPeak() { return g_peak.load(); }

}  // namespace bench

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t al) { return AllocateAligned(n, al); }
void* operator new[](std::size_t n, std::align_val_t al) { return AllocateAligned(n, al); }
// Catches the bad_alloc that Allocate throws and returns null instead.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return Allocate(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
