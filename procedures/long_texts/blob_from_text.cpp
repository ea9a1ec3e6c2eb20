// SetLangText's conversion: a plain text as RTF in the configured font, into a field of the row
// the caller is appending. The row is neither posted nor cancelled here.
#include "host/dm.h"
#include "platform/engine/errors.h"
#include "platform/rtl/exceptions.h"
#include "procedures/long_texts/procs_wp4aep.h"
#include "procedures/lookups.h"

void Tdm1::GetBlobFromText(TAdsTable* aTable, const String& Text, const String& Feld) {
  TextRtf converted;
  GetBlobFromText(aTable, Text, Feld, converted);
}

void Tdm1::GetBlobFromText(TAdsTable* aTable, const String& Text, const String& Feld, TextRtf& converted) {
  const int32_t FontSize = lookups::ConfigFontSize();
  const String FontName = lookups::ConfigFontName();
  if (aTable == nullptr) throw EADSDatabaseError(qb::engine::kErrMisuse, u"GetBlobFromText: keine Tabelle");
  TField& field = aTable->FieldByName(Feld);  // a missing field fails before any conversion
  if (!converted.rtf || converted.font_name != FontName || converted.font_size != FontSize) {
    converted.rtf.reset();
    converted.rtf = long_texts::ConvertTextToRtfBytes(Text, FontName, float(FontSize), clBlack, false);
    converted.font_name = FontName;
    converted.font_size = FontSize;
  }
  // The bytes as they are: SetAsString(ConvertTextToRTF(...)) without widening them first.
  if (!converted.hand_over) return field.SetAsBytes(std::string(*converted.rtf));
  std::string rtf = std::move(*converted.rtf);
  converted.rtf.reset();
  field.SetAsBytes(std::move(rtf));
}
