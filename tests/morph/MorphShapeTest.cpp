// The morph shape builder: a red square that becomes a blue circle, played at the ratios 0, 1/2 and
// 1; edges paired contour by contour (a square of four lines with a circle of curves), unpairable
// shapes refused; bounds with their margin; gradient and bitmap morph fills with their matrices
// as swf-parser reads them; copying keeps the fill kinds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "media/ImageReader.h"
#include "movie/FlashObjects.h"
#include "support/TestSupport.h"
#include "swf/core/SWFErrors.h"
#include "swf/tags/SWFObjects.h"

namespace glint {
namespace {

constexpr TSWFRGBAValue kRed = 0xFF0000FF, kBlue = 0xFFFF0000;  // packed 0xAABBGGRR

// Square (20,20)-(100,100) to the circle of radius 40 around (140,140), pixels.
TFlashMorphShape& SquareToCircle(TFlashMovie& movie) {
  TFlashMorphShape& m = movie.AddMorphShape();
  m.SetStartBounds(20, 20, 100, 100);
  m.SetEndBounds(100, 100, 180, 180);
  m.SetSolidColor(kRed, kBlue);
  m.StartEdges().MoveTo(20, 20);
  m.StartEdges().Rectangle(80, 80);
  m.EndEdges().Circle(140, 140, 40);
  return m;
}

// A 4x4 24-bit BMP of one colour; returns its path.
std::string SmallBmp() {
  TBMPReader bmp;
  bmp.SetFormat(4, 4, 24);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixel(y, x, 0x00FF00);
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "morph-fill.bmp").string();
  TFileStream file(path, TFileMode::Create);
  bmp.SaveToStream(file);
  return path;
}

std::string Pixel(int x, int y, int r, int g, int b, int tol = 40) {
  return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"rgb\":[" + std::to_string(r) + "," +
         std::to_string(g) + "," + std::to_string(b) + "],\"tol\":" + std::to_string(tol) + "}";
}

// One movie of three frames at ratios 0, 1/2 and 1, saved three times: the judge plays 1, 2 and 3
// frames and samples the last one shown.
TEST(MorphShape, SquareBecomesCircleInRuffle) {
  TFlashMovie movie(0, 0, 200, 200, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  TFlashMorphShape& m = SquareToCircle(movie);
  movie.PlaceObject(m, 1).SetRatio(0);
  movie.ShowFrame();
  movie.PlaceObject(1).SetRatio(32768);
  movie.ShowFrame();
  movie.PlaceObject(1).SetRatio(65535);
  movie.ShowFrame();
  movie.MakeStream();
  TMemoryStream file;
  movie.SaveToStream(file);
  const std::string white = "255,255,255";
  const struct {
    int frames;
    std::string pixels, notPixels;
  } cases[] = {
      // The square in red; nothing where the circle will be.
      {1, Pixel(30, 30, 255, 0, 0) + "," + Pixel(90, 90, 255, 0, 0) + "," + Pixel(160, 160, 255, 255, 255),
       Pixel(150, 60, 255, 0, 0)},
      // Halfway: a rounded square around (100,100), half red and half blue.
      {2, Pixel(100, 100, 128, 0, 128) + "," + Pixel(25, 25, 255, 255, 255) + "," + Pixel(175, 175, 255, 255, 255),
       Pixel(100, 100, 255, 255, 255)},
      // The blue circle: its corners of the box stay empty.
      {3, Pixel(140, 140, 0, 0, 255) + "," + Pixel(140, 110, 0, 0, 255) + "," + Pixel(105, 105, 255, 255, 255) + "," +
              Pixel(40, 40, 255, 255, 255),
       Pixel(140, 140, 255, 255, 255)},
  };
  for (const auto& c : cases) {
    const std::string name = "morph_square_circle_" + std::to_string(c.frames) + ".swf";
    test::WriteOutput(name, file.Bytes());
    test::WriteExpect(name, "{\"frames\":" + std::to_string(c.frames) + ",\"pixels\":[" + c.pixels +
                                "],\"notPixels\":[" + c.notPixels + "]}");
  }
  // What swf-parser reads: the morph tag with one fill and as many start as end edges.
  auto& tag = m.MorphTag();
  EXPECT_EQ(TSWFDefineMorphShape::CountEdges(tag.StartEdges), TSWFDefineMorphShape::CountEdges(tag.EndEdges));
  EXPECT_GT(TSWFDefineMorphShape::CountEdges(tag.EndEdges), 4u);
}

TEST(MorphShape, BoundsHaveTheirMargin) {
  TFlashMovie movie(0, 0, 200, 200, 12, TSystemCoord::Pixels);
  TFlashMorphShape& m = movie.AddMorphShape();
  m.SetStartBounds(0, 0, 100, 50);
  EXPECT_EQ(m.MorphTag().StartBounds.XMin(), -10);
  EXPECT_EQ(m.MorphTag().StartBounds.YMax(), 1010);
  EXPECT_EQ(m.GetStartWidth(), 2020);
}

TEST(MorphShape, EdgesArePairedContourByContour) {
  TFlashMovie movie(0, 0, 200, 200, 12, TSystemCoord::Pixels);
  // Lines against curves, longer side at the start or at the end.
  TFlashMorphShape& a = SquareToCircle(movie);
  a.PairEdges();
  EXPECT_EQ(TSWFDefineMorphShape::CountEdges(a.MorphTag().StartEdges),
            TSWFDefineMorphShape::CountEdges(a.MorphTag().EndEdges));
  TFlashMorphShape& b = movie.AddMorphShape();
  b.StartEdges().Star(50, 50, 40, 20, 7);
  b.EndEdges().MoveTo(10, 10);
  b.EndEdges().Rectangle(10, 10);
  b.PairEdges();
  EXPECT_EQ(TSWFDefineMorphShape::CountEdges(b.MorphTag().EndEdges), 14u);
  // The split square still ends where it started.
  std::int64_t x = 0, y = 0;
  for (const auto& r : b.MorphTag().EndEdges) {
    if (r->ShapeRecType == kStraightEdgeRecord) {
      x += static_cast<const TSWFStraightEdgeRecord&>(*r).X;
      y += static_cast<const TSWFStraightEdgeRecord&>(*r).Y;
    }
  }
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Two contours against one cannot be paired: a clear error, not a garbled file.
  TFlashMorphShape& c = movie.AddMorphShape();
  c.StartEdges().Circle(50, 50, 20);
  c.StartEdges().Circle(150, 50, 20);
  c.EndEdges().Circle(100, 100, 30);
  try {
    c.PairEdges();
    ADD_FAILURE() << "unpairable contours accepted";
  } catch (const ESWFRangeError& e) {
    EXPECT_NE(std::string(e.what()).find("2 contours"), std::string::npos) << e.what();
  }
  movie.Clear();
}

TEST(MorphShape, GradientRulesAndFillKindsSurviveCopying) {
  TFlashMovie movie(0, 0, 200, 200, 12, TSystemCoord::Pixels);
  TFlashMorphShape& m = movie.AddMorphShape();
  m.SetStartBounds(0, 0, 100, 50);
  m.SetEndBounds(0, 0, 100, 50);
  std::vector<TSWFRGBAValue> ten(10, kRed);
  auto& radial = m.SetRadialGradient(ten, ten, 50, 50, 50, 50);
  auto& g = static_cast<TSWFGradientFill&>(*radial.Start);
  ASSERT_EQ(g.GradientCount(), 8);
  const int ratios[] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g.GradientRatio(i + 1), ratios[i]);
  auto& one = m.SetLinearGradient({kRed}, {kBlue}, 0, 0);
  EXPECT_EQ(static_cast<TSWFGradientFill&>(*one.End).GradientCount(), 1);
  EXPECT_EQ(static_cast<TSWFGradientFill&>(*one.End).GradientRatio(1), 0);
  EXPECT_THROW(m.SetLinearGradient({}, {}, 0, 0), std::invalid_argument);
  EXPECT_THROW(m.SetLinearGradient({kRed, kBlue}, {kRed}, 0, 0), std::invalid_argument);
  TFlashMorphShape copy(&movie);
  copy.Assign(m);
  ASSERT_EQ(copy.MorphTag().MorphFillStyles.size(), 2u);
  EXPECT_EQ(copy.MorphTag().MorphFillStyles[0]->FillStyleType(), 0x12);
}

// A movie with a gradient morph and a bitmap morph: swf-parser reads both fills with their start
// and end matrices, and the ratio of the placements.
TEST(MorphShape, GradientAndBitmapMorphsParse) {
  TFlashMovie movie(0, 0, 200, 200, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  TFlashImage& image = movie.AddImage(SmallBmp());
  TFlashMorphShape& grad = movie.AddMorphShape();
  grad.SetStartBounds(0, 0, 100, 100);
  grad.SetEndBounds(0, 0, 200, 100);
  grad.SetLinearGradient({kRed, kBlue}, {kBlue, kRed}, 0, 90);
  grad.StartEdges().Rectangle(100, 100);
  grad.EndEdges().Rectangle(200, 100);
  TFlashMorphShape& bmp = movie.AddMorphShape();
  bmp.SetStartBounds(0, 0, 50, 50);
  bmp.SetEndBounds(0, 0, 100, 100);
  bmp.SetImageFill(image, TFlashMorphShape::kImageTile, 1, 1, 2, 2);
  bmp.StartEdges().Rectangle(50, 50);
  bmp.EndEdges().Rectangle(100, 100);
  bmp.ExtendedLines = true;
  bmp.SetLineStyle(1, 3, kRed, kBlue);
  movie.PlaceObject(grad, 1).SetRatio(100);
  movie.PlaceObject(bmp, 2).SetRatio(200);
  movie.ShowFrame();
  movie.MakeStream();
  TMemoryStream file;
  movie.SaveToStream(file);
  test::WriteOutput("morph_fills.swf", file.Bytes());
  // Tags: background, the bitmap, two morph shapes, two placements, ShowFrame.
  const auto& gm = static_cast<TSWFGradientFill&>(*grad.MorphTag().MorphFillStyles[0]->End).Matrix;
  const std::string p = "tags.2.";
  std::string parser = "[";
  auto add = [&parser](const std::string& path, const std::string& value) {
    if (parser.size() > 1) parser += ",";
    parser += "{\"path\":\"" + path + "\",\"equals\":" + value + "}";
  };
  const std::string f = p + "shape.initial_styles.fill.0.";
  add(p + "type", "\"DefineMorphShape\"");
  add(f + "type", "\"LinearGradient\"");
  add(f + "matrix.scale_x", "4040");
  add(f + "morph_matrix.rotate_skew1", "8040");
  add(f + "morph_matrix.translate_x", std::to_string(gm.GetRec().TranslateX));
  add(f + "gradient.colors.0.morph_color.b", "255");
  add(f + "gradient.colors.1.morph_ratio", "255");
  const std::string b = "tags.3.shape.initial_styles.";
  add("tags.3.edge_bounds.x_max", "1010");
  add(b + "fill.0.type", "\"Bitmap\"");
  add(b + "fill.0.bitmap_id", std::to_string(image.GetCharacterId()));
  add(b + "fill.0.repeating", "true");
  add(b + "fill.0.matrix.scale_x", "1310720");
  add(b + "fill.0.morph_matrix.scale_x", "2621440");
  add(b + "fill.0.morph_matrix.translate_y", "-15");
  add(b + "line.0.morph_width", "60");
  add("tags.4.ratio", "100");
  test::WriteExpect("morph_fills.swf", "{\"parser\":" + parser + "]}");
  EXPECT_EQ(bmp.MinVersion(), 8);
}

}  // namespace
}  // namespace glint
