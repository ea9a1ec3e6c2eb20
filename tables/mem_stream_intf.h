// IMemStream: a byte stream passed by interface, so that a caller of the blob operations can
// hand over any stream object it likes. Objects are shared through std::shared_ptr, which
// stands for the interface's reference count.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/rtl/streams.h"
#include "platform/rtl/string.h"

class IMemStreamIntern {
 public:
  virtual ~IMemStreamIntern() = default;
  virtual int64_t GetPosition() = 0;
  virtual void SetPosition(int64_t pos) = 0;
  virtual void SetSize64(int64_t size) = 0;
  virtual int64_t GetSize() = 0;
};

class IMemStream : public IMemStreamIntern {
 public:
  virtual void SetSize(int32_t size) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Seek(int32_t offset, uint16_t origin) = 0;
  virtual void* GetMemory() = 0;
  virtual void Clear() = 0;
  /// Replaces the content by the whole content of `source`.
  virtual void LoadFromStream(IMemStream& source) = 0;
  virtual void LoadFromStream(TStream& source) = 0;
  /// Writes the whole content into `dest` at its position.
  virtual void SaveToStream(IMemStream& dest) = 0;
  virtual void SaveToStream(TStream& dest) = 0;
  /// Raise Exception when the file cannot be read or written.
  virtual void LoadFromFile(const String& file_name) = 0;
  virtual void SaveToFile(const String& file_name) = 0;
};

using IMemStreamPtr = std::shared_ptr<IMemStream>;

/// IMemStream over an in-memory stream.
class TInterfacedMemoryStream final : public IMemStream {
 public:
  static IMemStreamPtr Create() { return std::make_shared<TInterfacedMemoryStream>(); }

  int64_t GetPosition() override;
  void SetPosition(int64_t pos) override;
  void SetSize64(int64_t size) override;
  int64_t GetSize() override;
  void SetSize(int32_t size) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, uint16_t origin) override;
  void* GetMemory() override;
  void Clear() override;
  void LoadFromStream(IMemStream& source) override;
  void LoadFromStream(TStream& source) override;
  void SaveToStream(IMemStream& dest) override;
  void SaveToStream(TStream& dest) override;
  void LoadFromFile(const String& file_name) override;
  void SaveToFile(const String& file_name) override;

 private:
  TMemoryStream stream_;
};
