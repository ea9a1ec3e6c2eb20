// A windowless word-processing document: loads RTF, takes a plain text, formats a selection and
// gives its content as plain text or RTF, always as 8-bit Windows-1252 text. The long-text
// routines use one per conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtf/wp_char_attr.h"
#include "platform/rtf/wp_document.h"
#include "platform/rtl/string.h"

class TWPCustomRtfEdit;

/// The character attributes of an edit's current selection; each setter applies to all of it.
class TWPAbstractCharAttrInterface {
 public:
  void SetFontName(const String& name);
  /// Points; the magnitude counts, rounded to half points within 0.5 to 1638.
  void SetFontSize(float size);
  void SetColor(TColor color);
  /// Replaces the styles of the selection by styles.
  void SetFontStyle(TFontStyles styles);

 private:
  friend class TWPCustomRtfEdit;
  explicit TWPAbstractCharAttrInterface(TWPCustomRtfEdit& edit) : edit_(edit) {}
  TWPCustomRtfEdit& edit_;
};

class TWPCustomRtfEdit {
 public:
  static std::unique_ptr<TWPCustomRtfEdit> CreateDynamic();
  virtual ~TWPCustomRtfEdit() = default;
  TWPCustomRtfEdit(const TWPCustomRtfEdit&) = delete;
  TWPCustomRtfEdit& operator=(const TWPCustomRtfEdit&) = delete;

  /// Reads x, whose characters are the bytes of an RTF text, in the format named by format_name
  /// (a name starting with "RTF", such as "RTF-novariables"). Without with_clear the content goes
  /// after what the document holds. False when x does not start with "{\rtf"; it is read anyway.
  /// Throws ERtfError for any other format name.
  bool LoadFromString(const String& x, std::u16string_view format_name, bool with_clear);
  /// LoadFromString(AnsiToString(bytes), ...) for the Windows-1252 bytes of an RTF text, read
  /// as they are, without widening them first.
  bool LoadFromBytes(std::string_view bytes, std::u16string_view format_name, bool with_clear);
  /// Puts the cursor at the start of the body text.
  bool CheckHasBody();
  virtual void Clear();
  /// The Text property: replaces the content by a plain text whose CR LF, CR and LF each end a
  /// paragraph.
  void SetText(const String& text);
  void SetSelStart(std::int32_t start);
  void SetSelLength(std::int32_t length);
  TWPAbstractCharAttrInterface& SelectedTextAttr() { return attr_; }
  /// The document ("ANSI": plain text with CR LF line ends; "RTF...": RTF) as Windows-1252
  /// bytes. Throws ERtfError for any other format name.
  virtual std::string AsANSIString(std::u16string_view format_name, bool only_selection,
                                   bool cells_as_paragraphs);
  /// AnsiToString(AsANSIString(...)), without the bytes in between for "ANSI".
  virtual String AsANSIWideString(std::u16string_view format_name, bool only_selection,
                                  bool cells_as_paragraphs);

  const WpDocument& Document() { return Doc(); }
  /// The selection as text positions, clipped to the document.
  WpRange Selection();

 private:
  friend class TWPAbstractCharAttrInterface;
  TWPCustomRtfEdit() : attr_(*this) {}
  // Checks the format and prepares the document for text read after its content.
  void StartLoad(std::u16string_view format_name, bool with_clear);
  // Whether the document read so far holds nothing.
  bool IsEmpty() const;
  // The document, with the RTF kept unread read into it.
  WpDocument& Doc();

  WpDocument doc_;
  // RTF of a String loaded into the empty document and not read yet, as bytes: the plain text
  // of the whole document, the form the long-text routines ask for, is read straight from it;
  // anything else reads it into doc_ first.
  std::unique_ptr<char[]> unread_;
  std::size_t unread_size_ = 0;
  std::int32_t sel_start_ = 0;
  std::int32_t sel_length_ = 0;
  TWPAbstractCharAttrInterface attr_;
};
