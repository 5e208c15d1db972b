// The metafile canvas: every drawing call, recorded and converted, gives the shapes, edges and
// styles it should (checked here and through swf-parser) and draws where it should in Ruffle;
// metafiles written by another program convert to what that program renders.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "canvas/ReferencePng.h"
#include "media/ImageReader.h"
#include "movie/FlashCanvas.h"
#include "shapeobj/ShapeObjTestSupport.h"

namespace glint {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
// Swaps the low and high bytes and keeps the middle byte, so 0xE02020 becomes 0x2020E0. Every
// colour passed to the canvas goes through it, while expectations stay in 0xRRGGBB.
constexpr std::uint32_t Bgr(std::uint32_t rgb) {  // 0xRRGGBB to the canvas's 0xBBGGRR
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16);
}

// A pixel expectation in cell coordinates; the test adds the cell's origin before handing it to
// the judge.
struct Px {
  int x, y;
  std::uint32_t rgb;  // 0xRRGGBB
};

// One drawing call and what it must produce; the counts are checked against the TCanvasResult of
// PlaceCanvas, and the styles against the first placed shape that is not a mask.
struct DrawCase {
  const char* name;
  std::function<void(TFlashCanvas&)> draw;  // in a 100 x 100 cell
  int shapes;                               // shapes placed (masks not counted)
  int masks;
  // Held in a signed 64-bit value so that -1 (an empty fill list expected) cannot collide with any
  // 24-bit colour.
  std::int64_t fill;                        // first shape's fill colour (0xRRGGBB), or -1 for none
  // Pen widths are given in pixels and come out at 20 twips per pixel: pen 3 gives 60, pen 4 gives
  // 80, and the default pen gives 20.
  int lineTwips;                            // its line width, or -1 for none
  bool curves;                              // its edges hold curves
  std::vector<Px> pixels;
};

// Turns a brace list into a vector so that the list can be passed to Polygon, Polyline and the
// Bezier calls.
std::vector<TEmfPointL> Pts(std::initializer_list<TEmfPointL> p) { return p; }

// The order of the cases fixes their cells and their tags. EachDrawingCallConverts puts case i at
// column i % 6 and row i / 6, and reads the tags back in this same order.
std::vector<DrawCase> Cases() {
  using C = TFlashCanvas;
  // Shared set-up for the filled cases: the fill they expect is 0xE02020, and the 3-pixel pen
  // gives lines of 60 twips.
  auto red = [](C& c) {
    c.SetBrush(C::BrushSolid, Bgr(0xE02020));
    c.SetPen(C::PenSolid, 3, Bgr(0x000080));
  };
  return {
      // Nothing selected: the default device draws with a white brush and a black pen.
      {"rectangle with the default objects", [](C& c) { c.Rectangle(10, 10, 90, 60); }, 1, 0, 0xFFFFFF, 20, false,
       {{50, 35, kWhite}}},
      {"rectangle", [&](C& c) { red(c); c.Rectangle(10, 10, 90, 60); }, 1, 0, 0xE02020, 60, false,
       {{50, 35, 0xE02020}, {10, 35, 0x000080}, {50, 75, kWhite}}},
      {"rectangle with a null brush", [](C& c) {
         // With a null brush the shape must have an empty fill list (-1), and the pixel inside the
         // rectangle stays white.
         c.SetBrush(C::BrushNull, 0);
         c.SetPen(C::PenSolid, 4, Bgr(0x008000));
         c.Rectangle(10, 10, 90, 60);
       }, 1, 0, -1, 80, false, {{50, 35, kWhite}, {10, 35, 0x008000}}},
      {"rectangle with a null pen", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0x2040E0));
         // A null pen gives an empty line list. The pixel at (12, 12), just inside the edge, must
         // then show the fill and not a stroke.
         c.SetPen(C::PenNull, 1, 0);
         c.Rectangle(10, 10, 90, 60);
       }, 1, 0, 0x2040E0, -1, false, {{50, 35, 0x2040E0}, {12, 12, 0x2040E0}}},
      {"rounded rectangle", [&](C& c) { red(c); c.RoundRect(10, 10, 90, 90, 40, 40); }, 1, 0, 0xE02020, 60, true,
       {{50, 50, 0xE02020}, {14, 14, kWhite}}},
      {"ellipse", [&](C& c) { red(c); c.Ellipse(10, 20, 90, 80); }, 1, 0, 0xE02020, 60, true,
       {{50, 50, 0xE02020}, {15, 25, kWhite}}},
      {"arc (stroke only)", [](C& c) {
         c.SetPen(C::PenSolid, 4, Bgr(0x800080));
         // The box 10..90 puts the centre at (50, 50) with a radius of 40, so the top of the arc
         // lies at y 10, where the stroke pixel is checked.
         c.Arc(10, 10, 90, 90, 90, 50, 10, 50);  // upper half, counter-clockwise
       }, 1, 0, -1, 80, true, {{50, 10, 0x800080}, {50, 50, kWhite}, {50, 90, kWhite}}},
      {"chord", [&](C& c) { red(c); c.Chord(10, 10, 90, 90, 90, 50, 10, 50); }, 1, 0, 0xE02020, 60, true,
       {{50, 30, 0xE02020}, {50, 70, kWhite}}},
      {"pie", [&](C& c) { red(c); c.Pie(10, 10, 90, 90, 90, 50, 50, 10); }, 1, 0, 0xE02020, 60, true,
       {{65, 35, 0xE02020}, {35, 35, kWhite}, {65, 65, kWhite}}},
      {"angle arc from the current position", [](C& c) {
         c.SetPen(C::PenSolid, 4, Bgr(0x806000));
         // Sets the current position for AngleArc; its connecting segment passes through (15, 50),
         // which is checked for the pen colour.
         c.MoveTo(10, 50);
         c.AngleArc(50, 50, 30, 180, 180);  // line to (20, 50), then the lower half
       }, 1, 0, -1, 80, true, {{15, 50, 0x806000}, {50, 80, 0x806000}, {50, 20, kWhite}}},
      {"polygon", [&](C& c) {
         red(c);
         // A triangle with its apex at (50, 10); the corner pixel (15, 15) lies outside it and
         // must stay white.
         c.Polygon(Pts({{10, 90}, {50, 10}, {90, 90}}));
       }, 1, 0, 0xE02020, 60, false, {{50, 60, 0xE02020}, {15, 15, kWhite}}},
      {"polyline (stroke only)", [](C& c) {
         c.SetPen(C::PenSolid, 4, Bgr(0x0060A0));
         // The same triangle as the polygon case, left open and unfilled, so (50, 60) inside it
         // stays white.
         c.Polyline(Pts({{10, 90}, {50, 10}, {90, 90}}));
       }, 1, 0, -1, 80, false, {{50, 60, kWhite}, {30, 50, 0x0060A0}}},
      // One point after the current position draws one segment.
      {"polyline-to starts at the current position", [](C& c) {
         c.SetPen(C::PenSolid, 4, Bgr(0x0060A0));
         c.MoveTo(10, 50);
         c.PolylineTo(Pts({{90, 50}}));
       }, 1, 0, -1, 80, false, {{20, 50, 0x0060A0}, {80, 50, 0x0060A0}}},
      {"lines chained from move-to", [](C& c) {
         c.SetPen(C::PenSolid, 4, Bgr(0x0060A0));
         c.MoveTo(10, 20);
         c.LineTo(90, 20);
         // The second MoveTo breaks the chain, so nothing joins the two lines and (50, 50) stays
         // white. Both lines still end up in a single shape.
         c.MoveTo(10, 80);
         c.LineTo(90, 80);
       }, 1, 0, -1, 80, false, {{50, 20, 0x0060A0}, {50, 80, 0x0060A0}, {50, 50, kWhite}}},
      // Alternate filling: the inner square is a hole whatever its direction.
      {"poly-polygon, alternate", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0x20A040));
         c.SetPen(C::PenNull, 1, 0);
         // Both squares are listed in the same direction. With the default alternate rule the
         // inner one must still become a hole.
         std::vector<std::vector<TEmfPointL>> f = {{{10, 10}, {90, 10}, {90, 90}, {10, 90}},
                                                   {{30, 30}, {70, 30}, {70, 70}, {30, 70}}};
         c.PolyPolygon(f);
       }, 1, 0, 0x20A040, -1, false, {{20, 50, 0x20A040}, {50, 50, kWhite}}},
      // Winding filling: an inner square of the same direction is filled, one of the opposite
      // direction is a hole.
      {"poly-polygon, winding", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0x20A040));
         c.SetPen(C::PenNull, 1, 0);
         c.SetPolyFillMode(2);
         // The outer square and the upper-left square both run with x rising first, and the
         // lower-right square runs with y rising first. So (30, 30) is filled and (70, 70) is a
         // hole.
         std::vector<std::vector<TEmfPointL>> f = {{{5, 5}, {95, 5}, {95, 95}, {5, 95}},
                                                   {{15, 15}, {45, 15}, {45, 45}, {15, 45}},
                                                   {{55, 55}, {55, 85}, {85, 85}, {85, 55}}};
         c.PolyPolygon(f);
       }, 1, 0, 0x20A040, -1, false, {{10, 50, 0x20A040}, {30, 30, 0x20A040}, {70, 70, kWhite}}},
      // Bezier curves are drawn with the pen only.
      {"poly-bezier (stroke only)", [](C& c) {
         // A brush is selected here, yet the expected fill is -1, because PolyBezier must draw
         // with the pen only.
         c.SetBrush(C::BrushSolid, Bgr(0xE02020));
         c.SetPen(C::PenSolid, 4, Bgr(0x303030));
         c.PolyBezier(Pts({{10, 90}, {10, 10}, {90, 10}, {90, 90}}));
       }, 1, 0, -1, 80, true, {{50, 50, kWhite}, {50, 30, 0x303030}}},
      {"poly-bezier-to", [](C& c) {
         c.SetPen(C::PenSolid, 4, Bgr(0x303030));
         c.MoveTo(10, 90);
         // Three points after the current position (10, 90) make one cubic segment, the same curve
         // as in the previous case, so the pixel checks are the same.
         c.PolyBezierTo(Pts({{10, 10}, {90, 10}, {90, 90}}));
       }, 1, 0, -1, 80, true, {{50, 50, kWhite}, {50, 30, 0x303030}}},
      {"set-pixel", [](C& c) { c.SetPixel(50, 50, Bgr(0xFF0000)); }, 1, 0, 0xFF0000, -1, false, {}},
      {"filled path", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0x4080C0));
         c.BeginPath();
         c.MoveTo(10, 10);
         c.LineTo(90, 10);
         c.LineTo(50, 90);
         // CloseFigure closes the path back to (10, 10). FillPath then fills without a stroke, so
         // the line list is expected empty even though the default pen is selected.
         c.CloseFigure();
         c.EndPath();
         c.FillPath();
       }, 1, 0, 0x4080C0, -1, false, {{50, 30, 0x4080C0}, {15, 80, kWhite}}},
      {"stroked and filled path with a curve", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0x4080C0));
         c.SetPen(C::PenSolid, 2, 0);
         c.BeginPath();
         // Inside the path bracket the ellipse adds curves to the path instead of drawing; the
         // 2-pixel pen gives lines of 40 twips.
         c.Ellipse(10, 10, 90, 90);
         c.EndPath();
         c.StrokeAndFillPath();
       }, 1, 0, 0x4080C0, 40, true, {{50, 50, 0x4080C0}, {14, 14, kWhite}}},
      {"intersect clip", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0xC06000));
         c.SetPen(C::PenNull, 1, 0);
         // Each clip rectangle is expected to be placed as one mask, counted apart from the shape
         // it clips.
         c.IntersectClipRect(0, 0, 50, 100);
         c.Rectangle(10, 10, 90, 90);
       }, 1, 1, 0xC06000, -1, false, {{30, 50, 0xC06000}, {70, 50, kWhite}}},
      // Two intersections in a row: only their common part shows.
      {"nested intersect clips", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0xC06000));
         c.SetPen(C::PenNull, 1, 0);
         c.IntersectClipRect(0, 0, 60, 100);
         // Two masks; only x 40..60 is inside both, so (50, 50) is filled while 20 and 80 stay
         // white.
         c.IntersectClipRect(40, 0, 100, 100);
         c.Rectangle(10, 10, 90, 90);
       }, 1, 2, 0xC06000, -1, false, {{50, 50, 0xC06000}, {20, 50, kWhite}, {80, 50, kWhite}}},
      // Save; clip; draw; restore: the second rectangle is not clipped.
      {"clip undone by restore", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0xC06000));
         c.SetPen(C::PenNull, 1, 0);
         c.SaveDC();
         c.IntersectClipRect(0, 0, 50, 50);
         c.Rectangle(10, 10, 90, 40);
         // Restoring drops the clip, so the second rectangle adds a shape and no new mask: 2
         // shapes, 1 mask.
         c.RestoreDC();
         c.Rectangle(10, 60, 90, 90);
       }, 2, 1, 0xC06000, -1, false, {{30, 25, 0xC06000}, {70, 25, kWhite}, {70, 75, 0xC06000}}},
      {"exclude clip", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0xC06000));
         c.SetPen(C::PenNull, 1, 0);
         // An excluded rectangle also counts as one mask and cuts a hole at 30..70 out of the
         // fill.
         c.ExcludeClipRect(30, 30, 70, 70);
         c.Rectangle(10, 10, 90, 90);
       }, 1, 1, 0xC06000, -1, false, {{20, 50, 0xC06000}, {50, 50, kWhite}}},
      {"window 1000 onto viewport 100", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0x6040A0));
         c.SetPen(C::PenNull, 1, 0);
         c.SetMapMode(MapAnisotropic);
         c.SetWindowExt(1000, 1000);
         c.SetViewportExt(100, 100);
         // A window of 1000 on a viewport of 100 divides by 10: x 100..500 becomes 10..50 and y
         // 100..900 becomes 10..90. So (30, 50) is inside and (70, 50) is outside.
         c.Rectangle(100, 100, 500, 900);
       }, 1, 0, 0x6040A0, -1, false, {{30, 50, 0x6040A0}, {70, 50, kWhite}}},
      // A chord under a mapping lands where the mapping puts it.
      {"chord under a mapping", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0x6040A0));
         c.SetPen(C::PenNull, 1, 0);
         c.SetMapMode(MapAnisotropic);
         c.SetWindowExt(1000, 1000);
         c.SetViewportExt(100, 100);
         // Mapped by one tenth, the box becomes 10..90 and the chord runs from (90, 50) to (10,
         // 50), the same upper half as the unmapped chord case.
         c.Chord(100, 100, 900, 900, 900, 500, 100, 500);
       }, 1, 0, 0x6040A0, -1, true, {{50, 30, 0x6040A0}, {50, 70, kWhite}}},
      {"world transform", [](C& c) {
         c.SetBrush(C::BrushSolid, Bgr(0x6040A0));
         c.SetPen(C::PenNull, 1, 0);
         // Traced with x' = -y + 100 and y' = x: the corner (10, 10) goes to (90, 10) and the
         // corner (40, 90) goes to (10, 40).
         c.SetWorldTransform({0, 1, -1, 0, 100, 0});  // a quarter turn, then 100 to the right
         c.Rectangle(10, 10, 40, 90);  // becomes x 10..90, y 10..40
       }, 1, 0, 0x6040A0, -1, false, {{50, 25, 0x6040A0}, {25, 60, kWhite}}},
      {"dashed pen with transparent gaps", [](C& c) {
         // A 1-pixel pen gives lines of 20 twips. No pixels are checked, because the line
         // alternates between dashes and gaps.
         c.SetPen(C::PenDash, 1, Bgr(0x000000));
         c.SetBkTransparent(true);
         c.MoveTo(5, 50);
         c.LineTo(95, 50);
       }, 1, 0, -1, 20, false, {}},
  };
}

// All cases go onto one canvas in 100-pixel cells, six per row. The 29 cases fill five rows, and
// the movie is 600 by 500 pixels.
TEST(Canvas, EachDrawingCallConverts) {
  TFlashMovie movie(0, 0, 600, 500, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  test::TJudged j;
  const auto cases = Cases();
  // Each placement starts at the depth the previous case returned, so the shapes and masks of
  // different cases never share a depth.
  std::uint16_t depth = 1;
  std::vector<TCanvasResult> results;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // For example, case 7 (the chord) gets the cell at (100, 100).
    const int ox = 100 * static_cast<int>(i % 6), oy = 100 * static_cast<int>(i / 6);
    TFlashCanvas& c = movie.Canvas();
    // Moving the viewport origin carries the case's logical coordinates into its cell; the pixel
    // checks below are shifted by the same ox and oy.
    c.SetViewportOrg(ox, oy);
    cases[i].draw(c);
    const TCanvasResult r = c.PlaceCanvas(depth);
    depth = r.NextDepth;
    results.push_back(r);
    for (const Px& p : cases[i].pixels) j.Pixel(ox + p.x, oy + p.y, p.rgb);
  }
  movie.ShowFrame();
  movie.MakeStream();
  const auto tags = test::BodyTags(movie);

  // Walk the tags in case order: each case's shapes and placements follow the previous case's.
  std::size_t t = 1;  // after SetBackgroundColor
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const DrawCase& c = cases[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(results[i].Shapes, static_cast<std::size_t>(c.shapes));
    EXPECT_EQ(results[i].Masks, static_cast<std::size_t>(c.masks));
    // Each shape and each mask adds a definition tag followed by its PlaceObject2, so a case takes
    // twice their sum. The intersect clip case, with one shape and one mask, takes 4 tags.
    const std::size_t objects = 2 * (results[i].Shapes + results[i].Masks);
    // The first shape that is not a mask.
    std::size_t shapeTag = t;
    // Steps over the definition and placement pairs. Masks are placed with a clip depth, so the
    // first placement without one marks the case's visible shape.
    for (std::size_t k = t; k < t + objects && k < tags.size(); k += 2) {
      auto place = test::ReadBack<TSWFPlaceObject2>(tags[k + 1]);
      if (place && !place->HasClipDepth) {
        shapeTag = k;
        break;
      }
    }
    // Moves past all of this case's tags whether or not a visible shape was found, keeping the
    // walk aligned for the next case.
    t += objects;
    if (c.shapes == 0) continue;
    // If no pair matched, shapeTag stays at t, the case's first tag.
    ASSERT_LT(shapeTag, tags.size());
    auto shape = test::ReadBack<TSWFDefineShape>(tags[shapeTag]);
    ASSERT_TRUE(shape);
    int curves = 0, lines = 0;
    // Counts curved and straight edge records; whether any curve exists must match the case's
    // curves flag.
    for (auto& r : shape->Edges) {
      curves += r->ShapeRecType == kCurvedEdgeRecord;
      lines += r->ShapeRecType == kStraightEdgeRecord;
    }
    EXPECT_EQ(curves > 0, c.curves) << curves << " curves";
    EXPECT_GT(curves + lines, 0);
    // The tag index is used as is to build the swf-parser path into the parsed file.
    const std::string p = "tags." + std::to_string(shapeTag) + ".shape.initial_styles.";
    if (c.fill < 0) {
      j.Parser(p + "fill", "[]");
    } else {
      j.ParserString(p + "fill.0.type", "Solid");
      TSWFRGBA rgba(true);
      // The colour is split into bytes by shifts and truncation, with alpha fixed at 255; for
      // 0xE02020 the green byte is (0xE02020 >> 8) truncated to 0x20.
      rgba.SetRGBA(MakeSWFRGBA(std::uint8_t(c.fill >> 16), std::uint8_t(c.fill >> 8), std::uint8_t(c.fill), 255));
      j.ParserColor(p + "fill.0.color", rgba);
    }
    if (c.lineTwips < 0)
      j.Parser(p + "line", "[]");
    else
      j.Parser(p + "line.0.width", c.lineTwips);
  }
  // Writes the movie together with the pixel and parser expectations collected in j.
  j.Write(movie, "canvas_calls.swf");
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

// A metafile written by another program, converted, against that program's own rendering of it:
// the reference is sampled on a grid wherever it is flat (no edge within 3 pixels), and Ruffle
// must draw each sample within the tolerance.
struct Fixture {
  const char* emf;
  const char* png;
  // The movie size; sampling is limited to the smaller of this and the reference image's size.
  int width, height;  // movie size, pixels
};

TEST(Canvas, FixturesMatchTheirReferenceRenderings) {
  const std::string dir = std::string(GLINT_SOURCE_DIR) + "/tests/canvas/fixtures/";
  const Fixture fixtures[] = {{"shapes.emf", "shapes.png", 200, 151}, {"holes.emf", "holes.png", 240, 120}};
  // The tolerance is per colour channel, the grid step is in pixels, and the flat check spans up
  // to 3 pixels on every side of a sample.
  constexpr int kTolerance = 24, kStep = 6, kFlat = 3;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.emf);
    const std::vector<std::uint8_t> emf = test::ReadFileBytes(dir + f.emf);
    const test::TReferenceImage ref = test::ReadReferencePng(test::ReadFileBytes(dir + f.png));
    TFlashMovie movie(0, 0, f.width, f.height, 12, TSystemCoord::Pixels);
    movie.SetVersion(8);
    movie.BackgroundColor().SetRGB(0xFFFFFF);
    // Everything in the metafile goes into one canvas placed from depth 1.
    const TCanvasResult r = movie.Canvas().DrawMetafile(emf, 1);
    EXPECT_GT(r.Shapes, 0u);
    // Any warning counts as a failure, so the converter must handle every record in these
    // fixtures.
    for (const std::string& w : r.Warnings) ADD_FAILURE() << w;
    movie.ShowFrame();
    movie.MakeStream();
    test::TJudged j;
    j.Score(f.emf);
    int samples = 0;
    // The bounds keep the whole 7 by 7 neighbourhood inside both images. With a height of 151 and
    // no smaller reference, y runs 3, 9, up to 147, the last value with y + 3 < 151.
    for (int y = kFlat; y + kFlat < std::min(ref.Height, f.height); y += kStep)
      for (int x = kFlat; x + kFlat < std::min(ref.Width, f.width); x += kStep) {
        const std::uint32_t c = ref.OnWhite(x, y);
        bool flat = true;
        for (int dy = -kFlat; dy <= kFlat && flat; ++dy)
          for (int dx = -kFlat; dx <= kFlat && flat; ++dx) {
            const std::uint32_t d = ref.OnWhite(x + dx, y + dy);
            // Each of the three channels is compared; a difference above 8 in any one of them at
            // any neighbour rules the sample out.
            for (int sh = 0; sh < 24; sh += 8)
              if (std::abs(int((c >> sh) & 0xFF) - int((d >> sh) & 0xFF)) > 8) flat = false;
          }
        if (!flat) continue;
        j.Pixel(x, y, c, kTolerance);
        ++samples;
      }
    // Requires more than 100 flat samples, so a fixture whose samples mostly fall near edges fails
    // instead of passing with a few checks.
    EXPECT_GT(samples, 100);
    std::printf("fixture %s: %zu records, %zu shapes; %d reference samples at tolerance %d per channel\n", f.emf,
                r.Records, r.Shapes, samples, kTolerance);
    j.Write(movie, std::string("canvas_fixture_") + f.emf + ".swf");
  }
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

TEST(Canvas, BadMetafilesFailClearlyAndBadRecordsAreSkipped) {
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  // 200 zero bytes must make DrawMetafile throw EEmfError rather than yield a result.
  const std::vector<std::uint8_t> notEmf(200, 0);
  EXPECT_THROW(movie.Canvas().DrawMetafile(notEmf, 1), EEmfError);

  // A polygon whose point count runs past its record, between two good rectangles.
  TFlashCanvas& c = movie.Canvas();
  c.Rectangle(0, 0, 10, 10);
  const TEmfPointL tri[] = {{0, 0}, {5, 5}, {0, 9}};
  c.Polygon(tri);
  c.Rectangle(20, 20, 30, 30);
  // The recorded metafile; as the warning check below shows, record 2 is the polygon.
  std::vector<std::uint8_t> emf = c.Metafile();
  TEmfReader reader(emf);
  // In a polygon record the type, size and 16-byte bounds take 24 bytes, so the point count starts
  // 24 bytes into the record.
  const std::size_t count = reader.Records()[2].Offset() + 24;
  // The count is little-endian, so byte 3 is its top byte.
  emf[count + 3] = 0x40;  // 2^30 points
  const TCanvasResult r = c.DrawMetafile(emf, 1);
  // Both rectangles still convert; only the polygon is skipped, with exactly one warning naming
  // its record index and type.
  EXPECT_EQ(r.Shapes, 2u);
  ASSERT_EQ(r.Warnings.size(), 1u);
  EXPECT_NE(r.Warnings[0].find("record 2 (type 3)"), std::string::npos) << r.Warnings[0];
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

struct MediaCase {
  const char* name;
  std::function<void(TFlashCanvas&)> draw;  // in a 100 x 100 cell
  // Compared with the Texts, Images and Shapes counts that PlaceCanvas returns.
  std::size_t texts, images, shapes;
  std::vector<Px> pixels;
};

TEST(Canvas, TextsAndBitmapsConvert) {
  using C = TFlashCanvas;
  const std::u16string block = u"\u2588\u2588";  // two full blocks: solid ink over the whole cell
  auto font = [](C& c) {
    c.SetFont("DejaVu Sans", -40);
    c.SetTextColor(Bgr(0x2040C0));
    c.SetBkTransparent(true);
  };
  TBMPReader quad;
  quad.SetFormat(2, 2, 24);
  // SetPixel takes the row first, as in QuadrantBmp. So row 1 holds red and green on top, row 0
  // holds blue and yellow below, which matches the four checks of the stretched case.
  quad.SetPixel(1, 0, 0xFF0000);  // memory row 1 is the top row
  quad.SetPixel(1, 1, 0x00FF00);
  quad.SetPixel(0, 0, 0x0000FF);
  quad.SetPixel(0, 1, 0xFFFF00);
  const std::vector<MediaCase> cases = {
      {"text at the top-left", [&](C& c) { font(c); c.TextOut(10, 10, block); }, 1, 0, 0,
       {{20, 30, 0x2040C0}, {5, 30, kWhite}}},
      // Right alignment with the update-position bit set still aligns right.
      {"right-aligned text", [&](C& c) { font(c); c.SetTextAlign(2 | 1); c.MoveTo(90, 10); c.TextOut(0, 0, block); },
       1, 0, 0, {{80, 30, 0x2040C0}, {95, 30, kWhite}}},
      {"baseline-aligned text", [&](C& c) { font(c); c.SetTextAlign(24); c.TextOut(10, 60, block); }, 1, 0, 0,
       {{20, 50, 0x2040C0}, {20, 75, kWhite}}},
      // An opaque background fills the text cell with the background colour.
      {"text on an opaque background", [&](C& c) {
         font(c);
         // An opaque background adds a shape behind the text (shapes 1); the pixel at (12, 15),
         // near the start of the text, must show the background colour.
         c.SetBkTransparent(false);
         c.SetBkColor(Bgr(0xF0D000));
         c.TextOut(10, 10, u"..");
       }, 1, 0, 1, {{12, 15, 0xF0D000}}},
      {"empty text with the opaque option", [](C& c) {
         c.SetBkColor(Bgr(0x00C0C0));
         const TEmfRectL r{10, 10, 90, 50};
         // An empty string with the option that the case name calls opaque gives no text, only one
         // shape filling r with the background colour.
         c.ExtTextOut(10, 10, 2, &r, u"");
       }, 0, 0, 1, {{50, 30, 0x00C0C0}, {50, 70, kWhite}}},
      {"stretched bitmap", [&](C& c) { c.StretchDraw({10, 10, 90, 90}, quad); }, 0, 1, 0,
       {{30, 30, 0xFF0000}, {70, 30, 0x00FF00}, {30, 70, 0x0000FF}, {70, 70, 0xFFFF00}, {95, 50, kWhite}}},
  };
  // Three 100-pixel cells per row, so the six cases fill two rows.
  TFlashMovie movie(0, 0, 300, 200, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  test::TJudged j;
  std::uint16_t depth = 1;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const int ox = 100 * static_cast<int>(i % 3), oy = 100 * static_cast<int>(i / 3);
    TFlashCanvas& c = movie.Canvas();
    c.SetViewportOrg(ox, oy);
    cases[i].draw(c);
    const TCanvasResult r = c.PlaceCanvas(depth);
    // As in EachDrawingCallConverts, each case continues at the depth the previous one returned.
    depth = r.NextDepth;
    EXPECT_EQ(r.Texts, cases[i].texts);
    EXPECT_EQ(r.Images, cases[i].images);
    EXPECT_EQ(r.Shapes, cases[i].shapes);
    for (const std::string& w : r.Warnings) ADD_FAILURE() << w;
    for (const Px& p : cases[i].pixels) j.Pixel(ox + p.x, oy + p.y, p.rgb);
  }
  movie.ShowFrame();
  movie.MakeStream();
  j.Write(movie, "canvas_media.swf");
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

// Gradient rectangles go through the mapping like every other record: logical 100..900 under a
// window of 1000 onto a viewport of 100 spans pixels 10..90.
TEST(Canvas, GradientRectanglesAreMapped) {
  // Builds the metafile record by record, so the mapping records come before the gradient they
  // must apply to.
  TEmfWriter w;
  w.Add(TEmfWriter::Value(EmrSetMapMode, MapAnisotropic));
  w.Add(TEmfWriter::PointRecord(EmrSetWindowExtEx, {1000, 1000}));
  w.Add(TEmfWriter::PointRecord(EmrSetViewportExtEx, {100, 100}));
  TEmfRecordBuilder g(EmrGradientFill);
  // The rectangle is followed by the vertex count, the rectangle count and the fill mode.
  g.Rect({10, 10, 90, 90}).U32(2).U32(1).U32(0);  // two vertices, one rectangle, horizontal
  // The vertex at logical (100, 100), the red end, as the pixel check at the left edge expects.
  g.I32(100).I32(100).U16(0xFF00).U16(0).U16(0).U16(0xFF00);
  // The vertex at logical (900, 900), the blue end, checked at the right edge.
  g.I32(900).I32(900).U16(0).U16(0).U16(0xFF00).U16(0xFF00);
  // Joins vertex 0 to vertex 1 as the single gradient rectangle.
  g.U32(0).U32(1);
  w.Add(g);
  const std::vector<std::uint8_t> emf = w.Finish({0, 0, 100, 100});
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  // The mapping records run before the gradient, so its logical corners 100..900 land at pixels
  // 10..90.
  const TCanvasResult r = movie.Canvas().DrawMetafile(emf, 1);
  EXPECT_EQ(r.Shapes, 1u);
  for (const std::string& s : r.Warnings) ADD_FAILURE() << s;
  movie.ShowFrame();
  movie.MakeStream();
  test::TJudged j;
  // Pixels 12 and 88 lie just inside the mapped edges 10 and 90; the wider tolerance of 40 allows
  // for the gradient not being at its pure end colour there.
  j.Pixel(12, 50, 0xFF0000, 40);
  j.Pixel(88, 50, 0x0000FF, 40);
  // (50, 5) is above the mapped top edge at 10 and (95, 50) is past the right edge at 90, so both
  // must stay background white.
  j.Pixel(50, 5, kWhite);
  j.Pixel(95, 50, kWhite);
  // Tag 1 is the first tag after the background colour, the gradient shape.
  j.Parser("tags.1.shape.initial_styles.fill.0.type", "\"LinearGradient\"");
  j.Write(movie, "canvas_gradient.swf");
}

}  // namespace
}  // namespace glint
