// A document as RTF 1.x: header with \ansicpg1252, a font table (\fcharset0) and a colour table
// of the attributes in use, then the text with each run's font, size, colour and style.
// Paragraph ends become \par, line breaks \line, TABs \tab; '\', '{' and '}' are escaped;
// Windows-1252 characters above 127 and control characters are written as \'hh, everything
// else outside the code page as \uN? (with \uc1), so the result is 8-bit text that loses nothing.
#pragma once

#include <string>

#include "platform/rtf/wp_document.h"

std::string WriteRtf(const WpDocument& doc, WpRange range);
