// Reads the reference renderings kept beside the metafile fixtures: 8-bit RGB or RGBA PNG files,
// not interlaced, decoded with zlib. Enough for pictures written by a drawing program's export.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace glint::test {

// Whatever the file's channel count, the decoded image is held as top-down RGBA, so every caller
// indexes pixels the same way.
struct TReferenceImage {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgba;  // rows from the top, 4 bytes a pixel
  // The pixel over a white page (0xRRGGBB).
  std::uint32_t OnWhite(int x, int y) const {
    // Pixel (x, y) starts at byte (y * Width + x) * 4; operator[] does no bounds check, so x and y
    // must lie inside the image.
    const std::uint8_t* p = &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4];
    // Each channel is blended over white with rounding as (c * a + 255 * (255 - a) + 127) / 255.
    // For example, red 200 at alpha 128 gives (25600 + 32385 + 127) / 255 = 227 (0xE3), and a zero
    // channel at alpha 128 gives 127 (0x7F).
    auto mix = [&](int c) { return static_cast<std::uint32_t>((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255); };
    return (mix(0) << 16) | (mix(1) << 8) | mix(2);
  }
};

inline TReferenceImage ReadReferencePng(const std::vector<std::uint8_t>& file) {
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t{file.at(at)} << 24) | (std::uint32_t{file.at(at + 1)} << 16) |
           (std::uint32_t{file.at(at + 2)} << 8) | file.at(at + 3);
  };
  TReferenceImage img;
  int channels = 0;
  std::vector<std::uint8_t> idat;
  // Chunks start after the 8-byte signature, each being length, type, data and a 4-byte CRC, so
  // the next one begins 12 + len bytes on; the CRCs are not checked.
  for (std::size_t pos = 8; pos + 8 <= file.size();) {
    const std::uint32_t len = be32(pos);
    const std::string type(file.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                           file.begin() + static_cast<std::ptrdiff_t>(pos + 8));
    if (type == "IHDR") {
      img.Width = static_cast<int>(be32(pos + 8));
      img.Height = static_cast<int>(be32(pos + 12));
      // The IHDR data starts at pos + 8, so pos + 16 is the bit depth, pos + 17 the colour type
      // and pos + 20 the interlace method.
      if (file.at(pos + 16) != 8 || file.at(pos + 20) != 0)
        throw std::runtime_error("reference PNG: only 8-bit, not interlaced");
      // Colour type 6 is RGBA (4 channels) and 2 is RGB (3); any other type leaves channels at 0
      // and is rejected.
      channels = file.at(pos + 17) == 6 ? 4 : file.at(pos + 17) == 2 ? 3 : 0;
      if (!channels) throw std::runtime_error("reference PNG: only RGB or RGBA");
    } else if (type == "IDAT") {
      // All IDAT chunks are joined in order because together they form a single zlib stream.
      idat.insert(idat.end(), file.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                  file.begin() + static_cast<std::ptrdiff_t>(pos + 8 + len));
    }
    pos += 12 + len;
  }
  const std::size_t stride = static_cast<std::size_t>(img.Width) * channels;
  // Every scanline carries a leading filter-type byte, hence stride + 1 bytes a row; the inflated
  // size must match exactly, or the data is refused.
  std::vector<std::uint8_t> raw((stride + 1) * img.Height);
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK || rawSize != raw.size())
    throw std::runtime_error("reference PNG: bad image data");
  std::vector<std::uint8_t> prev(stride, 0), row(stride);
  img.Rgba.resize(static_cast<std::size_t>(img.Width) * img.Height * 4);
  for (int y = 0; y < img.Height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    for (std::size_t i = 0; i < stride; ++i) {
      // a is the byte to the left, b the one above and c the one above-left, all in the same
      // channel; they read as 0 past the left edge and on the first row, since prev starts zeroed.
      const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0, b = prev[i];
      const int c = i >= static_cast<std::size_t>(channels) ? prev[i - channels] : 0;
      int v = in[i];
      switch (filter) {
        case 1: v += a; break;
        case 2: v += b; break;
        case 3: v += (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // Paeth predictor: on ties a wins over b, and b over c.
          v += (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
          break;
        }
        // Filter 0 (none) and unrecognised filter types keep the byte as stored.
        default: break;
      }
      // The cast wraps the sum modulo 256, which the PNG filter arithmetic relies on.
      row[i] = static_cast<std::uint8_t>(v);
    }
    for (int x = 0; x < img.Width; ++x)
      for (int ch = 0; ch < 4; ++ch)
        img.Rgba[(static_cast<std::size_t>(y) * img.Width + x) * 4 + ch] =
            ch < channels ? row[x * channels + ch] : 255;
    // The decoded row becomes the row above for the next line's filters.
    prev = row;
  }
  return img;
}

}  // namespace glint::test
