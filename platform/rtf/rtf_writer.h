// A document as RTF 1.x: header with \ansicpg1252, a font table (\fcharset0) and a colour table
// of the attributes in use, then the text with each run's font, size, colour and style.
// Paragraph ends become \par, line breaks \line, TABs \tab; '\', '{' and '}' are escaped;
// Windows-1252 characters above 127 and control characters are written as \'hh, everything
// else outside the code page as \uN? (with \uc1), so the result is 8-bit text that loses nothing.
#pragma once

#include <string>
#include <string_view>

#include "platform/rtf/wp_document.h"

std::string WriteRtf(const WpDocument& doc, WpRange range);
/// WriteRtf of a document holding `text` as TWPCustomRtfEdit::SetText makes it (CR LF, CR and LF
/// each end a paragraph), all of it in `attr`: the same RTF without building the document.
std::string WriteRtfOfText(std::u16string_view text, const WpCharAttr& attr);
