// 8-bit text of a Windows code page to UTF-16, for the RTF reader. Single-byte pages decode
// through a table; double-byte pages (932, 936, 949, 950, 1361, Mac Japanese) and UTF-8 decode
// byte sequences. Tables are built once per process from glibc's iconv and shared by all threads.
#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/rtl/string.h"

/// The Symbol font: its bytes are Greek letters and mathematical signs.
inline constexpr int kCodePageSymbol = 42;
/// Other symbol fonts (Wingdings, ...): bytes map to U+F000 + byte, as Windows does.
inline constexpr int kCodePageSymbolPrivateUse = -42;
inline constexpr int kCodePageUtf8 = 65001;

class CodePageDecoder {
 public:
  /// The decoder of a code page; a page that iconv does not know decodes as Windows-1252.
  static const CodePageDecoder& For(int code_page);

  int CodePage() const { return code_page_; }
  bool IsSingleByte() const { return pairs_.empty() && code_page_ != kCodePageUtf8; }
  /// One byte of a single-byte page.
  char16_t Byte(unsigned char b) const { return single_[b]; }
  /// A single-byte page whose bytes below 0x80 are those ASCII characters.
  bool AsciiUnchanged() const { return ascii_unchanged_; }
  /// A single-byte page whose characters each stand alone in the plain text: none is a
  /// surrogate or a combining mark, and only CR and LF decode to CR and LF.
  bool PlainSafe() const { return plain_safe_; }
  /// One byte of such a page as the plain text holds it (see PlainAnsiWideChar).
  char16_t PlainByte(unsigned char b) const { return plain_[b]; }
  /// Appends the characters of bytes; an incomplete or invalid sequence becomes U+FFFD.
  void Decode(std::string_view bytes, String& out) const;

  explicit CodePageDecoder(int code_page);

 private:
  int code_page_;
  std::array<char16_t, 256> single_{};
  std::array<char16_t, 256> plain_{};
  std::array<bool, 256> lead_{};
  std::vector<char16_t> pairs_;  // lead << 8 | trail, for double-byte pages
  bool ascii_unchanged_ = false;
  bool plain_safe_ = false;

  void Build();
};
