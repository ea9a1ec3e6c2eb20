#include "platform/rtf/wp_custom_rtf_edit.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/sysutils.h"
#include "procedures/long_texts/procs_wp4aep.h"

String ConvertTextToRTF(const String& aText, const String& sFont, float iHeight, TColor iColor, bool bBold) {
  if (aText.empty()) return String();
  auto WpRt = TWPCustomRtfEdit::CreateDynamic();
  WpRt->CheckHasBody();
  return ConvertTextToRTF(WpRt.get(), aText, sFont, iHeight, iColor, bBold);
}

String ConvertTextToRTF(TWPCustomRtfEdit* WpRt, const String& aText, const String& sFont, float iHeight,
                        TColor iColor, bool bBold) {
  if (WpRt == nullptr || Trim(aText).empty()) return String();
  WpRt->Clear();
  WpRt->SetText(aText);  // untrimmed: blanks around the text stay part of it
  WpRt->SetSelStart(0);
  WpRt->SetSelLength(int32_t(aText.size()));
  TWPAbstractCharAttrInterface& attr = WpRt->SelectedTextAttr();
  attr.SetFontName(sFont);
  attr.SetFontSize(iHeight);
  attr.SetColor(iColor);
  if (bBold) attr.SetFontStyle(TFontStyle::fsBold);
  return AnsiToString(WpRt->AsANSIString(u"RTF-novariables", false, false));
}
