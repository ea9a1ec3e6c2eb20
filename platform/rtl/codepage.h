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
/// The Windows-1252 byte of one UTF-16 code unit, or -1 when the code page lacks it.
int AnsiByteOf(char16_t ch);
