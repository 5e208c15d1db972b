// PNG pictures for the image builder: every colour type (palette, grey, grey with alpha, RGB,
// RGBA), 1 to 16 bits per sample (16 reduced to 8), interlaced or not, transparency from an alpha
// channel or a tRNS chunk. The picture becomes a bottom-up bitmap: 8-bit colour-mapped for opaque
// palette and grey pictures, 24-bit for opaque colour ones, 32-bit with the alpha in the fourth
// byte (not premultiplied) for any picture with transparency.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "media/ImageReader.h"

namespace glint {

struct TPNGInfo {
  int Width = 0;
  int Height = 0;
  int BitDepth = 0;          // bits per sample in the file
  bool Palette = false;      // colour type 3
  bool Grey = false;         // colour types 0 and 4
  bool HasAlpha = false;     // an alpha channel or a tRNS chunk
  bool Interlaced = false;
};

// Largest PNG file the readers take in whole.
inline constexpr std::uint64_t kMaxPNGFileBytes = std::uint64_t{256} << 20;

// The header of a PNG (signature and IHDR); EImageError when the bytes are not a PNG.
TPNGInfo ScanPNG(std::span<const std::uint8_t> data);

// Decodes a PNG into the bitmap. The size limits are the bitmap's (TBMPReader::kMaxDimension,
// kMaxBitmapBytes), checked before any pixel memory is taken. Corrupt, truncated or unsupported
// data throws EImageError naming what was wrong. Returns the header; HasAlpha then tells whether
// some pixel is not fully opaque.
TPNGInfo ReadPNG(std::span<const std::uint8_t> data, TBMPReader& bitmap);
// The same for a file (at most kMaxPNGFileBytes); EStreamError when it cannot be opened.
TPNGInfo ReadPNGFile(const std::string& fileName, TBMPReader& bitmap);

}  // namespace glint
