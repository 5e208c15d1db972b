// The edge builder: turns drawing commands (moves, lines, quadratic curves and ready-made figures)
// into shape records appended to a list owned by a shape, a morph shape, a glyph or a canvas.
// It keeps the pen in twips, scales the caller's units, approximates curved figures with
// quadratic curves and keeps every edge within the 16-bit delta range of the edge records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "swf/core/BitsEngine.h"
#include "swf/tags/ShapeRecords.h"

namespace glint {

class TBasedSWFStream;
class TXMLNode;

// Told of an attribute that an element of a description does not use (the element and the name).
using TXMLUnknownAttribute = std::function<void(const TXMLNode& node, const std::string& name)>;

struct TEdgePoint {
  std::int32_t X = 0, Y = 0;
  bool operator==(const TEdgePoint&) const = default;
};

class TFlashEdges {
 public:
  // Starts the list with a style change record selecting fill style 1 (index 0 until the owner sets
  // it) and the pen at (0,0).
  explicit TFlashEdges(TSWFShapeRecordList& list);
  TFlashEdges(const TFlashEdges&) = delete;
  TFlashEdges& operator=(const TFlashEdges&) = delete;

  // 1 when IgnoreMovieUnits is set or there is no owner, else the owner's CoordFactor (20 for a
  // movie in pixels, 1 in twips).
  int UnitFactor() const;

  // The last record when it is a style change record, else a new one appended.
  TSWFStyleChangeRecord& GetStyleRecord();

  // Moves and lines; each returns the record it made last (or null when nothing was added).
  TSWFShapeRecord* MoveTo(std::int32_t x, std::int32_t y);
  TSWFShapeRecord* MoveDelta(std::int32_t dx, std::int32_t dy);
  TSWFShapeRecord* LineTo(std::int32_t x, std::int32_t y);
  TSWFShapeRecord* LineDelta(std::int32_t dx, std::int32_t dy);
  // Quadratic curves: absolute control and anchor, or deltas (control from the pen, anchor from
  // the control point). Curves that are really lines become straight edges; curves too large for
  // one record are split at t = 1/2.
  TSWFShapeRecord* CurveTo(std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay);
  TSWFShapeRecord* CurveDelta(std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay);
  // Line back to the contour start when the pen is elsewhere.
  TSWFShapeRecord* CloseShape();
  TSWFShapeRecord* EndShape();

  // Figures; the top-left corner of the box is the pen unless stated.
  TSWFShapeRecord* Rectangle(std::int32_t w, std::int32_t h);
  TSWFShapeRecord* Square(std::int32_t side) { return Rectangle(side, side); }
  // Square at (x1, y1) whose side is the smaller of x2 - x1 and y2 - y1.
  TSWFShapeRecord* Square(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  TSWFShapeRecord* RoundRect(std::int32_t w, std::int32_t h, std::int32_t r);
  TSWFShapeRecord* RoundRect(std::int32_t w, std::int32_t h, std::int32_t rx, std::int32_t ry);
  // Ellipse inscribed in the box; the pen ends at the middle of its right side.
  TSWFShapeRecord* Ellipse(std::int32_t w, std::int32_t h);
  TSWFShapeRecord* Circle(std::int32_t cx, std::int32_t cy, std::int32_t r);
  // Two circles around one centre, the larger first (a ring when filled with the even-odd rule).
  TSWFShapeRecord* Ring(std::int32_t cx, std::int32_t cy, std::int32_t r1, std::int32_t r2);
  // Rhombus whose top vertex is the pen.
  TSWFShapeRecord* Diamond(std::int32_t w, std::int32_t h);
  // Pie slice centred on the pen; angles in degrees from the positive X axis, Y pointing down.
  TSWFShapeRecord* Pie(std::int32_t rx, std::int32_t ry, float startAngle, float endAngle, bool clockwise = true);
  // Elliptic arc as a new contour; with `closed` the chord closes it. The pen ends at its end.
  TSWFShapeRecord* Arc(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, float startAngle,
                       float endAngle, bool closed, bool clockwise = true);
  // Star with `points` tips (limited to 2..360) starting at the top; curved stars use the inner
  // points as control points.
  TSWFShapeRecord* Star(std::int32_t cx, std::int32_t cy, std::int32_t r1, std::int32_t r2, std::uint16_t points,
                        bool curved = false);
  // Open polyline and closed polygon through the points.
  TSWFShapeRecord* Polyline(const std::vector<TEdgePoint>& points);
  TSWFShapeRecord* Polygon(const std::vector<TEdgePoint>& points);
  // Cubic curve from the pen through two control points to p3, approximated by quadratic curves
  // over `parts` equal parameter intervals (0 counts as 1).
  TSWFShapeRecord* CubicBezier(const TEdgePoint& p1, const TEdgePoint& p2, const TEdgePoint& p3, std::uint8_t parts = 4);
  // Chain of cubic curves, then lines through the points left over. With start (-1, -1) the first
  // point is the start.
  TSWFShapeRecord* PolyBezier(const std::vector<TEdgePoint>& points, TEdgePoint start = {-1, -1});

  // Runs the element's child elements as drawing commands, in the caller's units ("MoveTo",
  // "LineTo", "Line", "Curve", "Rectangle", "Circle", "Star", "Polygon" ...; see FlashEdgesXML.cpp).
  // An unknown command, a missing or malformed attribute raise EXMLError naming the element and
  // where it stands; an attribute a command does not use goes to `unknownAttribute` when given,
  // and is an error otherwise.
  void ReadFromXML(const TXMLNode& node, const TXMLUnknownAttribute& unknownAttribute = {});

  // Negates X and/or Y of every record; the pen is not changed.
  void Mirror(bool horizontal, bool vertical);
  // Shifts every style change record's point (by dx * UnitFactor when useUnits).
  void OffsetEdges(std::int32_t dx, std::int32_t dy, bool useUnits);
  // Box of every point the records reach (move targets, edge ends, control points), twips;
  // (0,0,0,0) when there is none. Line widths are not included.
  TRect GetBounds() const;
  bool IsClockWise() const;

  std::int32_t CurrentX = 0, CurrentY = 0;
  bool IgnoreMovieUnits = false;
  std::int32_t ContourStartX = 0, ContourStartY = 0;
  // Gives the coordinate system; not owned, may be null.
  const TBasedSWFStream* Owner = nullptr;
  // Merges consecutive collinear straight edges.
  bool OptimizeLines = false;

  TSWFShapeRecordList& ListEdges() { return *list_; }

 private:
  class TRawUnits;
  struct TTangent;
  std::int32_t Scale(std::int64_t v) const;
  void AppendLine(std::int64_t dx, std::int64_t dy);
  bool TryMergeLine(std::int32_t dx, std::int32_t dy);
  TSWFShapeRecord* CurveTwips(std::int64_t cx, std::int64_t cy, std::int64_t ax, std::int64_t ay);
  TSWFShapeRecord* LineTwips(std::int64_t dx, std::int64_t dy);
  TSWFShapeRecord* EllipseCurve(int i, std::int32_t w, std::int32_t h);
  TSWFShapeRecord* ArcCurves(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, float startAngle,
                             float endAngle, bool clockwise, bool moveToStart);
  TTangent TangentAt(const TEdgePoint (&p)[4], double t) const;
  void Approximate(const TEdgePoint (&p)[4], const TTangent& s, const TTangent& e, int depth, double t1, double t2);
  TSWFShapeRecord* Last() const { return list_->empty() ? nullptr : list_->back().get(); }

  TSWFShapeRecordList* list_;
};

}  // namespace glint
