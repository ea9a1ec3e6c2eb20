/*
 * Makes zero-terminated copies of 8-bit and UTF-16 text with array new; each Dispose frees with
 * array delete, which does nothing for null.
 */
#include "tables/mem_buffers.h"

#include <algorithm>

namespace mem_buffers {

namespace {
// Allocates one element more than the text's length so the terminator always fits; an empty view
// gives a one-element array holding only the terminator.
template <class Char>
Char* CopyTerminated(std::basic_string_view<Char> text) {
  Char* out = new Char[text.size() + 1];
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = Char(0);
  return out;
}
}  // namespace

char* AnsiBufferNew(std::string_view text) { return CopyTerminated(text); }
void AnsiBufferDispose(char* buffer) { delete[] buffer; }

char16_t* StrNew(std::u16string_view text) { return CopyTerminated(text); }
void StrDispose(char16_t* buffer) { delete[] buffer; }

}  // namespace mem_buffers
