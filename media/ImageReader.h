// TBMPReader: a device-independent bitmap held in memory. It reads BMP files and streams (1, 4, 8,
// 16, 24 and 32 bits per pixel, RLE8 and RLE4, bottom-up and top-down, bit-field masks, every info
// header from 40 bytes up plus the old 12-byte core header), allocates blank bitmaps, counts and
// compacts colours, and gives pixel access to the image builder and the metafile canvas.
//
// Pixel memory is kept bottom-up whatever the file said: row 0 of ScanLine is the bottom row of the
// picture, as in a stored BMP. Colours passed to and from the pixel operations are 0x00RRGGBB (blue in
// bits 0-7, green in 8-15, red in 16-23).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Bitmaps.h"

namespace glint {

class TStream;

// A bitmap or JPEG could not be read or built: not the format, truncated, or a header asking for
// something unsupported or implausibly large.
class EImageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Compression codes of the BMP info header (the colour entry and the 40-byte header are the
// platform bitmap types).
enum : std::uint32_t { BI_RGB = BitmapCompressionRGB, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = BitmapCompressionBitFields };

// Header, colour table and bit-field masks of a bitmap.
struct TBitmapInfo {
  TBitmapInfoHeader Header;
  std::array<TRGBQuad, 256> Colors{};
  std::uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;
};

class TBMPReader {
 public:
  // Largest pixel memory a header may ask for (rows x stride). Keeps hostile headers from
  // requesting gigabytes; far above any bitmap a SWF character can hold.
  static constexpr std::uint64_t kMaxBitmapBytes = std::uint64_t{256} << 20;
  // Largest width or height: bitmap characters store both in 16 bits.
  static constexpr std::int64_t kMaxDimension = 65535;

  TBMPReader();

  // Reads a BMP file. Throws EStreamError when the file cannot be opened, EImageError when it is
  // not a readable BMP.
  void LoadFromFile(const std::string& fileName);
  // Reads a BMP from the stream's position; offsets in the file header count from there.
  void LoadFromStream(TStream& stream);

  // Takes a copy of a platform bitmap: its format, colour table and pixels (top-down bitmaps are
  // turned bottom-up); then runs the transparency detection of loaded files.
  void LoadFromBitmapHandle(const TDIBitmap& bitmap);

  // Allocates a blank bitmap. bitCount 0 means 32. Non-zero component widths (16 and 32 bits) give
  // a bit-field bitmap with blue in the low bits, green above it and red above that; all zero give
  // the default layouts 5-5-5 and 8-8-8 without masks. Keeps the pixels when nothing changes.
  void SetFormat(int width, int height, int bitCount, int redBits = 0, int greenBits = 0, int blueBits = 0);
  // Takes a header and colour table and allocates a blank bitmap of that format. Run-length
  // compression becomes bit fields when a mask is set and none otherwise.
  void SetBitmapInfo(const TBitmapInfo& info) { SetBitmapInfo(info, {}); }
  // The same over caller memory of at least ImageSize() bytes, which must outlive the reader's use
  // of it; its bytes are the pixels.
  void SetBitmapInfoAndBits(const TBitmapInfo& info, std::span<std::uint8_t> bits);
  // Takes the format of another reader, and its pixels when copyBits is set.
  void CopyFormat(const TBMPReader& other, bool copyBits);

  // Writes a bottom-up BMP file.
  void SaveToStream(TStream& stream) const;

  int Width() const { return info_.Header.Width; }
  int Height() const { return info_.Header.Height; }
  int BitCount() const { return info_.Header.BitCount; }
  std::uint32_t Compression() const { return info_.Header.Compression; }
  std::uint32_t ImageSize() const { return static_cast<std::uint32_t>(bitmap_.ImageSize()); }
  std::uint32_t RedMask() const { return info_.RedMask; }
  std::uint32_t GreenMask() const { return info_.GreenMask; }
  std::uint32_t BlueMask() const { return info_.BlueMask; }
  const TBitmapInfo& BitmapInfo() const { return info_; }

  int RowStride() const { return static_cast<int>(bitmap_.RowStride()); }
  // Stride minus the bytes the width's pixels fill.
  int RowPadding() const { return rowPadding_; }
  // Component widths used by the 16- and 32-bit pixel access.
  int RedBits() const { return red_.Bits; }
  int GreenBits() const { return green_.Bits; }
  int BlueBits() const { return blue_.Bits; }

  // Row in memory order: row 0 is the bottom row of the picture.
  std::uint8_t* ScanLine(int row) { return bitmap_.ScanLine(row); }
  const std::uint8_t* ScanLine(int row) const { return bitmap_.ScanLine(row); }
  std::span<std::uint8_t> Bits() { return bitmap_.Bits(); }
  std::span<const std::uint8_t> Bits() const { return bitmap_.Bits(); }
  // The platform bitmap that holds the pixels.
  const TDIBitmap& Bitmap() const { return bitmap_; }

  // The 256 colour entries; only the first PaletteCount() are meaningful.
  std::array<TRGBQuad, 256>& Palette() { return info_.Colors; }
  const std::array<TRGBQuad, 256>& Palette() const { return info_.Colors; }
  // Entries of the colour table: colours-used, or 2^bits when that is 0; 0 above 8 bits.
  int PaletteCount() const;
  // Palette index found transparent while loading an 8-bit bitmap, -1 for none.
  int TransparentIndex() const { return transparentIndex_; }

  // Pixel colour (0x00RRGGBB) at a memory row and column. At 8 bits and below the colour goes
  // through the palette; writing picks the nearest entry.
  std::uint32_t GetPixel(int row, int col) const;
  void SetPixel(int row, int col, std::uint32_t color);
  // Palette index at 1, 4 and 8 bits.
  int GetPixelIndex(int row, int col) const;
  void SetPixelIndex(int row, int col, int index);
  // Index of the palette entry nearest to a colour (sum of absolute component differences).
  int NearestIndex(std::uint32_t color) const;

  // Gives every pixel one colour.
  void Fill(std::uint32_t color);
  // Copies a w x h block from source (x, y counted from the top of the picture) to (dstX, dstY) of
  // this bitmap, clipped to both.
  void CopyRect(int dstX, int dstY, const TBMPReader& source, int srcX, int srcY, int w, int h);

  // Fourth-byte (alpha) operations; they do nothing on bitmaps that are not 32-bit.
  void SetAlpha(std::uint8_t alpha);
  // Alpha for pixels that are not black, 0 for black ones.
  void SetAlphaForNonBlack(std::uint8_t alpha);
  // Whether any pixel's fourth byte is non-zero.
  bool HasAlphaValues() const;
  // Each byte of an 8-bit bitmap of the same size becomes the fourth byte of the matching pixel.
  void CopyAlphaFrom(const TBMPReader& mask);

  // Counts the colours used. At 4 and 8 bits the used palette entries are compacted to the front
  // (in index order) and the pixels renumbered; the transparent index follows its entry.
  int CountColors();

 private:
  struct Component {
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
  };

  void LoadHeader(TStream& stream, std::uint64_t& pixelOffset);
  void ReadUncompressed(TStream& stream, bool topDown);
  void DecodeRLE(std::span<const std::uint8_t> data, bool rle4, bool topDown);
  void SetBitmapInfo(const TBitmapInfo& info, std::span<std::uint8_t> callerBits);
  void Allocate(int width, int height, int bitCount, std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask,
                std::span<std::uint8_t> callerBits = {});
  void DetectTransparency(int bitCount);
  void CheckPosition(int row, int col) const;
  std::uint32_t PackColor(std::uint32_t color) const;
  std::uint32_t UnpackColor(std::uint32_t value) const;

  TBitmapInfo info_;
  TDIBitmap bitmap_;  // the pixels, bottom-up
  int rowPadding_ = 0;
  int transparentIndex_ = -1;
  Component red_, green_, blue_;
};

}  // namespace glint
