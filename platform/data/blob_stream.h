// TAdsBlobStream: a stream on one blob or memo field of the record in view. It works on a copy
// of the field's value; a stream opened for writing hands its content back to the field's
// pending value when it is freed, and the value reaches the table when the record is posted.
#pragma once

#include "platform/data/field.h"
#include "platform/rtl/streams.h"

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

/// Raises EDatabaseError for a field that is neither blob nor memo.
void CheckBlobField(const TField& field);

class TAdsBlobStream : public TMemoryStream {
 public:
  /// Raises EADSDatabaseError 5121 for a write mode outside edit or insert state, and
  /// EDatabaseError for a field that is neither blob nor memo.
  TAdsBlobStream(TField& field, TBlobStreamMode mode);
  ~TAdsBlobStream() override;

 private:
  TField& field_;
  TBlobStreamMode mode_;
};
