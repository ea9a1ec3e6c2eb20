// The two widths of truth values the record interface answers with. They are not
// interchangeable: a WordBool true is all bits set (-1), a Boolean true is 1, and callers
// compare the raw numbers, so each method's signature says which one it gives.
#pragma once

#include <cstdint>

/// 16 bits; true is -1, false 0.
using WordBool = int16_t;
inline constexpr WordBool WordTrue = -1;
inline constexpr WordBool WordFalse = 0;
constexpr WordBool AsWordBool(bool b) { return b ? WordTrue : WordFalse; }

/// 8 bits; true is 1, false 0.
using Boolean = uint8_t;
inline constexpr Boolean BoolTrue = 1;
inline constexpr Boolean BoolFalse = 0;
constexpr Boolean AsBoolean(bool b) { return b ? BoolTrue : BoolFalse; }
