// A document's plain text: paragraph ends and line breaks as CR LF, TABs as they are, table
// cells separated by a TAB (or by CR LF when cells count as paragraphs), rows by CR LF.
#pragma once

#include <string>

#include "platform/rtf/wp_document.h"
#include "platform/rtl/string.h"

String WritePlainText(const WpDocument& doc, WpRange range, bool cells_as_paragraphs);

/// The plain text as Windows-1252 bytes, composed first as Unicode NFC composes it (a letter and
/// a combining mark that the code page holds as one letter become that letter). Characters the
/// code page lacks become kAnsiReplacement ('?', one per character, a surrogate pair and each
/// combining mark left over included), except the
/// non-breaking hyphen U+2011, which becomes '-', and the en, em and quarter-em spaces, which
/// become ' ': those come from RTF's own control words and have an obvious stand-in.
std::string PlainTextToAnsi(std::u16string_view text);
/// PlainTextToAnsi(WritePlainText(...)) in one pass.
std::string WritePlainAnsi(const WpDocument& doc, WpRange range, bool cells_as_paragraphs);
/// Whether c may combine with the character before it, which the plain text then composes.
inline bool MayBeCombiningMark(char16_t c) { return static_cast<char16_t>(c - 0x0300) < 0x70; }
/// Whether c is one character of the plain text by itself: neither half of a surrogate pair nor
/// a mark that may compose with the letter before.
inline bool StandsAloneInPlainText(char16_t c) { return !(c >= 0xD800 && c <= 0xDFFF) && !MayBeCombiningMark(c); }
/// Such a character as WritePlainAnsiWide writes it where no combining mark follows: the
/// character of its Windows-1252 byte or stand-in (CR and LF as themselves).
char16_t PlainAnsiWideChar(char16_t c);
/// AnsiToString(WritePlainAnsi(...)) in one pass: each character as the one its Windows-1252 byte
/// stands for.
String WritePlainAnsiWide(const WpDocument& doc, WpRange range, bool cells_as_paragraphs);
