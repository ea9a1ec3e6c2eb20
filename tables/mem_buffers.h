// Buffers handed across the record interface as raw pointers, as its callers expect them.
//
// Ownership: whoever receives a buffer from one of the New functions owns it and must give it
// back to the matching Dispose function, and to no other (MemDealloc is not StrDispose). The
// Dispose functions accept a null pointer and do nothing for it.
#pragma once

#include <string_view>

namespace mem_buffers {

/// A zero-terminated copy of 8-bit text.
char* AnsiBufferNew(std::string_view text);
void AnsiBufferDispose(char* buffer);

/// A zero-terminated UTF-16 copy; never null, an empty text gives just the terminator.
char16_t* StrNew(std::u16string_view text);
void StrDispose(char16_t* buffer);

}  // namespace mem_buffers
