// Long texts between RTF and plain text, through a windowless word-processing document.
// The text forms answer what a document of their own would give (reading RTF or writing a plain
// text needs none); the editor forms work on the document the caller passes and neither make nor
// free it.
// Results are 8-bit Windows-1252 text widened to String: plain text keeps only what that code
// page holds, RTF carries everything else as Unicode escapes.
#pragma once

#include "platform/rtf/wp_char_attr.h"
#include <string>
#include <string_view>

#include "platform/rtl/string.h"

class TWPCustomRtfEdit;

/// Non-empty and starting with exactly "{\rtf" (letter case counts, no leading blank).
bool IsRTF(const String& sText);

/// The plain text of sText when it is RTF; any other text unchanged, the empty text as it is.
String GetTextFromRTF(const String& sText);
/// The same on the caller's document; loads into it without clearing it first. A null
/// document gives the empty text for RTF.
String GetTextFromRTF(TWPCustomRtfEdit* WpRt, const String& sText);
/// GetTextFromRTF(AnsiToString(sAnsi)) for a text held as its Windows-1252 bytes, such as a
/// blob's value: the bytes are read as they are, never widened and narrowed back.
String GetTextFromRTF(std::string_view sAnsi);

/// The RTF of aText with one font, size (points), colour and weight over the whole text; the
/// empty text for an empty or blank-only aText.
String ConvertTextToRTF(const String& aText, const String& sFont, float iHeight, TColor iColor, bool bBold);
/// The same on the caller's document, which is cleared first. A null document gives the empty text.
String ConvertTextToRTF(TWPCustomRtfEdit* WpRt, const String& aText, const String& sFont, float iHeight,
                        TColor iColor, bool bBold);
namespace long_texts {
/// ConvertTextToRTF's RTF as the Windows-1252 bytes the document writes, before they are widened.
std::string ConvertTextToRtfBytes(const String& aText, const String& sFont, float iHeight, TColor iColor, bool bBold);
std::string ConvertTextToRtfBytes(TWPCustomRtfEdit* WpRt, const String& aText, const String& sFont, float iHeight,
                                  TColor iColor, bool bBold);
}  // namespace long_texts
