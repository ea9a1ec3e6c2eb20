#include "tables/blob_transfer.h"

#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

namespace blob_transfer {

namespace {

// Lengths are answered as Integer: the low 32 bits of a 64-bit size.
int32_t Low32(int64_t n) { return int32_t(uint32_t(uint64_t(n))); }

// Reads `length` bytes of the value into `into`; the count the stream reports is not checked,
// a short read leaves the rest of the buffer as it was.
void ReadValue(TAdsDataSet& dataset, const String& field, void* into, int32_t length) {
  auto blob = dataset.CreateBlobStream(dataset.FieldByName(field), bmRead);
  blob->Read(into, length);
}

// The one write path: prepare the record, empty the value, let `write` fill the stream and
// answer the result; the stream is freed (and hands its bytes to the field) on every path.
int32_t Replace(TAdsDataSet& dataset, const String& field, const std::function<int32_t(TStream&)>& write) {
  if (dataset.State() == dsInsert) {
    dataset.Post();
    dataset.Edit();
  }
  TField& f = dataset.FieldByName(field);
  auto blob = dataset.CreateBlobStream(f, bmWrite);
  blob->SetSize64(0);
  return write(*blob);
}

// The whole content of an interface or memory stream, from its first byte whatever its position.
template <class Source>
int32_t PutWholeStream(TAdsDataSet& dataset, const String& field, Source& stream) {
  return Replace(dataset, field, [&](TStream& blob) {
    stream.SetPosition(0);
    stream.SaveToStream(blob);
    return Low32(blob.GetSize());
  });
}

// Hands `use` the value's GetBlobLength bytes where the record holds them, a shorter value padded
// with NULs; an empty value never reaches `use`. Answers the length.
template <class Use>
int32_t ReadWholeValue(TAdsExtendedTable& table, const String& field, Use use) {
  const int32_t length = GetBlobLength(table, field);
  if (length <= 0) return 0;
  std::string scratch;  // a memo's bytes; a blob is read where it lies
  std::string_view bytes = table.BlobBytes(table.FieldByName(field), scratch);
  if (bytes.size() >= size_t(length)) {
    use(bytes.substr(0, size_t(length)));
  } else {
    std::string padded(bytes);
    padded.resize(size_t(length), '\0');
    use(std::string_view(padded));
  }
  return length;
}

}  // namespace

int32_t GetBlobLength(TAdsExtendedTable& table, const String& field) {
  if (table.FieldByName(field).IsNull()) return 0;
  return Low32(table.AdsGetBinaryLength(field));
}

int32_t GetBlob(TAdsExtendedTable& table, const String& field, void* buffer) {
  int32_t length = GetBlobLength(table, field);
  if (length <= 0) return 0;
  if (!buffer) throw EArgumentOutOfRangeException();
  ReadValue(table, field, buffer, length);
  return length;
}

int32_t GetBlob(TAdsExtendedTable& table, const String& field, String& text) {
  return ReadWholeValue(table, field, [&](std::string_view bytes) { text = AnsiToString(bytes); });
}

int32_t GetBlob(TAdsExtendedTable& table, const String& field, std::string& bytes) {
  return ReadWholeValue(table, field, [&](std::string_view read) { bytes.assign(read); });
}

int32_t ReadBlob(TAdsExtendedTable& table, const String& field, const std::function<void(std::string_view)>& use) {
  return ReadWholeValue(table, field, use);
}

int32_t GetBlob(TAdsDataSet& dataset, const String& field, IMemStream& stream) {
  auto blob = dataset.CreateBlobStream(dataset.FieldByName(field), bmRead);
  stream.LoadFromStream(*blob);
  stream.SetPosition(0);
  return Low32(stream.GetSize());
}

int32_t PutBlob(TAdsDataSet& dataset, const String& field, const void* buffer, int32_t size) {
  // Checked before anything changes: a missing buffer would be read from.
  if (!buffer && size > 0) throw EArgumentOutOfRangeException();
  // A short write answers 0; what the stream did take stays pending.
  return Replace(dataset, field, [&](TStream& blob) { return blob.Write(buffer, size) == size ? size : 0; });
}

int32_t PutBlob(TAdsDataSet& dataset, const String& field, const String& text) {
  std::string bytes = StringToAnsi(text);
  return PutBlob(dataset, field, bytes.data(), int32_t(bytes.size()));
}

int32_t PutBlob(TAdsDataSet& dataset, const String& field, IMemStream& stream) {
  return PutWholeStream(dataset, field, stream);
}

int32_t PutBlob(TAdsDataSet& dataset, const String& field, TMemoryStream& stream) {
  return PutWholeStream(dataset, field, stream);
}

}  // namespace blob_transfer
