// Tests that check every value of a large range (every day, every millisecond) do so in
// optimised builds. Unoptimised and sanitizer builds, which are there to find memory and
// undefined-behaviour faults, take every kExhaustiveStride-th value to stay quick.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
inline constexpr int kExhaustiveStride = 13;
#else
inline constexpr int kExhaustiveStride = 1;
#endif
