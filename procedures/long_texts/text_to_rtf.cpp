#include <algorithm>

#include "platform/rtf/rtf_writer.h"
#include "platform/rtf/wp_custom_rtf_edit.h"
#include "platform/rtl/codepage.h"
#include "procedures/long_texts/procs_wp4aep.h"

String ConvertTextToRTF(const String& aText, const String& sFont, float iHeight, TColor iColor, bool bBold) {
  return AnsiToString(long_texts::ConvertTextToRtfBytes(aText, sFont, iHeight, iColor, bBold));
}

String ConvertTextToRTF(TWPCustomRtfEdit* WpRt, const String& aText, const String& sFont, float iHeight,
                        TColor iColor, bool bBold) {
  return AnsiToString(long_texts::ConvertTextToRtfBytes(WpRt, aText, sFont, iHeight, iColor, bBold));
}

namespace {

// Trim(aText).empty() without a copy of the text
bool Blank(const String& aText) {
  return std::all_of(aText.begin(), aText.end(), [](char16_t c) { return c <= u' '; });
}

}  // namespace

std::string long_texts::ConvertTextToRtfBytes(const String& aText, const String& sFont, float iHeight, TColor iColor,
                                              bool bBold) {
  if (Blank(aText)) return std::string();
  // What the editor form writes from a fresh document, written from the text itself: the whole
  // text in the attributes the selection's setters give it.
  WpCharAttr attr;
  attr.font_name = sFont;
  DocumentFontSize(iHeight, attr.font_size);
  attr.color = iColor;
  if (bBold) attr.style = TFontStyle::fsBold;
  return WriteRtfOfText(aText, attr);
}

std::string long_texts::ConvertTextToRtfBytes(TWPCustomRtfEdit* WpRt, const String& aText, const String& sFont,
                                              float iHeight, TColor iColor, bool bBold) {
  if (WpRt == nullptr || Blank(aText)) return std::string();
  WpRt->Clear();
  WpRt->SetText(aText);  // untrimmed: blanks around the text stay part of it
  WpRt->SetSelStart(0);
  WpRt->SetSelLength(int32_t(aText.size()));
  TWPAbstractCharAttrInterface& attr = WpRt->SelectedTextAttr();
  attr.SetFontName(sFont);
  attr.SetFontSize(iHeight);
  attr.SetColor(iColor);
  if (bBold) attr.SetFontStyle(TFontStyle::fsBold);
  return WpRt->AsANSIString(u"RTF-novariables", false, false);
}
