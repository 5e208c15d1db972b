// The edge builder: every primitive gives closed outlines with the expected bounds, units are
// scaled once, and no record it makes exceeds the edge record's range.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "movie/FlashEdges.h"
#include "shapes/ShapeTestUtil.h"
#include "swf/core/SWFStream.h"

namespace glint {
namespace {

using test::As;

// A stand-in for the movie: only the coordinate system matters to the edge builder.
class TUnitsOwner : public TBasedSWFStream {
 public:
  // Only the coordinate system is set; the other overrides do nothing, so the owner just supplies
  // the unit factor.
  explicit TUnitsOwner(TSystemCoord coord) { SetSystemCoord(coord); }
  int FrameIndex(int) override { return 0; }
  void MakeStream() override {}
  void MoveResource(int, int, int) override {}
};

// Summary of a record list: closed turns false as soon as one contour fails to end at its start,
// count is the number of contours that drew at least one edge, and maxDelta is the largest
// absolute delta in any edge record.
struct Contours {
  bool closed = true;
  int count = 0;
  std::int32_t maxDelta = 0;
};

// Follows the pen through the records: every contour (from one move to the next) must end where it
// started.
Contours CheckContours(const TSWFShapeRecordList& list) {
  Contours c;
  // 64-bit sums keep long runs of 32-bit deltas from overflowing while the pen is followed.
  std::int64_t x = 0, y = 0, sx = 0, sy = 0;
  bool drawing = false;
  // A contour counts only if it drew something, so consecutive moves with no edges between them
  // add nothing.
  auto endContour = [&] {
    if (drawing && (x != sx || y != sy)) c.closed = false;
    if (drawing) ++c.count;
    drawing = false;
  };
  for (const auto& r : list) {
    switch (r->ShapeRecType) {
      case kStyleChangeRecord: {
        auto& s = static_cast<const TSWFStyleChangeRecord&>(*r);
        // A style change without the move flag leaves the pen where it is, even if its stored
        // point differs.
        if (!s.StateMoveTo) break;
        endContour();
        x = sx = s.X;
        y = sy = s.Y;
        break;
      }
      case kStraightEdgeRecord: {
        auto& e = static_cast<const TSWFStraightEdgeRecord&>(*r);
        x += e.X;
        y += e.Y;
        c.maxDelta = std::max(c.maxDelta, MaxAbsValue(e.X, e.Y));
        drawing = true;
        break;
      }
      case kCurvedEdgeRecord: {
        auto& e = static_cast<const TSWFCurvedEdgeRecord&>(*r);
        // Both deltas are relative: the control is relative to the start and the anchor to the
        // control, so the end point is their sum.
        x += e.ControlX + e.AnchorX;
        y += e.ControlY + e.AnchorY;
        c.maxDelta = std::max(c.maxDelta, MaxAbsValue(e.ControlX, e.ControlY, e.AnchorX, e.AnchorY));
        drawing = true;
        break;
      }
      default: break;
    }
  }
  // The last contour has no following move to end it.
  endContour();
  return c;
}

struct PrimitiveCase {
  std::string name;
  std::function<void(TFlashEdges&)> draw;
  TRect inner;  // the bounds must contain this box ...
  TRect outer;  // ... and lie within this one
  // Contours expected; Ring draws two, the outer and the inner circle.
  int contours = 1;
};

// Where curves approximate the figure, inner is a few twips smaller than outer. For Star, the tips
// lie at y = 1500 and x = 2000 ± 500·sin 72° ≈ 1524.5..2475.5, and the lower tips lie at y = 2000
// + 500·cos 36° ≈ 2404.5. The cubic only reaches y = 1000 − 0.75·400 = 700 while its control
// points reach 600.
std::vector<PrimitiveCase> PrimitiveCases() {
  using E = TFlashEdges;
  return {
      {"Rectangle", [](E& e) { e.MoveTo(1000, 1000); e.Rectangle(400, 200); }, {1000, 1000, 1400, 1200}, {1000, 1000, 1400, 1200}},
      {"Square", [](E& e) { e.Square(1000, 1000, 1400, 1300); }, {1000, 1000, 1300, 1300}, {1000, 1000, 1300, 1300}},
      {"RoundRect", [](E& e) { e.MoveTo(1000, 1000); e.RoundRect(400, 200, 50); }, {1005, 1003, 1397, 1197}, {1000, 1000, 1400, 1200}},
      {"RoundRectElliptic", [](E& e) { e.MoveTo(1000, 1000); e.RoundRect(400, 200, 80, 40); }, {1002, 1002, 1398, 1198}, {1000, 1000, 1400, 1200}},
      {"Ellipse", [](E& e) { e.MoveTo(1000, 1000); e.Ellipse(400, 200); }, {1005, 1003, 1397, 1197}, {1000, 1000, 1400, 1200}},
      {"Circle", [](E& e) { e.Circle(2000, 2000, 500); }, {1502, 1502, 2498, 2498}, {1500, 1500, 2500, 2500}},
      {"Ring", [](E& e) { e.Ring(2000, 2000, 200, 500); }, {1502, 1502, 2498, 2498}, {1500, 1500, 2500, 2500}, 2},
      {"Diamond", [](E& e) { e.MoveTo(1000, 1000); e.Diamond(400, 200); }, {800, 1000, 1200, 1200}, {800, 1000, 1200, 1200}},
      {"PieQuarter", [](E& e) { e.MoveTo(1000, 1000); e.Pie(500, 500, 0, 90); }, {1000, 1000, 1498, 1498}, {1000, 1000, 1500, 1500}},
      {"PieThreeQuarters", [](E& e) { e.MoveTo(1000, 1000); e.Pie(500, 300, 90, 0); }, {502, 702, 1498, 1298}, {500, 700, 1500, 1300}},
      {"ArcClosed", [](E& e) { e.Arc(1000, 1000, 500, 500, 0, 180, true); }, {502, 1000, 1498, 1498}, {500, 1000, 1500, 1500}},
      {"Star", [](E& e) { e.Star(2000, 2000, 500, 200, 5); }, {1525, 1500, 2475, 2404}, {1524, 1500, 2476, 2405}},
      {"StarCurved", [](E& e) { e.Star(2000, 2000, 500, 200, 5, true); }, {1525, 1500, 2475, 2404}, {1524, 1500, 2476, 2405}},
      {"Polygon", [](E& e) { e.Polygon({{1000, 1000}, {1400, 1000}, {1200, 1300}}); }, {1000, 1000, 1400, 1300}, {1000, 1000, 1400, 1300}},
      {"CubicBezier", [](E& e) { e.MoveTo(1000, 1000); e.CubicBezier({1000, 600}, {1400, 600}, {1400, 1000}); e.CloseShape(); },
       {1000, 700, 1400, 1000}, {1000, 600, 1400, 1000}},
      {"PolyBezier", [](E& e) { e.PolyBezier({{1000, 1000}, {1000, 600}, {1400, 600}, {1400, 1000}, {1200, 1200}}); e.CloseShape(); },
       {1000, 700, 1400, 1200}, {1000, 600, 1400, 1200}},
  };
}

class EdgePrimitive : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(EdgePrimitive, ClosedOutlineWithExpectedBounds) {
  const auto& c = GetParam();
  TSWFShapeRecordList list;
  TFlashEdges edges(list);
  c.draw(edges);
  Contours k = CheckContours(list);
  EXPECT_TRUE(k.closed);
  EXPECT_EQ(k.count, c.contours);
  // Bounds as computed by the builder, compared with both boxes so approximated curves may fall
  // slightly short but never beyond.
  TRect b = edges.GetBounds();
  EXPECT_LE(b.Left, c.inner.Left);
  EXPECT_LE(b.Top, c.inner.Top);
  EXPECT_GE(b.Right, c.inner.Right);
  EXPECT_GE(b.Bottom, c.inner.Bottom);
  EXPECT_GE(b.Left, c.outer.Left);
  EXPECT_GE(b.Top, c.outer.Top);
  EXPECT_LE(b.Right, c.outer.Right);
  EXPECT_LE(b.Bottom, c.outer.Bottom);
  // The same figure drawn in a pixel movie is 20 times larger, and the caller's flag survives.
  TUnitsOwner pixels(TSystemCoord::Pixels);
  TSWFShapeRecordList big;
  TFlashEdges scaled(big);
  // Through this owner the builder scales every coordinate by 20.
  scaled.Owner = &pixels;
  c.draw(scaled);
  EXPECT_FALSE(scaled.IgnoreMovieUnits);
  TRect sb = scaled.GetBounds();
  EXPECT_NEAR(sb.Left, 20 * b.Left, 100);  // truncation loses less at the larger size
  EXPECT_NEAR(sb.Bottom, 20 * b.Bottom, 100);
  EXPECT_TRUE(CheckContours(big).closed);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(All, EdgePrimitive, ::testing::ValuesIn(PrimitiveCases()),
                         [](const auto& info) { return info.param.name; });

// Deltas of the straight edges only; moves and curves are skipped.
std::vector<std::array<std::int32_t, 2>> Lines(const TSWFShapeRecordList& list) {
  std::vector<std::array<std::int32_t, 2>> out;
  for (const auto& r : list)
    if (r->ShapeRecType == kStraightEdgeRecord) {
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(*r);
      out.push_back({e.X, e.Y});
    }
  return out;
}

// A delta beyond 65535 is cut into equal pieces. 200000 needs four pieces of 50000; −3 is shared
// as rounded running totals −0.75 → −1, −1.5 → −2 (half to even), −2.25 → −2, −3 → −3. That gives
// pieces −1, −1, 0, −1.
TEST(EdgeLines, LongLinesAreSplitEvenly) {
  struct {
    std::int32_t dx, dy;
    std::vector<std::array<std::int32_t, 2>> pieces;
  } cases[] = {
      {100000, 0, {{50000, 0}, {50000, 0}}},
      {65535, 0, {{65535, 0}}},
      {65536, 0, {{32768, 0}, {32768, 0}}},
      {-3, 200000, {{-1, 50000}, {-1, 50000}, {0, 50000}, {-1, 50000}}},  // rounded half to even
  };
  for (const auto& c : cases) {
    TSWFShapeRecordList list;
    TFlashEdges e(list);
    e.LineDelta(c.dx, c.dy);
    EXPECT_EQ(Lines(list), c.pieces) << c.dx << "," << c.dy;
    EXPECT_EQ(e.CurrentX, c.dx);
    EXPECT_EQ(e.CurrentY, c.dy);
  }
}

// Control points on the line from start to end produce one straight edge of the summed delta. The
// list holds two records: the initial style record and that line.
TEST(EdgeCurves, CurvesThatAreLinesBecomeLines) {
  struct {
    std::int32_t cx, cy, ax, ay;
    std::vector<std::array<std::int32_t, 2>> lines;
  } cases[] = {
      {10, 0, 10, 0, {{20, 0}}}, {0, 0, 5, 5, {{5, 5}}}, {5, 5, 0, 0, {{5, 5}}}, {0, 7, 0, -3, {{0, 4}}},
  };
  for (const auto& c : cases) {
    TSWFShapeRecordList list;
    TFlashEdges e(list);
    e.CurveDelta(c.cx, c.cy, c.ax, c.ay);
    EXPECT_EQ(Lines(list), c.lines);
    EXPECT_EQ(list.size(), 2u);
  }
}

TEST(EdgeCurves, LargeCurvesAreSplitWithinTheRecordRange) {
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  // Both deltas are far beyond one record, so the curve is cut into several curves that still end
  // at (200000, 200000).
  e.CurveDelta(200000, 0, 0, 200000);
  EXPECT_EQ(e.CurrentX, 200000);
  EXPECT_EQ(e.CurrentY, 200000);
  Contours k = CheckContours(list);
  EXPECT_LE(k.maxDelta, 65535);
  EXPECT_GT(list.size(), 3u);
  // An ellipse of 400 000 twips: 0.207 * w is beyond one record.
  TSWFShapeRecordList big;
  TFlashEdges el(big);
  el.Ellipse(400000, 300000);
  Contours ke = CheckContours(big);
  EXPECT_TRUE(ke.closed);
  EXPECT_LE(ke.maxDelta, 65535);
  TRect b = el.GetBounds();
  EXPECT_NEAR(b.Left, 0, 2);
  EXPECT_NEAR(b.Right, 400000, 2);
  EXPECT_NEAR(b.Bottom, 300000, 2);
  // Written and read back, the records keep the outline.
  TSWFDefineShape3 shape;
  shape.FillStyles.push_back(std::make_unique<TSWFColorFill>());
  CopyShapeRecords(big, shape.Edges);
  auto back = test::ReadShape(32, test::ShapeBody(shape));
  EXPECT_EQ(back->Edges.size(), big.size() + 1);
  EXPECT_TRUE(CheckContours(back->Edges).closed);
}

// Drawing must leave the caller's flag as it was. The LineDelta that follows shows which units are
// still in force: 10 stays 10 when ignoring, or becomes 200 in pixels.
TEST(EdgeUnits, PrimitivesKeepTheCallersIgnoreMovieUnits) {
  struct {
    const char* name;
    std::function<void(TFlashEdges&)> draw;
  } cases[] = {
      {"Ellipse", [](TFlashEdges& e) { e.Ellipse(10, 10); }},
      {"Pie", [](TFlashEdges& e) { e.Pie(10, 10, 0, 90); }},
      {"Star", [](TFlashEdges& e) { e.Star(10, 10, 10, 5, 5); }},
      {"Diamond", [](TFlashEdges& e) { e.Diamond(10, 10); }},
      {"RoundRect", [](TFlashEdges& e) { e.RoundRect(10, 10, 2); }},
      {"Arc", [](TFlashEdges& e) { e.Arc(10, 10, 5, 5, 0, 90, true); }},
      {"CubicBezier", [](TFlashEdges& e) { e.CubicBezier({0, 10}, {10, 10}, {10, 0}); }},
  };
  TUnitsOwner pixels(TSystemCoord::Pixels);
  for (const auto& c : cases) {
    for (bool ignore : {true, false}) {
      TSWFShapeRecordList list;
      TFlashEdges e(list);
      e.Owner = &pixels;
      e.IgnoreMovieUnits = ignore;
      c.draw(e);
      EXPECT_EQ(e.IgnoreMovieUnits, ignore) << c.name;
      std::int32_t x = e.CurrentX;
      e.LineDelta(10, 0);
      EXPECT_EQ(e.CurrentX - x, ignore ? 10 : 200) << c.name;
    }
  }
}

TEST(EdgeUnits, RectangleInAPixelMovie) {
  TUnitsOwner pixels(TSystemCoord::Pixels);
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  e.Owner = &pixels;
  // A width of 10 and height of 5 become 200 and 100 twips, drawn right, down, left, up.
  EXPECT_EQ(e.UnitFactor(), 20);
  e.Rectangle(10, 5);
  EXPECT_EQ(Lines(list), (std::vector<std::array<std::int32_t, 2>>{{200, 0}, {0, 100}, {-200, 0}, {0, -100}}));
  TUnitsOwner twips(TSystemCoord::Twips);
  e.Owner = &twips;
  EXPECT_EQ(e.UnitFactor(), 1);
}

// The builder starts the list with a style record for fill 1. A first move to the origin leaves
// its move flag clear; later moves update the same record instead of adding one, so (30, 40) plus
// (5, 5) becomes (35, 45).
TEST(EdgeMoves, FirstMoveToOriginAndSharedStyleRecords) {
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  ASSERT_EQ(list.size(), 1u);
  auto& first = As<TSWFStyleChangeRecord>(list[0]);
  EXPECT_TRUE(first.StateFillStyle1);
  e.MoveTo(0, 0);
  EXPECT_FALSE(first.StateMoveTo);
  e.MoveTo(30, 40);
  e.MoveDelta(5, 5);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(first.StateMoveTo);
  EXPECT_EQ(first.X, 35);
  EXPECT_EQ(first.Y, 45);
  e.LineDelta(10, 0);
  // Closing adds the line back to the contour's start; a second close has nothing to close and
  // returns nullptr.
  e.CloseShape();
  EXPECT_EQ(Lines(list).back(), (std::array<std::int32_t, 2>{-10, 0}));
  EXPECT_EQ(e.CloseShape(), nullptr);
}

TEST(EdgeFigures, EllipseRecordsAsSpecified) {
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  // One move plus eight curves, starting at the middle of the right side (100, 20) and ending
  // there.
  e.Ellipse(100, 40);
  auto& move = As<TSWFStyleChangeRecord>(list[0]);
  EXPECT_EQ(move.X, 100);
  EXPECT_EQ(move.Y, 20);
  ASSERT_EQ(list.size(), 9u);
  auto& c = As<TSWFCurvedEdgeRecord>(list[1]);
  EXPECT_EQ(c.ControlX, 0);
  EXPECT_EQ(c.ControlY, 8);
  EXPECT_EQ(c.AnchorX, -14);
  EXPECT_EQ(c.AnchorY, 5);
  EXPECT_EQ(e.CurrentX, 100);
  EXPECT_EQ(e.CurrentY, 20);
}

TEST(EdgeFigures, PieAndArcEdgeCases) {
  // Turns each record into one letter, indexed by its record type: S for style change, L for line,
  // C for curve.
  auto kinds = [](const TSWFShapeRecordList& list) {
    std::string s;
    for (const auto& r : list) s += "ESLC"[r->ShapeRecType];
    return s;
  };
  {
    TSWFShapeRecordList list;
    TFlashEdges e(list);
    // Equal angles give a zero-sweep pie: just the line out to the rim and the line back.
    e.Pie(100, 100, 30, 30);
    EXPECT_EQ(kinds(list), "SLL");
  }
  {
    TSWFShapeRecordList list;
    TFlashEdges e(list);
    // A 90° sweep is two curves, one per 45°, between the two radii.
    e.Pie(100, 100, 0, 90);
    EXPECT_EQ(kinds(list), "SLCCL");
  }
  {
    TSWFShapeRecordList list;
    TFlashEdges e(list);
    // No sweep draws nothing, but the pen moves to the 45° point: 100·cos 45° ≈ 70.7, truncated to
    // 70.
    e.Arc(0, 0, 100, 100, 45, 45, true);
    EXPECT_EQ(kinds(list), "S");
    EXPECT_EQ(e.CurrentX, 70);
    EXPECT_EQ(e.CurrentY, 70);
  }
  {
    TSWFShapeRecordList list;
    TFlashEdges e(list);
    e.Arc(0, 0, 100, 100, 90, 0, false);  // end below start: 270 degrees, 6 curves
    EXPECT_EQ(kinds(list), "SCCCCCC");
  }
}

TEST(EdgeFigures, StarPointsAreLimited) {
  struct {
    std::uint16_t points;
    std::size_t lines;
  } cases[] = {{1, 4}, {5, 10}, {1000, 720}};
  for (const auto& c : cases) {
    TSWFShapeRecordList list;
    TFlashEdges e(list);
    // Two lines per point, with a minimum of two points and a maximum of 360: 1 point gives 4
    // lines, 1000 gives 720.
    e.Star(0, 0, 10000, 5000, c.points);
    EXPECT_EQ(Lines(list).size(), c.lines) << c.points;
    EXPECT_TRUE(CheckContours(list).closed);
  }
}

TEST(EdgeFigures, CollinearCubicEndsInStraightEdges) {
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  e.CubicBezier({100, 0}, {200, 0}, {300, 0}, 1);
  EXPECT_EQ(e.CurrentX, 300);
  EXPECT_EQ(e.CurrentY, 0);
  for (const auto& r : list) EXPECT_NE(r->ShapeRecType, kCurvedEdgeRecord);
  EXPECT_FALSE(Lines(list).empty());
}

// The side is the smaller of width and height: 100 × 50 gives 50, 30 × 200 gives 30.
TEST(EdgeFigures, SquareSideIsTheSmallerExtent) {
  struct {
    std::int32_t x1, y1, x2, y2, side;
  } cases[] = {{10, 20, 110, 70, 50}, {10, 20, 40, 220, 30}, {-50, -50, 50, 50, 100}};
  for (const auto& c : cases) {
    TSWFShapeRecordList list;
    TFlashEdges e(list);
    e.Square(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(e.GetBounds(), (TRect{c.x1, c.y1, c.x1 + c.side, c.y1 + c.side}));
  }
}

TEST(EdgeBounds, OnlyMovingRecordsMoveThePen) {
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  EXPECT_EQ(e.GetBounds(), (TRect{0, 0, 0, 0}));
  e.MoveTo(0, 0);
  e.LineDelta(100, 0);
  // A style change without the move flag whose stored point is stale: the pen stays at (100, 0).
  auto& change = e.GetStyleRecord();
  change.X = 5000;
  change.Y = 5000;
  change.SetFill0(1);
  e.LineDelta(0, 100);
  EXPECT_EQ(e.GetBounds(), (TRect{0, 0, 100, 100}));
  // A curve's control point counts.
  e.CurveDelta(50, 200, 50, -200);
  EXPECT_EQ(e.GetBounds(), (TRect{0, 0, 200, 300}));
}

TEST(EdgeBounds, OrientationAndWholeListOperations) {
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  e.MoveTo(10, 10);
  e.Rectangle(100, 50);
  // In y-down coordinates, drawing right, down, left, up runs clockwise.
  EXPECT_TRUE(e.IsClockWise());
  // Mirroring x maps 10..110 to −110..−10 and reverses the winding.
  e.Mirror(true, false);
  EXPECT_FALSE(e.IsClockWise());
  EXPECT_EQ(e.GetBounds(), (TRect{-110, 10, -10, 60}));
  e.OffsetEdges(200, 5, false);
  EXPECT_EQ(e.GetBounds(), (TRect{90, 15, 190, 65}));
}

// Only consecutive lines in the same direction merge, and only while the sum fits one record:
// 60000 + 10000 = 70000 exceeds 65535, so those two stay apart.
TEST(EdgeLines, OptimizeLinesMergesCollinearEdges) {
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  e.OptimizeLines = true;
  e.LineDelta(100, 0);
  e.LineDelta(50, 0);
  e.LineDelta(0, 30);
  e.LineDelta(0, -10);  // opposite direction: kept apart
  e.LineDelta(7, 7);
  e.LineDelta(7, 7);
  e.LineDelta(60000, 0);
  e.LineDelta(10000, 0);  // the sum would not fit one record
  EXPECT_EQ(Lines(list), (std::vector<std::array<std::int32_t, 2>>{
                             {150, 0}, {0, 30}, {0, -10}, {14, 14}, {60000, 0}, {10000, 0}}));
}

TEST(EdgeUnits, CoordinatesBeyondTheTwipsRangeThrow) {
  TUnitsOwner pixels(TSystemCoord::Pixels);
  TSWFShapeRecordList list;
  TFlashEdges e(list);
  e.Owner = &pixels;
  // Times 20, 200000000 becomes 4·10⁹ twips, beyond the 32-bit range. The flag checked afterwards
  // must be unchanged even though Ellipse threw.
  EXPECT_THROW(e.LineTo(200000000, 0), ESWFRangeError);
  EXPECT_THROW(e.Ellipse(200000000, 10), ESWFRangeError);
  EXPECT_FALSE(e.IgnoreMovieUnits);
}

}  // namespace
}  // namespace glint
