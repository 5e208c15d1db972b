// Movies for the judges built with the shape factories and placements: one shape per primitive and
// fill kind (with dashed outlines), and placements that translate, scale and rotate a shape.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shapeobj/ShapeObjTestSupport.h"

namespace glint {
namespace {

// Background colour set on the movie below; a pixel expectation with this colour means nothing was
// drawn there.
constexpr std::uint32_t kWhite = 0xFFFFFF;

// One expected pixel: x and y are relative to the case's cell origin, and rgb is the 0xRRGGBB
// colour the judge should see.
struct Px {
  int x, y;
  std::uint32_t rgb;
};

// One row of the table. The test relies on the rows' order: the tag index, grid cell and depth are
// all derived from a row's position.
struct TableCase {
  const char* name;
  std::uint16_t code;  // DefineShape2, 3 or 4
  // Builds the shape in a local 80 x 80 pixel box.
  std::function<TFlashShape&(TFlashMovie&)> make;
  std::vector<Px> pixels;         // local pixels and their colour (white: the background)
  const char* fillType;           // swf-parser's name of fill 0, or "" without fills
  int lineWidth;                  // twips of line 0, or -1 without lines
};

// Splits 0xRRGGBB into channels, and each cast keeps only the low byte. For example, 0xE02020
// gives 0xE0, 0x20, 0x20. Alpha is opaque unless it is given.
TSWFRGBAValue Rgb(std::uint32_t rgb, std::uint8_t a = 255) {
  return MakeSWFRGBA(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                     static_cast<std::uint8_t>(rgb), a);
}

// Eighteen rows laid out six to a row of the grid. The test below expects "dashedcircle" to stay
// last, at index 17, which is column 5 and row 2.
std::vector<TableCase> Cases() {
  using M = TFlashMovie;
  return {
      {"rectangle", 22, [](M& m) -> TFlashShape& {
         // The arguments are two corners: the pixel (77, 57) lies inside and (40, 65) lies below
         // the bottom edge at y = 60.
         auto& s = m.AddRectangle(0, 0, 80, 60);
         s.SetSolidColor(Rgb(0xE02020));
         return s;
       }, {{40, 30, 0xE02020}, {3, 3, 0xE02020}, {77, 57, 0xE02020}, {40, 65, kWhite}, {84, 30, kWhite}}, "Solid", -1},
      {"roundrect", 22, [](M& m) -> TFlashShape& {
         auto& s = m.AddRoundRect(0, 0, 80, 80, 20);
         // The overload that takes separate channels; the expected pixel 0x2040E0 checks that it
         // agrees with the packed form.
         s.SetSolidColor(0x20, 0x40, 0xE0);
         return s;
       }, {{40, 40, 0x2040E0}, {10, 40, 0x2040E0}, {2, 2, kWhite}, {84, 40, kWhite}}, "Solid", -1},
      {"ellipse", 22, [](M& m) -> TFlashShape& {
         // Box from (0, 10) to (80, 60), so the centre row is y = 35 and y = 64 falls below the
         // ellipse.
         auto& s = m.AddEllipse(0, 10, 80, 60);
         s.SetSolidColor(Rgb(0xF08000));
         return s;
       }, {{40, 35, 0xF08000}, {5, 35, 0xF08000}, {3, 13, kWhite}, {40, 64, kWhite}}, "Solid", -1},
      {"circle", 22, [](M& m) -> TFlashShape& {
         // Centre (40, 40) and radius 40: the corner pixel (6, 6) lies outside the circle but
         // inside its cell.
         auto& s = m.AddCircle(40, 40, 40);
         s.SetSolidColor(Rgb(0x8020A0));
         return s;
       }, {{40, 40, 0x8020A0}, {40, 5, 0x8020A0}, {6, 6, kWhite}, {40, 84, kWhite}}, "Solid", -1},
      {"star", 22, [](M& m) -> TFlashShape& {
         // Centre, outer radius 40, inner radius 16 and five points. (40, 8) lies near the top
         // tip; (40, 70) lies in the notch between the two lower tips.
         auto& s = m.AddStar(40, 40, 40, 16, 5);
         s.SetSolidColor(Rgb(0xC00060));
         return s;
       }, {{40, 40, 0xC00060}, {40, 8, 0xC00060}, {40, 70, kWhite}, {5, 5, kWhite}}, "Solid", -1},
      {"curvedstar", 22, [](M& m) -> TFlashShape& {
         auto& s = m.AddStar(40, 40, 40, 10, 8, true);
         s.SetSolidColor(Rgb(0x3070B0));
         return s;
       }, {{40, 40, 0x3070B0}, {40, 6, 0x3070B0}, {70, 10, kWhite}, {10, 70, kWhite}}, "Solid", -1},
      {"cubicbezier", 22, [](M& m) -> TFlashShape& {
         // The curve's top is at t = 0.5: y = 0.125·80 + 0.375·0 + 0.375·0 + 0.125·80 = 20. So
         // (40, 30) is filled and (40, 10) is not.
         auto& s = m.AddCubicBezier({0, 80}, {0, 0}, {80, 0}, {80, 80});
         s.SetSolidColor(Rgb(0xB03030));
         return s;
       }, {{40, 50, 0xB03030}, {40, 30, 0xB03030}, {40, 10, kWhite}, {2, 2, kWhite}}, "Solid", -1},
      {"linear", 22, [](M& m) -> TFlashShape& {
         auto& s = m.AddRectangle(0, 0, 80, 80);
         // Horizontal gradient from red to blue; the middle pixel is expected near the even mix
         // 0x800080.
         s.SetLinearGradient(Rgb(0xFF0000), Rgb(0x0000FF), 0);
         return s;
       }, {{3, 40, 0xFF0000}, {77, 40, 0x0000FF}, {40, 40, 0x800080}, {84, 40, kWhite}}, "LinearGradient", -1},
      {"radial", 22, [](M& m) -> TFlashShape& {
         auto& s = m.AddCircle(40, 40, 40);
         s.SetRadialGradient(Rgb(0x00C800), Rgb(0x960096), 50, 50);
         return s;
       }, {{40, 40, 0x00C800}, {40, 78, 0x960096}, {5, 5, kWhite}}, "RadialGradient", -1},
      {"onecolour", 22, [](M& m) -> TFlashShape& {
         auto& s = m.AddRectangle(0, 0, 80, 80);
         // A gradient with a single colour paints the whole rectangle that colour, while the
         // parser still reports a LinearGradient fill.
         s.SetLinearGradient(std::vector<TSWFRGBAValue>{Rgb(0x008080)}, 0);
         return s;
       }, {{5, 40, 0x008080}, {75, 40, 0x008080}, {84, 40, kWhite}}, "LinearGradient", -1},
      {"translucent", 32, [](M& m) -> TFlashShape& {
         auto& s = m.AddRectangle(0, 0, 80, 80);
         s.SetSolidColor(Rgb(0x0000FF, 128));  // half blue over white
         return s;
       }, {{40, 40, 0x7F7FFF}, {84, 40, kWhite}}, "Solid", -1},
      {"outline", 22, [](M& m) -> TFlashShape& {
         auto& s = m.AddRectangle(10, 10, 70, 70);
         s.SetSolidColor(Rgb(0xFFFF00));
         // A 6 px line is 120 twips, the lineWidth in this row. The written bounds grow by half of
         // it, 60 twips, on each side.
         s.SetLineStyle(6, Rgb(0x000080));
         return s;
       }, {{40, 40, 0xFFFF00}, {10, 40, 0x000080}, {40, 70, 0x000080}, {3, 40, kWhite}}, "Solid", 120},
      {"extended", 83, [](M& m) -> TFlashShape& {
         auto& s = m.AddRectangle(10, 10, 70, 70);
         s.SetSolidColor(Rgb(0x00FF00));
         s.SetLineStyle(6, Rgb(0x800000));
         // Setting this flag makes the shape a code 83 tag instead of 22.
         s.ExtendedLines = true;
         return s;
       }, {{40, 40, 0x00FF00}, {10, 40, 0x800000}, {3, 40, kWhite}}, "Solid", 120},
      {"line", 22, [](M& m) -> TFlashShape& {
         // Stroke only: fillType is "", so the parser is told to expect an empty fill list.
         auto& s = m.AddLine(0, 40, 80, 40);
         s.SetLineStyle(6, Rgb(0x404040));
         return s;
       }, {{40, 40, 0x404040}, {5, 40, 0x404040}, {40, 30, kWhite}, {40, 50, kWhite}}, "", 120},
      // Dashes 10 px long with 10 px gaps along a 4 px line starting at x = 0.
      {"dashed", 22, [](M& m) -> TFlashShape& {
         auto& s = m.AddLine(0, 40, 80, 40);
         s.SetLineStyle(4, Rgb(0x0000C0));
         s.GetLineDash().Assign({10, 10});
         return s;
       }, {{5, 40, 0x0000C0}, {25, 40, 0x0000C0}, {65, 40, 0x0000C0}, {15, 40, kWhite}, {35, 40, kWhite},
           {55, 40, kWhite}}, "", 80},
      {"dashedgaps", 22, [](M& m) -> TFlashShape& {
         auto& s = m.AddLine(0, 40, 80, 40);
         s.SetLineStyle(4, Rgb(0x0000C0));
         s.GetLineDash().Assign({10, 10});
         // With a gap colour the gaps are painted, so x = 15 and x = 35 show 0xF0C000 instead of
         // the background.
         s.GetGapColor().SetRGBA(Rgb(0xF0C000));
         return s;
       }, {{5, 40, 0x0000C0}, {25, 40, 0x0000C0}, {15, 40, 0xF0C000}, {35, 40, 0xF0C000}, {40, 30, kWhite}}, "", 80},
      // A filled rectangle with a dashed border: the fill is whole, the border has gaps. The
      // outline runs clockwise from the top-left corner, so the bottom edge starts its dashes at x = 80.
      {"dashedrect", 22, [](M& m) -> TFlashShape& {
         // Tracing the dashes: the top and right edges use 160 px, a whole number of 20 px cycles,
         // so the bottom edge starts a dash at x = 80. x = 15 is 65 px along it, inside the dash
         // 60..70. x = 25 is 55 px along, in a gap, so the fill shows at y = 79 and the background
         // at y = 81.
         auto& s = m.AddRectangle(0, 0, 80, 80);
         s.SetSolidColor(Rgb(0xA0E0A0));
         s.SetLineStyle(4, Rgb(0x006000));
         s.GetLineDash().Assign({10, 10});
         return s;
       }, {{40, 40, 0xA0E0A0}, {5, 0, 0x006000}, {15, 0, 0xA0E0A0}, {15, 80, 0x006000}, {25, 79, 0xA0E0A0}, {25, 81, kWhite}, {84, 40, kWhite}}, "Solid", 80},
      // Curved outline dashed: the circle's border shows gaps.
      {"dashedcircle", 22, [](M& m) -> TFlashShape& {
         // No fill, so only the centre pixel is checked; the gaps in the border are checked from
         // the records after the movie is made.
         auto& s = m.AddCircle(40, 40, 36);
         s.SetLineStyle(4, Rgb(0x600060));
         s.GetLineDash().Assign({8, 8});
         return s;
       }, {{40, 40, kWhite}}, "", 80},
  };
}

TEST(ShapeTable, OnePerPrimitiveAndFill) {
  // The movie is in pixel units, so the shapes' sizes and the translations below are given in
  // pixels.
  TFlashMovie movie(0, 0, 640, 400, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  // Collects the pixel and parser expectations that Write stores with the movie at the end.
  test::TJudged j;
  auto cases = Cases();
  // Kept so the second loop can compare each shape's Bounds and character id with what was
  // written.
  std::vector<TFlashShape*> shapes;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TFlashShape& s = cases[i].make(movie);
    shapes.push_back(&s);
    // Cells are 105 px apart across and 125 px apart down. For example, case 7 ("linear") sits in
    // column 1 and row 1, at (125, 145).
    const int cellX = 20 + 105 * static_cast<int>(i % 6), cellY = 20 + 125 * static_cast<int>(i / 6);
    // Depth i + 1 gives every case its own depth.
    movie.PlaceObject(s, static_cast<std::uint16_t>(i + 1)).SetTranslate(cellX, cellY);
    // Moves each expected pixel from cell-local to movie coordinates.
    for (const Px& p : cases[i].pixels) j.Pixel(cellX + p.x, cellY + p.y, p.rgb);
  }
  movie.ShowFrame();
  movie.MakeStream();
  auto tags = test::BodyTags(movie);
  // One leading tag, then a shape and its placement per case, then two closing tags. Hence the
  // shape of case i is tag 1 + 2i and its placement is tag 2 + 2i.
  ASSERT_EQ(tags.size(), 1 + 2 * cases.size() + 2);

  // The dashed circle has gaps: some point of its outline is background.
  {
    const int cellX = 20 + 105 * 5, cellY = 20 + 125 * 2;
    std::size_t index = cases.size() - 1;
    ASSERT_STREQ(cases[index].name, "dashedcircle");
    int gaps = 0, dashes = 0;
    auto shape = test::ReadBack<TSWFDefineShape>(tags[1 + 2 * index]);
    for (auto& r : shape->Edges) {
      // Each dash after the first starts with a pen move. The circumference is about 2π·36 ≈ 226
      // px and a cycle is 16 px, about 14 dashes, so more than 8 moves and more than 8 edges shows
      // a broken border.
      if (r->ShapeRecType == kStyleChangeRecord && static_cast<TSWFStyleChangeRecord&>(*r).StateMoveTo) ++gaps;
      if (r->ShapeRecType == kCurvedEdgeRecord || r->ShapeRecType == kStraightEdgeRecord) ++dashes;
    }
    EXPECT_GT(gaps, 8);
    EXPECT_GT(dashes, 8);
    (void)cellX;
    (void)cellY;
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TableCase& c = cases[i];
    SCOPED_TRACE(c.name);
    const test::TTagBody& tag = tags[1 + 2 * i];
    EXPECT_EQ(tag.Code, c.code);
    auto shape = test::ReadBack<TSWFDefineShape>(tag);
    ASSERT_TRUE(shape);
    const TSWFRect& b = shapes[i]->Bounds;
    // Half the line width on each side, only when there is a line; for example, 120 twips adds 60.
    const std::int32_t grow = c.lineWidth > 0 ? c.lineWidth / 2 : 0;
    const TSWFRect written(b.XMin() - grow, b.YMin() - grow, b.XMax() + grow, b.YMax() + grow);
    EXPECT_EQ(shape->ShapeBounds, written);

    // JSON path prefix for this case's shape tag, such as "tags.3." for case 1.
    const std::string t = "tags." + std::to_string(1 + 2 * i) + ".";
    j.Parser(t + "id", static_cast<long>(shapes[i]->GetCharacterId()));
    j.Parser(t + "bounds", "{\"x_min\":" + std::to_string(written.XMin()) + ",\"x_max\":" + std::to_string(written.XMax()) +
                               ",\"y_min\":" + std::to_string(written.YMin()) + ",\"y_max\":" + std::to_string(written.YMax()) + "}");
    // An empty fillType means no fill styles, so the whole fill array must parse as empty.
    if (*c.fillType) j.ParserString(t + "shape.initial_styles.fill.0.type", c.fillType);
    else j.Parser(t + "shape.initial_styles.fill", "[]");
    // Rows without lines use −1, so no line width is checked for them.
    if (c.lineWidth > 0) j.Parser(t + "shape.initial_styles.line.0.width", c.lineWidth);
    // The placement after it.
    j.Parser("tags." + std::to_string(2 + 2 * i) + ".character_id", static_cast<long>(shapes[i]->GetCharacterId()));
  }
  j.Write(movie, "shapeobj_table.swf");
}

// A red 40 x 20 pixel rectangle placed four times: translated, scaled, rotated, and through a
// placement that only moves what stands at a depth.
TEST(ShapeTable, PlacementsPutTheShapeWhereExpected) {
  TFlashMovie movie(0, 0, 400, 200, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  // Size is 40 × 20 px; each placement below checks where the same rectangle lands.
  TFlashShape& r = movie.AddRectangle(0, 0, 40, 20);
  r.SetSolidColor(Rgb(0xFF0000));

  movie.PlaceObject(r, 1).SetTranslate(50, 50);  // 50..90 x 50..70
  TFlashPlaceObject& scaled = movie.PlaceObject(r, 2);
  scaled.SetScale(2, 3);
  scaled.SetTranslate(150, 20);  // 150..230 x 20..80
  TFlashPlaceObject& turned = movie.PlaceObject(r, 3);
  turned.SetRotate(90);          // counter-clockwise on screen: 0..20 x -40..0
  turned.SetTranslate(300, 60);  // 300..320 x 20..60
  TFlashPlaceObject& moved = movie.PlaceObject(r, 4);
  // Placed by SetPosition instead of SetTranslate, at (10, 150).
  moved.SetPosition(10, 150);
  movie.ShowFrame();
  // The second frame moves depth 4 to the right: 60..100 x 150..170.
  TFlashPlaceObject& move = movie.PlaceObject(4);
  move.SetRemoveDepth(true);
  move.SetTranslate(60, 150);
  movie.ShowFrame();
  movie.MakeStream();

  auto tags = test::BodyTags(movie);
  // The order is background colour, shape, four placements, ShowFrame, the second-frame placement,
  // ShowFrame, End.
  ASSERT_EQ(test::Codes(tags), (std::vector<std::uint16_t>{9, 22, 26, 26, 26, 26, 1, 26, 1, 0}));
  // Tag 4 is the third placement, the rotated one.
  auto t = test::ReadBack<TSWFPlaceObject2>(tags[4]);
  ASSERT_TRUE(t->HasMatrix);
  // 300 px times 20 twips per pixel.
  EXPECT_EQ(t->FindMatrix()->TranslateX, 6000);
  EXPECT_EQ(t->FindMatrix()->SkewX, 65536);  // x' = y: the bottom edge swings to the right
  EXPECT_EQ(t->FindMatrix()->SkewY, -65536);  // y' = -x: the right edge swings up
  auto m = test::ReadBack<TSWFPlaceObject2>(tags[7]);
  // The second-frame placement carries the move flag and no character, as set above.
  EXPECT_TRUE(m->RemoveDepth);
  EXPECT_FALSE(m->HasCharacter);

  test::TJudged j;
  // Points just inside and just outside each box from the placement comments, for example 220, 75
  // in the scaled box 150..230 × 20..80, and 325, 40 right of the turned box 300..320.
  for (Px p : std::vector<Px>{{70, 60, 0xFF0000}, {95, 60, kWhite}, {70, 75, kWhite},
                               {220, 75, 0xFF0000}, {160, 25, 0xFF0000}, {235, 50, kWhite}, {190, 85, kWhite},
                               {310, 25, 0xFF0000}, {310, 55, 0xFF0000}, {330, 65, kWhite}, {325, 40, kWhite},
                               {295, 40, kWhite}})
    j.Pixel(p.x, p.y, p.rgb);
  j.Write(movie, "shapeobj_placements.swf");
}

}  // namespace
}  // namespace glint
