// The class library's streams: TStream and the in-memory TMemoryStream.
#pragma once

#include <cstdint>
#include <string>

enum TSeekOrigin : uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
 public:
  virtual ~TStream() = default;
  /// Reads up to `count` bytes at the position; answers the count read.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  /// Writes `count` bytes at the position; answers the count written.
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t GetSize() const = 0;
  virtual void SetSize64(int64_t size) = 0;

  int64_t Size() const { return GetSize(); }
  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
};

/// Bytes in memory; also the cache behind blob streams.
class TMemoryStream : public TStream {
 public:
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() const override { return int64_t(data_.size()); }
  void SetSize64(int64_t size) override;

  void Clear();
  /// Writes the whole content, from its first byte, into `dest`.
  void SaveToStream(TStream& dest) const;
  /// Replaces the content by the whole content of `source`; the position goes to 0.
  void LoadFromStream(TStream& source);
  void* Memory() { return data_.data(); }
  const std::string& Bytes() const { return data_; }
  void SetBytes(std::string bytes) {
    data_ = std::move(bytes);
    pos_ = 0;
  }

 private:
  std::string data_;
  int64_t pos_ = 0;
};
