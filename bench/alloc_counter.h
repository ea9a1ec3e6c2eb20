// Live C++ heap bytes of the whole process (the engine library included): the bench binary
// replaces the global operator new/delete. Counting is off unless switched on, so timed runs
// pay only a flag test.
#pragma once

#include <cstdint>

namespace bench {

/// Starts counting with the high-water mark at the current live bytes.
void StartHeapCount();
void StopHeapCount();
/// Bytes allocated and not freed since the count started (may be negative).
int64_t HeapLive();
/// Highest HeapLive() since the count started.
int64_t HeapPeak();

}  // namespace bench
