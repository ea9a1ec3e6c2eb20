// GetLangText's conversion: the RTF blob of the input row as plain text.
#include "host/dm.h"
#include "procedures/long_texts/procs_wp4aep.h"
#include "tables/blob_transfer.h"

String Tdm1::GetLangTextFromVariant(TAdsTable* aTable) {
  String result;
  try {
    // A missing field, a failed read and a document the reader chokes on all give ''.
    if (aTable == nullptr || blob_transfer::GetBlobLength(*aTable, u"RTFData") == 0) return result;
    String text;
    blob_transfer::GetBlob(*aTable, u"RTFData", text);
    result = IsRTF(text) ? GetTextFromRTF(text) : std::move(text);
  } catch (...) {
    result.clear();
  }
  return result;
}
