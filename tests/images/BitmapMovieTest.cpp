// A movie showing one bitmap of each tag kind and pixel format, for the judges: swf-parser must read
// each bitmap with its size and format, and Ruffle must draw the expected colours, blended where
// the alpha is partial.
#include <gtest/gtest.h>

#include "images/ImageTestSupport.h"
#include "media/JPEGImage.h"
#include "movie/FlashImage.h"
#include "support/TestMovie.h"
#include "support/TestSupport.h"
#include "swf/core/SWFTools.h"
#include "swf/tags/SWFObjects.h"

namespace glint {
namespace {

using namespace test;
constexpr int kSide = 20;  // every bitmap is 20 x 20 pixels


// A solid-colour JPEG.
Bytes SolidJpeg(std::uint32_t rgb) {
  Bytes pixels;
  for (int i = 0; i < kSide * kSide; ++i)
    pixels.insert(pixels.end(), {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)});
  TJPEGImage jpeg;
  jpeg.SetPixels(kSide, kSide, std::move(pixels));
  return jpeg.Data();
}

// Splits a JPEG into its tables (quantisation and Huffman segments) and the rest, both whole JPEG
// streams, as DefineBits and JPEGTables store them.
void SplitJpeg(const Bytes& jpeg, Bytes& tables, Bytes& image) {
  tables = {0xFF, 0xD8};
  image = {0xFF, 0xD8};
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos + 1] != 0xDA) {
    std::size_t length = 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    Bytes& into = (jpeg[pos + 1] == 0xDB || jpeg[pos + 1] == 0xC4) ? tables : image;
    into.insert(into.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
  }
  image.insert(image.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(pos), jpeg.end());  // scan to end of image
  tables.insert(tables.end(), {0xFF, 0xD9});
}



template <typename T>
T& AddRaw(test::TTestMovie& movie, std::uint16_t code, Bytes body) {
  auto& tag = movie.Add<T>(code);
  tag.Data = std::move(body);
  return tag;
}

struct Sample {
  int dx, dy;  // pixel inside the bitmap
  std::uint32_t rgb;
};

TEST(BitmapMovie, EveryBitmapKindShowsItsColours) {
  test::TTestMovie movie(8 + 9 * 28, 36, 12, 8);
  auto& background = movie.Add<TSWFSetBackgroundColor>();
  background.Color.SetRGB(0x00FFFFFF);
  std::vector<std::vector<Sample>> samples;
  std::string parser;
  int tagIndex = 1;
  auto expectTag = [&](const std::string& type, const std::string& mediaType) {
    parser += R"({"path":"tags.)" + std::to_string(tagIndex) + R"(.type","equals":")" + type + R"("},)";
    if (!mediaType.empty())
      parser += R"({"path":"tags.)" + std::to_string(tagIndex) + R"(.media_type","equals":")" + mediaType + R"("},)" +
                R"({"path":"tags.)" + std::to_string(tagIndex) + R"(.width","equals":20},)" + R"({"path":"tags.)" +
                std::to_string(tagIndex) + R"(.height","equals":20},)";
    ++tagIndex;
  };

  // 1: DefineBitsJPEG2 with a whole JPEG.
  {
    auto& t = movie.Add<TSWFDefineBitsJPEG2>();
    t.CharacterId = 1;
    t.Data = SolidJpeg(0xE02010);
    expectTag("DefineBitmap", "image/jpeg");
    samples.push_back({{10, 10, 0xE02010}});
  }
  // 2: DefineBits with the tables in JPEGTables.
  {
    Bytes tables, image;
    SplitJpeg(SolidJpeg(0x2040C0), tables, image);
    auto& jt = movie.Add<TSWFJPEGTables>();
    jt.Data.assign(tables.begin() + 2, tables.end() - 2);
    expectTag("DefineJpegTables", "");
    auto& t = movie.Add<TSWFDefineBits>();
    t.CharacterId = 2;
    t.Data = image;
    expectTag("DefineBitmap", "image/x-swf-partial-jpeg");
    samples.push_back({{10, 10, 0x2040C0}});
  }
  // 3: DefineBitsJPEG3, opaque left half, alpha 128 on the right half over white. The colours are
  // stored multiplied by the alpha: 0x804000 at alpha 128 adds half the white (straight colours
  // would give 0xBF9F7F).
  {
    auto& t = movie.Add<TSWFDefineBitsJPEG3>();
    t.CharacterId = 3;
    t.Data = SolidJpeg(0x804000);
    Bytes alpha;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) alpha.push_back(x < kSide / 2 ? 255 : 128);
    t.AlphaData = ZlibDeflate(alpha);
    expectTag("DefineBitmap", "image/x-swf-jpeg3");
    samples.push_back({{4, 10, 0x804000}, {15, 10, 0xFFBF7F}});
  }
  // 4: DefineBitsLossless colour-mapped: top half entry 0, bottom half entry 1.
  auto lossless = [&](auto& t, std::uint16_t id, std::uint8_t format, const Bytes& raw) {
    t.CharacterId = id;
    t.BitmapFormat = format;
    t.BitmapWidth = kSide;
    t.BitmapHeight = kSide;
    t.Data = ZlibDeflate(raw);
  };
  // Colour-mapped pixels: entry 0 in the top half, entry 1 in the bottom half, after the table.
  auto topAndBottom = [](Bytes table) {
    for (int i = 0; i < kSide * kSide; ++i) table.push_back(i < kSide * kSide / 2 ? 0 : 1);
    return table;
  };
  {
    auto& t = movie.Add<TSWFDefineBitsLossless>();
    lossless(t, 4, 3, topAndBottom({0xC0, 0x30, 0x30, 0x30, 0x30, 0xC0}));  // two RGB entries
    t.BitmapColorTableSize = 1;
    expectTag("DefineBitmap", "image/x-swf-lossless1");
    samples.push_back({{10, 4, 0xC03030}, {10, 15, 0x3030C0}});
  }
  // 5: DefineBitsLossless 15-bit: red 31, green 16, blue 0 in each big-endian word.
  {
    Bytes raw;
    for (int i = 0; i < kSide * kSide; ++i) raw.insert(raw.end(), {0x7E, 0x00});
    auto& t = movie.Add<TSWFDefineBitsLossless>();
    lossless(t, 5, 4, raw);
    expectTag("DefineBitmap", "image/x-swf-lossless1");
    samples.push_back({{10, 10, 0xFF8400}});
  }
  // 6: DefineBitsLossless 24-bit (a pad byte then red, green, blue).
  {
    Bytes raw;
    for (int i = 0; i < kSide * kSide; ++i) raw.insert(raw.end(), {0xFF, 0x60, 0x20, 0xA0});
    auto& t = movie.Add<TSWFDefineBitsLossless>();
    lossless(t, 6, 5, raw);
    expectTag("DefineBitmap", "image/x-swf-lossless1");
    samples.push_back({{10, 10, 0x6020A0}});
  }
  // 7: DefineBitsLossless2 ARGB: opaque left, alpha 128 black on the right, over white (colours
  // are stored multiplied by the alpha).
  {
    Bytes raw;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        if (x < kSide / 2)
          raw.insert(raw.end(), {0xFF, 200, 40, 0});
        else
          raw.insert(raw.end(), {128, 0, 0, 0});
      }
    auto& t = movie.Add<TSWFDefineBitsLossless2>();
    lossless(t, 7, 5, raw);
    expectTag("DefineBitmap", "image/x-swf-lossless2");
    samples.push_back({{4, 10, 0xC82800}, {15, 10, 0x7F7F7F}});
  }
  // 8: DefineBitsLossless2 colour-mapped with RGBA entries: opaque blue, fully transparent.
  {
    auto& t = movie.Add<TSWFDefineBitsLossless2>();
    lossless(t, 8, 3, topAndBottom({0x10, 0x20, 0xF0, 0xFF, 0, 0, 0, 0}));
    t.BitmapColorTableSize = 1;
    expectTag("DefineBitmap", "image/x-swf-lossless2");
    samples.push_back({{10, 4, 0x1020F0}, {10, 15, 0xFFFFFF}});
  }

  // One square per bitmap, in a row.
  std::string pixels;
  for (std::uint16_t i = 0; i < samples.size(); ++i) {
    std::uint16_t bitmapId = static_cast<std::uint16_t>(i + 1), shapeId = static_cast<std::uint16_t>(100 + i);
    AddRaw<TSWFRawBodyTag>(movie, 2, BitmapSquare(shapeId, bitmapId, kSide));
    int x = 8 + i * 28, y = 8;
    AddRaw<TSWFRawBodyTag>(movie, 26, PlaceAt(static_cast<std::uint16_t>(i + 1), shapeId, x, y));
    for (const Sample& s : samples[i])
      pixels += PixelExpect(x + s.dx, y + s.dy, s.rgb) + ",";
  }
  movie.Add<TSWFShowFrame>();

  test::WriteOutput("images-bitmap-tags.swf", movie.Bytes());
  pixels.pop_back();
  parser.pop_back();
  test::WriteExpect("images-bitmap-tags.swf", R"({"pixels":[)" + pixels + R"(],"parser":[)" + parser + "]}");
}

}  // namespace
}  // namespace glint
