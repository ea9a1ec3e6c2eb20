/*
 * Checks that a field holds a blob or memo value and builds a memory stream on a copy of that
 * value. Opening for writing is refused outside edit or insert state, and a write-mode stream
 * hands its bytes to the field's pending value when it is destroyed.
 */
#include "platform/data/blob_stream.h"

#include "platform/data/dataset.h"
#include "platform/engine/errors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

using qb::engine::Storage;

void CheckBlobField(const TField& field) {
  Storage s = StorageOf(field.Column().type);
  if (s != Storage::Blob && s != Storage::Memo)
    throw EDatabaseError(Format(u"Feld '%s' ist kein Blob-Feld", {field.FieldName()}));
}

TAdsBlobStream::TAdsBlobStream(TField& field, TBlobStreamMode mode) : field_(field), mode_(mode) {
  CheckBlobField(field);
  if (mode != bmRead) {
    TDataSetState state = field.DataSet()->State();
    if (state != dsEdit && state != dsInsert)
      qb::engine::Raise(qb::engine::kErrMisuse,
                        u"Die Datenmenge ist nicht im Bearbeitungsmodus: Blob-Feld '" + field.FieldName() +
                            u"' kann nicht geschrieben werden");
  }
  // Every mode, write-only included, starts with the field's current bytes.
  SetBytes(field.AsBytes());
}

TAdsBlobStream::~TAdsBlobStream() {
  if (mode_ == bmRead) return;
  try {
    field_.SetAsBytes(Bytes());
  } catch (...) {
    // The data set left edit state while the stream lived; there is no pending value to take it.
  }
}
