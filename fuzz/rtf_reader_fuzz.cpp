// Feeds arbitrary bytes to the RTF reader and the document object's text and RTF output; the
// sanitizers report any out-of-bounds access, overflow or leak, and the reading of the bytes
// widened to a String and the widened plain text must agree with the bytes' own.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/rtf/plain_text_writer.h"
#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/rtf_writer.h"
#include "platform/rtl/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view rtf(reinterpret_cast<const char*>(data), size);
  const WpDocument doc = ReadRtf(rtf);
  const WpRange all{0, doc.text.size()};
  const std::string ansi = WritePlainAnsi(doc, all, false);
  const std::string cells = WritePlainAnsi(doc, all, true);
  if (ansi.size() > 2 * doc.text.size() || cells.size() > 2 * doc.text.size()) __builtin_trap();
  // a String holding the same bytes, as a blob's text does, reads to the same document
  WpDocument wide;
  AppendRtf(std::u16string_view(AnsiToString(rtf)), wide);
  if (wide.text != doc.text || wide.cell_ends != doc.cell_ends) __builtin_trap();
  // the widened plain text is the narrowed one's bytes widened
  if (WritePlainAnsiWide(doc, all, false) != AnsiToString(ansi)) __builtin_trap();
  // read without the document where it can be, the plain text is the document's
  if (const auto plain = ReadPlainAnsiWide(rtf); plain && *plain != AnsiToString(ansi)) __builtin_trap();
  if (WritePlainAnsiWide(doc, all, true) != AnsiToString(cells)) __builtin_trap();
  // what the writer makes of any text must read back to the same text
  WpDocument plain;
  for (const char16_t c : WritePlainText(doc, all, false))
    plain.text += c == u'\r' || c == u'\n' ? kParagraphEnd : c;
  const WpDocument back = ReadRtf(WriteRtf(plain, {0, plain.text.size()}));
  if (back.text != plain.text) __builtin_trap();
  return 0;
}
