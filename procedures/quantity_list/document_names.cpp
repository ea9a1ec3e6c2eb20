/*
 * Builds texts from names for the quantity list: a relative year directory taken from a name's
 * second character, a right-aligned text of fixed width, and a quoted literal for filter
 * expressions.
 */
#include "procedures/quantity_list/document_names.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

String GetDokVerz(const String& aName) {
  if (aName.size() < 2) return String();
  char16_t c = aName[1];
  // The digit's code plus 1942 yields the year; for example, a name whose second character is '5'
  // gives "1995\".
  if (c >= u'0' && c <= u'9') return IntToStr(int64_t(c) + 1942) + u"\\";
  c = AnsiUpperCase(aName)[1];
  return IntToStr(int64_t(c) + 1935) + u"\\";
}

String FillStrLeft(const String& Str, const String& Zeichen, int32_t Laenge) {
  if (Laenge <= 0) return String();
  // Cuts from the back and keeps the front, so "ABCDE" in width 3 becomes "ABC"; "12" in width 5
  // with a blank becomes "   12".
  String R = Str.substr(0, size_t(Laenge));
  if (Zeichen.empty()) return R;
  while (R.size() < size_t(Laenge)) R = Zeichen + R;
  return R;
}

String quantity_list::FilterLiteral(const String& text) {
  // The apostrophe form wins whenever the text allows it.
  if (text.find(u'\'') == String::npos) return u"'" + text + u"'";
  if (text.find(u'"') == String::npos) return u"\"" + text + u"\"";
  throw Exception(u"Der Name " + text + u" enthält Apostroph und Anführungszeichen; danach lässt sich nicht filtern");
}
