// Shape objects: the tag version their colours choose, written bounds, gradient and bitmap fill
// matrices, style selection, and dashed outlines (pieces, gaps, fills kept whole, safe patterns).
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "shapeobj/ShapeObjTestSupport.h"

namespace glint {
namespace {

using test::ReadBack;

// A twips movie holding one shape built by `build`, written; returns the shape tag read back.
template <class Build>
std::unique_ptr<TSWFDefineShape> WriteOne(Build build, std::uint16_t* code = nullptr, std::uint8_t* minVersion = nullptr) {
  TFlashMovie movie(0, 0, 8000, 8000, 12);
  TFlashShape& s = build(movie);
  if (minVersion) *minVersion = s.MinVersion();
  movie.MakeStream();
  auto tags = test::BodyTags(movie);
  EXPECT_EQ(tags.size(), 2u);
  if (code) *code = tags.at(0).Code;
  return ReadBack<TSWFDefineShape>(tags.at(0));
}

std::vector<std::uint8_t> ShapeBytes(TFlashShape& s) {
  TMemoryStream out;
  TBitsEngine be(out);
  s.WriteToStream(be);
  return out.Bytes();
}

struct VersionCase {
  const char* name;
  void (*style)(TFlashShape&);
  std::uint16_t code;
  std::uint8_t minVersion;
};

TEST(ShapeObject, ColoursChooseTheTag) {
  const VersionCase cases[] = {
      {"opaque", [](TFlashShape& s) { s.SetSolidColor(10, 20, 30); s.SetLineStyle(20, 0xFF000000); }, 22, 2},
      {"translucent fill", [](TFlashShape& s) { s.SetSolidColor(10, 20, 30, 128); }, 32, 3},
      {"translucent line", [](TFlashShape& s) { s.SetSolidColor(10, 20, 30); s.SetLineStyle(20, 0x80000000); }, 32, 3},
      {"translucent gradient", [](TFlashShape& s) { s.SetLinearGradient(0xFF0000FF, 0x00FF0000, 0); }, 32, 3},
      {"extended lines", [](TFlashShape& s) { s.SetLineStyle(20, 0xFF0000FF); s.ExtendedLines = true; }, 83, 8},
      {"translucent gaps", [](TFlashShape& s) {
         s.SetLineStyle(20, 0xFF0000FF);
         s.GetLineDash().Assign({5, 5});
         s.GetGapColor().SetRGBA(0x80FFFFFF);
       }, 32, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint16_t code = 0;
    std::uint8_t minVersion = 0;
    auto tag = WriteOne([&](TFlashMovie& m) -> TFlashShape& {
      auto& s = m.AddRectangle(0, 0, 100, 50);
      c.style(s);
      return s;
    }, &code, &minVersion);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(minVersion, c.minVersion);
    if (code == 83) {
      ASSERT_EQ(tag->LineStyles.size(), 1u);
      auto* l2 = dynamic_cast<TSWFLineStyle2*>(tag->LineStyles[0].get());
      ASSERT_NE(l2, nullptr);
      EXPECT_EQ(l2->Color.GetRGBA(), 0xFF0000FFu);
      EXPECT_EQ(dynamic_cast<TSWFDefineShape4&>(*tag).EdgeBounds, TSWFRect(0, 0, 100, 50));
    }
  }
}

TEST(ShapeObject, BoundsGrowByHalfTheWidestLine) {
  auto tag = WriteOne([](TFlashMovie& m) -> TFlashShape& {
    auto& s = m.AddRectangle(0, 0, 100, 50);
    s.SetLineStyle(8, 0xFF000000);
    s.SetLineStyle(20, 0xFF000000);
    return s;
  });
  EXPECT_EQ(tag->ShapeBounds, TSWFRect(-10, -10, 110, 60));
}

TEST(ShapeObject, GradientRecordsAndRatios) {
  TFlashMovie movie(0, 0, 8000, 8000, 12);
  TFlashShape& s = movie.AddRectangle(0, 0, 3200, 1600);
  std::vector<TSWFRGBAValue> ten(10, 0xFF0000FF), twenty(20, 0xFF00FF00);
  auto& radial = s.SetRadialGradient(ten, 50, 50);
  ASSERT_EQ(radial.GradientCount(), 8);
  const int ratios[] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(radial.GradientRatio(i + 1), ratios[i]);
  EXPECT_EQ(radial.Matrix.ScaleX, FloatToFixed(3200 / 32768.0));
  EXPECT_EQ(radial.Matrix.ScaleY, FloatToFixed(1600 / 32768.0));
  EXPECT_FALSE(radial.Matrix.HasRotate);
  EXPECT_EQ(radial.Matrix.TranslateX, 1600);
  EXPECT_EQ(radial.Matrix.TranslateY, 800);

  // The record count is a 4-bit field: 15 colours at most, the last still at 255.
  auto& linear = s.SetLinearGradient(twenty, 0);
  ASSERT_EQ(linear.GradientCount(), 15);
  EXPECT_EQ(linear.GradientRatio(15), 255);
  EXPECT_TRUE(linear.Matrix.HasRotate);
  EXPECT_EQ(linear.Matrix.SkewX, 0);
  EXPECT_EQ(linear.Matrix.SkewY, 0);
  EXPECT_EQ(linear.Matrix.ScaleX, FloatToFixed(3200 / 32768.0));
  EXPECT_EQ(linear.Matrix.ScaleY, FloatToFixed(1600 / 32768.0));
  EXPECT_EQ(linear.Matrix.TranslateX, 1600);

  // Turned by 90 degrees: the scale terms vanish and the skew terms carry the size.
  auto& turned = s.SetLinearGradient(0xFF000000, 0xFFFFFFFF, 90);
  EXPECT_EQ(turned.Matrix.SkewX, FloatToFixed(3200 / 32768.0));
  EXPECT_EQ(turned.Matrix.SkewY, FloatToFixed(-1600 / 32768.0));

  // One colour: a single record at ratio 0 (no division by n - 1).
  auto& one = s.SetRadialGradient(std::vector<TSWFRGBAValue>{0xFF123456}, 50, 50);
  ASSERT_EQ(one.GradientCount(), 1);
  EXPECT_EQ(one.GradientRatio(1), 0);
  EXPECT_EQ(one.GradientColor(1).GetRGBA(), 0xFF123456u);
  // Linear too. Without the guard the ratio is 0 / 0: the checked rounding refuses the NaN.
  auto& oneLinear = s.SetLinearGradient(std::vector<TSWFRGBAValue>{0xFF654321}, 30);
  ASSERT_EQ(oneLinear.GradientCount(), 1);
  EXPECT_EQ(oneLinear.GradientRatio(1), 0);
  EXPECT_THROW(s.SetLinearGradient(std::vector<TSWFRGBAValue>{}, 0), std::invalid_argument);

  // Every setter added a style; the last one is selected.
  EXPECT_EQ(s.FillStyles().size(), 5u);
  EXPECT_EQ(s.Fill1Index(), 5);
  movie.MakeStream();
  auto tag = ReadBack<TSWFDefineShape>(test::BodyTags(movie).at(0));
  EXPECT_EQ(dynamic_cast<TSWFGradientFill&>(*tag->FillStyles.at(1)).GradientCount(), 15);
}

TEST(ShapeObject, ImageFitCorrectedBeforeVersion8) {
  for (std::uint8_t version : {5, 8}) {
    TFlashMovie movie(0, 0, 400, 400, 12, TSystemCoord::Pixels);
    movie.SetVersion(version);
    TFlashShape& s = movie.AddRectangle(10, 10, 110, 60);
    auto& fit = s.SetImageFill(7, 100, 50, TFlashShape::kImageFit);
    const bool corrected = version < 8;
    EXPECT_EQ(fit.BitmapId, 7);
    EXPECT_EQ(fit.FillStyleType, 0x41);
    EXPECT_EQ(fit.Matrix.ScaleX, FloatToFixed(corrected ? 20.0036621094 : 20.0));
    EXPECT_EQ(fit.Matrix.ScaleY, FloatToFixed(corrected ? 20.0036621094 : 20.0));
    EXPECT_EQ(fit.Matrix.TranslateX, 200 - (corrected ? 5 : 0));
    EXPECT_EQ(fit.Matrix.TranslateY, 200 - (corrected ? 5 : 0));
    auto& tile = s.SetImageFill(7, 100, 50, TFlashShape::kImageTile, 2, 3);
    EXPECT_EQ(tile.FillStyleType, 0x40);
    EXPECT_EQ(tile.Matrix.ScaleX, FloatToFixed(40.0));
    EXPECT_EQ(tile.Matrix.ScaleY, FloatToFixed(60.0));
  }
}

TEST(ShapeObject, StyleSelectionNeedsAStyleRecord) {
  TFlashMovie movie(0, 0, 400, 400, 12);
  TFlashShape& s = movie.AddShape();
  s.SetSolidColor(0xFF0000FF);
  EXPECT_EQ(s.Fill1Index(), 1);
  s.ListEdges().clear();
  s.SetSolidColor(0xFF00FF00);
  EXPECT_EQ(s.Fill1Index(), 0);
  EXPECT_EQ(s.FillStyles().size(), 2u);

  // With StylesToLastRecord the selection goes to the last style change record.
  TFlashShape& t = movie.AddRectangle(0, 0, 100, 100);
  t.Edges().MoveTo(200, 200);
  t.Edges().LineTo(300, 300);
  t.StylesToLastRecord = true;
  t.SetLineStyle(1, 0xFF000000);
  auto& first = static_cast<TSWFStyleChangeRecord&>(*t.ListEdges().front());
  EXPECT_FALSE(first.StateLineStyle);
  int selecting = 0;
  for (auto& r : t.ListEdges())
    if (r->ShapeRecType == kStyleChangeRecord && static_cast<TSWFStyleChangeRecord&>(*r).Line == 1) ++selecting;
  EXPECT_EQ(selecting, 1);
}

// ---- dashes

struct Piece {
  char kind;  // 'L' straight edge, 'M' move, 'S' style change without move, 'C' curve
  std::int32_t x, y;
  std::uint16_t line = 0;
};

std::vector<Piece> Pieces(const TSWFShapeRecordList& records) {
  std::vector<Piece> out;
  for (auto& r : records) {
    switch (r->ShapeRecType) {
      case kStraightEdgeRecord: {
        auto& e = static_cast<TSWFStraightEdgeRecord&>(*r);
        out.push_back({'L', e.X, e.Y});
        break;
      }
      case kCurvedEdgeRecord: {
        auto& e = static_cast<TSWFCurvedEdgeRecord&>(*r);
        out.push_back({'C', e.ControlX + e.AnchorX, e.ControlY + e.AnchorY});
        break;
      }
      case kStyleChangeRecord: {
        auto& e = static_cast<TSWFStyleChangeRecord&>(*r);
        out.push_back({e.StateMoveTo ? 'M' : 'S', e.X, e.Y, e.Line});
        break;
      }
      default:
        break;
    }
  }
  return out;
}

std::string Describe(const std::vector<Piece>& pieces) {
  std::string s;
  for (auto& p : pieces)
    s += std::string(1, p.kind) + "(" + std::to_string(p.x) + "," + std::to_string(p.y) + (p.line ? ",l" + std::to_string(p.line) : "") + ") ";
  return s;
}

// A dashed open path in a twips movie: the line (0,0)-(x1,y1) then the given further edges.
std::unique_ptr<TSWFDefineShape> DashedPath(std::vector<std::uint8_t> pattern, std::vector<std::array<int, 2>> edges,
                                            bool gapColor = false) {
  return WriteOne([&](TFlashMovie& m) -> TFlashShape& {
    TFlashShape& s = m.AddShape();
    s.Edges().MoveTo(0, 0);
    for (auto [x, y] : edges) s.Edges().LineDelta(x, y);
    s.SetLineStyle(20, 0xFF000000);
    s.GetLineDash().Assign(pattern);
    if (gapColor) s.GetGapColor().SetRGBA(0xFF0000FF);
    return s;
  });
}

TEST(ShapeDash, StraightEdgesAreCutByThePattern) {
  // (5, 5) is 100-twip dashes and gaps: three dashes with two moves between them.
  auto a = DashedPath({5, 5}, {{500, 0}});
  EXPECT_EQ(Describe(Pieces(a->Edges)), "S(0,0,l1) L(100,0) M(200,0,l1) L(100,0) M(400,0,l1) L(100,0) ");

  // 250 twips: the second dash is cut at 50 and the next edge starts with the other 50.
  auto b = DashedPath({5, 5}, {{250, 0}, {0, 250}});
  EXPECT_EQ(Describe(Pieces(b->Edges)),
            "S(0,0,l1) L(100,0) M(200,0,l1) L(50,0) L(0,50) M(250,150,l1) L(0,100) ");

  // Coloured gaps: the gap pieces are drawn with the extra line style 2.
  auto c = DashedPath({5, 5}, {{400, 0}}, true);
  EXPECT_EQ(Describe(Pieces(c->Edges)), "S(0,0,l1) L(100,0) S(0,0,l2) L(100,0) S(0,0,l1) L(100,0) S(0,0,l2) L(100,0) S(0,0,l1) ");
  ASSERT_EQ(c->LineStyles.size(), 2u);
  EXPECT_EQ(c->LineStyles[1]->Color.GetRGBA(), 0xFF0000FFu);
  EXPECT_EQ(c->LineStyles[1]->Width, 20);
}

TEST(ShapeDash, EmptyOrZeroPatternsDrawASolidLine) {
  auto solid = DashedPath({}, {{500, 0}});
  EXPECT_EQ(Describe(Pieces(solid->Edges)), "S(0,0,l1) L(500,0) ");
  auto zeros = DashedPath({0, 0, 0}, {{500, 0}});
  EXPECT_EQ(Describe(Pieces(zeros->Edges)), "S(0,0,l1) L(500,0) ");
  // Zero entries among others are skipped: only the non-zero dashes and gaps remain.
  auto mixed = DashedPath({5, 0, 0, 5}, {{300, 0}});
  EXPECT_EQ(Describe(Pieces(mixed->Edges)), "S(0,0,l1) L(100,0) M(200,0,l1) L(100,0) ");
}

TEST(ShapeDash, ClosedFilledPathIsFilledWholeThenDashed) {
  TFlashMovie movie(0, 0, 8000, 8000, 12);
  TFlashShape& s = movie.AddRectangle(0, 0, 400, 400);
  s.SetSolidColor(0xFF00FF00);
  s.SetLineStyle(20, 0xFF000000);
  s.GetLineDash().Assign({10, 10});
  movie.MakeStream();
  auto tag = ReadBack<TSWFDefineShape>(test::BodyTags(movie).at(0));
  auto pieces = Pieces(tag->Edges);
  // First the rectangle with fill 1 and no line, then the dashes with no fill.
  ASSERT_GE(pieces.size(), 5u);
  auto& first = static_cast<TSWFStyleChangeRecord&>(*tag->Edges[0]);
  EXPECT_EQ(first.Fill1, 1);
  EXPECT_EQ(first.Line, 0);
  EXPECT_EQ(Describe({pieces.begin() + 1, pieces.begin() + 5}), "L(400,0) L(0,400) L(-400,0) L(0,-400) ");
  auto& dashes = static_cast<TSWFStyleChangeRecord&>(*tag->Edges[5]);
  EXPECT_EQ(dashes.Line, 1);
  EXPECT_EQ(dashes.Fill1, 0);
  EXPECT_EQ(dashes.Fill0, 0);
  int drawn = 0;
  for (std::size_t i = 5; i < pieces.size(); ++i) drawn += pieces[i].kind == 'L';
  EXPECT_EQ(drawn, 4);  // 1600 twips of outline: 200-twip dashes each followed by a 200-twip gap
}

// Writing must not change the shape: every build gives the same bytes, and the gap style stays in
// the written tag only.
TEST(ShapeDash, WritingLeavesTheShapeUnchanged) {
  TFlashMovie movie(0, 0, 8000, 8000, 12);
  TFlashShape& s = movie.AddRectangle(0, 0, 400, 400);
  s.SetSolidColor(0xFF00FF00);
  s.SetLineStyle(20, 0xFF000000);
  s.SetLineStyle(40, 0xFF0000FF);
  s.SetLineIndex(1);  // the user's line is not the last style
  s.GetLineDash().Assign({10, 10});
  s.GetGapColor().SetRGBA(0xFFFFFF00);
  const auto firstWrite = ShapeBytes(s);
  EXPECT_EQ(ShapeBytes(s), firstWrite);
  EXPECT_EQ(s.LineStyles().size(), 2u);
  EXPECT_EQ(s.LineIndex(), 1);
  EXPECT_EQ(s.FillStyles().size(), 1u);
  EXPECT_EQ(s.ListEdges().size(), 6u);  // style change, four lines, end

  movie.MakeStream();
  auto tag = ReadBack<TSWFDefineShape>(test::BodyTags(movie).at(0));
  ASSERT_EQ(tag->LineStyles.size(), 3u);
  EXPECT_EQ(tag->LineStyles[2]->Color.GetRGBA(), 0xFFFFFF00u);
  EXPECT_EQ(tag->LineStyles[2]->Width, 20);  // the width of the first line style
  std::set<std::uint16_t> lines;
  for (auto& p : Pieces(tag->Edges))
    if (p.kind != 'L') lines.insert(p.line);
  EXPECT_EQ(lines, (std::set<std::uint16_t>{0, 1, 3}));
}

TEST(ShapeDash, CurvesAreCutAlongTheirLength) {
  // A quarter circle of radius 1000 twips as one curve, cut into 200-twip pieces.
  auto tag = WriteOne([](TFlashMovie& m) -> TFlashShape& {
    TFlashShape& s = m.AddShape();
    s.Edges().MoveTo(0, 0);
    s.Edges().CurveDelta(1000, 0, 0, 1000);
    s.SetLineStyle(20, 0xFF000000);
    s.GetLineDash().Assign({10, 10});
    return s;
  });
  auto pieces = Pieces(tag->Edges);
  std::int32_t x = 0, y = 0;
  int drawn = 0, moves = 0;
  for (auto& p : pieces) {
    if (p.kind == 'M') {
      x = p.x;
      y = p.y;
      ++moves;
    } else if (p.kind == 'L' || p.kind == 'C') {
      x += p.x;
      y += p.y;
      ++drawn;
    }
  }
  EXPECT_GE(drawn, 4);
  EXPECT_GE(moves, 3);
  // The last piece ends at the curve's end or is followed by the gap that reaches it.
  EXPECT_NEAR(x, 1000, 200);
  EXPECT_NEAR(y, 1000, 200);

  // A curve whose end is its start (a loop read from a file) is cut too, and the work ends.
  auto loop = WriteOne([](TFlashMovie& m) -> TFlashShape& {
    TFlashShape& s = m.AddShape();
    s.Edges().MoveTo(0, 0);
    s.ListEdges().push_back(std::make_unique<TSWFCurvedEdgeRecord>(2000, 0, -2000, 0));
    s.SetLineStyle(20, 0xFF000000);
    s.GetLineDash().Assign({10, 10});
    return s;
  });
  EXPECT_GT(Pieces(loop->Edges).size(), 4u);
}

}  // namespace
}  // namespace glint
