// Device-independent bitmaps held in memory: the pixel store behind the BMP reader, image
// conversion and the metafile canvas.
//
// Rows are stored in memory order (row 0 first); a positive height means the picture is stored
// bottom-up (row 0 is the bottom line), a negative one top-down, as in BMP files. Every row is
// padded to a multiple of 4 bytes. 1- and 4-bit pixels are packed most significant bits first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace glint {

// A bitmap that cannot be made: unsupported depth, negative or oversized dimensions, masks that
// do not fit the depth, caller memory too small, or a row outside the picture.
class EBitmapError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One colour table entry, in file order.
struct TRGBQuad {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  bool operator==(const TRGBQuad&) const = default;
};
static_assert(sizeof(TRGBQuad) == 4);

// Colour component masks of 16- and 32-bit pixels. All zero means the default layout.
struct TBitMasks {
  std::uint32_t Red = 0;
  std::uint32_t Green = 0;
  std::uint32_t Blue = 0;
  bool IsZero() const { return (Red | Green | Blue) == 0; }
  bool operator==(const TBitMasks&) const = default;
};

inline constexpr std::uint32_t BitmapCompressionRGB = 0;
inline constexpr std::uint32_t BitmapCompressionBitFields = 3;

// The fields of the 40-byte bitmap-info header.
struct TBitmapInfoHeader {
  std::uint32_t Size = 40;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint16_t Planes = 1;
  std::uint16_t BitCount = 0;
  std::uint32_t Compression = BitmapCompressionRGB;
  std::uint32_t SizeImage = 0;
  std::int32_t XPelsPerMeter = 0;
  std::int32_t YPelsPerMeter = 0;
  std::uint32_t ClrUsed = 0;
  std::uint32_t ClrImportant = 0;
};

// Colour depth of the (absent) screen: bitmaps asked for at depth 0 get this one.
inline constexpr int ScreenColorDepth = 32;

class TDIBitmap {
 public:
  // Largest number of pixels (width x rows) a bitmap may have.
  static constexpr std::int64_t MaxPixels = std::int64_t{1} << 28;

  // An empty 0 x 0 bitmap of 32 bits.
  TDIBitmap() = default;
  // A zero-filled bitmap. bitCount: 1, 4, 8, 16, 24, 32, or 0 for ScreenColorDepth. Masks only
  // at 16 and 32 bits: any non-zero mask makes a bit-field bitmap; all zero gives 5-5-5 at 16 bits
  // and 8-8-8 at 32 bits. Width 0 or height 0 gives a bitmap without pixels.
  TDIBitmap(std::int32_t width, std::int32_t height, int bitCount, TBitMasks masks = {});
  // The same over caller memory of at least ImageSize() bytes, which must outlive the bitmap.
  TDIBitmap(std::int32_t width, std::int32_t height, int bitCount, TBitMasks masks, std::span<std::uint8_t> bits);

  // Moving leaves the source an empty 0 x 0 bitmap.
  TDIBitmap(TDIBitmap&& other) noexcept;
  TDIBitmap& operator=(TDIBitmap&& other) noexcept;
  TDIBitmap(const TDIBitmap&) = delete;
  TDIBitmap& operator=(const TDIBitmap&) = delete;
  // A copy that owns its pixels.
  TDIBitmap Clone() const;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }  // signed, as given
  std::int32_t Rows() const { return height_ < 0 ? -height_ : height_; }
  bool TopDown() const { return height_ < 0; }
  int BitCount() const { return bitCount_; }
  // The masks in effect (the defaults when none were given); zero below 16 bits and at 24.
  const TBitMasks& Masks() const { return masks_; }
  std::uint32_t Compression() const { return compression_; }
  std::size_t RowStride() const { return stride_; }
  std::size_t ImageSize() const { return stride_ * static_cast<std::size_t>(Rows()); }

  std::span<std::uint8_t> Bits() { return {data_, ImageSize()}; }
  std::span<const std::uint8_t> Bits() const { return {data_, ImageSize()}; }
  // Row in memory order; EBitmapError outside 0..Rows()-1.
  std::uint8_t* ScanLine(std::int32_t row);
  const std::uint8_t* ScanLine(std::int32_t row) const;

  // 2^BitCount entries at 8 bits or less (initially all zero), none above.
  int ColorTableSize() const { return static_cast<int>(colors_.size()); }
  std::span<const TRGBQuad> ColorTable() const { return colors_; }
  // Copies entries from index start on, as many as fit; returns how many were set.
  int SetColorTable(int start, std::span<const TRGBQuad> entries);

  TBitmapInfoHeader InfoHeader() const;

  // Bytes per row: width x bits rounded up to a multiple of 32 bits. 64-bit arithmetic.
  static std::uint64_t StrideFor(std::int64_t width, int bitCount);

 private:
  void Init(std::int32_t width, std::int32_t height, int bitCount, TBitMasks masks);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  int bitCount_ = 32;
  TBitMasks masks_{0xFF0000, 0xFF00, 0xFF};
  std::uint32_t compression_ = BitmapCompressionRGB;
  std::size_t stride_ = 0;
  std::vector<TRGBQuad> colors_;
  std::vector<std::uint8_t> owned_;
  std::uint8_t* data_ = nullptr;  // owned_.data() or the caller's memory
};

}  // namespace glint
