// Raster records of the metafile canvas: the pre-scan that drops blits drawing nothing, the
// reference bitmap that draws what vectors cannot (mix modes, raster operations), and the blit,
// mask and region records converted to shapes and images.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "media/ImageReader.h"
#include "movie/FlashCanvas.h"
#include "platform/emf/EmfRaster.h"
#include "platform/emf/WmfConverter.h"
#include "shapeobj/ShapeObjTestSupport.h"

namespace glint {
namespace {

constexpr std::uint32_t Bgr(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16); }

TEST(EmfRaster, MixesAndRasterOperationsFollowTheirTruthTables) {
  const std::uint32_t p = 0x0F33C3, s = 0x5A00FF, d = 0x3C0FF0, w = 0xFFFFFF;
  struct Mix {
    std::uint32_t mode, expected;
  };
  for (const Mix& m : {Mix{1, 0}, Mix{4, ~p & w}, Mix{6, ~d & w}, Mix{7, p ^ d}, Mix{9, p & d}, Mix{11, d},
                       Mix{13, p}, Mix{15, p | d}, Mix{16, w}})
    EXPECT_EQ(EmfMix(m.mode, p, d), m.expected) << "mix mode " << m.mode;
  struct Rop {
    std::uint32_t rop, expected;
  };
  for (const Rop& r : {Rop{0x42, 0}, Rop{0xFF0062, w}, Rop{0xCC0020, s}, Rop{0xF00021, p}, Rop{0x550009, ~d & w},
                       Rop{0x660046, s ^ d}, Rop{0x8800C6, s & d}, Rop{0xEE0086, s | d}, Rop{0x5A0049, p ^ d},
                       Rop{0x330008, ~s & w}, Rop{0xBB0226, (~s | d) & w}, Rop{0xC000CA, p & s},
                       Rop{0x00AA0029, d}})
    EXPECT_EQ(EmfRop3(r.rop, p, s, d), r.expected) << std::hex << "raster operation 0x" << r.rop;

  // Aliased filling by either rule, strokes as wide as asked, blits stretched and mirrored.
  TEmfRaster raster({0, 0, 40, 20}, 0xFFFFFF);
  auto box = [](double l, double t, double r, double b) {
    return std::vector<TEmfPathPoint>{{{l, t}, PathMoveTo}, {{r, t}, PathLineTo}, {{r, b}, PathLineTo},
                                      {{l, b}, PathLineTo | PathCloseFigure}};
  };
  std::vector<TEmfPathPoint> ring = box(0, 0, 10, 10);
  for (const TEmfPathPoint& q : box(3, 3, 7, 7)) ring.push_back(q);
  raster.Fill(ring, true, 0x0000FF);
  EXPECT_EQ(raster.Pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(raster.Pixel(5, 5), 0xFFFFFFu);  // the hole
  EXPECT_EQ(raster.Pixel(10, 5), 0xFFFFFFu);
  raster.Stroke({{{15, 10}, PathMoveTo}, {{25, 10}, PathLineTo}}, 4, 0, 7);  // xor black: no change
  EXPECT_EQ(raster.Pixel(20, 10), 0xFFFFFFu);
  raster.Stroke({{{15, 10}, PathMoveTo}, {{25, 10}, PathLineTo}}, 4, 0xFFFFFF, 7);
  EXPECT_EQ(raster.Pixel(20, 9), 0u);
  EXPECT_EQ(raster.Pixel(20, 11), 0u);
  EXPECT_EQ(raster.Pixel(20, 13), 0xFFFFFFu);
  const TEmfImage two{2, 1, {0x0000FF, 0x00FF00}, {}};
  raster.Blit({38, 0, 30, 4}, &two, 0, 0xCC0020);  // right to left: the first column on the right
  EXPECT_EQ(raster.Pixel(31, 1), 0x00FF00u);
  EXPECT_EQ(raster.Pixel(37, 1), 0x0000FFu);
  const TEmfImage area = raster.Area({36, -5, 60, 2});
  EXPECT_EQ(area.Width, 4);
  EXPECT_EQ(area.Height, 2);
  EXPECT_THROW(TEmfRaster({0, 0, 1 << 14, 1 << 14}, 0), EEmfError);
}

TEST(Canvas, PreScanDropsBlitsThatDrawNothingOrAreHidden) {
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  TFlashCanvas& c = movie.Canvas();
  // Two pattern blits of the same area (one pixel apart): only the second is drawn.
  c.SetBrush(TFlashCanvas::BrushSolid, Bgr(0xFF0000));
  c.PatBlt({10, 10, 50, 50}, 0xF00021);
  c.SetBrush(TFlashCanvas::BrushSolid, Bgr(0x0000FF));
  c.PatBlt({10, 10, 51, 50}, 0xF00021);
  TCanvasResult r = c.PlaceCanvas(1);
  EXPECT_EQ(r.Shapes, 1u);
  EXPECT_EQ(r.NextDepth, 2);

  // Without the pre-scan both are.
  c.Options = 0;
  c.SetBrush(TFlashCanvas::BrushSolid, Bgr(0xFF0000));
  c.PatBlt({10, 10, 50, 50}, 0xF00021);
  c.PatBlt({10, 10, 51, 50}, 0xF00021);
  EXPECT_EQ(c.PlaceCanvas(r.NextDepth).Shapes, 2u);

  // A blit that reads what is below (the image over its mask) does not hide the one before it.
  c.Options = TFlashCanvas::kRasterFallback;
  c.PatBlt({10, 10, 50, 50}, 0xF00021);
  c.PatBlt({10, 10, 50, 50}, 0x5A0049);
  r = c.PlaceCanvas(30);
  EXPECT_EQ(r.Shapes, 1u);
  EXPECT_EQ(r.Images, 1u);  // the xor, from the reference bitmap

  // A picture whose only drawing leaves the destination as it was places nothing.
  c.Options = TFlashCanvas::kRasterFallback;
  c.PatBlt({0, 0, 100, 100}, 0x00AA0029);
  r = c.PlaceCanvas(20);
  EXPECT_EQ(r.Shapes + r.Images, 0u);
  EXPECT_EQ(r.NextDepth, 20);
}

// A bitmap of the given colours (0xRRGGBB), top row first.
TBMPReader Bitmap(int w, int h, const std::vector<std::uint32_t>& rgb, int bits = 24) {
  TBMPReader b;
  b.SetFormat(w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(h - 1 - y, x, rgb[static_cast<std::size_t>(y * w + x)]);
  if (bits == 32) b.SetAlpha(255);
  return b;
}

// Mixes and raster operations are drawn on the reference bitmap and placed as images of the
// area they touched; Ruffle shows the combined colours.
TEST(Canvas, RasterOperationsAreTakenFromTheReferenceBitmap) {
  TFlashMovie movie(0, 0, 300, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  TFlashCanvas& c = movie.Canvas();
  c.SetPen(TFlashCanvas::PenNull, 1, 0);
  c.SetBrush(TFlashCanvas::BrushSolid, Bgr(0xFF0000));
  c.Rectangle(10, 10, 60, 60);
  c.SetRop2(7);  // xor-pen: red ^ white is cyan, white ^ white black
  c.SetBrush(TFlashCanvas::BrushSolid, Bgr(0xFFFFFF));
  c.Rectangle(40, 20, 90, 50);
  c.SetRop2(13);
  c.SetBrush(TFlashCanvas::BrushSolid, Bgr(0x00FF00));
  c.Rectangle(110, 10, 150, 90);
  c.PatBlt({130, 30, 170, 70}, 0x550009);  // inverts what is there: green to magenta, white to black
  const TBMPReader stripes = Bitmap(2, 1, {0x0000FF, 0xFFFF00});
  c.SetBrush(TFlashCanvas::BrushSolid, Bgr(0x808080));
  c.Rectangle(200, 10, 280, 90);
  c.StretchDraw({210, 20, 270, 80}, stripes, 0x8800C6);  // source and destination
  const TCanvasResult r = c.PlaceCanvas(1);
  for (const std::string& w : r.Warnings) ADD_FAILURE() << w;
  EXPECT_EQ(r.Shapes, 3u);
  EXPECT_EQ(r.Images, 3u);
  movie.ShowFrame();
  movie.MakeStream();
  test::TJudged j;
  j.Pixel(25, 35, 0xFF0000);
  j.Pixel(50, 35, 0x00FFFF);
  j.Pixel(75, 35, 0x000000);
  j.Pixel(75, 55, 0xFFFFFF);
  j.Pixel(120, 50, 0x00FF00);
  j.Pixel(140, 50, 0xFF00FF);
  j.Pixel(160, 50, 0x000000);
  j.Pixel(225, 50, 0x000080);  // blue & grey
  j.Pixel(255, 50, 0x808000);  // yellow & grey
  j.Pixel(205, 50, 0x808080);
  j.Write(movie, "canvas_raster.swf");
}

// A blit record laid out as the recording device writes it, the bitmap after the fixed part.
TEmfRecordBuilder BlitRecord(std::uint32_t type, const TEmfRectL& dest, std::uint32_t ropOrKey, const TBMPReader& bmp,
                             const TBMPReader* mask = nullptr) {
  auto dib = [](const TBMPReader& b) {
    std::vector<std::uint8_t> info;
    auto put32 = [&](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) info.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(40), put32(static_cast<std::uint32_t>(b.Width())), put32(static_cast<std::uint32_t>(b.Height()));
    info.push_back(1), info.push_back(0), info.push_back(static_cast<std::uint8_t>(b.BitCount())), info.push_back(0);
    for (int i = 0; i < 4; ++i) put32(0);  // compression, image size, resolution
    put32(static_cast<std::uint32_t>(b.PaletteCount())), put32(0);
    for (int i = 0; i < b.PaletteCount(); ++i) {
      const TRGBQuad q = b.Palette()[static_cast<std::size_t>(i)];
      info.push_back(q.Blue), info.push_back(q.Green), info.push_back(q.Red), info.push_back(0);
    }
    const auto bits = b.Bits();
    return std::pair{info, std::vector<std::uint8_t>(bits.begin(), bits.end())};
  };
  const auto [info, bits] = dib(bmp);
  const std::uint32_t w = static_cast<std::uint32_t>(dest.Right - dest.Left), h = static_cast<std::uint32_t>(dest.Bottom - dest.Top);
  TEmfRecordBuilder b(type);
  b.Rect(dest).I32(dest.Left).I32(dest.Top).U32(w).U32(h).U32(ropOrKey).I32(0).I32(0);
  b.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);  // source transform, background, usage
  const std::uint32_t fixed = type == EmrMaskBlt ? 128 : 108;
  b.U32(fixed).U32(static_cast<std::uint32_t>(info.size()));
  b.U32(fixed + static_cast<std::uint32_t>(info.size())).U32(static_cast<std::uint32_t>(bits.size()));
  std::vector<std::uint8_t> tail;
  if (type == EmrMaskBlt) {
    const auto [minfo, mbits] = dib(*mask);
    const std::uint32_t at = fixed + static_cast<std::uint32_t>(info.size() + bits.size());
    b.I32(0).I32(0).U32(0).U32(at).U32(static_cast<std::uint32_t>(minfo.size()));
    b.U32(at + static_cast<std::uint32_t>(minfo.size())).U32(static_cast<std::uint32_t>(mbits.size()));
    tail = minfo;
    tail.insert(tail.end(), mbits.begin(), mbits.end());
  } else {
    b.U32(static_cast<std::uint32_t>(bmp.Width())).U32(static_cast<std::uint32_t>(bmp.Height()));
  }
  b.Bytes(info).Bytes(bits).Bytes(tail);
  return b;
}

// Without the fallback: raster operations become blend modes, a one-pixel bitmap a rectangle of
// its colour, masked and keyed blits images with transparent pixels, regions shapes.
TEST(Canvas, BlitsMasksAndRegionsConvertWithoutTheReferenceBitmap) {
  const TBMPReader quad = Bitmap(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
  TBMPReader mask;
  mask.SetFormat(2, 2, 1);
  mask.Palette()[1] = {255, 255, 255, 0};
  mask.SetPixelIndex(1, 1, 1);  // top-right set
  mask.SetPixelIndex(0, 0, 1);  // bottom-left set
  TEmfWriter w;
  w.Add(BlitRecord(EmrStretchBlt, {10, 10, 90, 90}, 0x8800C6, quad));
  w.Add(BlitRecord(EmrStretchBlt, {110, 10, 190, 90}, 0xCC0020, Bitmap(1, 1, {0x20A040})));
  // Source copy where the mask is set, the destination kept elsewhere.
  w.Add(BlitRecord(EmrMaskBlt, {210, 10, 290, 90}, 0xAACC0020, quad, &mask));
  w.Add(BlitRecord(EmrTransparentBlt, {310, 10, 390, 90}, Bgr(0x00FF00), quad));
  TEmfRecordBuilder region(EmrFillRgn);
  region.Rect({410, 10, 490, 90}).U32(32 + 32).U32(kEmfStockObject | StockBlackBrush);
  region.U32(32).U32(1).U32(2).U32(32).Rect({410, 10, 490, 90});
  region.Rect({410, 10, 450, 50}).Rect({450, 50, 490, 90});
  w.Add(region);
  // Half-transparent red stored premultiplied, blended by its own alpha.
  TBMPReader half;
  half.SetFormat(2, 2, 32);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      std::uint8_t* p = half.ScanLine(row) + 4 * col;
      p[0] = 0, p[1] = 0, p[2] = 100, p[3] = 128;  // blue, green, red, alpha: red 200 at half
    }
  w.Add(BlitRecord(EmrAlphaBlend, {510, 10, 590, 90}, 0x01FF0000, half));
  const std::vector<std::uint8_t> emf = w.Finish({0, 0, 600, 100});

  TFlashMovie movie(0, 0, 600, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  TFlashCanvas& c = movie.Canvas();
  c.Options = 0;
  const TCanvasResult r = c.DrawMetafile(emf, 1);
  for (const std::string& s : r.Warnings) ADD_FAILURE() << s;
  EXPECT_EQ(r.Images, 4u);
  EXPECT_EQ(r.Shapes, 2u);
  movie.ShowFrame();
  movie.MakeStream();
  // The first placement darkens what is below.
  const auto tags = test::BodyTags(movie);
  std::unique_ptr<TSWFPlaceObject3> first;
  for (const auto& t : tags)
    if (t.Code == 70) {
      first = test::ReadBack<TSWFPlaceObject3>(t);
      break;
    }
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->HasBlendMode);
  EXPECT_EQ(first->BlendMode, 6);
  test::TJudged j;
  j.Pixel(30, 30, 0xFF0000);  // darken over white shows the source
  j.Pixel(150, 50, 0x20A040);
  j.Pixel(230, 30, 0xFFFFFF);  // kept
  j.Pixel(270, 30, 0x00FF00);
  j.Pixel(230, 70, 0x0000FF);
  j.Pixel(270, 70, 0xFFFFFF);  // kept
  j.Pixel(330, 30, 0xFF0000);
  j.Pixel(370, 30, 0xFFFFFF);  // the key colour
  j.Pixel(430, 30, 0x000000);
  j.Pixel(470, 70, 0x000000);
  j.Pixel(470, 30, 0xFFFFFF);
  j.Pixel(550, 50, 0xE37F7F);  // 200 red at half over white
  j.Write(movie, "canvas_blits.swf");
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

std::vector<std::uint8_t> ReadFixture(const std::string& name) {
  std::FILE* f = std::fopen((std::string(GLINT_SOURCE_DIR) + "/tests/canvas/fixtures/" + name).c_str(), "rb");
  EXPECT_TRUE(f) << name;
  std::vector<std::uint8_t> bytes;
  if (!f) return bytes;
  for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// A placeable old-style metafile (2000 x 1000 units at 1000 per inch: 192 x 96 pixels): a red
// rectangle, a blue ellipse whose brush reuses the freed slot 0, a triangle in xor mode and a
// text.
TEST(Canvas, OldStyleMetafilesAreConvertedFirst) {
  const std::vector<std::uint8_t> wmf = ReadFixture("oldstyle.wmf");
  ASSERT_TRUE(IsOldStyleMetafile(wmf));
  TFlashMovie movie(0, 0, 192, 96, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  const TCanvasResult r = movie.Canvas().DrawMetafile(wmf, 1);
  for (const std::string& w : r.Warnings) ADD_FAILURE() << w;
  EXPECT_EQ(r.Shapes, 3u);  // the rectangle, the ellipse and the text's opaque background
  EXPECT_EQ(r.Images, 1u);
  EXPECT_EQ(r.Texts, 1u);
  movie.ShowFrame();
  movie.MakeStream();
  test::TJudged j;
  j.Pixel(30, 25, 0xFF0000);
  j.Pixel(72, 24, 0x0000FF);
  j.Pixel(139, 35, 0xFFFF00);  // blue xor white
  j.Pixel(5, 5, 0xFFFFFF);
  j.Pixel(185, 60, 0xFFFFFF);
  j.Write(movie, "canvas_oldstyle.swf");

  // Damaged files fail with the record that is wrong.
  struct Bad {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  std::vector<std::uint8_t> cut(wmf.begin(), wmf.end() - 17);  // inside the text record
  std::vector<std::uint8_t> zero = wmf;
  zero[22 + 18] = zero[22 + 19] = 0;  // first record's size
  std::vector<std::uint8_t> plain(wmf.begin() + 22, wmf.end());
  plain.erase(plain.begin() + 18 + 4 * 8 + 12, plain.begin() + 18 + 4 * 8 + 24);  // its window records
  std::vector<std::uint8_t> inch = wmf;
  inch[14] = inch[15] = 0;
  for (const Bad& b : {Bad{"cut", cut, "does not fit the file"}, Bad{"zero size", zero, "size of 0 words"},
                       Bad{"plain without a window", plain, "size is unknown"}, Bad{"no units", inch, "0 units"}}) {
    try {
      TFlashMovie m(0, 0, 100, 100, 12, TSystemCoord::Pixels);
      m.Canvas().DrawMetafile(b.bytes, 1);
      ADD_FAILURE() << b.name << ": accepted";
    } catch (const EEmfError& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << b.name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace glint
