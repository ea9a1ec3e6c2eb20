// Unicode canonical composition (NFC) as far as Windows-1252 can hold its result: a letter
// followed by a combining mark is one letter of the code page when NFC composes the two into it
// ("o" U+0302 is "ô"). Narrowing composes first, so that only what the code page lacks is lost.
#pragma once

#include <cstddef>
#include <string_view>

/// Canonical combining class of the combining diacritical marks U+0300..U+036F; 0 for every
/// other character.
int CombiningClass(char16_t c);

/// The character that NFC replaces c by when that is a Windows-1252 character (KELVIN SIGN is
/// "K", ANGSTROM SIGN is "Å"); c otherwise.
char16_t AnsiCanonicalSingleton(char16_t c);

/// A character and the combining marks behind it, as NFC composes them for Windows-1252.
struct AnsiCluster {
  std::size_t length = 1;  // the character and its marks
  int composed = -1;       // the byte of the character composed with one of its marks, or -1
};

/// The cluster at the start of text (not empty). With composed >= 0 the cluster narrows to that
/// byte and one replacement per further mark; otherwise to its first character's byte and one
/// replacement per mark.
AnsiCluster ComposeForAnsi(std::u16string_view text);
