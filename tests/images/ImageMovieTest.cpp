// A movie of images loaded through the image builder, for the judges: every BMP depth and
// compression, baseline and progressive JPEGs, and alpha from masks and palettes over a coloured
// background. Each picture has a top half and a bottom half of different colours, so an image drawn
// upside down fails too.
#include <gtest/gtest.h>

#include "images/BmpBuilder.h"
#include "images/ImageTestSupport.h"
#include "media/JPEGImage.h"
#include "movie/FlashObjects.h"
#include "support/TestSupport.h"
#include "swf/tags/SWFObjects.h"

namespace glint::test {
namespace {

constexpr int kSide = 20;
constexpr std::uint32_t kTop = 0xE02010, kBottom = 0x20C040, kBackground = 0x336699;

std::uint32_t Blend(std::uint32_t c, std::uint32_t under, int alpha) {
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    int a = (c >> shift) & 0xFF, b = (under >> shift) & 0xFF;
    out |= static_cast<std::uint32_t>((a * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

TRGBQuad Quad(std::uint32_t rgb, std::uint8_t fourth = 0) {
  return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb >> 16), fourth};
}

// Top half one value, bottom half the other, top row first.
std::vector<std::uint32_t> Halves(std::uint32_t top, std::uint32_t bottom) {
  std::vector<std::uint32_t> v;
  for (int i = 0; i < kSide * kSide; ++i) v.push_back(i < kSide * kSide / 2 ? top : bottom);
  return v;
}

Bytes Bmp(int bits, std::uint32_t compression, std::vector<std::uint32_t> values, bool topDown = false,
          std::vector<TRGBQuad> palette = {}) {
  BmpFile f;
  f.Width = kSide;
  f.Height = topDown ? -kSide : kSide;
  f.BitCount = static_cast<std::uint16_t>(bits);
  f.Compression = compression;
  f.Palette = std::move(palette);
  if (bits <= 8 && f.Palette.size() < (1u << bits)) f.ClrUsed = static_cast<std::uint32_t>(f.Palette.size());
  if (compression == BI_BITFIELDS) f.Masks[0] = 0xF800, f.Masks[1] = 0x07E0, f.Masks[2] = 0x001F;
  f.Pixels = PackRows(kSide, kSide, bits, topDown, values);
  return MakeBmp(f);
}

// Run-length rows: each row one run of its half's index, then end of line; end of bitmap.
Bytes RleBmp(int bits) {
  BmpFile f;
  f.Width = f.Height = kSide;
  f.BitCount = static_cast<std::uint16_t>(bits);
  f.Compression = bits == 8 ? BI_RLE8 : BI_RLE4;
  f.Palette = {Quad(kTop), Quad(kBottom)};
  f.ClrUsed = 2;
  for (int fileRow = 0; fileRow < kSide; ++fileRow) {  // bottom row first
    std::uint8_t index = fileRow < kSide / 2 ? 1 : 0;
    f.Pixels.insert(f.Pixels.end(), {kSide, static_cast<std::uint8_t>(bits == 8 ? index : index * 0x11), 0, 0});
  }
  f.Pixels.insert(f.Pixels.end(), {0, 1});
  return MakeBmp(f);
}

Bytes Jpeg(bool progressive, std::uint32_t bottom = kBottom) {
  Bytes rgb;
  for (std::uint32_t c : Halves(kTop, bottom))
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
  TJPEGImage jpeg;
  jpeg.SetPixels(kSide, kSide, std::move(rgb));
  jpeg.ProgressiveEncoding = progressive;
  return jpeg.Data();
}

std::uint32_t Pack555(std::uint32_t c) { return ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F); }
std::uint32_t Pack565(std::uint32_t c) { return ((c >> 19) & 0x1F) << 11 | ((c >> 10) & 0x3F) << 5 | ((c >> 3) & 0x1F); }

// An 8-bit mask: alpha 255 in the top half, the given alpha in the bottom half.
Bytes Mask(int bottomAlpha) {
  return Bmp(8, BI_RGB, Halves(255, static_cast<std::uint32_t>(bottomAlpha)), false, RampPalette(256));
}

struct Picture {
  std::string name;
  std::string file;      // scratch file name; the extension picks the loader
  Bytes bytes;
  Bytes mask;            // optional BMP alpha mask
  std::uint32_t top, bottom;  // expected screen colours
  int tol;
};

TEST(ImageMovie, EveryKindOfImageShowsItsColours) {
  const std::vector<TRGBQuad> two{Quad(kTop), Quad(kBottom)};
  std::vector<TRGBQuad> sixteen(16, Quad(0)), mixedAlpha{Quad(kTop, 255), Quad(kBottom, 0)};
  sixteen[3] = Quad(kTop), sixteen[12] = Quad(kBottom);
  const std::uint32_t halfBottom = Blend(kBottom, kBackground, 128);
  // Sources hold straight colours; the bitmaps written hold them multiplied by the alpha, which is
  // how players draw them: the half-transparent samples are the plain blend.
  const std::uint32_t darkBottom = 0x207040;
  std::vector<std::uint32_t> argb = Halves(0xFF000000 | kTop, 0x80000000 | kBottom);
  std::vector<Picture> pictures = {
      {"1-bit", "p1.bmp", Bmp(1, BI_RGB, Halves(0, 1), false, two), {}, kTop, kBottom, 8},
      {"4-bit", "p4.bmp", Bmp(4, BI_RGB, Halves(3, 12), false, sixteen), {}, kTop, kBottom, 8},
      {"8-bit", "p8.bmp", Bmp(8, BI_RGB, Halves(0, 1), false, two), {}, kTop, kBottom, 8},
      {"RLE8", "r8.bmp", RleBmp(8), {}, kTop, kBottom, 8},
      {"RLE4", "r4.bmp", RleBmp(4), {}, kTop, kBottom, 8},
      {"16-bit 5-5-5", "p16.bmp", Bmp(16, BI_RGB, Halves(Pack555(kTop), Pack555(kBottom))), {}, kTop, kBottom, 12},
      {"16-bit 5-6-5", "p565.bmp", Bmp(16, BI_BITFIELDS, Halves(Pack565(kTop), Pack565(kBottom))), {}, kTop, kBottom, 12},
      {"24-bit top-down", "p24.bmp", Bmp(24, BI_RGB, Halves(kTop, kBottom), true), {}, kTop, kBottom, 8},
      {"32-bit alpha", "p32.bmp", Bmp(32, BI_RGB, argb), {}, kTop, halfBottom, 12},
      {"8-bit transparent entry", "pt.bmp", Bmp(8, BI_RGB, Halves(0, 1), false, mixedAlpha), {}, kTop, kBackground, 8},
      {"24-bit with mask", "pm.bmp", Bmp(24, BI_RGB, Halves(kTop, kBottom)), Mask(0), kTop, kBackground, 8},
      {"JPEG baseline", "j.jpg", Jpeg(false), {}, kTop, kBottom, 24},
      {"JPEG progressive", "jp.jpeg", Jpeg(true), {}, kTop, kBottom, 24},
      {"JPEG with mask", "jm.jpg", Jpeg(false, darkBottom), Mask(128), kTop, Blend(darkBottom, kBackground, 128), 24},
  };

  const int perRow = 7, step = kSide + 8;
  TFlashMovie movie(0, 0, 8 + perRow * step, 8 + 2 * step, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB((kBackground & 0xFF) << 16 | (kBackground & 0xFF00) | kBackground >> 16);
  std::string pixels;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    TFlashImage& image = movie.AddImage(ScratchFile(p.file, p.bytes));
    if (!p.mask.empty()) image.LoadAlphaFromFile(ScratchFile("mask-" + p.file + ".bmp", p.mask));
    auto square = std::make_unique<TSWFRawBodyTag>(2);
    const auto shapeId = static_cast<std::uint16_t>(1000 + i);
    square->Data = BitmapSquare(shapeId, image.GetCharacterId(), kSide);
    movie.AddObject(std::move(square));
    const int x = 8 + static_cast<int>(i % perRow) * step, y = 8 + static_cast<int>(i / perRow) * step;
    auto place = std::make_unique<TSWFRawBodyTag>(26);
    place->Data = PlaceAt(static_cast<std::uint16_t>(i + 1), shapeId, x, y);
    movie.AddObject(std::move(place));
    // Samples away from the middle rows, where JPEG blocks mix the two halves.
    pixels += PixelExpect(x + 10, y + 3, p.top, p.tol) + "," + PixelExpect(x + 10, y + 18, p.bottom, p.tol) + ",";
  }
  movie.ShowFrame();
  movie.MakeStream();
  TMemoryStream file;
  movie.SaveToStream(file);
  WriteOutput("images-image-builder.swf", file.Bytes());
  pixels.pop_back();
  WriteExpect("images-image-builder.swf", R"({"pixels":[)" + pixels + R"(],"parser":[{"path":"header.swf_version","equals":8}]})");
}

}  // namespace
}  // namespace glint::test
