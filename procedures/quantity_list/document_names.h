// Texts the quantity list builds from names: the year directory of a source document's
// position table, right alignment in a fixed width, and literals for filter expressions.
#pragma once

#include <cstdint>

#include "platform/rtl/string.h"

/// The relative directory of the document's position table, ending in a backslash: from the
/// name's second character, a digit d giving "199d\", any other character c the year 1935 plus
/// the code of upper-case c ("A" 2000, "K" 2010). Empty for names shorter than two characters.
String GetDokVerz(const String& aName);

/// `Str` cut to `Laenge` characters, then `Zeichen` put in front until it is that long.
/// An empty `Zeichen` pads nothing.
String FillStrLeft(const String& Str, const String& Zeichen, int32_t Laenge);

namespace quantity_list {
/// `text` as a string literal of the filter expressions: in apostrophes, or in double quotes
/// when it holds an apostrophe. The language has no escapes, so a text holding both raises
/// rather than filter on something else.
String FilterLiteral(const String& text);
}  // namespace quantity_list
