/*
 * Builds the edge records of a shape record list. Moves set the absolute point of a style change
 * record; lines and quadratic curves append relative edge records; the pen (CurrentX/CurrentY, in
 * twips) and the contour start track where the next edge begins. Public calls take the caller's
 * units and scale them once by UnitFactor. Figure primitives scale their own arguments through
 * TRawUnits and then call the move, line and curve methods with IgnoreMovieUnits set, so nothing
 * is scaled twice. Every line and curve ends in LineTwips or CurveTwips, which compute the new pen
 * in 64 bits and throw before the list changes when it leaves the 32-bit range. GetBounds and
 * IsClockWise replay the records from the origin through WalkRecords.
 */
#include "movie/FlashEdges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "swf/core/SWFStream.h"
#include "swf/tags/SWFObject.h"  // completes TSWFTagInfo's object type

namespace glint {

namespace {

constexpr double kPi = std::numbers::pi;
// Quadratic approximation of a 45-degree elliptic segment: control offset (tan 22.5 / 2) and the
// offset of the 45-degree point from the axis ((1 - cos 45) / 2), both as fractions of the box.
constexpr double kEllipseK1 = 0.1465;
constexpr double kEllipseK2 = 0.207;
// One row per 45-degree curve i, in drawing order from the middle of the box's right side: the
// signs of control X, control Y, anchor X and anchor Y. Traced through EllipseCurve, curves 0 and
// 1 move x by -(0.1465 + 0.1465 + 0.207) = -0.5 of the width and y by +(0.207 + 0.1465 + 0.1465) =
// +0.5 of the height, which takes the pen from the right middle to the bottom middle.
constexpr int kEllipseSigns[8][4] = {
    {0, 1, -1, 1}, {-1, 1, -1, 0}, {-1, 0, -1, -1}, {-1, -1, 0, -1},
    {0, -1, 1, -1}, {1, -1, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1},
};

// Trunc drops the fraction toward zero; Round goes to the nearest integer.
std::int64_t Trunc(double v) { return static_cast<std::int64_t>(v); }
std::int64_t Round(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }
// Zero has no sign here, so TryMergeLine never extends an edge across a zero component.
bool SameSign(std::int32_t a, std::int32_t b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

// Every pen position and scaled value passes through here, so any overflow surfaces as
// ESWFRangeError instead of wrapping.
std::int32_t ToTwips(std::int64_t v) {
  if (v > INT32_MAX || v < INT32_MIN) throw ESWFRangeError("coordinate beyond the 32-bit twips range");
  return static_cast<std::int32_t>(v);
}

}  // namespace

// Scales a primitive's own arguments once and keeps the primitives it calls from scaling again;
// the caller's IgnoreMovieUnits comes back when the primitive ends.
class TFlashEdges::TRawUnits {
 public:
  // factor_ is declared after saved_ and is initialised before the body sets IgnoreMovieUnits, so
  // it holds the caller's factor and not 1.
  explicit TRawUnits(TFlashEdges& e) : e_(e), saved_(e.IgnoreMovieUnits), factor_(e.UnitFactor()) {
    e.IgnoreMovieUnits = true;
  }
  ~TRawUnits() { e_.IgnoreMovieUnits = saved_; }
  TRawUnits(const TRawUnits&) = delete;
  TRawUnits& operator=(const TRawUnits&) = delete;
  // With a movie in pixels (factor 20), raw(7) gives 140 twips.
  std::int32_t operator()(std::int32_t v) const { return ToTwips(std::int64_t{v} * factor_); }

 private:
  TFlashEdges& e_;
  bool saved_;
  int factor_;
};

// A tangent line of a cubic curve: a point and the line through it (slope and intercept, or
// vertical).
struct TFlashEdges::TTangent {
  TEdgePoint P;
  bool Vertical = false;
  double Slope = 0, Intercept = 0;

  // Approximate reads only P.X of a vertical tangent and the Slope and Intercept of the other one,
  // so Intercept stays 0 when Vertical is set.
  static TTangent Make(TEdgePoint p, double dx, double dy) {
    TTangent t;
    t.P = p;
    if (dx == 0) {
      t.Vertical = true;
      t.Slope = 268435455.0;
    } else {
      t.Slope = dy / dx;
      t.Intercept = p.Y - t.Slope * p.X;
    }
    return t;
  }
};

// On an empty list this appends the first style change record; when the list already ends in one,
// that record gets the flag instead.
TFlashEdges::TFlashEdges(TSWFShapeRecordList& list) : list_(&list) {
  GetStyleRecord().StateFillStyle1 = true;
}

int TFlashEdges::UnitFactor() const {
  if (IgnoreMovieUnits || !Owner) return 1;
  return Owner->CoordFactor();
}

std::int32_t TFlashEdges::Scale(std::int64_t v) const { return ToTwips(v * UnitFactor()); }

// Reusing a trailing style change record makes consecutive moves overwrite one point instead of
// leaving moves that draw nothing.
TSWFStyleChangeRecord& TFlashEdges::GetStyleRecord() {
  if (!list_->empty() && list_->back()->ShapeRecType == kStyleChangeRecord)
    return static_cast<TSWFStyleChangeRecord&>(*list_->back());
  list_->push_back(std::make_unique<TSWFStyleChangeRecord>());
  return static_cast<TSWFStyleChangeRecord&>(*list_->back());
}

// ---- moves and lines ------------------------------------------------------------------------

TSWFShapeRecord* TFlashEdges::MoveTo(std::int32_t x, std::int32_t y) {
  auto& r = GetStyleRecord();
  std::int32_t sx = Scale(x), sy = Scale(y);
  // This only applies while the list holds just the starting record: a first MoveTo(0,0) leaves
  // the move flag unset. Later, a move to the pen's own point is still recorded, because it starts
  // a new contour.
  if (sx == CurrentX && sy == CurrentY && list_->size() <= 1) return &r;
  CurrentX = sx;
  CurrentY = sy;
  r.SetMoveTo(sx, sy);
  ContourStartX = sx;
  ContourStartY = sy;
  return &r;
}

TSWFShapeRecord* TFlashEdges::MoveDelta(std::int32_t dx, std::int32_t dy) {
  auto& r = GetStyleRecord();
  // A zero delta also keeps the current contour start.
  if (dx == 0 && dy == 0) return &r;
  CurrentX = ToTwips(std::int64_t{CurrentX} + Scale(dx));
  CurrentY = ToTwips(std::int64_t{CurrentY} + Scale(dy));
  r.SetMoveTo(CurrentX, CurrentY);
  ContourStartX = CurrentX;
  ContourStartY = CurrentY;
  return &r;
}

// This only applies when OptimizeLines is set and the last record is a straight edge. The merged
// edge must stay below kMaxEdgeDelta. Otherwise the caller appends a new record.
bool TFlashEdges::TryMergeLine(std::int32_t dx, std::int32_t dy) {
  if (!OptimizeLines || list_->empty() || list_->back()->ShapeRecType != kStraightEdgeRecord) return false;
  auto& l = static_cast<TSWFStraightEdgeRecord&>(*list_->back());
  // Example: a last edge of (0, 100) and a new (0, 50) become (0, 150). A new (0, -50) goes the
  // other way and is appended as its own edge.
  if (l.X == 0 && dx == 0 && SameSign(l.Y, dy) && std::llabs(std::int64_t{l.Y} + dy) < kMaxEdgeDelta) {
    l.Y += dy;
    return true;
  }
  if (l.Y == 0 && dy == 0 && SameSign(l.X, dx) && std::llabs(std::int64_t{l.X} + dx) < kMaxEdgeDelta) {
    l.X += dx;
    return true;
  }
  // A repeat of the same delta doubles the edge; the limit is checked on the length of the doubled
  // edge.
  if (dx == l.X && dy == l.Y && std::nearbyint(std::hypot(2.0 * dx, 2.0 * dy)) < kMaxEdgeDelta) {
    l.X += dx;
    l.Y += dy;
    return true;
  }
  return false;
}

void TFlashEdges::AppendLine(std::int64_t dx, std::int64_t dy) {
  // A merge is tried only when both components fit one record. Otherwise each piece that
  // SplitLineDelta returns becomes its own straight edge record.
  if (std::llabs(dx) <= kMaxEdgeDelta && std::llabs(dy) <= kMaxEdgeDelta &&
      TryMergeLine(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)))
    return;
  for (const auto& d : SplitLineDelta(dx, dy)) list_->push_back(std::make_unique<TSWFStraightEdgeRecord>(d[0], d[1]));
}

TSWFShapeRecord* TFlashEdges::LineTwips(std::int64_t dx, std::int64_t dy) {
  if (dx == 0 && dy == 0) return nullptr;
  // The new pen is computed first, so an out-of-range result throws while the list and the pen are
  // unchanged.
  std::int32_t nx = ToTwips(CurrentX + dx), ny = ToTwips(CurrentY + dy);
  AppendLine(dx, dy);
  CurrentX = nx;
  CurrentY = ny;
  // After a merge this is the lengthened previous edge and not a new record.
  return Last();
}

TSWFShapeRecord* TFlashEdges::LineDelta(std::int32_t dx, std::int32_t dy) {
  if (dx == 0 && dy == 0) return nullptr;
  return LineTwips(Scale(dx), Scale(dy));
}

TSWFShapeRecord* TFlashEdges::LineTo(std::int32_t x, std::int32_t y) {
  std::int32_t sx = Scale(x), sy = Scale(y);
  if (sx == CurrentX && sy == CurrentY) return nullptr;
  return LineTwips(std::int64_t{sx} - CurrentX, std::int64_t{sy} - CurrentY);
}

// ---- curves ---------------------------------------------------------------------------------

TSWFShapeRecord* TFlashEdges::CurveTwips(std::int64_t cx, std::int64_t cy, std::int64_t ax, std::int64_t ay) {
  // Degenerate curves become lines: a zero control or a zero anchor delta, or control and anchor
  // both horizontal or both vertical (collinear with the pen).
  if (cx == 0 && cy == 0) return LineTwips(ax, ay);
  if (ax == 0 && ay == 0) return LineTwips(cx, cy);
  if (cy == 0 && ay == 0) return LineTwips(cx + ax, 0);
  if (cx == 0 && ax == 0) return LineTwips(0, cy + ay);
  // As in LineTwips, the range check runs before any record is pushed.
  std::int32_t nx = ToTwips(CurrentX + cx + ax), ny = ToTwips(CurrentY + cy + ay);
  for (const auto& d : SplitCurveDelta(cx, cy, ax, ay))
    list_->push_back(std::make_unique<TSWFCurvedEdgeRecord>(d[0], d[1], d[2], d[3]));
  CurrentX = nx;
  CurrentY = ny;
  return Last();
}

TSWFShapeRecord* TFlashEdges::CurveDelta(std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay) {
  return CurveTwips(Scale(cx), Scale(cy), Scale(ax), Scale(ay));
}

TSWFShapeRecord* TFlashEdges::CurveTo(std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay) {
  std::int64_t scx = Scale(cx), scy = Scale(cy), sax = Scale(ax), say = Scale(ay);
  // Example: pen (0,0), control (100,0), anchor (100,100) give a control delta (100,0) from the
  // pen and an anchor delta (0,100) from the control.
  if (sax == CurrentX && say == CurrentY) return nullptr;
  return CurveTwips(scx - CurrentX, scy - CurrentY, sax - scx, say - scy);
}

TSWFShapeRecord* TFlashEdges::CloseShape() {
  if (CurrentX == ContourStartX && CurrentY == ContourStartY) return nullptr;
  return LineTwips(std::int64_t{ContourStartX} - CurrentX, std::int64_t{ContourStartY} - CurrentY);
}

TSWFShapeRecord* TFlashEdges::EndShape() {
  list_->push_back(std::make_unique<TSWFEndShapeRecord>());
  return Last();
}

// ---- figures --------------------------------------------------------------------------------

TSWFShapeRecord* TFlashEdges::Rectangle(std::int32_t w, std::int32_t h) {
  // Each side is scaled by LineDelta and zero sides add nothing, so w = 0 gives only the two
  // vertical edges.
  LineDelta(w, 0);
  LineDelta(0, h);
  LineDelta(-w, 0);
  LineDelta(0, -h);
  return Last();
}

TSWFShapeRecord* TFlashEdges::Square(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  // Both the move and the sides are in caller units. The side is negative when x2 < x1 or y2 < y1,
  // so the square is drawn left or up from (x1, y1).
  std::int32_t side = ToTwips(std::min(std::int64_t{x2} - x1, std::int64_t{y2} - y1));
  MoveTo(x1, y1);
  return Rectangle(side, side);
}

TSWFShapeRecord* TFlashEdges::Diamond(std::int32_t w, std::int32_t h) {
  TRawUnits raw(*this);
  // Halves are truncated: a 7-pixel width at factor 20 gives 140 twips and a = 70. An odd twip
  // width loses one twip. The edges visit right, bottom, left and back to top.
  std::int32_t a = raw(w) / 2, b = raw(h) / 2;
  LineDelta(a, b);
  LineDelta(-a, b);
  LineDelta(-a, -b);
  return LineDelta(a, -b);
}

TSWFShapeRecord* TFlashEdges::EllipseCurve(int i, std::int32_t w, std::int32_t h) {
  const int* t = kEllipseSigns[i];
  // Even curves take K2 for the control and K1 for the anchor; odd curves swap them.
  double kc = i % 2 == 0 ? kEllipseK2 : kEllipseK1, ka = i % 2 == 0 ? kEllipseK1 : kEllipseK2;
  return CurveTwips(Trunc(t[0] * kc * w), Trunc(t[1] * kc * h), Trunc(t[2] * ka * w), Trunc(t[3] * ka * h));
}

TSWFShapeRecord* TFlashEdges::Ellipse(std::int32_t w, std::int32_t h) {
  TRawUnits raw(*this);
  std::int32_t sw = raw(w), sh = raw(h);
  // Moves from the box's top-left (the pen) to its right middle. Inside TRawUnits, MoveDelta does
  // not scale again.
  MoveDelta(sw, sh / 2);
  TSWFShapeRecord* last = nullptr;
  for (int i = 0; i < 8; ++i) last = EllipseCurve(i, sw, sh);
  return last;
}

TSWFShapeRecord* TFlashEdges::Circle(std::int32_t cx, std::int32_t cy, std::int32_t r) {
  // The move and the Ellipse both take caller units, so cx, cy and r are scaled exactly once.
  MoveTo(ToTwips(std::int64_t{cx} - r), ToTwips(std::int64_t{cy} - r));
  return Ellipse(ToTwips(2 * std::int64_t{r}), ToTwips(2 * std::int64_t{r}));
}

TSWFShapeRecord* TFlashEdges::Ring(std::int32_t cx, std::int32_t cy, std::int32_t r1, std::int32_t r2) {
  // Both circles start at their right middle and run the same way; only their order differs.
  Circle(cx, cy, std::max(r1, r2));
  return Circle(cx, cy, std::min(r1, r2));
}

TSWFShapeRecord* TFlashEdges::RoundRect(std::int32_t w, std::int32_t h, std::int32_t r) { return RoundRect(w, h, r, r); }

TSWFShapeRecord* TFlashEdges::RoundRect(std::int32_t w, std::int32_t h, std::int32_t rx, std::int32_t ry) {
  TRawUnits raw(*this);
  std::int32_t sw = raw(w), sh = raw(h), srx = raw(rx), sry = raw(ry);
  // Straight runs between the corners: right side down, bottom leftward, left side up, top
  // rightward. When w = 2rx or h = 2ry a run is zero and LineTwips skips it.
  const std::int64_t lines[4][2] = {{0, std::int64_t{sh} - 2 * std::int64_t{sry}},
                                    {2 * std::int64_t{srx} - sw, 0},
                                    {0, 2 * std::int64_t{sry} - sh},
                                    {std::int64_t{sw} - 2 * std::int64_t{srx}, 0}};
  MoveDelta(sw, sry);
  TSWFShapeRecord* last = nullptr;
  for (int i = 0; i < 8; ++i) {
    if (i % 2 == 0) LineTwips(lines[i / 2][0], lines[i / 2][1]);
    // Each pair of curves uses a 2rx by 2ry box, so it traces one quarter ellipse with radii rx
    // and ry.
    last = EllipseCurve(i, ToTwips(2 * std::int64_t{srx}), ToTwips(2 * std::int64_t{sry}));
  }
  return last;
}

// Curves of an elliptic arc around (cx, cy) in twips, 45 degrees at most each. The start point is
// reached by a move (a new contour) or by a line from the pen.
TSWFShapeRecord* TFlashEdges::ArcCurves(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry,
                                        float startAngle, float endAngle, bool clockwise, bool moveToStart) {
  double start = startAngle, end = endAngle;
  // Example: start 300, end 30 gives a 90-degree span. Equal angles span zero: the single curve
  // has zero deltas and adds nothing beyond reaching the start.
  if (end < start) end += 360;
  // Example: 0 to 100 degrees gives n = 3 and a step of 33.3 degrees.
  int n = std::max(1, static_cast<int>(std::ceil((end - start) / 45.0)));
  double step = (end - start) / n;
  double half = step / 2 * kPi / 180;
  // With Y pointing down, increasing angles run clockwise on screen, so counter-clockwise arcs
  // negate theta.
  double s = clockwise ? 1 : -1;
  auto point = [&](int i) {
    double theta = (start + i * step) * kPi / 180 * s;
    return TEdgePoint{ToTwips(cx + Trunc(rx * std::cos(theta))), ToTwips(cy + Trunc(ry * std::sin(theta)))};
  };
  TEdgePoint p = point(0);
  TSWFShapeRecord* last = moveToStart ? MoveTo(p.X, p.Y) : LineTo(p.X, p.Y);
  for (int i = 1; i <= n; ++i) {
    double theta = (start + i * step) * kPi / 180 * s;
    double mid = theta - half * s;
    // The control lies on the middle angle at r / cos(half), which for a circle is where the
    // tangents at both ends meet. It is scaled per axis for an ellipse. A 45-degree step with r =
    // 1000 puts it at about 1082.
    std::int64_t ctrlX = cx + Trunc(std::cos(mid) * rx / std::cos(half));
    std::int64_t ctrlY = cy + Trunc(std::sin(mid) * ry / std::cos(half));
    TEdgePoint q = point(i);
    // Deltas are taken from the actual pen, so truncation in an earlier anchor does not build up.
    if (auto* r = CurveTwips(ctrlX - CurrentX, ctrlY - CurrentY, q.X - ctrlX, q.Y - ctrlY)) last = r;
    p = q;
  }
  return last;
}

TSWFShapeRecord* TFlashEdges::Pie(std::int32_t rx, std::int32_t ry, float startAngle, float endAngle, bool clockwise) {
  TRawUnits raw(*this);
  // The pen is already in twips and only the radii are scaled. LineTo then runs with
  // IgnoreMovieUnits set and takes cx, cy as twips.
  std::int32_t cx = CurrentX, cy = CurrentY;
  ArcCurves(cx, cy, raw(rx), raw(ry), startAngle, endAngle, clockwise, false);
  return LineTo(cx, cy);
}

TSWFShapeRecord* TFlashEdges::Arc(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, float startAngle,
                                  float endAngle, bool closed, bool clockwise) {
  TRawUnits raw(*this);
  // The move to the arc's start sets ContourStart, so CloseShape draws the chord back to it.
  TSWFShapeRecord* last = ArcCurves(raw(cx), raw(cy), raw(rx), raw(ry), startAngle, endAngle, clockwise, true);
  if (closed) {
    if (auto* r = CloseShape()) last = r;
  }
  return last;
}

TSWFShapeRecord* TFlashEdges::Star(std::int32_t cx, std::int32_t cy, std::int32_t r1, std::int32_t r2,
                                   std::uint16_t points, bool curved) {
  TRawUnits raw(*this);
  std::int32_t scx = raw(cx), scy = raw(cy), sr1 = raw(r1), sr2 = raw(r2);
  int n = std::clamp<int>(points, 2, 360);
  auto at = [&](double angle, std::int32_t r) {
    return TEdgePoint{ToTwips(scx + Round(r * std::cos(angle))), ToTwips(scy + Round(r * std::sin(angle)))};
  };
  // Minus 90 degrees with Y down puts the first tip above the centre. Example: with 5 points the
  // step is 72 degrees and the first inner point sits at -54 degrees.
  double a = -kPi / 2, step = 2 * kPi / n;
  TEdgePoint top = at(a, sr1);
  MoveTo(top.X, top.Y);
  TSWFShapeRecord* last = nullptr;
  for (int k = 0; k < n; ++k) {
    TEdgePoint inner = at(a + step / 2, sr2);
    a += step;
    TEdgePoint outer = k + 1 == n ? top : at(a, sr1);  // the last tip closes the outline exactly
    TSWFShapeRecord* r = nullptr;
    if (curved) {
      r = CurveTo(inner.X, inner.Y, outer.X, outer.Y);
    } else {
      LineTo(inner.X, inner.Y);
      r = LineTo(outer.X, outer.Y);
    }
    if (r) last = r;
  }
  return last;
}

TSWFShapeRecord* TFlashEdges::Polyline(const std::vector<TEdgePoint>& points) {
  if (points.empty()) return nullptr;
  // Each polyline starts a new contour. Repeated consecutive points add nothing, because LineTo
  // returns null for them.
  TSWFShapeRecord* last = MoveTo(points[0].X, points[0].Y);
  for (std::size_t i = 1; i < points.size(); ++i)
    if (auto* r = LineTo(points[i].X, points[i].Y)) last = r;
  return last;
}

TSWFShapeRecord* TFlashEdges::Polygon(const std::vector<TEdgePoint>& points) {
  TSWFShapeRecord* last = Polyline(points);
  if (auto* r = CloseShape()) last = r;
  return last;
}

// ---- cubic curves ---------------------------------------------------------------------------

TFlashEdges::TTangent TFlashEdges::TangentAt(const TEdgePoint (&p)[4], double t) const {
  // value uses a float parameter; slope is the derivative of the cubic Bezier for one coordinate.
  auto value = [&](std::int32_t TEdgePoint::*c) { return CubicBezierValue(p[0].*c, p[1].*c, p[2].*c, p[3].*c, static_cast<float>(t)); };
  auto slope = [&](std::int32_t TEdgePoint::*c) {
    double u = 1 - t;
    return 3 * u * u * (p[1].*c - p[0].*c) + 6 * u * t * (p[2].*c - p[1].*c) + 3 * t * t * (p[3].*c - p[2].*c);
  };
  TEdgePoint at{ToTwips(Round(value(&TEdgePoint::X))), ToTwips(Round(value(&TEdgePoint::Y)))};
  // The derivative is rounded, so a dx below half a twip makes the tangent vertical.
  return TTangent::Make(at, static_cast<double>(Round(slope(&TEdgePoint::X))),
                        static_cast<double>(Round(slope(&TEdgePoint::Y))));
}

void TFlashEdges::Approximate(const TEdgePoint (&p)[4], const TTangent& s, const TTangent& e, int depth, double t1,
                              double t2) {
  // The depth cap limits one interval to at most 2^11 straight lines.
  if (depth > 10) {
    LineTo(e.P.X, e.P.Y);
    return;
  }
  bool found = false;
  double qx = 0, qy = 0;
  // Two vertical tangents never meet, so this case falls through to subdivision, as equal slopes
  // do.
  if (s.Vertical && e.Vertical) {
  } else if (s.Vertical || e.Vertical) {
    const TTangent& v = s.Vertical ? s : e;
    const TTangent& o = s.Vertical ? e : s;
    qx = v.P.X;
    qy = std::nearbyint(o.Intercept + o.Slope * qx);
    found = true;
  } else if (s.Slope != e.Slope) {
    // Where y = s.Slope x + s.Intercept meets y = e.Slope x + e.Intercept.
    qx = std::nearbyint((e.Intercept - s.Intercept) / (s.Slope - e.Slope));
    qy = std::nearbyint(s.Intercept + s.Slope * qx);
    found = true;
  }
  // Far intersections of nearly parallel tangents are never usable control points.
  constexpr double kFar = 1e12;
  if (found && std::isfinite(qx) && std::isfinite(qy) && std::fabs(qx) < kFar && std::fabs(qy) < kFar) {
    double chord = std::nearbyint(std::hypot(static_cast<double>(e.P.X) - s.P.X, static_cast<double>(e.P.Y) - s.P.Y));
    // The control is kept only if it lies no farther than the chord from either end. This rejects
    // intersections that would make the quadratic bulge far beyond the cubic.
    if (std::nearbyint(std::hypot(qx - s.P.X, qy - s.P.Y)) <= chord &&
        std::nearbyint(std::hypot(qx - e.P.X, qy - e.P.Y)) <= chord) {
      // Called inside CubicBezier's TRawUnits, so these twips are not scaled again.
      CurveTo(ToTwips(static_cast<std::int64_t>(qx)), ToTwips(static_cast<std::int64_t>(qy)), e.P.X, e.P.Y);
      return;
    }
  }
  // The tangent at the midpoint serves as the end of one half and the start of the other, so the
  // pieces join smoothly.
  double tm = (t1 + t2) / 2;
  TTangent m = TangentAt(p, tm);
  Approximate(p, s, m, depth + 1, t1, tm);
  Approximate(p, m, e, depth + 1, tm, t2);
}

TSWFShapeRecord* TFlashEdges::CubicBezier(const TEdgePoint& p1, const TEdgePoint& p2, const TEdgePoint& p3,
                                          std::uint8_t parts) {
  TRawUnits raw(*this);
  // p[0] is the pen, already in twips; only the three given points are scaled.
  const TEdgePoint p[4] = {{CurrentX, CurrentY}, {raw(p1.X), raw(p1.Y)}, {raw(p2.X), raw(p2.Y)}, {raw(p3.X), raw(p3.Y)}};
  std::size_t before = list_->size();
  int n = std::max<int>(parts, 1);
  float step = 1.0f / static_cast<float>(n);
  TTangent s = TTangent::Make(p[0], static_cast<double>(p[1].X) - p[0].X, static_cast<double>(p[1].Y) - p[0].Y);
  for (int j = 0; j < n; ++j) {
    double t1 = j * static_cast<double>(step);
    // The last interval ends at exactly 1, so float rounding in step cannot stop short of p3.
    double t2 = j + 1 == n ? 1.0 : (j + 1) * static_cast<double>(step);
    TTangent e = TangentAt(p, t2);
    Approximate(p, s, e, 0, t1, t2);
    s = e;
  }
  // Returns null when no record was appended.
  return list_->size() > before ? Last() : nullptr;
}

TSWFShapeRecord* TFlashEdges::PolyBezier(const std::vector<TEdgePoint>& points, TEdgePoint start) {
  if (points.empty()) return nullptr;
  std::size_t d = 0;
  if (start.X == -1 && start.Y == -1) {
    start = points[0];
    d = 1;
  }
  TSWFShapeRecord* last = nullptr;
  // The start is compared after scaling with the pen, so a chain continuing from the pen adds no
  // move.
  if (Scale(start.X) != CurrentX || Scale(start.Y) != CurrentY) last = MoveTo(start.X, start.Y);
  // Example: 9 points with the default start give d = 1 and m = 2 curves (points 1 to 6); points 7
  // and 8 become lines.
  std::size_t m = (points.size() - d) / 3;
  for (std::size_t j = 0; j < m; ++j)
    if (auto* r = CubicBezier(points[d + 3 * j], points[d + 3 * j + 1], points[d + 3 * j + 2], 4)) last = r;
  for (std::size_t i = d + 3 * m; i < points.size(); ++i)
    if (auto* r = LineTo(points[i].X, points[i].Y)) last = r;
  return last;
}

// ---- whole-list operations ------------------------------------------------------------------

void TFlashEdges::Mirror(bool horizontal, bool vertical) {
  for (auto& rec : *list_) {
    if (rec->ShapeRecType == kStyleChangeRecord || rec->ShapeRecType == kStraightEdgeRecord) {
      auto& r = static_cast<TSWFStraightEdgeRecord&>(*rec);
      if (horizontal) r.X = -r.X;
      if (vertical) r.Y = -r.Y;
    } else if (rec->ShapeRecType == kCurvedEdgeRecord) {
      auto& c = static_cast<TSWFCurvedEdgeRecord&>(*rec);
      if (horizontal) {
        c.ControlX = -c.ControlX;
        c.AnchorX = -c.AnchorX;
      }
      if (vertical) {
        c.ControlY = -c.ControlY;
        c.AnchorY = -c.AnchorY;
      }
    }
  }
}

void TFlashEdges::OffsetEdges(std::int32_t dx, std::int32_t dy, bool useUnits) {
  std::int64_t f = useUnits ? UnitFactor() : 1;
  for (auto& rec : *list_) {
    // Only move points are shifted. Edges are relative, so every edge after a move follows it.
    if (rec->ShapeRecType != kStyleChangeRecord) continue;
    auto& r = static_cast<TSWFStyleChangeRecord&>(*rec);
    r.X = ToTwips(r.X + dx * f);
    r.Y = ToTwips(r.Y + dy * f);
  }
}

namespace {

// Walks the records with the pen (starting at the origin), calling move(x, y) for moves and
// edge(startX, startY, x, y) for each straight edge and each half of a curve.
template <typename Move, typename Edge>
void WalkRecords(const TSWFShapeRecordList& list, Move move, Edge edge) {
  // Positions are absolute, accumulated from the origin. Each curve is reported as two halves (pen
  // to control, control to anchor), and the flag marks the control half.
  std::int64_t x = 0, y = 0;
  for (const auto& rec : list) {
    switch (rec->ShapeRecType) {
      case kStyleChangeRecord: {
        auto& r = static_cast<const TSWFStyleChangeRecord&>(*rec);
        if (!r.StateMoveTo) break;  // without the move flag the point is not used
        x = r.X;
        y = r.Y;
        move(x, y);
        break;
      }
      case kStraightEdgeRecord: {
        auto& r = static_cast<const TSWFStraightEdgeRecord&>(*rec);
        edge(x, y, x + r.X, y + r.Y, false);
        x += r.X;
        y += r.Y;
        break;
      }
      case kCurvedEdgeRecord: {
        auto& c = static_cast<const TSWFCurvedEdgeRecord&>(*rec);
        edge(x, y, x + c.ControlX, y + c.ControlY, true);
        x += c.ControlX;
        y += c.ControlY;
        edge(x, y, x + c.AnchorX, y + c.AnchorY, false);
        x += c.AnchorX;
        y += c.AnchorY;
        break;
      }
      default: break;
    }
  }
}

}  // namespace

// Control halves add the control points too, so the box can be larger than the drawn curve.
TRect TFlashEdges::GetBounds() const {
  bool any = false;
  std::int64_t l = 0, t = 0, r = 0, b = 0;
  auto add = [&](std::int64_t x, std::int64_t y) {
    if (!any) {
      l = r = x;
      t = b = y;
      any = true;
    }
    l = std::min(l, x);
    r = std::max(r, x);
    t = std::min(t, y);
    b = std::max(b, y);
  };
  WalkRecords(
      *list_, add,
      [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, bool) {
        add(x0, y0);
        add(x1, y1);
      });
  return {ToTwips(l), ToTwips(t), ToTwips(r), ToTwips(b)};
}

bool TFlashEdges::IsClockWise() const {
  // A list this short is reported clockwise without walking it.
  if (list_->size() <= 2) return true;
  int count = 0, known = 1;
  std::int64_t ax = 0, ay = 0, bx = 0, by = 0;
  WalkRecords(
      *list_,
      [&](std::int64_t x, std::int64_t y) {
        ax = x;
        ay = y;
        known = 1;
      },
      [&](std::int64_t, std::int64_t, std::int64_t x, std::int64_t y, bool controlHalf) {
        if (controlHalf) return;  // a curve counts only with its end point
        if (known < 2) {
          bx = x;
          by = y;
          known = 2;
          return;
        }
        // Example: (0,0) → (100,0) → (100,100) → (0,100) → (0,0) (right, down, left, up: clockwise
        // on a Y-down screen). Each of the three turns gives 10000, so count = 3.
        double cross = double(ax - x) * double(by - y) - double(ay - y) * double(bx - x);
        if (cross > 0) ++count;
        else if (cross < 0) --count;
        ax = bx;
        ay = by;
        bx = x;
        by = y;
      });
  // A majority of positive turns decides; a tie, including no turns at all, gives false.
  return count > 0;
}

}  // namespace glint
