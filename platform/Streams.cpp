/*
 * Implements the base stream helpers, the memory stream and the file stream. ReadBuffer and
 * CopyFrom are built only on the virtual Read, Write, Size and Position that each subclass
 * supplies. TMemoryStream keeps a byte vector and a separate position, and TFileStream wraps a C
 * FILE. ReadWholeFile and WriteWholeFile open a file stream for a single transfer, and it closes
 * when they return.
 */
#include "platform/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glint {

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  std::size_t got = Read(buffer, count);
  if (got != count)
    throw EStreamError("unexpected end of stream: wanted " + std::to_string(count) + " bytes, got " +
                       std::to_string(got));
}

// A memory source is written in one Write straight from its buffer, and its position is then
// advanced by hand because no Read moved it. Other sources go through the chunk loop, where
// ReadBuffer throws on a short source. Either way, the returned value equals count.
std::uint64_t TStream::CopyFrom(TStream& source, std::uint64_t count) {
  if (count == 0) count = source.Remaining();
  if (auto* mem = dynamic_cast<TMemoryStream*>(&source)) {
    std::uint64_t pos = mem->Position();
    std::uint64_t n = std::min<std::uint64_t>(count, mem->Remaining());
    if (n < count) throw EStreamError("stream copy: source has only " + std::to_string(n) + " bytes left");
    Write(mem->Data() + pos, static_cast<std::size_t>(n));
    mem->SetPosition(pos + n);
    return n;
  }
  // The buffer holds at most 64 KB. For example, a count of 100000 makes a 65536-byte buffer,
  // filled as 65536 bytes and then 34464.
  std::vector<std::uint8_t> chunk(std::min<std::uint64_t>(count, 1u << 16));
  std::uint64_t left = count;
  while (left > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
    source.ReadBuffer(chunk.data(), want);
    Write(chunk.data(), want);
    left -= want;
  }
  return count;
}

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // A position past the end, left by Seek, reads 0 bytes instead of underflowing size minus pos_.
  std::size_t n = pos_ < data_.size() ? std::min(count, data_.size() - pos_) : 0;
  if (n) std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  auto* p = static_cast<const std::uint8_t*>(buffer);
  // Off the end, resize zero-fills any gap left by a seek past the end before the copy overwrites.
  // For example, with size 10, pos_ 15 and a 3-byte write, the size becomes 18 and bytes 10 to 14
  // are zero.
  if (pos_ == data_.size()) {
    data_.insert(data_.end(), p, p + count);  // append: grows geometrically, no zero fill
  } else {
    if (pos_ + count > data_.size()) data_.resize(pos_ + count);
    std::memcpy(data_.data() + pos_, p, count);
  }
  pos_ += count;
}

std::uint64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = origin == TSeekOrigin::Begin ? 0
                      : origin == TSeekOrigin::Current ? static_cast<std::int64_t>(pos_)
                                                       : static_cast<std::int64_t>(data_.size());
  std::int64_t target = base + offset;
  if (target < 0) throw EStreamError("seek before the start of a memory stream");
  // Seeking past the end is allowed; a later write fills the gap with zeros.
  pos_ = static_cast<std::size_t>(target);
  return pos_;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
  data_ = ReadWholeFile(path);
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& path) const { WriteWholeFile(path, data_); }

TFileStream::TFileStream(const std::string& path, TFileMode mode) : path_(path) {
  // Create truncates or makes the file. ReadWrite uses "r+b", which fails when the file does not
  // exist.
  const char* m = mode == TFileMode::Read ? "rb" : mode == TFileMode::Create ? "wb" : "r+b";
  file_ = std::fopen(path.c_str(), m);
  if (!file_) throw EStreamError("cannot open file \"" + path + "\": " + std::strerror(errno));
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) { return std::fread(buffer, 1, count, file_); }

void TFileStream::Write(const void* buffer, std::size_t count) {
  if (count && std::fwrite(buffer, 1, count, file_) != count)
    throw EStreamError("cannot write file \"" + path_ + "\": " + std::strerror(errno));
}

std::uint64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::Begin ? SEEK_SET : origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
  if (fseeko(file_, offset, whence) != 0) throw EStreamError("cannot seek in file \"" + path_ + "\"");
  return Position();
}

std::uint64_t TFileStream::Size() const {
  // Size is found by seeking to the end and back, so the position is restored afterwards. A failed
  // ftello gives -1, which is reported as 0.
  off_t here = ftello(file_);
  fseeko(file_, 0, SEEK_END);
  off_t size = ftello(file_);
  fseeko(file_, here, SEEK_SET);
  return size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

std::uint64_t TFileStream::Position() const {
  off_t here = ftello(file_);
  return here < 0 ? 0 : static_cast<std::uint64_t>(here);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  TFileStream f(path, TFileMode::Read);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(f.Size()));
  f.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  TFileStream f(path, TFileMode::Create);
  f.Write(bytes.data(), bytes.size());
}

}  // namespace glint
