// The system's string type: UTF-16, lengths count 16-bit code units.
// Conversions happen at the edges only (SQLite, files, console).
#pragma once

#include <string>
#include <string_view>

using String = std::u16string;

/// UTF-8 to UTF-16; malformed sequences become U+FFFD.
String Utf8ToString(std::string_view utf8);
/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string StringToUtf8(std::u16string_view text);
/// The same into `out`, reusing its buffer.
void AssignUtf8(std::string& out, std::u16string_view text);
/// Appends `text` to `out` as an SQL string literal in UTF-8: the bytes
/// StringToUtf8(QuotedStr(text)) gives, without the quoted copy in between.
void AppendQuotedUtf8(std::string& out, std::u16string_view text);
