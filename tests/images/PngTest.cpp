// PNG input: every colour type and depth, interlaced or not, decoded pixel by pixel and written as
// the lossless bitmap tag that fits; then the same pictures drawn by the judges; and hostile files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "images/ImageTestSupport.h"
#include "images/PngBuilder.h"
#include "media/PNGImage.h"
#include "movie/FlashObjects.h"
#include "support/TestSupport.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"

namespace glint::test {
namespace {

// Every decoded picture is kSide pixels square; the movie test samples each quarter at 5 and 15,
// one per half.
constexpr int kSide = 20;

// The base value of a pixel: different for every pixel (for the decoder checks), or one value per
// quarter of the picture (for the judges, which sample screen pixels).
using Pattern = std::function<int(int x, int y)>;
// Neighbouring pixels get different values so a misplaced pixel shows: (1, 0) gives 12 and (0, 1)
// gives 5.
const Pattern kFine = [](int x, int y) { return (x * 12 + y * 5) % 256; };
// The index is 1 for the right half plus 2 for the bottom half: top left 40, top right 200, bottom
// left 120, bottom right 250.
const Pattern kQuarters = [](int x, int y) {
  static const int values[4] = {40, 200, 120, 250};
  return values[(x >= kSide / 2) + 2 * (y >= kSide / 2)];
};

// Alpha by quarter: opaque on the left, transparent top right, half bottom right.
int QuarterAlpha(int x, int y) { return x < kSide / 2 ? 255 : y < kSide / 2 ? 0 : 128; }

// Packs a colour as 0xAARRGGBB, the form Expect returns and both tests compare against.
std::uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<std::uint32_t>(a) << 24 | static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

// One decoder case: the PNG format to write, how a base value becomes file samples, the colour
// each pixel should decode to, the expected bitmap bit count and alpha flag, and the allowed
// difference per channel.
struct PngCase {
  const char* Name;
  int ColorType, BitDepth;
  bool Interlaced;
  std::vector<std::uint8_t> Palette, Trns;
  // The file's sample from the base value v.
  std::function<std::uint32_t(int v, int x, int y, int channel)> Sample;
  // The picture's colour 0xAARRGGBB from the base value.
  std::function<std::uint32_t(int v, int x, int y)> Expect;
  int BitmapBits;  // of the decoded bitmap
  bool HasAlpha;
  // Applied to alpha and to each colour channel; the 16-bit cases allow 1 or 2 for rounding.
  int Tolerance = 0;
};

// 256 entries of (i, 255 - i, i / 2), so palette8's index v decodes to a colour computable from v.
std::vector<std::uint8_t> RampPalette() {
  std::vector<std::uint8_t> p;
  for (int i = 0; i < 256; ++i) p.insert(p.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)});
  return p;
}

// Four colours for the small palettes; the index is the base value's quarter (0..3).
const std::vector<std::uint8_t> kFour = {200, 40, 0, 0, 40, 200, 250, 250, 0, 30, 30, 30};
// The opaque colour of kFour entry index, 0 to 3.
std::uint32_t FourColour(int index) {
  return Argb(255, kFour[3 * index], kFour[3 * index + 1], kFour[3 * index + 2]);
}
// Maps the kQuarters values 40, 200, 120 and 250 to 0..3, and any kFine value to v % 4, so every
// 2-bit or 4-bit index stays inside the four-entry palette.
int Quarter(int v) { return v == 40 ? 0 : v == 200 ? 1 : v == 120 ? 2 : v == 250 ? 3 : v % 4; }

const std::vector<PngCase>& Cases() {
  // grey16 takes 100 from odd columns so the low byte varies, and the top byte must decode within
  // 1 of v. grey-key's tRNS marks grey 200 transparent. rgb-key marks (200, 55, 60) transparent,
  // which is what v 200 yields. grey4 scales 0..15 by 17, so 15 becomes 255.
  static const std::vector<PngCase> cases = {
      {"grey8", 0, 8, false, {}, {}, [](int v, int, int, int) { return v; },
       [](int v, int, int) { return Argb(255, v, v, v); }, 8, false},
      {"grey1", 0, 1, false, {}, {}, [](int v, int, int, int) { return v >= 128 ? 1 : 0; },
       [](int v, int, int) { return v >= 128 ? 0xFFFFFFFFu : 0xFF000000u; }, 8, false},
      {"grey4-interlaced", 0, 4, true, {}, {}, [](int v, int, int, int) { return v >> 4; },
       [](int v, int, int) { const int g = (v >> 4) * 17; return Argb(255, g, g, g); }, 8, false},
      {"grey16", 0, 16, false, {}, {}, [](int v, int x, int, int) { return v * 257 - (v > 0 && (x & 1) ? 100 : 0); },
       [](int v, int, int) { return Argb(255, v, v, v); }, 8, false, 1},
      {"grey-key", 0, 8, false, {}, {0, 200}, [](int v, int, int, int) { return v; },
       [](int v, int, int) { return v == 200 ? 0u : Argb(255, v, v, v); }, 32, true},
      {"grey-alpha8", 4, 8, false, {}, {}, [](int v, int x, int y, int c) { return c == 0 ? v : QuarterAlpha(x, y); },
       [](int v, int x, int y) { return Argb(QuarterAlpha(x, y), v, v, v); }, 32, true},
      {"rgb8", 2, 8, false, {}, {}, [](int v, int x, int, int c) { return c == 0 ? v : c == 1 ? 255 - v : (x * 10) % 256; },
       [](int v, int x, int) { return Argb(255, v, 255 - v, (x * 10) % 256); }, 24, false},
      {"rgb8-interlaced", 2, 8, true, {}, {}, [](int v, int, int y, int c) { return c == 0 ? v : c == 1 ? y * 9 : 255 - v; },
       [](int v, int, int y) { return Argb(255, v, y * 9, 255 - v); }, 24, false},
      {"rgb16-interlaced", 2, 16, true, {}, {},
       [](int v, int, int, int c) { return static_cast<std::uint32_t>(c == 0 ? v : c == 1 ? 255 - v : 60) * 257; },
       [](int v, int, int) { return Argb(255, v, 255 - v, 60); }, 24, false, 1},
      {"rgb-key", 2, 8, false, {}, {0, 200, 0, 55, 0, 60},
       [](int v, int, int, int c) { return c == 0 ? v : c == 1 ? 255 - v : 60; },
       [](int v, int, int) { return v == 200 ? 0u : Argb(255, v, 255 - v, 60); }, 32, true},
      {"rgba8", 6, 8, false, {}, {},
       [](int v, int x, int y, int c) { return c == 3 ? QuarterAlpha(x, y) : c == 0 ? v : c == 1 ? 0 : 255; },
       [](int v, int x, int y) { return Argb(QuarterAlpha(x, y), v, 0, 255); }, 32, true},
      {"rgba16-interlaced", 6, 16, true, {}, {},
       [](int v, int x, int y, int c) {
         // Multiplying by 257 copies the 8-bit value into both bytes, 128 becoming 0x8080, so the
         // top byte equals the 8-bit value.
         return static_cast<std::uint32_t>(c == 3 ? QuarterAlpha(x, y) : c == 0 ? v : c == 1 ? 0 : 255) * 257;
       },
       [](int v, int x, int y) { return Argb(QuarterAlpha(x, y), v, 0, 255); }, 32, true, 2},
      {"rgba8-opaque", 6, 8, false, {}, {}, [](int v, int, int, int c) { return c == 3 ? 255 : c == 0 ? v : 90; },
       [](int v, int, int) { return Argb(255, v, 90, 90); }, 32, false},
      {"palette8", 3, 8, false, RampPalette(), {}, [](int v, int, int, int) { return v; },
       [](int v, int, int) { return Argb(255, v, 255 - v, v / 2); }, 8, false},
      {"palette2-interlaced", 3, 2, true, kFour, {}, [](int v, int, int, int) { return Quarter(v); },
       [](int v, int, int) { return FourColour(Quarter(v)); }, 8, false},
      {"palette4-trns", 3, 4, false, kFour, {255, 0, 128},
       [](int v, int, int, int) { return Quarter(v); },
       [](int v, int, int) {
         // tRNS gives entries 0, 1 and 2 alpha 255, 0 and 128; entry 3 lies past the three tRNS
         // bytes and stays opaque.
         const int q = Quarter(v);
         // Entry 1 is expected as 0 outright, because colour is not compared when alpha is 0.
         return q == 1 ? 0u : q == 2 ? (FourColour(2) & 0xFFFFFF) | 0x80000000u : FourColour(q);
       },
       32, true},
  };
  return cases;
}

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const PngCase& c, std::ostream* os) { *os << c.Name; }

PngFile FileOf(const PngCase& c, const Pattern& pattern) {
  PngFile f;
  f.Width = f.Height = kSide;
  f.ColorType = c.ColorType;
  f.BitDepth = c.BitDepth;
  f.Interlaced = c.Interlaced;
  f.Palette = c.Palette;
  f.Trns = c.Trns;
  // c is captured by reference, so the case must outlive the PngFile; pattern is captured by
  // value.
  f.Sample = [&c, pattern](int x, int y, int ch) { return c.Sample(pattern(x, y), x, y, ch); };
  return f;
}

class PngDecode : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngDecode, EveryPixel) {
  const PngCase& c = GetParam();
  TBMPReader bitmap;
  // Built from kFine so each pixel is checked against its own value, not its quarter's.
  const TPNGInfo info = ReadPNG(MakePng(FileOf(c, kFine)), bitmap);
  EXPECT_EQ(info.Width, kSide);
  EXPECT_EQ(info.Interlaced, c.Interlaced);
  EXPECT_EQ(info.HasAlpha, c.HasAlpha);
  ASSERT_EQ(bitmap.BitCount(), c.BitmapBits);
  int wrong = 0;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int row = kSide - 1 - y;  // the bitmap keeps its bottom row first
      const std::uint32_t want = c.Expect(kFine(x, y), x, y);
      // Alpha is the fourth byte of each 32-bit pixel; bitmaps of other depths count as opaque.
      const int alpha = bitmap.BitCount() == 32 ? bitmap.ScanLine(row)[4 * x + 3] : 255;
      const std::uint32_t got = bitmap.GetPixel(row, x);
      bool same = std::abs(alpha - static_cast<int>(want >> 24)) <= c.Tolerance;
      // Colour is compared only when alpha is not 0, so a fully transparent pixel matches whatever
      // RGB it holds.
      if (alpha != 0)
        for (int shift : {16, 8, 0})
          same = same && std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF)) <= c.Tolerance;
      // Only the first three mismatches are printed, but every one is counted for the check below.
      if (!same && ++wrong <= 3)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): alpha " << alpha << " colour " << std::hex << got
                      << ", expected " << want;
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, PngDecode, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           // gtest parameter names allow only letters, digits and underscores, so
                           // dashes become underscores.
                           std::string name = info.param.Name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

// Every format through the image builder into one movie: the tag each gets, and the screen the
// judges see, each picture over a white background.
TEST(PngMovie, EveryFormatIsDrawn) {
  // Eight pictures per row, 8 pixels apart; the sixteen cases fill exactly two rows.
  const int perRow = 8, step = kSide + 8;
  TFlashMovie movie(0, 0, 8 + perRow * step, 8 + 2 * step, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  std::string pixels;
  std::vector<std::uint16_t> expectedCodes;
  for (std::size_t i = 0; i < Cases().size(); ++i) {
    const PngCase& c = Cases()[i];
    TFlashImage& image = movie.AddImage(ScratchFile(std::string(c.Name) + ".png", MakePng(FileOf(c, kQuarters))));
    EXPECT_EQ(image.HasAlpha(), c.HasAlpha) << c.Name;
    // SWF tag 36 (DefineBitsLossless2) for images with alpha and 20 (DefineBitsLossless)
    // otherwise, in case order.
    expectedCodes.push_back(c.HasAlpha ? 36 : 20);
    TFlashShape& square = movie.AddShapeImage(image);
    const int x = 8 + static_cast<int>(i % perRow) * step, y = 8 + static_cast<int>(i / perRow) * step;
    movie.PlaceObject(square, static_cast<std::uint16_t>(i + 1)).SetTranslate(x, y);
    // One probe per quarter, 5 or 15 pixels into the picture.
    for (int qy : {5, 15})
      for (int qx : {5, 15}) {
        const std::uint32_t want = c.Expect(kQuarters(qx, qy), qx, qy);
        const int a = static_cast<int>(want >> 24);
        std::uint32_t rgb = 0;
        for (int shift : {16, 8, 0}) {
          const int v = static_cast<int>((want >> shift) & 0xFF);
          // Blends the expected colour over white with rounding: v 200 at alpha 128 gives (25600 +
          // 32385 + 127) / 255 = 227.
          rgb |= static_cast<std::uint32_t>((v * a + 255 * (255 - a) + 127) / 255) << shift;
        }
        pixels += PixelExpect(x + qx, y + qy, rgb, 12) + ",";
      }
  }
  movie.ShowFrame();
  movie.MakeStream();
  TMemoryStream file;
  movie.SaveToStream(file);

  std::vector<std::uint16_t> bitmapCodes;
  file.SetPosition(0);
  TSWFStreamReader reader(file);
  reader.ReadTags(false);
  for (const auto& rec : reader.TagList)
    if (rec->TagCode == 20 || rec->TagCode == 36) bitmapCodes.push_back(rec->TagCode);
  EXPECT_EQ(bitmapCodes, expectedCodes);

  WriteOutput("images-png.swf", file.Bytes());
  // Drops the comma after the last pixel entry.
  pixels.pop_back();
  WriteExpect("images-png.swf", R"({"pixels":[)" + pixels + "]}");
}

// Damaged and hostile files: each is refused with EImageError naming the problem, before any
// large allocation.
TEST(PngHostile, RefusedWithAReason) {
  PngFile base;
  base.Width = base.Height = 8;
  base.ColorType = 2;
  // A plain 8 x 8 RGB file from which every hostile case is derived.
  base.Sample = [](int x, int y, int c) { return static_cast<std::uint32_t>(x * 20 + y + c); };
  const std::vector<std::uint8_t> good = MakePng(base);
  // Rewrites the IHDR width, height, depth and colour type, then joins the chunks again, so every
  // CRC matches and only the header values are wrong.
  auto withHeader = [&](std::uint32_t w, std::uint32_t h, int depth, int type) {
    auto chunks = PngChunks(base);
    // chunks[0] is IHDR and chunks[1] is IDAT, because base has no palette and no tRNS.
    auto& d = chunks[0].Data;
    for (int i = 0; i < 4; ++i) {
      d[i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
      d[4 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
    }
    d[8] = static_cast<std::uint8_t>(depth);
    d[9] = static_cast<std::uint8_t>(type);
    return JoinPng(chunks);
  };
  struct Hostile {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Reason;
  };
  auto corruptIdat = PngChunks(base);
  // Index 2 onward is scrambled, leaving the two-byte zlib header intact so that decompression
  // fails later, inside the data.
  for (std::size_t i = 2; i < corruptIdat[1].Data.size(); ++i) corruptIdat[1].Data[i] ^= 0x5A;
  auto shortIdat = PngChunks(base);
  shortIdat[1].Data.resize(shortIdat[1].Data.size() / 2);
  auto noIdat = PngChunks(base);
  noIdat.erase(noIdat.begin() + 1);
  std::vector<std::uint8_t> badCrc = good;
  // Signature 8, length 4, type 4 and data 13 put IHDR's CRC at bytes 29 to 32.
  badCrc[30] ^= 0xFF;  // inside IHDR's CRC
  // Each case names a substring the EImageError message must contain; 60000 x 60000 RGBA is
  // expected to fail the memory limit rather than the width check.
  const std::vector<Hostile> cases = {
      {"empty", {}, "signature"},
      {"not a PNG", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "signature"},
      {"header cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 20), "IHDR"},
      {"zero width", withHeader(0, 8, 8, 2), "size"},
      {"wider than a bitmap", withHeader(70000, 8, 8, 2), "size"},
      {"too many pixels", withHeader(60000, 60000, 8, 6), "memory limit"},
      {"depth not allowed for RGB", withHeader(8, 8, 4, 2), "PNG"},
      {"unknown colour type", withHeader(8, 8, 8, 5), "PNG"},
      {"header CRC wrong", badCrc, "PNG"},
      {"data scrambled", JoinPng(corruptIdat), "PNG"},
      {"data cut short", JoinPng(shortIdat), "PNG"},
      {"no data", JoinPng(noIdat), "PNG"},
      {"file cut in the data", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() - 20)), "PNG"},
  };
  for (const Hostile& h : cases) {
    TBMPReader bitmap;
    try {
      ReadPNG(h.Bytes, bitmap);
      // Reached only when ReadPNG returns; any exception other than EImageError escapes and fails
      // the test.
      ADD_FAILURE() << h.Name << ": accepted";
    } catch (const EImageError& e) {
      EXPECT_NE(std::string(e.what()).find(h.Reason), std::string::npos) << h.Name << ": " << e.what();
    }
  }
  TFlashImage image;
  // The same limits are expected through TFlashImage's byte loader and file loader, the file cut
  // after 40 bytes.
  EXPECT_THROW(image.LoadPNGFromBytes(withHeader(60000, 60000, 8, 6)), EImageError);
  EXPECT_THROW(image.LoadFromFile(ScratchFile("cut.png", std::vector<std::uint8_t>(good.begin(), good.begin() + 40))),
               EImageError);
}

}  // namespace
}  // namespace glint::test
