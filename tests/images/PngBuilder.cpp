/*
 * Turns a PngFile description into PNG bytes in two steps, so a test can change the chunk list
 * between them. PngChunks builds IHDR, PLTE and tRNS when given, one zlib-compressed IDAT and
 * IEND, asking the file's Sample callback for every sample. PackRow packs those samples row by
 * row, either top to bottom or pass by pass for Adam7. JoinPng then adds the signature, lengths
 * and CRCs, and MakePng runs both steps.
 */
#include "images/PngBuilder.h"

#include <zlib.h>

#include <stdexcept>

namespace glint::test {

namespace {

// Writes v big-endian, the byte order PNG uses for every length, size and CRC.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                         static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// One row of samples packed at the bit depth (most significant bits first), after filter byte 0.
void PackRow(const PngFile& f, int y, int x0, int dx, std::vector<std::uint8_t>& out) {
  // Filter type 0 (None) starts every scanline, including each reduced row of an interlaced pass,
  // so the packed bytes follow unchanged.
  out.push_back(0);
  const int channels = PngChannels(f.ColorType);
  std::uint32_t acc = 0;
  int bits = 0;
  // x0 and dx pick the columns of an Adam7 pass; a plain row uses 0 and 1.
  for (int x = x0; x < f.Width; x += dx)
    for (int c = 0; c < channels; ++c) {
      const std::uint32_t v = f.Sample(x, y, c);
      // 16-bit samples go out as two big-endian bytes and never touch the bit accumulator.
      if (f.BitDepth == 16) {
        out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        continue;
      }
      // Sub-byte samples are masked to the depth and shifted in after earlier ones, so at depth 8
      // each sample fills a byte by itself. Example: depth 2 with samples 1, 3, 0, 2 gives acc
      // 0b01110010 = 0x72 after the fourth.
      acc = (acc << f.BitDepth) | (v & ((1u << f.BitDepth) - 1));
      bits += f.BitDepth;
      if (bits == 8) {
        out.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        bits = 0;
      }
    }
  // A row ending mid-byte is padded with zero low bits, because each scanline starts on a byte
  // boundary; depth 1 with bits 101 left over gives 0b10100000.
  if (bits) out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
}

}  // namespace

// Samples per pixel for a colour type, where a palette pixel is one index; any other type throws
// std::invalid_argument.
int PngChannels(int colorType) {
  switch (colorType) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    case 6: return 4;
    default: throw std::invalid_argument("PNG colour type");
  }
}

std::vector<PngChunk> PngChunks(const PngFile& f) {
  std::vector<PngChunk> chunks;
  PngChunk ihdr{"IHDR", {}};
  Put32(ihdr.Data, static_cast<std::uint32_t>(f.Width));
  Put32(ihdr.Data, static_cast<std::uint32_t>(f.Height));
  // Compression method 0, filter method 0, then the interlace flag; depth and colour type are
  // written as given, with no check that they form an allowed pair.
  ihdr.Data.insert(ihdr.Data.end(), {static_cast<std::uint8_t>(f.BitDepth), static_cast<std::uint8_t>(f.ColorType), 0,
                                     0, static_cast<std::uint8_t>(f.Interlaced ? 1 : 0)});
  chunks.push_back(ihdr);
  // PLTE and tRNS are added only when not empty, and PLTE comes before tRNS, which both come
  // before IDAT.
  if (!f.Palette.empty()) chunks.push_back({"PLTE", f.Palette});
  if (!f.Trns.empty()) chunks.push_back({"tRNS", f.Trns});

  std::vector<std::uint8_t> raw;
  if (!f.Interlaced) {
    for (int y = 0; y < f.Height; ++y) PackRow(f, y, 0, 1, raw);
  } else {
    // Adam7: (x start, y start, x step, y step) of the seven passes.
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : passes) {
      // A pass whose first column or row lies outside the image has no pixels and is skipped, so
      // it adds no filter bytes; a 4-wide image skips the second pass, which starts at column 4.
      if (p[0] >= f.Width || p[1] >= f.Height) continue;
      for (int y = p[1]; y < f.Height; y += p[3]) PackRow(f, y, p[0], p[2], raw);
    }
  }
  // compressBound gives the worst-case output size, so compress2 at level 9 has room; size then
  // holds the real length and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    throw std::runtime_error("compress2");
  packed.resize(size);
  chunks.push_back({"IDAT", packed});
  chunks.push_back({"IEND", {}});
  return chunks;
}

std::vector<std::uint8_t> JoinPng(const std::vector<PngChunk>& chunks) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const PngChunk& c : chunks) {
    Put32(out, static_cast<std::uint32_t>(c.Data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), c.Type.begin(), c.Type.end());
    out.insert(out.end(), c.Data.begin(), c.Data.end());
    // The CRC covers the type and data but not the length, hence it starts at typeAt.
    Put32(out, static_cast<std::uint32_t>(crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt))));
  }
  return out;
}

std::vector<std::uint8_t> MakePng(const PngFile& f) { return JoinPng(PngChunks(f)); }

}  // namespace glint::test
