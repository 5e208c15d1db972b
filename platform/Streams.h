// Byte streams: the memory and file streams every encoder and reader works on.
//
// The encoders write whole buffers into a TMemoryStream, whose bytes are one contiguous
// std::vector, so the hot paths append to memory without a virtual call per byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace glint {

// A stream operation failed: a file that cannot be opened, a short read where bytes were required,
// a seek outside the stream.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TSeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes all count bytes or throws.
  virtual void Write(const void* buffer, std::size_t count) = 0;
  // Moves the position; returns the new position. Throws for a position before the start.
  virtual std::uint64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::uint64_t Size() const = 0;
  virtual std::uint64_t Position() const = 0;

  void SetPosition(std::uint64_t pos) { Seek(static_cast<std::int64_t>(pos), TSeekOrigin::Begin); }
  std::uint64_t Remaining() const { auto s = Size(), p = Position(); return s > p ? s - p : 0; }

  // Reads exactly count bytes or throws EStreamError naming what was short.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }

  // Copies count bytes from source's position (0 = everything from its position to its end).
  // Returns the number of bytes copied.
  std::uint64_t CopyFrom(TStream& source, std::uint64_t count);
};

// A growable stream over one contiguous buffer.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}
  TMemoryStream(const void* bytes, std::size_t count)
      : data_(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + count) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::uint64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::uint64_t Size() const override { return data_.size(); }
  std::uint64_t Position() const override { return pos_; }

  // Direct access for encoders and readers that work on whole buffers.
  std::vector<std::uint8_t>& Bytes() { return data_; }
  const std::vector<std::uint8_t>& Bytes() const { return data_; }
  const std::uint8_t* Data() const { return data_.data(); }
  std::span<const std::uint8_t> View() const { return data_; }

  // Appends one byte at the end when the position is at the end (the common case of encoders).
  void PutByte(std::uint8_t b) {
    if (pos_ == data_.size()) {
      data_.push_back(b);
      ++pos_;
    } else {
      Write(&b, 1);
    }
  }

  void Clear() { data_.clear(); pos_ = 0; }
  void SetSize(std::size_t size) { data_.resize(size); if (pos_ > size) pos_ = size; }
  void Reserve(std::size_t size) { data_.reserve(size); }

  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;

 private:
  std::vector<std::uint8_t> data_;
  std::size_t pos_ = 0;
};

enum class TFileMode { Read, Create, ReadWrite };

// A file on disk. Unbuffered apart from the C library's own buffering.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& path, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::uint64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::uint64_t Size() const override;
  std::uint64_t Position() const override;
  const std::string& Path() const { return path_; }

 private:
  std::FILE* file_ = nullptr;
  std::string path_;
};

// Reads a whole file into memory; throws EStreamError when it cannot.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// Writes bytes to a file, replacing it; throws EStreamError when it cannot.
void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace glint
