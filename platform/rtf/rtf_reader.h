// RTF (Microsoft's Rich Text Format, read as of version 1.9.1) to a document's text.
//
// Handled:
// - syntax: groups, control words with their parameters (clamped to 32 bits), control symbols,
//   \'hh, \uN with \ucN fallback skipping (\uc scoped to its group), \binN payloads skipped as
//   raw bytes, CR and LF in the source ignored, "\<CR>"/"\<LF>" as \par;
// - character sets: \ansi, \mac, \pc, \pca, \ansicpgN and, per font, \fcharsetN or \cpgN
//   (Western, Central European, Cyrillic, Greek, Turkish, Hebrew, Arabic, Baltic, Vietnamese,
//   Thai, DOS 437/850, Mac Roman, Shift-JIS, GBK, Korean, Big5, Johab, UTF-8); the Symbol font
//   decodes to Greek and mathematical characters, other symbol fonts to U+F000 + byte;
//   \upr prefers its Unicode \ud part; unpaired surrogates become U+FFFD;
// - skipped: font, colour, style and list tables, \info, unknown \* destinations, pictures,
//   objects, shape properties and fallbacks (\sp, \shprslt; a text box's \shptxt is read),
//   field instructions (\fldinst; the \fldrslt is kept), headers
//   and footers, bookmarks, index and TOC entries, annotations, hidden text (\v);
// - structure: \par, \sect and \page end a paragraph, \line breaks a line, \tab is a TAB,
//   a list item's text starts with its bullet or number as the document shows it (\listtext,
//   or \pntext in older documents) and the TAB or blank written behind it (blanks and TABs
//   before it are dropped),
//   table cells (\cell, \nestcell) are separated by TABs, rows (\row, \nestrow) end a paragraph;
//   footnotes and endnotes follow the body, each on a line of its own that starts with its mark
//   (\chftn numbers them, \ftnn... and \aftnn... choose the numbering), and an automatic mark
//   stays at the note's anchor;
// - characters: \emdash \endash \emspace \enspace \qmspace \bullet \lquote \rquote \ldblquote
//   \rdblquote, \~ (no-break space), \- (soft hyphen), \_ (non-breaking hyphen U+2011).
// Formatting is not kept: a read document has default character attributes.
//
// Malformed input never fails: unbalanced braces, truncated escapes and files, and groups nested
// deeper than kRtfMaxDepth (these share the state of the deepest tracked group) give the text
// read so far. Time and memory are linear in the input.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/rtf/wp_document.h"

inline constexpr std::size_t kRtfMaxDepth = 10000;

/// Appends the text of the RTF bytes to the end of doc.
void AppendRtf(std::string_view rtf, WpDocument& doc);
/// The same for RTF held in a String whose characters are its bytes in Windows-1252 (a blob's
/// text): each character stands for its byte, one the code page lacks for '?'. Reads the String
/// as it is, without a narrowed copy.
void AppendRtf(std::u16string_view rtf, WpDocument& doc);
/// WritePlainAnsiWide(ReadRtf(rtf), the whole text, cells apart by TABs), read without building
/// the document, for a document of single-byte code pages whose text has no footnotes,
/// combining marks or surrogates; nullopt for any other document.
std::optional<String> ReadPlainAnsiWide(std::string_view rtf);
/// The document of the RTF bytes.
WpDocument ReadRtf(std::string_view rtf);
