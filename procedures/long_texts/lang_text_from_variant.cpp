// GetLangText's conversion: the RTF blob of the input row as plain text.
#include "host/dm.h"
#include "procedures/long_texts/procs_wp4aep.h"
#include "tables/blob_transfer.h"

String Tdm1::GetLangTextFromVariant(TAdsTable* aTable) {
  String result;
  try {
    // A missing field, a failed read and a document the reader chokes on all give ''.
    if (aTable == nullptr) return result;
    // Read as the bytes they are, where the record holds them: the same text as widening the
    // value and reading that.
    blob_transfer::ReadBlob(*aTable, u"RTFData", [&](std::string_view bytes) { result = GetTextFromRTF(bytes); });
  } catch (...) {
    result.clear();
  }
  return result;
}
