/*
 * Tests of TDIBitmap: row strides, colour-table sizes and masks for each depth, bit-field masks,
 * clipping of colour-table writes, refusal of bad sizes and formats with an EBitmapError, and
 * bitmaps over caller memory, cloned and moved. Each depth runs with a positive and a negative
 * height; the negative one is the top-down form, and the row count stays the absolute value.
 */
#include "platform/Bitmaps.h"

#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <vector>

namespace glint {
namespace {

struct TDepthCase {
  int bitCount;
  std::size_t stride;  // for a width of 13
  int colors;
  TBitMasks masks;  // in effect
};

TEST(DIBitmap, EachDepthHasItsStrideColourTableAndMasks) {
  // Strides round each row up to a multiple of 4 bytes: width 13 at 4 bits is 52 bits, 7 bytes,
  // padded to 8; at 24 bits it is 39 bytes, padded to 40. Only the paletted depths have a colour
  // table, and only 16 and 32 bits have masks in effect.
  const TDepthCase cases[] = {
      {1, 4, 2, {}},     {4, 8, 16, {}},  {8, 16, 256, {}},
      {16, 28, 0, {0x7C00, 0x03E0, 0x001F}}, {24, 40, 0, {}}, {32, 52, 0, {0xFF0000, 0xFF00, 0xFF}},
  };
  for (const TDepthCase& c : cases) {
    for (int height : {5, -5}) {
      SCOPED_TRACE(std::to_string(c.bitCount) + " bits, height " + std::to_string(height));
      TDIBitmap bmp(13, height, c.bitCount);
      EXPECT_EQ(bmp.RowStride(), c.stride);
      // Both signs of height give 5 rows, so both image sizes are stride × 5.
      EXPECT_EQ(bmp.ImageSize(), c.stride * 5);
      EXPECT_EQ(bmp.Rows(), 5);
      EXPECT_EQ(bmp.TopDown(), height < 0);
      EXPECT_EQ(bmp.ColorTableSize(), c.colors);
      EXPECT_EQ(bmp.Masks(), c.masks);
      EXPECT_EQ(bmp.Compression(), BitmapCompressionRGB);
      for (std::uint8_t byte : bmp.Bits()) ASSERT_EQ(byte, 0) << "pixels start zeroed";

      // Rows are stride apart in one block, in memory order.
      bmp.ScanLine(4)[c.stride - 1] = 0xAB;
      bmp.ScanLine(0)[0] = 0xCD;
      EXPECT_EQ(bmp.Bits()[bmp.ImageSize() - 1], 0xAB);
      EXPECT_EQ(bmp.Bits()[0], 0xCD);
      EXPECT_THROW(bmp.ScanLine(5), EBitmapError);
      EXPECT_THROW(bmp.ScanLine(-1), EBitmapError);

      TBitmapInfoHeader h = bmp.InfoHeader();
      EXPECT_EQ(h.Size, 40u);
      EXPECT_EQ(h.Width, 13);
      EXPECT_EQ(h.Height, height);
      EXPECT_EQ(h.BitCount, c.bitCount);
      EXPECT_EQ(h.SizeImage, bmp.ImageSize());
      EXPECT_EQ(h.ClrUsed, static_cast<std::uint32_t>(c.colors));
    }
  }
  // A bit count of 0 takes the screen's colour depth.
  EXPECT_EQ(TDIBitmap(13, 5, 0).BitCount(), ScreenColorDepth);
}

TEST(DIBitmap, BitFieldMasks) {
  TDIBitmap rgb565(4, 4, 16, {0xF800, 0x07E0, 0x001F});
  EXPECT_EQ(rgb565.Compression(), BitmapCompressionBitFields);
  EXPECT_EQ(rgb565.Masks(), (TBitMasks{0xF800, 0x07E0, 0x001F}));
  EXPECT_EQ(rgb565.InfoHeader().Compression, BitmapCompressionBitFields);
  TDIBitmap rgb101010(4, 4, 32, {0x3FF00000, 0x000FFC00, 0x000003FF});
  EXPECT_EQ(rgb101010.Compression(), BitmapCompressionBitFields);
}

TEST(DIBitmap, ColourTableIsClippedToItsSize) {
  TDIBitmap bmp(2, 2, 8);
  std::vector<TRGBQuad> colours(10);
  for (int i = 0; i < 10; ++i) colours[i] = {static_cast<std::uint8_t>(i), 2, 3, 0};
  // Ten colours written from index 250 into a 256-entry table fit only entries 250 to 255, so 6
  // are stored and entry 255 gets colours[5]. A start at or past the end, or below zero, stores
  // none.
  EXPECT_EQ(bmp.SetColorTable(250, colours), 6);
  EXPECT_EQ(bmp.ColorTable()[255], (TRGBQuad{5, 2, 3, 0}));
  EXPECT_EQ(bmp.ColorTable()[249], TRGBQuad{});
  EXPECT_EQ(bmp.SetColorTable(256, colours), 0);
  EXPECT_EQ(bmp.SetColorTable(-1, colours), 0);
  TDIBitmap twoColours(2, 2, 1);
  EXPECT_EQ(twoColours.SetColorTable(0, colours), 2);
  TDIBitmap trueColour(2, 2, 24);
  EXPECT_EQ(trueColour.SetColorTable(0, colours), 0);
}

struct TBadCase {
  const char* name;
  std::int32_t width, height;
  int bitCount;
  TBitMasks masks;
};

TEST(DIBitmap, RefusesBadFormatsWithAClearError) {
  // One column over 16384 × 16384 is refused, and 65536 × 65536 is exactly 2^32, so a 32-bit pixel
  // count would wrap to 0. Masks are refused at 24 and 8 bits and at 16 and 32 bits whenever one
  // has a gap, spills past the pixel or overlaps another.
  const TBadCase cases[] = {
      {"negative width", -1, 10, 24, {}},
      {"most negative height", 10, INT_MIN, 24, {}},
      {"over the pixel limit", 16385, 16384, 1, {}},
      {"32-bit product wraps to 0", 65536, 65536, 8, {}},
      {"huge both ways", INT_MAX, INT_MAX, 32, {}},
      {"depth 2", 4, 4, 2, {}},
      {"depth 12", 4, 4, 12, {}},
      {"masks at 24 bits", 4, 4, 24, {0xFF0000, 0xFF00, 0xFF}},
      {"masks at 8 bits", 4, 4, 8, {0xE0, 0x1C, 0x03}},
      {"mask with a hole", 4, 4, 16, {0xF801, 0x07E0, 0x001F}},
      {"mask wider than the pixel", 4, 4, 16, {0x1F0000, 0x07E0, 0x001F}},
      {"overlapping masks", 4, 4, 32, {0xFF0000, 0xFFFF00, 0xFF}},
  };
  for (const TBadCase& c : cases) {
    try {
      TDIBitmap bmp(c.width, c.height, c.bitCount, c.masks);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const EBitmapError& e) {
      // Only checks that the message carries some text, more than 10 characters.
      EXPECT_GT(std::string(e.what()).size(), 10u) << c.name;
    }
  }
  // The limit itself is allowed, also upside down; zero sizes give no pixels.
  EXPECT_EQ(TDIBitmap(16384, -16384, 1).ImageSize(), 16384u * 2048u);
  EXPECT_EQ(TDIBitmap(0, 100, 24).ImageSize(), 0u);
  EXPECT_EQ(TDIBitmap(100, 0, 24).ImageSize(), 0u);
  // StrideFor works in 64 bits: INT_MAX pixels at 24 bits is 6442450941 bytes, which rounds up to
  // the next multiple of 4, 6442450944.
  EXPECT_EQ(TDIBitmap::StrideFor(INT_MAX, 32), std::uint64_t{INT_MAX} * 4) << "no 32-bit overflow";
  EXPECT_EQ(TDIBitmap::StrideFor(INT_MAX, 24), 6442450944u);
}

TEST(DIBitmap, CallerMemoryCloneAndMove) {
  // Three pixels at 32 bits make a 12-byte stride, so 3 rows need 36 bytes; 37 is accepted with
  // one byte to spare, 35 is refused, and row 1 starts at memory[12].
  std::vector<std::uint8_t> memory(3 * 12 + 1, 7);
  TDIBitmap external(3, 3, 32, {}, memory);
  EXPECT_EQ(external.Bits().data(), memory.data());
  external.ScanLine(1)[0] = 1;
  EXPECT_EQ(memory[12], 1);
  std::vector<std::uint8_t> small(35);
  EXPECT_THROW(TDIBitmap(3, 3, 32, {}, small), EBitmapError);

  // Clone copies the pixels into storage of its own, so writes to the copy leave the caller's
  // memory as it was.
  TDIBitmap copy = external.Clone();
  EXPECT_NE(copy.Bits().data(), memory.data());
  EXPECT_TRUE(std::equal(copy.Bits().begin(), copy.Bits().end(), memory.begin()));
  copy.ScanLine(0)[0] = 9;
  EXPECT_EQ(memory[0], 7);

  TDIBitmap paletted(5, 5, 4);
  TRGBQuad red{0, 0, 255, 0};
  paletted.SetColorTable(3, std::span(&red, 1));
  // Moving carries the colour table and rows across and leaves the source with no pixels.
  TDIBitmap moved = std::move(paletted);
  EXPECT_EQ(moved.ColorTable()[3], red);
  EXPECT_EQ(moved.Rows(), 5);
  EXPECT_EQ(paletted.ImageSize(), 0u) << "the source is left empty";  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(paletted.Bits().empty());
  TDIBitmap clone = moved.Clone();
  EXPECT_EQ(clone.ColorTable()[3], red);
}

}  // namespace
}  // namespace glint
