/*
 * Implements TInterfacedMemoryStream by passing each interface method on to the one in-memory
 * stream it owns. For whole-stream copies, it wraps the other IMemStream in InterfaceStream, a
 * class-library stream, so that the class library's load and save routines can copy between the
 * two kinds. A copy to or from the stream itself is handled before any wrapper is built. File load
 * and save read or write the whole content at once and raise an Exception whose German message
 * names the file when opening, reading, creating or writing fails.
 */
#include "tables/mem_stream_intf.h"

#include <fstream>
#include <iterator>

#include "platform/rtl/exceptions.h"

namespace {

// Lets the class library's stream routines read from and write into an interface stream.
class InterfaceStream final : public TStream {
 public:
  explicit InterfaceStream(IMemStream& s) : s_(s) {}
  int32_t Read(void* buffer, int32_t count) override { return s_.Read(buffer, count); }
  int32_t Write(const void* buffer, int32_t count) override { return s_.Write(buffer, count); }
  // Turns a relative seek into an absolute position, e.g. soCurrent at position 10 with offset -4
  // sets 6 and answers 6.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? s_.GetPosition() : s_.GetSize();
    s_.SetPosition(base + offset);
    return s_.GetPosition();
  }
  int64_t GetSize() const override { return s_.GetSize(); }
  void SetSize64(int64_t size) override { s_.SetSize64(size); }

 private:
  IMemStream& s_;
};

[[noreturn]] void FileError(const char16_t* what, const String& file_name) {
  throw Exception(String(u"Datei \"") + file_name + u"\" kann nicht " + what + u" werden");
}

}  // namespace

int64_t TInterfacedMemoryStream::GetPosition() { return stream_.Position(); }
void TInterfacedMemoryStream::SetPosition(int64_t pos) { stream_.SetPosition(pos); }
void TInterfacedMemoryStream::SetSize64(int64_t size) { stream_.SetSize64(size); }
int64_t TInterfacedMemoryStream::GetSize() { return stream_.GetSize(); }
// The 32-bit size is widened and takes the same path as SetSize64.
void TInterfacedMemoryStream::SetSize(int32_t size) { stream_.SetSize64(size); }
int32_t TInterfacedMemoryStream::Write(const void* buffer, int32_t count) { return stream_.Write(buffer, count); }
int32_t TInterfacedMemoryStream::Read(void* buffer, int32_t count) { return stream_.Read(buffer, count); }

int32_t TInterfacedMemoryStream::Seek(int32_t offset, uint16_t origin) {
  // An origin above soEnd is not a TSeekOrigin, so nothing moves and the current position is
  // answered.
  if (origin > soEnd) return int32_t(stream_.Position());
  return int32_t(stream_.Seek(offset, TSeekOrigin(origin)));
}

void* TInterfacedMemoryStream::GetMemory() { return stream_.Memory(); }
void TInterfacedMemoryStream::Clear() { stream_.Clear(); }

void TInterfacedMemoryStream::LoadFromStream(IMemStream& source) {
  // A load from itself would read from the content it is replacing; that content already equals
  // the source, so only the position goes back to 0.
  if (&source == this) {
    stream_.SetPosition(0);  // already its own content
    return;
  }
  InterfaceStream from(source);
  stream_.LoadFromStream(from);
}

void TInterfacedMemoryStream::LoadFromStream(TStream& source) { stream_.LoadFromStream(source); }

void TInterfacedMemoryStream::SaveToStream(IMemStream& dest) {
  if (&dest == this) return;  // writing into itself would repeat the content
  InterfaceStream to(dest);
  stream_.SaveToStream(to);
}

void TInterfacedMemoryStream::SaveToStream(TStream& dest) { stream_.SaveToStream(dest); }

void TInterfacedMemoryStream::LoadFromFile(const String& file_name) {
  std::ifstream in(StringToUtf8(file_name), std::ios::binary);
  if (!in) FileError(u"geöffnet", file_name);
  // Reads every byte up to end of file; bad() catches a read error, while the end of file itself
  // is not treated as an error.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) FileError(u"gelesen", file_name);
  stream_.SetBytes(std::move(bytes));
}

void TInterfacedMemoryStream::SaveToFile(const String& file_name) {
  // The file is truncated, so it ends up holding exactly the stream's bytes and nothing of its
  // earlier content.
  std::ofstream out(StringToUtf8(file_name), std::ios::binary | std::ios::trunc);
  if (!out) FileError(u"erstellt", file_name);
  out.write(stream_.Bytes().data(), std::streamsize(stream_.Bytes().size()));
  if (!out.flush()) FileError(u"geschrieben", file_name);
}
