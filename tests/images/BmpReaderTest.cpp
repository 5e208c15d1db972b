/*
 * Checks TBMPReader against BMP files built in memory. Decode cases cover each bit depth,
 * compression, row order and header kind. Each compares the decoded colours top row first, both
 * directly and after a save and reload. Hostile cases must raise EImageError whose text contains a
 * given fragment. Further tests cover palette handling, masked formats, the fourth byte as alpha,
 * CopyRect, SetFormat, loading from platform bitmaps, and pixels held in caller memory.
 */
#include <gtest/gtest.h>

#include <climits>

#include "images/BmpBuilder.h"
#include "media/ImageReader.h"
#include "platform/Streams.h"

namespace glint::test {
namespace {

// Packs an entry as 0x00RRGGBB, the form TopFirstColors returns, so expected lists can be built
// from palettes.
std::uint32_t ColorOf(const TRGBQuad& c) { return (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | c.Blue; }

std::vector<std::uint32_t> ThroughPalette(const std::vector<TRGBQuad>& palette, const std::vector<std::uint32_t>& indices) {
  std::vector<std::uint32_t> out;
  // Indices are used unchecked and must lie within the palette.
  for (auto i : indices) out.push_back(ColorOf(palette[i]));
  return out;
}

TBMPReader Load(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream(bytes);
  TBMPReader bmp;
  bmp.LoadFromStream(stream);
  return bmp;
}

// ---------------------------------------------------------------------------------------------
// Decoding: one file per depth, compression, row order and header kind.

struct DecodeCase {
  std::string name;
  BmpFile file;
  std::vector<std::uint32_t> expected;  // colours, top row first
};

// Gives gtest the case name to print instead of a dump of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

BmpFile Indexed(int w, int h, int bits, std::vector<TRGBQuad> palette, const std::vector<std::uint32_t>& topFirst) {
  BmpFile f;
  f.Width = w;
  f.Height = h;
  f.BitCount = static_cast<std::uint16_t>(bits);
  f.Palette = std::move(palette);
  // A negative height stands for a top-down file, so |h| rows are packed in top-first order.
  f.Pixels = PackRows(w, h < 0 ? -h : h, bits, h < 0, topFirst);
  return f;
}

BmpFile Direct(int w, int h, int bits, const std::vector<std::uint32_t>& topFirst) {
  BmpFile f;
  f.Width = w;
  f.Height = h;
  f.BitCount = static_cast<std::uint16_t>(bits);
  f.Pixels = PackRows(w, h < 0 ? -h : h, bits, h < 0, topFirst);
  return f;
}

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  auto pal2 = RampPalette(2), pal16 = RampPalette(16), pal256 = RampPalette(256), pal3 = RampPalette(3);

  std::vector<std::uint32_t> bits1;
  // Integer division gives an uneven pattern: i = 0..3 gives 0, 0, 0, 1. With 10 columns, each
  // 4-byte row has 6 unused bits in its second byte.
  for (int i = 0; i < 30; ++i) bits1.push_back((i * 7 / 3) & 1);
  cases.push_back({"OneBit", Indexed(10, 3, 1, pal2, bits1), ThroughPalette(pal2, bits1)});

  std::vector<std::uint32_t> bits4;
  // Width 5 at 4 bits leaves the low nibble of the third byte of each row unused.
  for (int i = 0; i < 15; ++i) bits4.push_back((i * 5 + 3) % 16);
  cases.push_back({"FourBitTopDown", Indexed(5, -3, 4, pal16, bits4), ThroughPalette(pal16, bits4)});

  std::vector<std::uint32_t> bits8{0, 7, 200, 255, 1, 128};
  // Width 3 at 8 bits leaves one padding byte per row.
  cases.push_back({"EightBit", Indexed(3, 2, 8, pal256, bits8), ThroughPalette(pal256, bits8)});

  {
    std::vector<std::uint32_t> idx{2, 0, 1, 1};
    BmpFile f = Indexed(2, 2, 8, pal3, idx);
    // The 124-byte header is zero past its first fields, and ClrUsed 3 alone gives the table
    // length; the pixels follow right after 3 four-byte entries.
    f.HeaderSize = 124;
    f.ClrUsed = 3;
    cases.push_back({"EightBitV5ThreeColours", f, ThroughPalette(pal3, idx)});
  }
  {
    BmpFile f = Indexed(3, 2, 8, pal256, bits8);
    // Core header: 16-bit width and height, and 256 three-byte palette entries.
    f.HeaderSize = 12;
    cases.push_back({"CoreHeader", f, ThroughPalette(pal256, bits8)});
  }

  // 16 bits: 5-5-5 without masks, 5-6-5 with masks; components widen by repeating their bits.
  cases.push_back({"Rgb555", Direct(3, 2, 16, {0x7C00, 0x03E0, 0x001F, 0x4210, 0xFFFF, 0x0000}),
                   {0xFF0000, 0x00FF00, 0x0000FF, 0x848484, 0xFFFFFF, 0x000000}});
  {
    // At 5-6-5, 0x8410 has red 0x10, green 0x20 and blue 0x10. Five bits 10000 repeat to 0x84 and
    // six bits 100000 to 0x82, giving 0x848284. 0x0020 is green 1, which widens to 0x04. At 5-5-5
    // above, 0x4210 gives 0x10 in each component, hence 0x848484.
    BmpFile f = Direct(3, 2, 16, {0xF800, 0x07E0, 0x001F, 0x8410, 0x0020, 0xFFFF});
    f.Compression = BI_BITFIELDS;
    // With a 40-byte header, MakeBmp writes these masks after the header rather than inside it.
    f.Masks[0] = 0xF800, f.Masks[1] = 0x07E0, f.Masks[2] = 0x001F;
    std::vector<std::uint32_t> colours{0xFF0000, 0x00FF00, 0x0000FF, 0x848284, 0x000400, 0xFFFFFF};
    cases.push_back({"Rgb565MasksAfterHeader", f, colours});
    f = Direct(3, -2, 16, {0xF800, 0x07E0, 0x001F, 0x8410, 0x0020, 0xFFFF});
    f.Compression = BI_BITFIELDS;
    f.Masks[0] = 0xF800, f.Masks[1] = 0x07E0, f.Masks[2] = 0x001F;
    // At 124 bytes the masks go inside the header instead.
    f.HeaderSize = 124;
    cases.push_back({"Rgb565V5TopDown", f, colours});
  }

  std::vector<std::uint32_t> rgb{0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456, 0xABCDEF, 0x7F7F7F};
  // 3 pixels of 3 bytes fill 9 bytes, padded to 12 per row.
  cases.push_back({"TwentyFourBit", Direct(3, 3, 24, rgb), rgb});
  cases.push_back({"TwentyFourBitTopDown", Direct(3, -3, 24, rgb), rgb});
  {
    std::vector<std::uint32_t> argb{0xFF102030, 0x00FF0000, 0x8000FF00, 0x12345678};
    std::vector<std::uint32_t> colours;
    // The fourth byte of a plain 32-bit pixel is not part of the colour.
    for (auto v : argb) colours.push_back(v & 0xFFFFFF);
    cases.push_back({"ThirtyTwoBit", Direct(2, 2, 32, argb), colours});
    // Masks with red in the low byte: the pixel value is 0x00BBGGRR.
    BmpFile f = Direct(2, 2, 32, {0x00302010, 0x000000FF, 0x0000FF00, 0x00563412});
    f.Compression = BI_BITFIELDS;
    // A 108-byte header carries the masks inside it.
    f.HeaderSize = 108;
    f.Masks[0] = 0x000000FF, f.Masks[1] = 0x0000FF00, f.Masks[2] = 0x00FF0000;
    cases.push_back({"ThirtyTwoSwappedMasksV4", f, {0x102030, 0xFF0000, 0x00FF00, 0x123456}});
  }

  // RLE8, 6 x 3. Memory row 0: run of 3, literal of 3 (padded), end of line. Row 1: run of 2,
  // then a delta of 2 right and 1 up. Row 2 from column 4: run of 2, end of line, end of bitmap.
  const std::vector<std::uint8_t> rle8{3, 9, 0, 3, 1, 2, 3, 0, 0, 0, 2, 5, 0, 2, 2, 1, 2, 11, 0, 0, 0, 1};
  const std::vector<std::uint32_t> row0{9, 9, 9, 1, 2, 3}, row1{5, 5, 0, 0, 0, 0}, row2{0, 0, 0, 0, 11, 11};
  auto concat = [](std::initializer_list<std::vector<std::uint32_t>> rows) {
    std::vector<std::uint32_t> out;
    for (auto& r : rows) out.insert(out.end(), r.begin(), r.end());
    return out;
  };
  {
    BmpFile f = Indexed(6, 3, 8, pal256, {});
    f.Compression = BI_RLE8;
    f.Pixels = rle8;
    // A bottom-up file decodes its first row as the bottom, so the top-first list begins with
    // row2; cells the delta jumps over read as index 0.
    cases.push_back({"Rle8", f, ThroughPalette(pal256, concat({row2, row1, row0}))});
    // The same bytes as a top-down file: the first decoded row is now the top.
    f.Height = -3;
    cases.push_back({"Rle8TopDown", f, ThroughPalette(pal256, concat({row0, row1, row2}))});
  }
  {
    // RLE4, 7 x 2: runs alternate their two nibbles; a literal of 5 takes 3 bytes plus a pad byte.
    BmpFile f = Indexed(7, 2, 4, pal16, {});
    f.Compression = BI_RLE4;
    f.Pixels = {5, 0x12, 2, 0x34, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 2, 0x67, 0, 1};
    // The first decoded row is the bottom: run 5 of 0x12 gives 1, 2, 1, 2, 1 and run 2 of 0x34
    // gives 3, 4. The literal 1 to 5 plus run 6, 7 forms the top row, listed first.
    cases.push_back({"Rle4", f, ThroughPalette(pal16, {1, 2, 3, 4, 5, 6, 7, 1, 2, 1, 2, 1, 3, 4})});
  }
  return cases;
}

// Parameterized over DecodeCases; every case runs both tests below.
class BmpDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(BmpDecode, GivesThePixelsTopRowFirst) {
  const DecodeCase& c = GetParam();
  TBMPReader bmp = Load(MakeBmp(c.file));
  EXPECT_EQ(bmp.Width(), c.file.Width);
  EXPECT_EQ(bmp.Height(), std::abs(c.file.Height));  // memory is bottom-up whatever the file said
  EXPECT_EQ(TopFirstColors(bmp), c.expected);
}

TEST_P(BmpDecode, SurvivesSaveAndLoad) {
  const DecodeCase& c = GetParam();
  TBMPReader bmp = Load(MakeBmp(c.file));
  TMemoryStream saved;
  // The reader writes its own file; reloading it must give the same colours and bit depth,
  // whatever compression the source used.
  bmp.SaveToStream(saved);
  TBMPReader again = Load(saved.Bytes());
  EXPECT_EQ(TopFirstColors(again), c.expected);
  EXPECT_EQ(again.BitCount(), bmp.BitCount());
}

INSTANTIATE_TEST_SUITE_P(Files, BmpDecode, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return info.param.name; });

// The header's pixel offset counts from the BMP's first byte, here stream position 3, not from the
// stream's start; the trailing 0xEE bytes follow the end-of-bitmap code.
TEST(BmpReader, ReadsFromTheStreamPositionAndStopsAtEndOfBitmap) {
  // A BMP embedded after other bytes, followed by more: offsets count from the BMP's start.
  BmpFile f = Indexed(6, 3, 8, RampPalette(256), {});
  f.Compression = BI_RLE8;
  // Rows of 6 with runs of 1, 2 and 3. The first decoded row is memory row 0, so (0, 0) is 1, and
  // (2, 5), the top row's last pixel, is 3.
  f.Pixels = {6, 1, 0, 0, 6, 2, 0, 0, 6, 3, 0, 1};
  std::vector<std::uint8_t> bytes{0xAA, 0xBB, 0xCC};
  auto bmpBytes = MakeBmp(f);
  bytes.insert(bytes.end(), bmpBytes.begin(), bmpBytes.end());
  bytes.insert(bytes.end(), {0xEE, 0xEE, 0xEE});
  TMemoryStream stream(bytes);
  stream.SetPosition(3);
  TBMPReader bmp;
  bmp.LoadFromStream(stream);
  EXPECT_EQ(bmp.GetPixelIndex(0, 0), 1);
  EXPECT_EQ(bmp.GetPixelIndex(2, 5), 3);
}

TEST(BmpReader, ToleratesMissingPaddingOfTheLastRowAndClampsColoursUsed) {
  BmpFile f = Indexed(3, 2, 8, RampPalette(256), {1, 2, 3, 4, 5, 6});
  f.ClrUsed = 1000;  // more than 8 bits can index: taken as 256
  // Rows are 4 bytes, 8 in all; dropping one removes the pad byte of the last row stored, the top
  // one.
  f.Pixels.resize(f.Pixels.size() - 1);
  TBMPReader bmp = Load(MakeBmp(f));
  EXPECT_EQ(bmp.PaletteCount(), 256);
  // Memory row 1 is the top row {1, 2, 3}, so column 2 reads 3.
  EXPECT_EQ(bmp.GetPixelIndex(1, 2), 3);
}

// ---------------------------------------------------------------------------------------------
// Hostile files: each must give EImageError naming the problem, without a crash or a huge allocation.

struct HostileCase {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::string message;  // part of the expected error text
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::vector<HostileCase> HostileCases() {
  std::vector<HostileCase> cases;
  auto with = [](auto change) {
    // Base file: 4 x 4 at 24 bits, 12-byte rows and 48 pixel bytes; each case changes one thing.
    BmpFile f = Direct(4, 4, 24, std::vector<std::uint32_t>(16, 0x123456));
    change(f);
    return MakeBmp(f);
  };
  auto rle = [](int w, int h, int bits, std::vector<std::uint8_t> data) {
    // A full palette for the depth, so only the RLE data can be at fault.
    BmpFile f = Indexed(w, h, bits, RampPalette(1 << bits), {});
    f.Compression = bits == 8 ? BI_RLE8 : BI_RLE4;
    f.Pixels = std::move(data);
    return MakeBmp(f);
  };
  auto good = with([](BmpFile&) {});

  cases.push_back({"Empty", {}, "file header"});
  cases.push_back({"NotBm", {'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0}, "signature"});
  // MakeBmp writes 40 bytes of fields, then truncates the header to 20.
  cases.push_back({"HeaderSize20", with([](BmpFile& f) { f.HeaderSize = 20; }), "info header size 20"});
  // The 14 file-header bytes plus 16 of the 40-byte info header.
  cases.push_back({"HeaderCut", {good.begin(), good.begin() + 30}, "info header"});
  // 65535 * 65535 pixels at 4 bytes is about 17 billion bytes, beyond 32 bits.
  cases.push_back({"SizeOverflowsLimit", with([](BmpFile& f) { f.Width = 65535, f.Height = 65535, f.BitCount = 32; }), "limit"});
  // 0x40000000 columns times 24 bits does not fit in 32 bits.
  cases.push_back({"WidthHuge", with([](BmpFile& f) { f.Width = 0x40000000; }), "width"});
  cases.push_back({"WidthZero", with([](BmpFile& f) { f.Width = 0; }), "width"});
  cases.push_back({"WidthNegative", with([](BmpFile& f) { f.Width = -4; }), "width"});
  cases.push_back({"HeightZero", with([](BmpFile& f) { f.Height = 0; }), "height"});
  // INT_MIN has no positive counterpart in int, so it cannot be negated into a top-down height.
  cases.push_back({"HeightMinimum", with([](BmpFile& f) { f.Height = INT_MIN; }), "height"});
  cases.push_back({"BitCount2", with([](BmpFile& f) { f.BitCount = 2; }), "bit count 2"});
  cases.push_back({"BitCount64", with([](BmpFile& f) { f.BitCount = 64; }), "bit count 64"});
  cases.push_back({"JpegInside", with([](BmpFile& f) { f.Compression = 4; }), "JPEG"});
  cases.push_back({"PngInside", with([](BmpFile& f) { f.Compression = 5; }), "PNG"});
  cases.push_back({"CompressionUnknown", with([](BmpFile& f) { f.Compression = 9; }), "compression 9"});
  cases.push_back({"Rle8At24Bits", with([](BmpFile& f) { f.Compression = BI_RLE8; }), "compression 1"});
  cases.push_back({"BitFieldsAt24Bits", with([](BmpFile& f) { f.Compression = BI_BITFIELDS; }), "compression 3"});
  auto masked = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return with([=](BmpFile& f) {
      f.BitCount = 16, f.Compression = BI_BITFIELDS;
      f.Masks[0] = r, f.Masks[1] = g, f.Masks[2] = b;
    });
  };
  cases.push_back({"MaskZero", masked(0xF800, 0, 0x1F), "masks"});
  // 0x0FE0 & 0xF800 is 0x0800.
  cases.push_back({"MasksOverlap", masked(0xF800, 0x0FE0, 0x1F), "masks overlap"});
  // 0x06E0 sets bits 10, 9 and 7 to 5, leaving bit 8 clear between them.
  cases.push_back({"MaskWithAGap", masked(0xF800, 0x06E0, 0x1F), "masks"});
  // 0x1F0000 lies above the 16 bits of the pixel.
  cases.push_back({"MaskOutsidePixel", masked(0x1F0000, 0x07E0, 0x1F), "masks"});
  // Only 10 entries and no pixel bytes follow the header, so a table sized for 8 bits runs past
  // the end of the file.
  cases.push_back({"PaletteCut", MakeBmp(Indexed(2, 2, 8, RampPalette(10), {})), "colour table"});
  {
    BmpFile f = Indexed(2, 2, 8, RampPalette(4), {});
    // Only 4 entries are present, so even a count limited to 256 leaves the table short.
    f.ClrUsed = 0xFFFFFFFF;
    cases.push_back({"PaletteCountHuge", MakeBmp(f), "colour table"});
  }
  cases.push_back({"PixelOffsetPastEnd", with([](BmpFile& f) { f.PixelOffset = 0x7FFFFFF0; }), "offset"});
  // 13 bytes is more than a whole 12-byte row, unlike the single missing pad byte accepted
  // earlier.
  cases.push_back({"PixelsCut", with([](BmpFile& f) { f.Pixels.resize(f.Pixels.size() - 13); }), "pixel data"});
  // Needs 24000 * 8000 = 192000000 bytes while the file holds 48, so the error must come before
  // any allocation of that size.
  cases.push_back({"HugeBitmapTinyFile", with([](BmpFile& f) { f.Width = 8000, f.Height = 8000; }), "pixel data"});
  // A run of 5 in a row of 4.
  cases.push_back({"Rle8RunPastRow", rle(4, 2, 8, {5, 1, 0, 1}), "end of row 0"});
  // Run 2 plus a literal of 3 makes 5 in a row of 4.
  cases.push_back({"Rle8LiteralPastRow", rle(4, 2, 8, {2, 1, 0, 3, 1, 2, 3, 0, 0, 1}), "end of row 0"});
  // A delta 2 rows up from row 0 reaches row 2 of a 2-row picture.
  cases.push_back({"Rle8DeltaPastLastRow", rle(4, 2, 8, {0, 2, 0, 2, 1, 1, 0, 1}), "delta"});
  // A delta 5 columns right, past width 4.
  cases.push_back({"Rle8DeltaPastRowEnd", rle(4, 2, 8, {0, 2, 5, 0, 0, 1}), "delta"});
  // End of line after a full row moves to row 1 of a 1-row picture, where the next run has no
  // room.
  cases.push_back({"Rle8PastLastRow", rle(4, 1, 8, {4, 1, 0, 0, 1, 1, 0, 1}), "last row"});
  // The literal announces 4 bytes but only 2 follow.
  cases.push_back({"Rle8LiteralCut", rle(4, 2, 8, {0, 4, 1, 2}), "truncated"});
  // The delta has its column byte but no row byte.
  cases.push_back({"Rle8DeltaCut", rle(4, 2, 8, {0, 2, 1}), "truncated"});
  // At 4 bits the counts are in pixels: 4 pixels in a row of 3, here by run and next by literal.
  cases.push_back({"Rle4RunPastRow", rle(3, 2, 4, {4, 0x12, 0, 1}), "end of row 0"});
  cases.push_back({"Rle4LiteralPastRow", rle(3, 2, 4, {0, 4, 0x12, 0x34, 0, 1}), "end of row 0"});
  return cases;
}

class BmpHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(BmpHostile, GivesAClearError) {
  const HostileCase& c = GetParam();
  try {
    // Any exception of another type escapes the catch and fails the test.
    Load(c.bytes);
    FAIL() << "no error for " << c.name;
  } catch (const EImageError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpHostile, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Palette handling

TEST(BmpPalette, OrdinaryPaletteBecomesOpaqueAndMixedFourthBytesMarkTheTransparentEntry) {
  auto palette = RampPalette(256);  // fourth bytes all 0: an ordinary palette
  TBMPReader plain = Load(MakeBmp(Indexed(2, 1, 8, palette, {0, 1})));
  // All fourth bytes 0 mean no transparency, and the reader turns them into 255.
  EXPECT_EQ(plain.TransparentIndex(), -1);
  EXPECT_EQ(plain.Palette()[5].Reserved, 255);

  for (auto& c : palette) c.Reserved = 255;
  palette[7].Reserved = 0;
  palette[9].Reserved = 0;
  TBMPReader mixed = Load(MakeBmp(Indexed(2, 1, 8, palette, {0, 1})));
  // Entries 7 and 9 both have 0, and the lower index is reported.
  EXPECT_EQ(mixed.TransparentIndex(), 7);
  EXPECT_EQ(mixed.Palette()[7].Reserved, 0);
}

TEST(BmpPalette, CountColorsCompactsUsedEntriesInOrder) {
  auto palette = RampPalette(256);
  for (auto& c : palette) c.Reserved = 255;
  palette[200].Reserved = 0;  // transparent entry, used
  // 5 x 2 so rows carry 3 bytes of padding that must not count as colour 0.
  std::vector<std::uint32_t> idx{200, 7, 7, 0, 200, 0, 0, 7, 200, 200};
  TBMPReader bmp = Load(MakeBmp(Indexed(5, 2, 8, palette, idx)));
  ASSERT_EQ(bmp.TransparentIndex(), 200);
  // Only indices 0, 7 and 200 appear; the 3 padding bytes of each 8-byte row are not counted as
  // pixels.
  EXPECT_EQ(bmp.CountColors(), 3);
  EXPECT_EQ(bmp.Palette()[0], palette[0]);
  EXPECT_EQ(bmp.Palette()[1], palette[7]);
  EXPECT_EQ(bmp.Palette()[2], palette[200]);
  // Entries keep their relative order, and the transparent index follows its entry from 200 to 2.
  EXPECT_EQ(bmp.TransparentIndex(), 2);
  std::vector<int> renumbered;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) renumbered.push_back(bmp.GetPixelIndex(1 - y, x));
  EXPECT_EQ(renumbered, (std::vector<int>{2, 1, 1, 0, 2, 0, 0, 1, 2, 2}));
}

TEST(BmpPalette, CountColorsOfOtherDepths) {
  struct Case {
    int bits;
    std::vector<std::uint32_t> values;
    int expected;
  } cases[] = {
      {1, {0, 0, 0}, 1},
      {1, {0, 1, 0}, 2},
      {4, {3, 3, 9, 15}, 3},
      {8, {1, 1, 1}, 2},  // a single colour at index 1 keeps a two-entry table
      {16, {0x7C00, 0x7C00, 0x8000 | 0x7C00, 0x001F}, 2},  // the unused top bit does not count
      {24, {0x010203, 0x010203, 0x010204, 0xFFFFFF}, 3},
      {32, {0xFF010203, 0x00010203, 0x7F000000}, 2},  // the fourth byte does not count
  };
  for (const Case& c : cases) {
    int w = static_cast<int>(c.values.size());
    // Depths up to 8 get a full palette, so only the pixel values decide the count.
    BmpFile f = c.bits <= 8 ? Indexed(w, 1, c.bits, RampPalette(1 << c.bits), c.values) : Direct(w, 1, c.bits, c.values);
    TBMPReader bmp = Load(MakeBmp(f));
    EXPECT_EQ(bmp.CountColors(), c.expected) << c.bits << " bits";
  }
}

TEST(BmpPalette, SetPixelPicksTheNearestEntryLowestIndexOnTies) {
  TBMPReader bmp;
  // 4 bits gives a 16-entry palette, all of which is set below.
  bmp.SetFormat(2, 1, 4);
  auto& p = bmp.Palette();
  p[0] = {0, 0, 0, 255};
  p[1] = {10, 10, 10, 255};
  p[2] = {20, 20, 20, 255};
  // Entry 3 repeats entry 1, so the first pixel exercises the tie rule.
  p[3] = {10, 10, 10, 255};
  for (int i = 4; i < 16; ++i) p[i] = {200, 200, 200, 255};
  bmp.SetPixel(0, 0, 0x0C0C0C);  // distance 6 to entries 1 and 3, 24 to entry 2
  EXPECT_EQ(bmp.GetPixelIndex(0, 0), 1);
  bmp.SetPixel(0, 1, 0x0F0F0F);  // 15 from entry 1, 15 from entry 2: the lower wins
  EXPECT_EQ(bmp.GetPixelIndex(0, 1), 1);
}

// ---------------------------------------------------------------------------------------------
// Pixel access and copies

TEST(BmpPixels, MaskedFormatsPackAndWidenComponents) {
  struct Case {
    int r, g, b;
    std::uint32_t in, out;
  } cases[] = {
      {5, 6, 5, 0xFFFFFF, 0xFFFFFF}, {5, 6, 5, 0x000000, 0x000000}, {5, 6, 5, 0x808080, 0x848284},
      {5, 5, 5, 0x0A0B0C, 0x080808}, {8, 8, 8, 0x123456, 0x123456}, {1, 1, 1, 0x80FF7F, 0xFFFF00},
  };
  for (const Case& c : cases) {
    TBMPReader bmp;
    // Components totalling more than 16 bits need a 32-bit pixel.
    int bits = c.r + c.g + c.b > 16 ? 32 : 16;
    bmp.SetFormat(3, 2, bits, c.r, c.g, c.b);
    EXPECT_EQ(bmp.Compression(), BI_BITFIELDS);
    bmp.SetPixel(1, 2, c.in);
    // Trace for 5-6-5 and 0x808080: red 0x80 >> 3 = 16 widens to 0x84, and green 0x80 >> 2 = 32
    // widens to 0x82. At 1 bit per component only each top bit survives, so 0x80FF7F gives
    // 0xFFFF00.
    EXPECT_EQ(bmp.GetPixel(1, 2), c.out) << c.r << c.g << c.b << " " << std::hex << c.in;
  }
}

TEST(BmpPixels, SetPixelKeepsTheFourthByteAndFillClearsIt) {
  TBMPReader bmp;
  bmp.SetFormat(2, 2, 32);
  bmp.SetAlpha(0x80);
  bmp.SetPixel(0, 0, 0x112233);
  // Byte 3 of row 0 is the fourth byte of pixel 0.
  EXPECT_EQ(bmp.ScanLine(0)[3], 0x80);
  EXPECT_EQ(bmp.GetPixel(0, 0), 0x112233u);
  // After Fill no fourth byte holds alpha.
  bmp.Fill(0x445566);
  EXPECT_FALSE(bmp.HasAlphaValues());
  EXPECT_EQ(bmp.GetPixel(1, 1), 0x445566u);
}

TEST(BmpPixels, AlphaOperations) {
  TBMPReader bmp;
  bmp.SetFormat(3, 2, 32);
  bmp.SetPixel(0, 0, 0x010000);
  bmp.SetPixel(1, 2, 0x000001);
  bmp.SetAlphaForNonBlack(0xC0);
  EXPECT_EQ(bmp.ScanLine(0)[3], 0xC0);
  // Pixel (0, 1) stayed black and gets 0.
  EXPECT_EQ(bmp.ScanLine(0)[7], 0);
  // Byte 11 is the fourth byte of pixel 2 in row 1.
  EXPECT_EQ(bmp.ScanLine(1)[11], 0xC0);

  TBMPReader mask;
  mask.SetFormat(3, 2, 8);
  mask.ScanLine(1)[1] = 0x42;
  // Each 8-bit mask index becomes the fourth byte of the matching pixel, so mask zeros clear the
  // 0xC0 set above.
  bmp.CopyAlphaFrom(mask);
  EXPECT_EQ(bmp.ScanLine(1)[7], 0x42);
  EXPECT_EQ(bmp.ScanLine(0)[3], 0);

  TBMPReader wrong;
  wrong.SetFormat(2, 2, 8);
  // A mask of a different size is rejected.
  EXPECT_THROW(bmp.CopyAlphaFrom(wrong), EImageError);
  TBMPReader opaque;
  opaque.SetFormat(2, 2, 24);
  EXPECT_FALSE(opaque.HasAlphaValues());
}

TEST(BmpPixels, CopyRectClipsAndConvertsBetweenDepths) {
  TBMPReader src;
  src.SetFormat(4, 3, 24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(2 - y, x, 0x100000u * (y + 1) + 0x10u * (x + 1));  // top-row coordinates
  TBMPReader dst;
  dst.SetFormat(3, 3, 32);
  // Source block from (1, 1), 10 x 10, to (-1, 0): clipped to columns 2..3 of rows 1..2.
  dst.CopyRect(-1, 0, src, 1, 1, 10, 10);
  auto top = TopFirstColors(dst);
  // Cells outside the clipped block keep the zero they were created with, and the 24-bit source
  // lands in 32-bit pixels.
  EXPECT_EQ(top, (std::vector<std::uint32_t>{0x200030, 0x200040, 0, 0x300030, 0x300040, 0, 0, 0, 0}));

  TBMPReader same;
  same.SetFormat(4, 3, 24);
  same.CopyRect(0, 0, src, 0, 0, 4, 3);
  // Same depth and full size give an exact copy.
  EXPECT_EQ(TopFirstColors(same), TopFirstColors(src));
}

TEST(BmpPixels, SetFormatRejectsImplausibleSizesAndKeepsPixelsWhenUnchanged) {
  TBMPReader bmp;
  EXPECT_THROW(bmp.SetFormat(65535, 65535, 32), EImageError);
  EXPECT_THROW(bmp.SetFormat(0, 5, 8), EImageError);
  // 24 component bits do not fit a 16-bit pixel.
  EXPECT_THROW(bmp.SetFormat(4, 4, 16, 8, 8, 8), EImageError);
  bmp.SetFormat(4, 4, 16, 5, 6, 5);
  bmp.SetPixel(2, 2, 0xFFFFFF);
  // Repeating the same format keeps the pixels, while a different mask layout below resets them to
  // 0.
  bmp.SetFormat(4, 4, 16, 5, 6, 5);
  EXPECT_EQ(bmp.GetPixel(2, 2), 0xFFFFFFu);
  bmp.SetFormat(4, 4, 16);
  EXPECT_EQ(bmp.GetPixel(2, 2), 0u);
  // Row 4 is past the last row of a 4-row bitmap.
  EXPECT_THROW(bmp.GetPixel(4, 0), std::out_of_range);
}

}  // namespace
}  // namespace glint::test

namespace glint::test {
namespace {

TEST(BmpPixels, PlatformBitmapsAreCopiedBottomUp) {
  // A top-down 8-bit platform bitmap with a palette whose fourth bytes mark entry 2 transparent.
  TDIBitmap dib(2, -2, 8);
  std::vector<TRGBQuad> table(256, TRGBQuad{0, 0, 0, 255});
  table[1] = {0x30, 0x20, 0x10, 255};
  table[2] = {0, 0, 0, 0};
  // Entry 2 alone has fourth byte 0 among 255s, so it is taken as transparent.
  dib.SetColorTable(0, table);
  dib.ScanLine(0)[0] = 1;  // top row
  dib.ScanLine(1)[1] = 2;  // bottom row
  TBMPReader bmp;
  bmp.LoadFromBitmapHandle(dib);
  EXPECT_EQ(bmp.Height(), 2);
  EXPECT_EQ(bmp.GetPixel(1, 0), 0x102030u);  // memory row 1 is the top
  // The bottom row's pixel 1 is in memory row 0.
  EXPECT_EQ(bmp.GetPixelIndex(0, 1), 2);
  EXPECT_EQ(bmp.TransparentIndex(), 2);

  TDIBitmap rgb565(3, 1, 16, TBitMasks{0xF800, 0x07E0, 0x001F});
  rgb565.ScanLine(0)[2] = 0xE0;  // pixel 1 = 0x07E0, green
  rgb565.ScanLine(0)[3] = 0x07;
  bmp.LoadFromBitmapHandle(rgb565);
  // The masks come from the platform bitmap, so 0x07E0 decodes as full green.
  EXPECT_EQ(bmp.GetPixel(0, 1), 0x00FF00u);
}

TEST(BmpPixels, CallerMemoryHoldsThePixels) {
  TBitmapInfo info;
  info.Header.Width = 3;
  info.Header.Height = 2;
  info.Header.BitCount = 24;
  // 3 pixels of 3 bytes padded to 12 per row, 24 bytes for 2 rows.
  std::vector<std::uint8_t> memory(2 * 12, 0xAA);
  TBMPReader bmp;
  bmp.SetBitmapInfoAndBits(info, memory);
  EXPECT_EQ(bmp.GetPixel(1, 2), 0xAAAAAAu);  // the caller's bytes are the picture
  bmp.SetPixel(0, 1, 0x123456);
  // Row 0, column 1 starts at byte 3, blue first: 0x56 at 3 and 0x12 at 5.
  EXPECT_EQ(memory[3], 0x56);
  EXPECT_EQ(memory[5], 0x12);
  std::vector<std::uint8_t> tooSmall(10);
  // 10 bytes cannot hold the 24 the info describes.
  EXPECT_THROW(bmp.SetBitmapInfoAndBits(info, tooSmall), EImageError);
}

}  // namespace
}  // namespace glint::test
