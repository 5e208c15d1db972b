/*
 * Turns a BmpFile description into the bytes of a BMP file, and helps prepare and inspect pixels.
 * MakeBmp builds the info header, any masks and the colour table in one buffer. It then puts the
 * 14-byte file header in front, with size and offset fields computed from that buffer. PackRows
 * makes the pixel rows a BmpFile carries, and TopFirstColors reads a loaded reader back in the
 * same top-row-first order that PackRows takes.
 */
#include "images/BmpBuilder.h"

namespace glint::test {

namespace {
// Appends the low `bytes` bytes of v, least significant first.
void PutLE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  // Callers pass only 2 or 4, keeping the shift below the 32 bits of v.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) { PutLE(out, v, 2); }
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) { PutLE(out, v, 4); }
}  // namespace

std::vector<std::uint8_t> MakeBmp(const BmpFile& f) {
  std::vector<std::uint8_t> h;  // info header
  // The 12-byte core header stores width and height in 16 bits each, so larger values are cut to
  // their low 16 bits.
  if (f.HeaderSize == 12) {
    Put32(h, 12);
    Put16(h, static_cast<std::uint32_t>(f.Width));
    Put16(h, static_cast<std::uint32_t>(f.Height));
    Put16(h, 1);
    Put16(h, f.BitCount);
  } else {
    Put32(h, f.HeaderSize);
    Put32(h, static_cast<std::uint32_t>(f.Width));
    Put32(h, static_cast<std::uint32_t>(f.Height));
    Put16(h, 1);
    Put16(h, f.BitCount);
    Put32(h, f.Compression);
    // The image-size field is the byte count of Pixels, whatever they hold, RLE data included.
    Put32(h, static_cast<std::uint32_t>(f.Pixels.size()));
    Put32(h, 2835);
    Put32(h, 2835);
    Put32(h, f.ClrUsed);
    Put32(h, 0);
    // Headers of 52 bytes or more hold the masks inside the header, right after the 40 bytes
    // written so far, even when Compression is not BI_BITFIELDS.
    if (f.HeaderSize >= 52)
      for (std::uint32_t m : f.Masks) Put32(h, m);
    // Pads with zeros up to HeaderSize, or truncates when HeaderSize is below the bytes written,
    // so a 20-byte header keeps only the first 20 bytes of these fields.
    h.resize(f.HeaderSize, 0);
    // A plain 40-byte header carries the three masks after itself and before the colour table, and
    // only for BI_BITFIELDS.
    if (f.HeaderSize == 40 && f.Compression == BI_BITFIELDS)
      for (std::uint32_t m : f.Masks) Put32(h, m);
  }
  for (const TRGBQuad& c : f.Palette) {
    h.insert(h.end(), {c.Blue, c.Green, c.Red});
    if (f.HeaderSize != 12) h.push_back(c.Reserved);
  }
  // By default the pixels start right after the table: a 40-byte header and 256 four-byte entries
  // give 14 + 40 + 1024 = 1078.
  std::uint32_t offset = f.PixelOffset.value_or(static_cast<std::uint32_t>(14 + h.size()));
  std::vector<std::uint8_t> out{'B', 'M'};
  // The size field counts the bytes actually written and does not depend on a PixelOffset
  // override.
  Put32(out, static_cast<std::uint32_t>(14 + h.size() + f.Pixels.size()));
  Put32(out, 0);
  Put32(out, offset);
  out.insert(out.end(), h.begin(), h.end());
  out.insert(out.end(), f.Pixels.begin(), f.Pixels.end());
  return out;
}

std::vector<std::uint8_t> PackRows(int width, int height, int bitCount, bool topDown,
                                   const std::vector<std::uint32_t>& topFirst) {
  // Callers that fill Pixels themselves, such as with RLE data, pass no values and get no bytes.
  if (topFirst.empty()) return {};
  // Each row rounds up to a multiple of 32 bits: width 10 at 1 bit gives (10 + 31) / 32 * 4 = 4
  // bytes, and width 3 at 24 bits gives 12.
  const int stride = ((width * bitCount + 31) / 32) * 4;
  // The zero fill matters: the 1- and 4-bit cases OR their bits into place, and the padding must
  // stay zero.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(stride) * height, 0);
  for (int y = 0; y < height; ++y) {
    // Bottom-up files store the last picture row first, so top row y goes to file row height - 1 -
    // y.
    int fileRow = topDown ? y : height - 1 - y;
    std::uint8_t* row = &out[static_cast<std::size_t>(fileRow) * stride];
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = topFirst[static_cast<std::size_t>(y) * width + x];
      switch (bitCount) {
        // The leftmost pixel takes the most significant bit: x = 0 sets bit 7 of byte 0, and x = 9
        // sets bit 6 of byte 1.
        case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
        case 4: row[x / 2] |= static_cast<std::uint8_t>((x % 2) ? (v & 0xF) : (v & 0xF) << 4); break;
        default:
          // 16, 24 and 32 bits store bitCount / 8 bytes of the value, least significant first, so
          // 0x123456 at 24 bits becomes 56 34 12.
          for (int b = 0; b < bitCount / 8; ++b) row[x * bitCount / 8 + b] = static_cast<std::uint8_t>(v >> (8 * b));
      }
    }
  }
  return out;
}

std::vector<TRGBQuad> RampPalette(int n) {
  std::vector<TRGBQuad> p(n);
  for (int i = 0; i < n; ++i) {
    auto v = static_cast<std::uint8_t>(i);
    p[i] = {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v ^ 0x5A), 0};
  }
  return p;
}

std::vector<std::uint32_t> TopFirstColors(const TBMPReader& bmp) {
  std::vector<std::uint32_t> out;
  // The reader's row 0 is the bottom, so top row y is read from row Height() - 1 - y.
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) out.push_back(bmp.GetPixel(bmp.Height() - 1 - y, x));
  return out;
}

}  // namespace glint::test
