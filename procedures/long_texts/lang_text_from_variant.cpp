// GetLangText's conversion: the RTF blob of the input row as plain text.
#include "host/dm.h"
#include "procedures/long_texts/procs_wp4aep.h"
#include "tables/blob_transfer.h"

String Tdm1::GetLangTextFromVariant(TAdsTable* aTable) {
  String result;
  try {
    // A missing field, a failed read and a document the reader chokes on all give ''.
    if (aTable == nullptr || blob_transfer::GetBlobLength(*aTable, u"RTFData") == 0) return result;
    // Read as the bytes they are: the same text as widening the value and reading that.
    std::string bytes;
    blob_transfer::GetBlob(*aTable, u"RTFData", bytes);
    result = GetTextFromRTF(bytes);
  } catch (...) {
    result.clear();
  }
  return result;
}
