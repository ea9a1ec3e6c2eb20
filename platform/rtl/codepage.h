// Windows-1252 ("ANSI"), the system's 8-bit code page for blob texts and documents.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtl/string.h"

/// Written for characters that Windows-1252 cannot represent.
inline constexpr char kAnsiReplacement = '?';

/// Windows-1252 bytes to UTF-16. The five bytes the code page leaves undefined
/// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
String AnsiToString(std::string_view ansi);
/// UTF-16 to Windows-1252; characters outside the code page become kAnsiReplacement
/// (a surrogate pair counts as one character).
std::string StringToAnsi(std::u16string_view text);
/// StringToAnsi(Utf8ToString(utf8)), without the UTF-16 text of the whole in between.
std::string Utf8ToAnsi(std::string_view utf8);
/// The Windows-1252 byte of one UTF-16 code unit, or -1 when the code page lacks it.
int AnsiByteOf(char16_t ch);

/// 0x80..0x9F of Windows-1252; the rest of the code page equals Latin-1.
inline constexpr char16_t kAnsiHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

/// The character of one Windows-1252 byte, as AnsiToString widens it.
inline char16_t AnsiCharOf(unsigned char b) {
  return b >= 0x80 && b < 0xA0 ? kAnsiHighControls[b - 0x80] : char16_t(b);
}
