// Hand-made SWF files for the reader tests: tags from raw bytes, wrapped in an FWS or CWS header.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace glint::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Word(std::uint16_t w) { return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)}; }
inline Bytes DWord(std::uint32_t d) {
  return {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8), static_cast<std::uint8_t>(d >> 16),
          static_cast<std::uint8_t>(d >> 24)};
}

// A tag: short header when the body is under 63 bytes and long is not asked for. `declared`
// overrides the length written in the header.
inline Bytes Tag(std::uint16_t code, const Bytes& body, bool forceLong = false, std::int64_t declared = -1) {
  std::uint32_t len = declared >= 0 ? static_cast<std::uint32_t>(declared) : static_cast<std::uint32_t>(body.size());
  Bytes out;
  if (len < 63 && !forceLong) {
    out = Word(static_cast<std::uint16_t>((code << 6) | len));
  } else {
    out = Cat({Word(static_cast<std::uint16_t>((code << 6) | 63)), DWord(len)});
  }
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

inline Bytes ShowFrame() { return Word(0x40); }
inline Bytes End() { return Word(0); }

// The part of the header after the first 8 bytes: an empty RECT (one byte), 12 fps, `frames`.
inline Bytes HeaderRest(std::uint16_t frames = 1) { return Cat({{0x00}, Word(0x0C00), Word(frames)}); }

inline Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(data.size());
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), data.size(), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

// A whole file around a body of tags. `declared` overrides the file length field.
inline Bytes Swf(const Bytes& tags, bool compressed = false, std::int64_t declared = -1, std::uint8_t version = 8) {
  Bytes rest = Cat({HeaderRest(), tags});
  std::uint32_t length = declared >= 0 ? static_cast<std::uint32_t>(declared) : static_cast<std::uint32_t>(8 + rest.size());
  Bytes head = {static_cast<std::uint8_t>(compressed ? 'C' : 'F'), 'W', 'S', version};
  head = Cat({head, DWord(length)});
  return Cat({head, compressed ? Deflate(rest) : rest});
}

// A version-5 file, compressed, whose frame rectangle (550 x 400 pixels) is written with 20-bit
// fields where 15 would do: both as some older writers made them, and both to be kept on rewriting.
inline Bytes CompressedVersion5WideRect() {
  Bytes rect;
  std::uint64_t acc = 0;
  int bits = 0;
  auto put = [&](std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      acc = acc << 1 | ((v >> i) & 1);
      if (++bits == 8) rect.push_back(static_cast<std::uint8_t>(acc)), acc = 0, bits = 0;
    }
  };
  put(20, 5);
  for (std::uint32_t v : {0u, 11000u, 0u, 8000u}) put(v, 20);
  if (bits) put(0, 8 - bits);
  const Bytes rest = Cat({rect, Word(0x0C00), Word(1), Tag(9, {0x10, 0x20, 0x30}), Tag(43, {'a', 0}), ShowFrame(), End()});
  return Cat({{'C', 'W', 'S', 5}, DWord(static_cast<std::uint32_t>(8 + rest.size())), Deflate(rest)});
}

// The file with a CWS body inflated (and the signature made FWS), for comparing files whose
// compressed bytes may differ.
inline Bytes Uncompressed(const Bytes& file) {
  if (file.size() < 8 || file[0] != 'C') return file;
  std::uint32_t length = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<std::uint32_t>(file[7]) << 24);
  Bytes out(file.begin(), file.begin() + 8);
  out[0] = 'F';
  Bytes rest(length > 8 ? length - 8 : 0);
  uLongf size = rest.size();
  int rc = uncompress(rest.data(), &size, file.data() + 8, file.size() - 8);
  if (rc != Z_OK && rc != Z_BUF_ERROR) throw std::runtime_error("uncompress failed");
  rest.resize(size);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

}  // namespace glint::test
