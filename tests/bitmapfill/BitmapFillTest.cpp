// Bitmap fills of shapes: the image-fill modes, the rectangles AddShapeImage makes, and the image
// moved ahead of a shape that was added before it. The judged movie shows a 40x40 picture of four
// coloured quadrants clipped, tiled, fitted and loaded by file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "media/ImageReader.h"
#include "movie/FlashImage.h"
#include "movie/FlashMovie.h"
#include "movie/FlashPlaceObject.h"
#include "movie/FlashShape.h"
#include "platform/Streams.h"
#include "swf/tags/SWFObjects.h"
#include "tests/support/TestSupport.h"

namespace glint::test {
namespace {

constexpr int kSide = 40;  // picture side in pixels; each quadrant is half of it
constexpr std::uint32_t kTopLeft = 0xFF0000, kTopRight = 0x00FF00, kBottomLeft = 0x0000FF, kBottomRight = 0xFFFF00;

// The quadrant colour at picture pixel (x, y), y counted from the top.
std::uint32_t Quadrant(int x, int y) {
  const bool right = x >= kSide / 2, bottom = y >= kSide / 2;
  return bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft);
}

// Writes the quadrant picture as a 24-bit BMP file and returns its path.
std::string QuadrantBmp() {
  TBMPReader bmp;
  bmp.SetFormat(kSide, kSide, 24);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) bmp.SetPixel(kSide - 1 - y, x, Quadrant(x, y));  // rows bottom-up
  const std::string path = (std::filesystem::path(::testing::TempDir()) / "bitmapfill-quadrants.bmp").string();
  TFileStream file(path, TFileMode::Create);
  bmp.SaveToStream(file);
  return path;
}

std::ptrdiff_t TimelineIndex(const TFlashMovie& movie, const TBasedSWFObject& object) {
  const auto& list = movie.ObjectList();
  const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
  return it == list.end() ? -1 : it - list.begin();
}

TSWFImageFill& OnlyImageFill(TFlashShape& shape) {
  EXPECT_EQ(shape.FillStyles().size(), 1u);
  return dynamic_cast<TSWFImageFill&>(*shape.FillStyles().at(0));
}

// Fill type, scale and translation for each mode, with and without the correction of movies made
// for players before version 8. The shape is 80x40 pixels at (10, 20), the image 40x40.
struct ModeCase {
  TFlashShape::TImageFillMode mode;
  std::uint8_t version;
  double scaleX, scaleY;
  std::uint8_t type;
  double matrixX, matrixY;
  std::int32_t translate;  // twips subtracted from the corner
};
constexpr double kD = 15.0 / 4096.0;
const ModeCase kModes[] = {
    {TFlashShape::kImageClip, 8, 1, 1, 0x41, 20, 20, 0},
    {TFlashShape::kImageClip, 8, 2, 0.5, 0x41, 40, 10, 0},
    {TFlashShape::kImageTile, 8, 1, 1, 0x40, 20, 20, 0},
    {TFlashShape::kImageFit, 8, 1, 1, 0x41, 40, 20, 0},
    {TFlashShape::kImageFit, 6, 1, 1, 0x41, 40 + kD, 20 + kD, 5},
    {TFlashShape::kImageTile, 6, 1, 1, 0x40, 20, 20, 5},
};

TEST(BitmapFill, ModesSetTypeMatrixAndBitmapId) {
  const std::string file = QuadrantBmp();
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " version " << int(c.version));
    TFlashMovie movie(0, 0, 200, 100, 12, TSystemCoord::Pixels);
    movie.SetVersion(c.version);
    TFlashImage& image = movie.AddImage(file);
    TFlashShape& shape = movie.AddRectangle(10, 20, 90, 60);
    TSWFImageFill& fill = shape.SetImageFill(image, c.mode, c.scaleX, c.scaleY);
    EXPECT_EQ(fill.FillStyleType, c.type);
    EXPECT_EQ(fill.BitmapId, image.GetCharacterId());
    EXPECT_NEAR(fill.Matrix.GetScaleX(), c.matrixX, 1e-4);
    EXPECT_NEAR(fill.Matrix.GetScaleY(), c.matrixY, 1e-4);
    EXPECT_EQ(fill.Matrix.TranslateX, 200 - c.translate);
    EXPECT_EQ(fill.Matrix.TranslateY, 400 - c.translate);
  }
}

TEST(BitmapFill, ImageAddedAfterTheShapeMovesAheadOfIt) {
  TFlashMovie movie(0, 0, 200, 100, 12, TSystemCoord::Pixels);
  TFlashShape& before = movie.AddRectangle(0, 0, 10, 10);
  TFlashShape& shape = movie.AddRectangle(0, 0, 80, 80);
  TFlashImage& image = movie.AddImage(QuadrantBmp());
  TFlashShape& after = movie.AddRectangle(0, 0, 10, 10);
  shape.SetImageFill(image, TFlashShape::kImageFit);
  // The image takes the shape's place; the others keep their order around it.
  EXPECT_EQ(TimelineIndex(movie, before), 0);
  EXPECT_EQ(TimelineIndex(movie, image), 1);
  EXPECT_EQ(TimelineIndex(movie, shape), 2);
  EXPECT_EQ(TimelineIndex(movie, after), 3);
  // A second fill with the same image (already ahead) and a fill of a shape after it move nothing.
  shape.SetImageFill(image, TFlashShape::kImageTile);
  after.SetImageFill(image, TFlashShape::kImageClip);
  EXPECT_EQ(TimelineIndex(movie, image), 1);
  EXPECT_EQ(TimelineIndex(movie, after), 3);
}

TEST(BitmapFill, AddShapeImageMakesARectangleOfTheImageSize) {
  const std::string file = QuadrantBmp();
  TFlashMovie movie(0, 0, 200, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  TFlashShape& byName = movie.AddShapeImage(file);
  ASSERT_EQ(movie.Images().Count(), 1u);
  TFlashImage& image = dynamic_cast<TFlashImage&>(*movie.Images().Items(0));
  EXPECT_LT(TimelineIndex(movie, image), TimelineIndex(movie, byName));
  EXPECT_EQ(byName.Bounds.XMin(), 0);
  EXPECT_EQ(byName.Bounds.YMin(), 0);
  EXPECT_EQ(byName.Bounds.XMax(), kSide * 20);
  EXPECT_EQ(byName.Bounds.YMax(), kSide * 20);
  TSWFImageFill& fit = OnlyImageFill(byName);
  EXPECT_EQ(fit.FillStyleType, 0x41);
  EXPECT_NEAR(fit.Matrix.GetScaleX(), 20, 1e-4);  // fitted: one picture pixel per movie pixel
  TFlashShape& tiled = movie.AddShapeImage(image, TFlashShape::kImageTile, 0.5, 0.5);
  EXPECT_EQ(OnlyImageFill(tiled).FillStyleType, 0x40);
  EXPECT_NEAR(OnlyImageFill(tiled).Matrix.GetScaleX(), 10, 1e-4);
  EXPECT_THROW(movie.AddShapeImage(image, 7), std::invalid_argument);
}

std::string PixelJson(int x, int y, std::uint32_t rgb) {
  return R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"rgb":[)" + std::to_string(rgb >> 16) +
         "," + std::to_string((rgb >> 8) & 0xFF) + "," + std::to_string(rgb & 0xFF) + R"(],"tol":24})";
}

// Expectations for the quadrant centres of a picture drawn at (x, y) with `scale` screen pixels per
// picture pixel.
std::string QuadrantPixels(int x, int y, int scale) {
  std::string out;
  for (int qy = 0; qy < 2; ++qy)
    for (int qx = 0; qx < 2; ++qx) {
      const int px = kSide / 4 + qx * kSide / 2, py = kSide / 4 + qy * kSide / 2;
      out += PixelJson(x + px * scale, y + py * scale, Quadrant(px, py)) + ",";
    }
  return out;
}

TEST(BitmapFill, JudgedMovieShowsTheQuadrants) {
  const std::string file = QuadrantBmp();
  TFlashMovie movie(0, 0, 300, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  TFlashImage& image = movie.AddImage(file);
  // Clipped, one picture pixel per screen pixel.
  TFlashShape& clipped = movie.AddShapeImage(image, TFlashShape::kImageClip);
  // Tiled twice across a rectangle twice the picture's width.
  TFlashShape& tiled = movie.AddRectangle(0, 0, 2 * kSide, kSide);
  tiled.SetImageFill(image, TFlashShape::kImageTile);
  // A second image, added after its shape: it has to be moved ahead to be shown. Fitted over a
  // rectangle twice the picture's size.
  TFlashShape& fitted = movie.AddRectangle(0, 0, 2 * kSide, 2 * kSide);
  TFlashImage& late = movie.AddImage(file);
  fitted.SetImageFill(late, TFlashShape::kImageFit);
  // By file name, fitted by default.
  TFlashShape& byName = movie.AddShapeImage(file);

  movie.PlaceObject(clipped, 1).SetTranslate(10, 10);
  movie.PlaceObject(tiled, 2).SetTranslate(60, 10);
  movie.PlaceObject(fitted, 3).SetTranslate(150, 10);
  movie.PlaceObject(byName, 4).SetTranslate(240, 10);
  movie.ShowFrame();
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  WriteOutput("bitmapfill-modes.swf", out.Bytes());

  std::string pixels = QuadrantPixels(10, 10, 1) + QuadrantPixels(60, 10, 1) + QuadrantPixels(60 + kSide, 10, 1) +
                       QuadrantPixels(150, 10, 2) + QuadrantPixels(240, 10, 1);
  pixels.pop_back();
  // Tags in the file after the background colour: bitmap 1, shape 2 (clipped), shape 3 (tiled),
  // bitmap 5 moved ahead of shape 4 (fitted at twice the size: scale 40.0 in 16.16), bitmap 6,
  // shape 7 (by name), then the placements.
  const std::string fill = ".shape.initial_styles.fill.0.";
  auto is = [](const std::string& path, const std::string& value) {
    return R"({"path":")" + path + R"(","equals":)" + value + "},";
  };
  std::string parser = is("tags.1.type", R"("DefineBitmap")") + is("tags.1.id", "1") + is("tags.2.id", "2") +
                       is("tags.2" + fill + "bitmap_id", "1") + is("tags.2" + fill + "repeating", "false") +
                       is("tags.3.id", "3") + is("tags.3" + fill + "bitmap_id", "1") +
                       is("tags.3" + fill + "repeating", "true") + is("tags.4.type", R"("DefineBitmap")") +
                       is("tags.4.id", "5") + is("tags.5.id", "4") + is("tags.5" + fill + "bitmap_id", "5") +
                       is("tags.5" + fill + "matrix.scale_x", "2621440") + is("tags.6.id", "6") +
                       is("tags.7.id", "7") + is("tags.7" + fill + "bitmap_id", "6");
  parser.pop_back();
  WriteExpect("bitmapfill-modes.swf", R"({"pixels":[)" + pixels + R"(],"parser":[)" + parser + "]}");
}

}  // namespace
}  // namespace glint::test
