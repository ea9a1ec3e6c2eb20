// The string routines of the class library that the system calls, with their semantics.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>

#include "platform/rtl/string.h"

/// SQL string literal: enclosed in apostrophes, every apostrophe inside doubled.
String QuotedStr(std::u16string_view s);
/// The same literal appended to `out` (a statement built around a long text is not copied again).
void AppendQuotedStr(String& out, std::u16string_view s);
/// Removes leading and trailing characters up to and including the blank (control characters too).
String Trim(std::u16string_view s);
String TrimLeft(std::u16string_view s);
String TrimRight(std::u16string_view s);
/// Upper case of a to z only; every other character unchanged.
String UpperCase(std::u16string_view s);
/// Upper case of every letter the Latin alphabets know (ä -> Ä, ß stays).
String AnsiUpperCase(std::u16string_view s);
String AnsiLowerCase(std::u16string_view s);
/// Ordinal comparison by code unit: <0, 0, >0.
int CompareStr(std::u16string_view a, std::u16string_view b);
/// 1-based position of the first occurrence of sub in s, 0 when absent or sub is empty.
int Pos(std::u16string_view sub, std::u16string_view s);

enum class ReplaceFlags { kFirst = 0, kAll = 1, kAllIgnoreCase = 3, kFirstIgnoreCase = 2 };
String StringReplace(std::u16string_view s, std::u16string_view old_pattern,
                     std::u16string_view new_pattern, ReplaceFlags flags = ReplaceFlags::kAll);

String IntToStr(int64_t value);
/// Strict decimal integer (optional sign, surrounding blanks allowed); raises EConvertError
/// "'%s' ist kein gültiger Integerwert" otherwise.
int64_t StrToInt(std::u16string_view s);
/// Strict floating-point number with '.' or ',' as decimal separator; raises EConvertError.
double StrToFloat(std::u16string_view s);
/// Shortest decimal text of a double, '.' as separator ("1.5", "3", "1E20").
String FloatToStr(double value);

/// Arguments of Format: %s takes a String, %d an integer.
using FormatArg = std::variant<String, int64_t>;
/// Delphi-style Format for %s and %d (and %%); a missing argument leaves the placeholder.
String Format(std::u16string_view pattern, std::initializer_list<FormatArg> args);
