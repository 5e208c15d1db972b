// Builds small BMP files in memory for the reader tests.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "media/ImageReader.h"

namespace glint::test {

struct BmpFile {
  std::int32_t Width = 1;
  std::int32_t Height = 1;  // negative: top-down
  std::uint16_t BitCount = 24;
  std::uint32_t Compression = BI_RGB;
  std::uint32_t HeaderSize = 40;  // 12 gives the core header
  std::uint32_t ClrUsed = 0;
  std::vector<TRGBQuad> Palette;  // written as given (3-byte entries for the core header)
  std::uint32_t Masks[3] = {0, 0, 0};
  std::vector<std::uint8_t> Pixels;  // everything after the pixel offset
  std::optional<std::uint32_t> PixelOffset;  // default: right after the colour table
};

std::vector<std::uint8_t> MakeBmp(const BmpFile& f);

// Packs pixel values given top row first into the rows of a file (bottom row first unless
// topDown), padded to 4 bytes; no values give no bytes. Values are indices at 1, 4 and 8 bits and raw pixel values above.
std::vector<std::uint8_t> PackRows(int width, int height, int bitCount, bool topDown,
                                   const std::vector<std::uint32_t>& topFirst);

// A grey-ramp palette of n entries with the fourth bytes 0.
std::vector<TRGBQuad> RampPalette(int n);

// The picture of a reader, top row first, as 0x00RRGGBB colours.
std::vector<std::uint32_t> TopFirstColors(const TBMPReader& bmp);

}  // namespace glint::test
