#include "platform/rtf/rtf_reader.h"
#include "platform/rtf/wp_custom_rtf_edit.h"
#include "platform/rtl/codepage.h"
#include "procedures/long_texts/procs_wp4aep.h"

String GetTextFromRTF(const String& sText) {
  if (!IsRTF(sText)) return sText;  // no document for a text that is not RTF
  auto WpRt = TWPCustomRtfEdit::CreateDynamic();
  return GetTextFromRTF(WpRt.get(), sText);
}

String GetTextFromRTF(TWPCustomRtfEdit* WpRt, const String& sText) {
  if (!IsRTF(sText)) return sText;
  if (WpRt == nullptr) return String();
  WpRt->LoadFromString(sText, u"RTF-novariables", false);
  WpRt->CheckHasBody();
  return WpRt->AsANSIWideString(u"ANSI", false, false);
}

String GetTextFromRTF(std::string_view sAnsi) {
  if (!sAnsi.starts_with("{\\rtf")) return AnsiToString(sAnsi);
  // the bytes are the caller's: read where they lie, with a document only where the plain text
  // needs one
  if (auto plain = ReadPlainAnsiWide(sAnsi)) return *std::move(plain);
  auto WpRt = TWPCustomRtfEdit::CreateDynamic();
  WpRt->LoadFromBytes(sAnsi, u"RTF-novariables", false);
  WpRt->CheckHasBody();
  return WpRt->AsANSIWideString(u"ANSI", false, false);
}
