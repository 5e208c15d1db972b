/*
 * Checks how TFlashImage turns image files into SWF bitmap tags. Each image is written through a
 * TBitsEngine, parsed back with ReadTags and checked field by field. BMP files become lossless
 * tags with compacted colour tables, and their inflated pixel data is compared byte by byte. JPEG
 * files are referenced, re-encoded when progressive, or joined with an alpha plane. The last tests
 * cover load errors, the loader hooks, and how TFlashMovie numbers images, raises its version and
 * moves resources.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "images/BmpBuilder.h"
#include "images/ImageTestSupport.h"
#include "media/JPEGImage.h"
#include "movie/FlashObjects.h"
#include "swf/tags/SWFObjects.h"

namespace glint::test {
namespace {

// The tag an image writes, read back.
std::unique_ptr<TSWFObject> WrittenTag(TFlashImage& image, Bytes* bytes = nullptr) {
  TMemoryStream out;
  TBitsEngine be(out);
  image.WriteToStream(be);
  if (bytes) *bytes = out.Bytes();
  // Exactly one tag is expected; at(0) throws rather than reading an empty list.
  auto tags = ReadTags(out.Bytes());
  EXPECT_EQ(tags.size(), 1u);
  return std::move(tags.at(0));
}

Bytes RGB(const TRGBQuad& c) { return {c.Red, c.Green, c.Blue}; }
// The colour multiplied by the alpha, as bitmaps with alpha store it.
Bytes RGB(const TRGBQuad& c, int alpha) {
  // Rounds to nearest. Colour 0x10 with alpha 0x80 gives (2048 + 127) / 255 = 8, and at alpha 1,
  // red 255 stays 1 while 3 and 4 drop to 0.
  auto times = [alpha](int v) { return static_cast<std::uint8_t>((v * alpha + 127) / 255); };
  return {times(c.Red), times(c.Green), times(c.Blue)};
}

// ---------------------------------------------------------------------------------------------
// BMP files to lossless tags

struct LosslessCase {
  std::string name;
  BmpFile file;
  std::uint16_t code;  // 20 or 36
  // 3 for colour-mapped data, 4 for 16-bit and 5 for 24- and 32-bit, as the cases below use.
  std::uint8_t format;
  // Entries minus one: 3 colours give 2, and 7 give 6.
  std::uint8_t tableSize;
  Bytes raw;  // the inflated pixel data
};

void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.name; }

std::vector<LosslessCase> LosslessCases() {
  std::vector<LosslessCase> cases;
  auto ramp = RampPalette(256);
  auto indexed = [](int w, int h, int bits, std::vector<TRGBQuad> palette, std::vector<std::uint32_t> idx) {
    BmpFile f;
    f.Width = w, f.Height = h, f.BitCount = static_cast<std::uint16_t>(bits);
    f.Palette = std::move(palette);
    // Always bottom-up, so h must be positive here.
    f.Pixels = PackRows(w, h, bits, false, idx);
    return f;
  };
  auto direct = [](int w, int h, int bits, std::vector<std::uint32_t> values) {
    BmpFile f;
    f.Width = w, f.Height = h, f.BitCount = static_cast<std::uint16_t>(bits);
    f.Pixels = PackRows(w, h < 0 ? -h : h, bits, h < 0, values);
    return f;
  };

  // Colours 0, 7 and 200 only: a three-entry table in their order, pixels renumbered, rows padded
  // to 8 bytes.
  std::vector<std::uint32_t> idx{0, 7, 200, 7, 0, 200, 200, 0, 7, 7};
  // Data rows come top row first: the top row 0, 7, 200, 7, 0 becomes 0, 1, 2, 1, 0 plus 3 zero
  // bytes.
  cases.push_back({"EightBitThreeColours", indexed(5, 2, 8, ramp, idx), 20, 3, 2,
                   Concat({RGB(ramp[0]), RGB(ramp[7]), RGB(ramp[200]), {0, 1, 2, 1, 0, 0, 0, 0, 2, 2, 0, 1, 1, 0, 0, 0}})});
  {
    // Fourth bytes mixing 0 and 255: entry 7 is transparent, written as 0, 0, 0, 0.
    auto palette = ramp;
    for (auto& c : palette) c.Reserved = 255;
    palette[7].Reserved = 0;
    // With alpha, table entries take 4 bytes, colour then alpha, and the opaque ones get 255.
    cases.push_back({"EightBitTransparentEntry", indexed(5, 2, 8, palette, idx), 36, 3, 2,
                     Concat({RGB(ramp[0]), {255, 0, 0, 0, 0}, RGB(ramp[200]), {255, 0, 1, 2, 1, 0, 0, 0, 0, 2, 2, 0, 1, 1, 0, 0, 0}})});
  }
  {
    // Indices 3, 9 and 15 become 0, 1 and 2, and 5 bytes are padded to 8.
    BmpFile f = indexed(5, 1, 4, RampPalette(16), {3, 3, 9, 15, 9});
    auto p = RampPalette(16);
    cases.push_back({"FourBit", f, 20, 3, 2, Concat({RGB(p[3]), RGB(p[9]), RGB(p[15]), {0, 0, 1, 2, 1, 0, 0, 0}})});
    auto p2 = RampPalette(2);
    // 2 colours give table size 1, and 10 pixels are padded to 12 bytes.
    f = indexed(10, 1, 1, p2, {0, 1, 1, 0, 0, 0, 0, 0, 0, 1});
    cases.push_back({"OneBit", f, 20, 3, 1, Concat({RGB(p2[0]), RGB(p2[1]), {0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0}})});
  }
  {
    // RLE8 from the reader tests: seven colours, renumbered in index order.
    BmpFile f = indexed(6, 3, 8, ramp, {});
    f.Compression = BI_RLE8;
    f.Pixels = {3, 9, 0, 3, 1, 2, 3, 0, 0, 0, 2, 5, 0, 2, 2, 1, 2, 11, 0, 0, 0, 1};
    Bytes table;
    // The 7 colours used, in index order, so 9 becomes 5 and 11 becomes 6. The top row 0, 0, 0, 0,
    // 11, 11 is written as 0, 0, 0, 0, 6, 6 and comes first.
    for (int i : {0, 1, 2, 3, 5, 9, 11}) table = Concat({table, RGB(ramp[i])});
    cases.push_back({"Rle8", f, 20, 3, 6,
                     Concat({table, {0, 0, 0, 0, 6, 6, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 5, 5, 5, 1, 2, 3, 0, 0}})});
  }
  const std::vector<std::uint32_t> rgb{0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x123456};
  // Each pixel is 4 bytes: an alpha byte of 255, then red, green and blue.
  const Bytes xrgb{255, 0x10, 0x20, 0x30, 255, 0xFF, 0, 0, 255, 0, 0xFF, 0, 255, 0, 0, 0xFF, 255, 0xFF, 0xFF, 0xFF, 255, 0x12, 0x34, 0x56};
  cases.push_back({"TwentyFourBit", direct(3, 2, 24, rgb), 20, 5, 0, xrgb});
  // A top-down file gives the same data.
  cases.push_back({"TwentyFourBitTopDown", direct(3, -2, 24, rgb), 20, 5, 0, xrgb});
  // Alpha taken as it is, the colours multiplied by it; alpha 0 gives four zero bytes.
  cases.push_back({"ThirtyTwoBitAlpha", direct(2, 2, 32, {0x80102030, 0x00FF0000, 0xFF00FF00, 0x01FF0304}), 36, 5, 0,
                   {0x80, 8, 16, 24, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 1, 1, 0, 0}});
  // No fourth byte set: no alpha channel, an opaque picture.
  cases.push_back({"ThirtyTwoBitUnusedFourthBytes", direct(3, 2, 32, rgb), 20, 5, 0, xrgb});
  // 15-bit words high byte first; odd width padded with one pixel; the unused top bit dropped.
  cases.push_back({"SixteenBitOddWidth", direct(3, 2, 16, {0x7C00, 0x03E0, 0x001F, 0x4210, 0xFFFF, 0x0000}), 20, 4, 0,
                   {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0, 0, 0x42, 0x10, 0x7F, 0xFF, 0, 0, 0, 0}});
  {
    // 5-6-5 pixels are converted to the 5-5-5 the format stores.
    BmpFile f = direct(3, 1, 16, {0xF800, 0x07E0, 0x8410});
    f.Compression = BI_BITFIELDS;
    f.Masks[0] = 0xF800, f.Masks[1] = 0x07E0, f.Masks[2] = 0x001F;
    // 0xF800 becomes 0x7C00 and 0x07E0 becomes 0x03E0. 0x8410 has 6-bit green 0x20, halved to
    // 0x10, giving 0x4210. One pad pixel follows.
    cases.push_back({"SixteenBit565", f, 20, 4, 0, {0x7C, 0x00, 0x03, 0xE0, 0x42, 0x10, 0, 0}});
  }
  return cases;
}

class ImageFromBmp : public ::testing::TestWithParam<LosslessCase> {};

TEST_P(ImageFromBmp, WritesTheLosslessTagThatFits) {
  const LosslessCase& c = GetParam();
  TFlashImage image(nullptr, ScratchFile(c.name + ".bmp", MakeBmp(c.file)));
  image.SetCharacterId(9);
  EXPECT_EQ(image.DataState(), TImageDataState::Lossless);
  EXPECT_EQ(image.Width(), c.file.Width);
  EXPECT_EQ(image.Height(), std::abs(c.file.Height));
  // Tag 36 needs version 3, and tag 20 needs version 2.
  EXPECT_EQ(image.MinVersion(), c.code == 36 ? 3 : 2);
  auto tag = WrittenTag(image);
  EXPECT_EQ(tag->TagCode, c.code);
  auto* lossless = dynamic_cast<TSWFDefineBitsLossless*>(tag.get());
  ASSERT_NE(lossless, nullptr);
  EXPECT_EQ(lossless->CharacterId, 9);
  EXPECT_EQ(lossless->BitmapFormat, c.format);
  EXPECT_EQ(lossless->BitmapWidth, c.file.Width);
  EXPECT_EQ(lossless->BitmapHeight, std::abs(c.file.Height));
  EXPECT_EQ(lossless->BitmapColorTableSize, c.tableSize);
  // The tag's data is compressed, so the check is made on the inflated bytes.
  EXPECT_EQ(Inflate(lossless->Data), c.raw);

  // The same from a stream, and from a copy.
  TMemoryStream stream(MakeBmp(c.file));
  TFlashImage fromStream;
  fromStream.LoadFromStream(stream);
  fromStream.SetCharacterId(9);
  Bytes expected, again;
  // Every route must give byte-identical tags with the same ID.
  WrittenTag(image, &expected);
  WrittenTag(fromStream, &again);
  EXPECT_EQ(again, expected);
  TFlashImage copy;
  copy.Assign(image);
  WrittenTag(copy, &again);
  EXPECT_EQ(again, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ImageFromBmp, ::testing::ValuesIn(LosslessCases()),
                         [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// JPEG files

// A JPEG of the size: top half red, bottom half blue.
Bytes MakeJpeg(int w, int h, bool progressive) {
  Bytes rgb;
  // Rows above h / 2 are strongly red and the rest strongly blue, so the halves differ clearly.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgb.insert(rgb.end(), {static_cast<std::uint8_t>(y < h / 2 ? 0xE0 : 0x20), 0x20,
                                                       static_cast<std::uint8_t>(y < h / 2 ? 0x20 : 0xE0)});
  TJPEGImage jpeg;
  jpeg.SetPixels(w, h, std::move(rgb));
  jpeg.ProgressiveEncoding = progressive;
  return jpeg.Data();
}

TEST(ImageFromJpeg, BaselineFilesAreReferencedAndCopiedUnchanged) {
  Bytes file = MakeJpeg(100, 50, false);
  TFlashImage image(nullptr, ScratchFile("baseline.jpg", file));
  image.SetCharacterId(4);
  EXPECT_TRUE(image.AsJPEG());
  EXPECT_EQ(image.DataState(), TImageDataState::JPEGFile);
  EXPECT_EQ(image.Width(), 100);
  EXPECT_EQ(image.Height(), 50);
  EXPECT_EQ(image.MinVersion(), 2);
  Bytes written;
  // The ID takes two bytes, low byte first, so 4 is written as 4, 0.
  auto tag = WrittenTag(image, &written);
  EXPECT_EQ(tag->TagCode, 21);
  // The body is the ID and the file's bytes, without the header of older writers.
  EXPECT_EQ(written, Tag(21, Concat({{4, 0}, file})));
  // Asking for the data opens the file; the tag is the same.
  EXPECT_EQ(image.DataStream().Size(), file.size());
  // Opening the file for DataStream changes the state but not the tag.
  EXPECT_EQ(image.DataState(), TImageDataState::JPEGOpenFile);
  Bytes again;
  WrittenTag(image, &again);
  EXPECT_EQ(again, written);
}

TEST(ImageFromJpeg, ProgressiveFilesAreReencodedAsBaseline) {
  Bytes file = MakeJpeg(100, 50, true);
  std::string path = ScratchFile("progressive.jpg", file);
  TFlashImage image(nullptr, path);
  // A progressive file is decoded and kept re-encoded in memory.
  EXPECT_EQ(image.DataState(), TImageDataState::JPEGMemory);
  EXPECT_EQ(image.Width(), 100);
  EXPECT_EQ(image.Height(), 50);
  auto written = WrittenTag(image);
  auto* tag = dynamic_cast<TSWFDefineBitsJPEG2*>(written.get());
  ASSERT_NE(tag, nullptr);
  Bytes jpeg = Concat({{0xFF, 0xD8}, tag->Data, {0xFF, 0xD9}});
  EXPECT_FALSE(ScanJPEG(jpeg).Progressive);

  // Without conversion the file goes in as it is, and its size is still known.
  TFlashImage kept;
  kept.SetConvertProgressiveJPEG(false);
  kept.LoadFromFile(path);
  EXPECT_EQ(kept.DataState(), TImageDataState::JPEGFile);
  EXPECT_EQ(kept.Width(), 100);
  Bytes keptBytes;
  WrittenTag(kept, &keptBytes);
  // No ID was set, so the body starts 0, 0.
  EXPECT_EQ(keptBytes, Tag(21, Concat({{0, 0}, file})));
  kept.SetConvertProgressiveJPEG(true);
  // Turning conversion on afterwards moves the loaded file into the in-memory state, as a
  // progressive load with conversion does.
  EXPECT_EQ(kept.DataState(), TImageDataState::JPEGMemory);
}

TEST(ImageFromJpeg, AnAlphaMaskGivesDefineBitsJPEG3) {
  Bytes file = MakeJpeg(4, 2, false);
  TFlashImage image(nullptr, ScratchFile("masked.jpg", file));
  // An 8-bit mask: the index is the alpha, rows from the top.
  BmpFile mask;
  mask.Width = 4, mask.Height = 2, mask.BitCount = 8;
  mask.Palette = RampPalette(256);
  std::vector<std::uint32_t> alpha{0, 50, 100, 150, 200, 250, 255, 1};
  mask.Pixels = PackRows(4, 2, 8, false, alpha);
  image.LoadAlphaFromFile(ScratchFile("mask.bmp", MakeBmp(mask)));
  EXPECT_TRUE(image.HasAlpha());
  EXPECT_EQ(image.MinVersion(), 3);
  Bytes written;
  WrittenTag(image, &written);
  // ID, offset = the JPEG's length, the JPEG, then the zlib alpha plane.
  const std::size_t header = 6;  // long tag header
  ASSERT_GT(written.size(), header + 6);
  // The first two bytes hold the tag code in their upper 10 bits, low byte first: byte 0 >> 6
  // gives the low 2 bits and byte 1 << 2 the rest.
  EXPECT_EQ(written[0] >> 6 | written[1] << 2, 35);
  // After the 2-byte ID, 4 bytes give the JPEG's length, low byte first, and the alpha plane
  // starts that many bytes later.
  std::uint32_t offset = written[header + 2] | written[header + 3] << 8 | written[header + 4] << 16 | written[header + 5] << 24;
  ASSERT_LE(header + 6 + offset, written.size());
  const auto jpegAt = written.begin() + header + 6;
  Bytes plane = Inflate(Bytes(jpegAt + offset, written.end()));
  EXPECT_EQ(plane, Bytes(alpha.begin(), alpha.end()));
  // The JPEG was encoded again with its colours multiplied by the alpha.
  TJPEGImage source, stored;
  source.LoadFromBytes(file);
  stored.LoadFromBytes(Bytes(jpegAt, jpegAt + offset));
  ASSERT_EQ(stored.Width(), 4);
  ASSERT_EQ(stored.Height(), 2);
  // A picture of 4 x 2 pixels loses detail when encoded: compare the mean error, which must be
  // far below that of the colours left straight.
  const Bytes& was = source.Pixels();
  const Bytes& now = stored.Pixels();
  ASSERT_EQ(now.size(), was.size());
  double premultipliedError = 0, straightError = 0;
  for (std::size_t i = 0; i < now.size(); ++i) {
    // The expected premultiplied value per channel; i / 3 is the pixel of byte i, matching alpha's
    // one entry per pixel.
    const double expected = (was[i] * alpha[i / 3] + 127) / 255;
    premultipliedError += std::abs(now[i] - expected) / static_cast<double>(now.size());
    straightError += std::abs(was[i] - expected) / static_cast<double>(now.size());
  }
  EXPECT_LT(premultipliedError, 24);
  // The stored JPEG must be at least three times closer to the premultiplied colours than the
  // original is.
  EXPECT_LT(premultipliedError * 3, straightError);

  // With an opaque mask the JPEG goes in unchanged.
  TFlashImage opaque(nullptr, ScratchFile("opaque.jpg", file));
  std::fill(alpha.begin(), alpha.end(), 255u);
  mask.Pixels = PackRows(4, 2, 8, false, alpha);
  opaque.LoadAlphaFromFile(ScratchFile("opaque-mask.bmp", MakeBmp(mask)));
  WrittenTag(opaque, &written);
  // With every alpha 255, the bytes after the ID and offset are the original file.
  EXPECT_EQ(Bytes(written.begin() + header + 6, written.begin() + header + 6 + static_cast<std::ptrdiff_t>(file.size())), file);
}

TEST(ImageFromJpeg, MasksOfAnotherSizeOrDepthAreIgnored) {
  TFlashImage image(nullptr, ScratchFile("plain.jpg", MakeJpeg(4, 2, false)));
  TBMPReader wrongSize, wrongDepth;
  wrongSize.SetFormat(4, 3, 8);
  wrongDepth.SetFormat(4, 2, 24);
  // Both masks fail the size or depth check and leave the image without alpha, so the tag stays
  // 21.
  image.SetAlphaFromBitmap(wrongSize);
  image.SetAlphaFromBitmap(wrongDepth);
  EXPECT_FALSE(image.HasAlpha());
  EXPECT_EQ(WrittenTag(image)->TagCode, 21);
}

// ---------------------------------------------------------------------------------------------
// Alpha on bitmaps

TEST(ImageAlpha, AMaskOnATrueColourBitmapGivesARGB) {
  BmpFile f;
  f.Width = 2, f.Height = 1, f.BitCount = 24;
  f.Pixels = PackRows(2, 1, 24, false, {0x102030, 0x405060});
  TMemoryStream stream(MakeBmp(f));
  TFlashImage image;
  image.LoadFromStream(stream);
  TBMPReader mask;
  mask.SetFormat(2, 1, 8);
  mask.ScanLine(0)[0] = 0x80;
  mask.ScanLine(0)[1] = 0;
  // Pixel 0 gets alpha 0x80, so colours 0x10, 0x20 and 0x30 become 8, 16 and 24; alpha 0 gives
  // four zeros.
  image.SetAlphaFromBitmap(mask);
  auto tag = WrittenTag(image);
  EXPECT_EQ(tag->TagCode, 36);
  auto& lossless = dynamic_cast<TSWFDefineBitsLossless&>(*tag);
  EXPECT_EQ(lossless.BitmapFormat, 5);
  EXPECT_EQ(Inflate(lossless.Data), (Bytes{0x80, 8, 16, 24, 0, 0, 0, 0}));

  // A 16-level mask covers the whole alpha range: nibble 15 is opaque, 8 is about half.
  TFlashImage image4;
  TMemoryStream stream4(MakeBmp(f));
  image4.LoadFromStream(stream4);
  TBMPReader mask4;
  mask4.SetFormat(2, 1, 4);
  mask4.ScanLine(0)[0] = 0xF8;  // pixel 0: 15, pixel 1: 8
  image4.SetAlphaFromBitmap(mask4);
  auto tag4 = WrittenTag(image4);
  auto& lossless4 = dynamic_cast<TSWFDefineBitsLossless&>(*tag4);
  Bytes argb = Inflate(lossless4.Data);
  ASSERT_EQ(argb.size(), 8u);
  EXPECT_EQ(argb[0], 255);
  // Nibbles scale by 17: 15 gives 255 and 8 gives 136.
  EXPECT_EQ(argb[4], 136);
}

TEST(ImageAlpha, PaletteEntriesByColourAndByIndex) {
  auto palette = RampPalette(4);
  BmpFile f;
  f.Width = 4, f.Height = 1, f.BitCount = 8, f.ClrUsed = 4;
  f.Palette = palette;
  f.Pixels = PackRows(4, 1, 8, false, {0, 1, 2, 3});
  TMemoryStream stream(MakeBmp(f));
  TFlashImage image;
  image.LoadFromStream(stream);
  EXPECT_FALSE(image.HasAlpha());
  // Entry 1 by colour (red in bits 0-7, blue in 16-23), half transparent; entry 3 by index, clear.
  const TRGBQuad& e1 = palette[1];
  // Bits 24-31 carry the alpha, 0x80 here.
  image.SetAlphaColor(0x80000000u | std::uint32_t{e1.Blue} << 16 | std::uint32_t{e1.Green} << 8 | e1.Red);
  image.SetAlphaIndex(3, 0);
  image.SetAlphaIndex(4, 0);  // past the colours used: ignored
  auto tag = WrittenTag(image);
  EXPECT_EQ(tag->TagCode, 36);
  Bytes raw = Inflate(dynamic_cast<TSWFDefineBitsLossless&>(*tag).Data);
  // The first 4 table entries of 4 bytes each: entry 1 is premultiplied by 0x80, and entry 3 is
  // all zeros.
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 16),
            Concat({RGB(palette[0]), {255}, RGB(palette[1], 0x80), {0x80}, RGB(palette[2]), {255}, {0, 0, 0, 0}}));
}

// ---------------------------------------------------------------------------------------------
// Loading errors and hooks

TEST(ImageLoading, UnknownFormatsAndBadFilesGiveClearErrors) {
  struct Case {
    const char* name;
    std::function<void(TFlashImage&)> load;
    std::string message;
  } cases[] = {
      {"gif", [](TFlashImage& i) { i.LoadFromFile(ScratchFile("a.gif", {'G', 'I', 'F'})); }, "Image format \"GIF\" not supported!"},
      {"alpha png", [](TFlashImage& i) { i.LoadAlphaFromFile("mask.png"); }, "Image format \"PNG\" for alpha not supported!"},
      {"jpeg without frame", [](TFlashImage& i) { i.LoadFromFile(ScratchFile("noframe.jpeg", {0xFF, 0xD8, 0xFF, 0xD9})); },
       "no frame header"},
      {"bmp cut short", [](TFlashImage& i) { i.LoadFromFile(ScratchFile("cut.bmp", {'B', 'M', 1, 2})); }, "truncated"},
  };
  for (const Case& c : cases) {
    TFlashImage image;
    try {
      c.load(image);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const EImageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
  TFlashImage nothing;
  // A missing file fails in the stream layer with EStreamError, not EImageError.
  EXPECT_THROW(nothing.LoadFromFile("/nonexistent/x.bmp"), EStreamError);
  TMemoryStream out;
  TBitsEngine be(out);
  EXPECT_THROW(nothing.WriteToStream(be), EImageError);  // nothing loaded
}

TEST(ImageLoading, CustomLoaderAndTheMoviesVeto) {
  std::string seen;
  // The hook is global, so it is cleared right after use and later loads take the normal path.
  CustomImageLoader = [&seen](TFlashImage&, const std::string& name) { seen = name; };
  TFlashImage custom(nullptr, "picture.tga");
  CustomImageLoader = nullptr;
  EXPECT_EQ(seen, "picture.tga");

  TFlashMovie movie(0, 0, 100, 100, 12);
  // Setting doContinue to false stops the load: the image stays empty but keeps its file name.
  movie.OnLoadImage = [](TFlashImage&, const std::string&, bool& doContinue) { doContinue = false; };
  TFlashImage& vetoed = movie.AddImage(ScratchFile("veto.jpg", MakeJpeg(8, 8, false)));
  EXPECT_EQ(vetoed.DataState(), TImageDataState::None);
  EXPECT_NE(vetoed.FileName().find("veto.jpg"), std::string::npos);
}

TEST(ImageLoading, MovieFactoryNumbersImagesAndRaisesTheVersion) {
  TFlashMovie movie(0, 0, 100, 100, 12);
  movie.SetVersion(1);
  TFlashImage& jpeg = movie.AddImage(ScratchFile("factory.jpg", MakeJpeg(8, 8, false)));
  BmpFile f;
  f.Width = 1, f.Height = 1, f.BitCount = 32;
  // One pixel whose fourth byte 0x80 is non-zero, so it is written with alpha as tag 36.
  f.Pixels = {1, 2, 3, 0x80};
  TFlashImage& argb = movie.AddImage(ScratchFile("factory.bmp", MakeBmp(f)));
  EXPECT_EQ(jpeg.GetCharacterId(), 1);
  EXPECT_EQ(argb.GetCharacterId(), 2);
  EXPECT_EQ(movie.Images().Count(), 2u);
  EXPECT_EQ(movie.Images().FindByID(2), &argb);
  movie.MakeStream();
  // Raised from 1 to the version that tag 36 needs.
  EXPECT_EQ(movie.Version(), 3);  // DefineBitsLossless2
  auto tags = ReadTags(movie.GetBodyStream().Bytes());
  std::vector<std::uint16_t> codes;
  for (auto& t : tags) codes.push_back(t->TagCode);
  // The JPEG first, then the bitmap, then a tag of code 0 at the end of the body.
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{21, 36, 0}));
}

TEST(ImageLoading, MoveResourceGathersImagesAtTheStartOfAFrame) {
  TFlashMovie movie(0, 0, 100, 100, 12);
  movie.AddObject(std::make_unique<TSWFFrameLabel>("first"));
  movie.ShowFrame();
  auto label = std::make_unique<TSWFFrameLabel>("second");
  TSWFFrameLabel* labelTag = movie.AddObject(std::move(label));
  TFlashImage& image = movie.AddImage(ScratchFile("moved.jpg", MakeJpeg(8, 8, false)));
  movie.ShowFrame();
  movie.MoveResource(0, 1, 1);
  // Label, frame, label, image, frame: five objects.
  ASSERT_EQ(movie.ObjectList().size(), 5u);
  EXPECT_EQ(movie.ObjectList()[0].get(), &image);
  // The image moves to the front and the others shift up by one, so the second label goes from
  // index 2 to 3.
  EXPECT_EQ(movie.ObjectList()[3].get(), labelTag);
}

}  // namespace
}  // namespace glint::test
