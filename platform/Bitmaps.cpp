/*
 * Implements TDIBitmap. Init checks depth, size and masks, then fixes stride, compression and
 * colour table size. Each constructor runs Init first and then either allocates zero-filled pixels
 * it owns or points at caller memory. data_ is the one pixel pointer every accessor reads.
 * Ownership is told apart only by whether data_ equals owned_.data(), and the move operations
 * depend on that test. Clone always yields an owning copy, and InfoHeader reports the current
 * state as header fields.
 */
#include "platform/Bitmaps.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <string>
#include <utility>

namespace glint {

namespace {

// Uppercase hex with a 0x prefix, for example 0x7C00; it is used only in error text.
std::string Hex(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(value));
  return buf;
}

// A mask must be one run of bits inside the pixel, and the three must not overlap.
void CheckMasks(const TBitMasks& masks, int bitCount) {
  // Built in 64 bits because shifting a 32-bit 1 by 32 is undefined; at 32 bits the limit is
  // 0xFFFFFFFF, at 16 bits 0xFFFF.
  const std::uint64_t limit = (std::uint64_t{1} << bitCount) - 1;
  for (std::uint32_t mask : {masks.Red, masks.Green, masks.Blue}) {
    // A zero mask is accepted as it is. It must be skipped here because countr_zero(0) is 32, and
    // a shift by 32 would be undefined.
    if (mask == 0) continue;
    // Dropping the trailing zeros turns a single run into 2^k-1, so ANDing it with itself plus one
    // gives 0. For example 0x03E0 becomes 0x1F, and 0x1F & 0x20 is 0. 0x0505 stays 0x505, and
    // 0x505 & 0x506 is 0x504, so it is rejected.
    std::uint32_t shifted = mask >> std::countr_zero(mask);
    if (mask > limit || (shifted & (shifted + 1)) != 0)
      throw EBitmapError("Colour mask " + Hex(mask) + " is not one run of bits within a " + std::to_string(bitCount) +
                         "-bit pixel");
  }
  if ((masks.Red & masks.Green) || (masks.Red & masks.Blue) || (masks.Green & masks.Blue))
    throw EBitmapError("Colour masks overlap");
}

}  // namespace

std::uint64_t TDIBitmap::StrideFor(std::int64_t width, int bitCount) {
  // Example: width 3 at 24 bits is 72 bits; (72 + 31) / 32 is 3 words, or 12 bytes. Width 0 gives
  // 0.
  return (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bitCount) + 31) / 32 * 4;
}

void TDIBitmap::Init(std::int32_t width, std::int32_t height, int bitCount, TBitMasks masks) {
  if (bitCount == 0) bitCount = ScreenColorDepth;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    throw EBitmapError("Unsupported bitmap depth " + std::to_string(bitCount));
  // Negated in 64 bits because -INT32_MIN overflows int32; the rows > INT32_MAX test then rejects
  // exactly height INT32_MIN.
  const std::int64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (width < 0 || rows > INT32_MAX)
    throw EBitmapError("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  // The product is taken in 64 bits so it cannot wrap before the MaxPixels (2^28) comparison. A
  // width or row count of 0 always passes.
  if (static_cast<std::int64_t>(width) * rows > MaxPixels)
    throw EBitmapError("Bitmap of " + std::to_string(width) + " x " + std::to_string(rows) + " pixels exceeds the limit of " +
                       std::to_string(MaxPixels) + " pixels");
  if (bitCount == 16 || bitCount == 32) {
    CheckMasks(masks, bitCount);
    // Any non-zero mask set, even one equal to the defaults, makes a bit-field bitmap. Masks that
    // are all zero keep RGB compression and store the default layout, so Masks() is never all zero
    // at these depths.
    compression_ = masks.IsZero() ? BitmapCompressionRGB : BitmapCompressionBitFields;
    if (masks.IsZero()) masks = bitCount == 16 ? TBitMasks{0x7C00, 0x03E0, 0x001F} : TBitMasks{0xFF0000, 0xFF00, 0xFF};
  } else {
    // At 1, 4, 8 and 24 bits the masks must be all zero, and that zero set is what masks_ keeps.
    if (!masks.IsZero()) throw EBitmapError("Colour masks need a 16- or 32-bit bitmap");
    compression_ = BitmapCompressionRGB;
  }
  width_ = width;
  height_ = height;
  bitCount_ = bitCount;
  masks_ = masks;
  stride_ = static_cast<std::size_t>(StrideFor(width, bitCount));
  // 2, 16 or 256 zeroed entries at 1, 4 or 8 bits; an empty table above 8 bits.
  colors_.assign(bitCount <= 8 ? std::size_t{1} << bitCount : 0, TRGBQuad{});
}

TDIBitmap::TDIBitmap(std::int32_t width, std::int32_t height, int bitCount, TBitMasks masks) {
  Init(width, height, bitCount, masks);
  // ImageSize reads the stride_ and height_ that Init has just set, so the allocation must come
  // after Init.
  owned_.assign(ImageSize(), 0);
  data_ = owned_.data();
}

TDIBitmap::TDIBitmap(std::int32_t width, std::int32_t height, int bitCount, TBitMasks masks,
                     std::span<std::uint8_t> bits) {
  Init(width, height, bitCount, masks);
  // A larger span is accepted; only the first ImageSize() bytes are ever addressed.
  if (bits.size() < ImageSize())
    throw EBitmapError("Pixel memory of " + std::to_string(bits.size()) + " bytes is smaller than the image (" +
                       std::to_string(ImageSize()) + " bytes)");
  data_ = bits.data();
}

// Delegates to move assignment on the default-initialised members; the self-move check cannot
// trigger here.
TDIBitmap::TDIBitmap(TDIBitmap&& other) noexcept { *this = std::move(other); }

TDIBitmap& TDIBitmap::operator=(TDIBitmap&& other) noexcept {
  if (this == &other) return *this;
  // Ownership must be read before owned_ is moved, because afterwards other.owned_.data() no
  // longer points at these pixels.
  const bool ownsPixels = other.data_ == other.owned_.data();
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  // The source gets the same values as a default-constructed bitmap: 0 x 0, 32 bits, default
  // masks, RGB.
  bitCount_ = std::exchange(other.bitCount_, 32);
  masks_ = std::exchange(other.masks_, TBitMasks{0xFF0000, 0xFF00, 0xFF});
  compression_ = std::exchange(other.compression_, BitmapCompressionRGB);
  stride_ = std::exchange(other.stride_, 0);
  colors_ = std::move(other.colors_);
  other.colors_.clear();
  owned_ = std::move(other.owned_);
  other.owned_.clear();
  // Moving a std::vector keeps its buffer, so owned_.data() is now the address other.data_ held.
  // Caller memory is passed on as a plain pointer.
  data_ = ownsPixels ? owned_.data() : other.data_;
  other.data_ = nullptr;
  return *this;
}

TDIBitmap TDIBitmap::Clone() const {
  // Masks are passed only for bit-field bitmaps. An RGB bitmap at 16 or 32 bits stores the default
  // masks, and passing them as non-zero would turn the copy into a bit-field one.
  TDIBitmap copy(width_, height_, bitCount_, compression_ == BitmapCompressionBitFields ? masks_ : TBitMasks{});
  // Same width and depth give the same stride, so one flat copy of ImageSize() bytes carries every
  // row and its padding.
  std::copy_n(data_, ImageSize(), copy.data_);
  copy.colors_ = colors_;
  return copy;
}

std::uint8_t* TDIBitmap::ScanLine(std::int32_t row) {
  // The non-const overload goes through the const one so both share one bounds check.
  return const_cast<std::uint8_t*>(std::as_const(*this).ScanLine(row));
}

const std::uint8_t* TDIBitmap::ScanLine(std::int32_t row) const {
  if (row < 0 || row >= Rows())
    throw EBitmapError("Row " + std::to_string(row) + " outside a bitmap of " + std::to_string(Rows()) + " rows");
  // The row is counted in memory order; for a bottom-up bitmap, row 0 is the bottom line of the
  // picture.
  return data_ + static_cast<std::size_t>(row) * stride_;
}

int TDIBitmap::SetColorTable(int start, std::span<const TRGBQuad> entries) {
  // Above 8 bits the table is empty, so every call returns 0 there.
  if (start < 0 || start >= ColorTableSize()) return 0;
  // Example: a 16-entry table with start 14 and 5 entries copies 2 of them.
  const auto count = std::min<std::size_t>(entries.size(), colors_.size() - static_cast<std::size_t>(start));
  std::copy_n(entries.begin(), count, colors_.begin() + start);
  return static_cast<int>(count);
}

TBitmapInfoHeader TDIBitmap::InfoHeader() const {
  TBitmapInfoHeader h;
  h.Width = width_;
  h.Height = height_;
  h.BitCount = static_cast<std::uint16_t>(bitCount_);
  h.Compression = compression_;
  h.SizeImage = static_cast<std::uint32_t>(ImageSize());
  // The number of table entries: 2, 16 or 256 at 1, 4 or 8 bits, and 0 above.
  h.ClrUsed = static_cast<std::uint32_t>(colors_.size());
  return h;
}

}  // namespace glint
