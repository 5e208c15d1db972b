// The drawing commands of a movie description: each child element of an "Edges" element calls one
// primitive of the edge builder with values in the caller's units.
//
//   <Edges>
//     <MoveTo X="10" Y="10" Fill1="1"/>  <LineTo X="90" Y="10"/>  <CurveTo ControlX="90" ControlY="90"
//     AnchorX="10" AnchorY="90"/>  <CloseShape/>  <Circle XCenter="50" YCenter="50" Radius="20"/>
//   </Edges>
#include <algorithm>
#include <string>
#include <vector>

#include "movie/DescriptionXML.h"
#include "movie/FlashEdges.h"

namespace glint {

// Each attribute missing from `known` goes to `unknown` when a handler is set, and otherwise fails
// the node. An empty `known` list makes every attribute unknown; "End" and "CloseShape" rely on
// this.
void CheckDescriptionAttributes(const TXMLNode& node, std::initializer_list<std::string_view> known,
                                const TXMLUnknownAttribute& unknown) {
  for (pugi::xml_attribute a : node.Native().attributes()) {
    std::string_view name = a.name();
    if (std::find(known.begin(), known.end(), name) != known.end()) continue;
    if (unknown) unknown(node, std::string(name));
    else XMLFail(node, "unknown attribute \"" + std::string(name) + "\"");
  }
}

namespace {

// Both coordinates are read through ReadUnits, so they are in the caller's units, the same as
// every other point in a drawing.
TEdgePoint Point(const TXMLNode& node, std::string_view x, std::string_view y) {
  return {ReadUnits(node, x), ReadUnits(node, y)};
}

// The point attributes "X" + suffix and "Y" + suffix.
TEdgePoint SuffixPoint(const TXMLNode& node, const std::string& suffix) {
  // With suffix "1" this reads "X1" and "Y1"; with "0" it reads "X0" and "Y0".
  return Point(node, "X" + suffix, "Y" + suffix);
}

// "Radius", or "RadiusX" and "RadiusY".
TEdgePoint Radii(const TXMLNode& node) {
  // "Radius" wins when present and gives equal radii, so a RadiusX or RadiusY next to it is
  // accepted but ignored.
  if (node.HasAttribute("Radius")) {
    std::int32_t r = ReadUnits(node, "Radius");
    return {r, r};
  }
  return Point(node, "RadiusX", "RadiusY");
}

// The limit of 36000 degrees is one hundred full turns in either direction. A value inside it is
// narrowed to float unchanged.
float Angle(const TXMLNode& node, std::string_view name) {
  double a = ReadXMLFloat(node, name);
  if (a < -36000 || a > 36000) XMLFail(node, "\"" + std::string(name) + "\" lies outside -36000..36000 degrees");
  return static_cast<float>(a);
}

// Children with points, at least `min` of them.
std::vector<TXMLNode> PointChildren(const TXMLNode& node, std::size_t min, const TXMLUnknownAttribute& unknown,
                                    std::initializer_list<std::string_view> attributes) {
  // Every child element counts, whatever its name. Each one is checked for the given attributes
  // and must be a leaf.
  std::vector<TXMLNode> children = XMLChildElements(node);
  if (children.size() < min)
    XMLFail(node, "needs at least " + std::to_string(min) + " child element" + (min == 1 ? "" : "s") + " with points");
  for (const TXMLNode& c : children) {
    CheckDescriptionAttributes(c, attributes, unknown);
    if (!XMLChildElements(c).empty()) XMLFail(c, "a point has no child elements");
  }
  return children;
}

// A figure in a box: "Width" and "Height" at the pen, or the rectangle XMin, YMin, XMax, YMax.
template <class Draw>
void BoxFigure(TFlashEdges& e, const TXMLNode& node, Draw draw) {
  // With "Width", the figure is drawn from the current pen and the pen is not moved, and "Height"
  // must then be present too. Otherwise the pen moves to XMin/YMin (each 0 when missing), and the
  // size is the difference. For example, XMin 10 and XMax 90 give a width of 80.
  if (node.HasAttribute("Width")) {
    draw(ReadUnits(node, "Width"), ReadUnits(node, "Height"));
    return;
  }
  std::int32_t x1 = ReadUnitsOr(node, "XMin", 0), y1 = ReadUnitsOr(node, "YMin", 0);
  std::int32_t x2 = ReadUnits(node, "XMax"), y2 = ReadUnits(node, "YMax");
  e.MoveTo(x1, y1);
  draw(x2 - x1, y2 - y1);
}

// ReadXMLInt checks the range 0..65535, so the cast to 16 bits never truncates.
std::uint16_t StyleIndex(const TXMLNode& node, std::string_view name) {
  return static_cast<std::uint16_t>(ReadXMLInt(node, name, 0, 65535));
}

}  // namespace

// Children run in document order, and each command continues from wherever the previous one left
// the pen. Element names are matched with SameText rather than by exact spelling.
void TFlashEdges::ReadFromXML(const TXMLNode& node, const TXMLUnknownAttribute& unknown) {
  for (const TXMLNode& c : XMLChildElements(node)) {
    const std::string name = c.Name();
    auto is = [&](std::string_view n) { return SameText(name, n); };
    auto attrs = [&](std::initializer_list<std::string_view> known) { CheckDescriptionAttributes(c, known, unknown); };
    auto noChildren = [&] {
      if (!XMLChildElements(c).empty()) XMLFail(c, "has no child elements");
    };
    // Only these four may have children. MoveTo still rejects them below, with its own message
    // about style lists.
    if (!is("MoveTo") && !is("Polyline") && !is("Polygon") && !is("PolyBezier")) noChildren();
    if (is("End")) {
      attrs({});
      EndShape();
    } else if (is("MoveTo")) {
      attrs({"X", "Y", "Line", "Fill0", "Fill1"});
      if (!XMLChildElements(c).empty())
        XMLFail(c, "new style lists in a drawing are not supported; give the styles on the shape");
      // The pen moves with the record, so the commands after it continue from the point.
      if (c.HasAttribute("X") || c.HasAttribute("Y")) {
        TEdgePoint p = Point(c, "X", "Y");
        MoveTo(p.X, p.Y);
      }
      // Only the style attributes that are given change the record; a missing Fill0, Fill1 or Line
      // leaves its value as it was.
      TSWFStyleChangeRecord& r = GetStyleRecord();
      if (c.HasAttribute("Fill0")) r.SetFill0(StyleIndex(c, "Fill0"));
      if (c.HasAttribute("Fill1")) r.SetFill1(StyleIndex(c, "Fill1"));
      if (c.HasAttribute("Line")) r.SetLine(StyleIndex(c, "Line"));
    } else if (is("Line")) {
      attrs({"X", "Y", "X1", "Y1", "X2", "Y2"});
      // With "X", the point is a delta from the pen. Otherwise both ends are absolute, and the pen
      // first moves to X1/Y1, so the line need not join the previous one.
      if (c.HasAttribute("X")) {
        TEdgePoint d = Point(c, "X", "Y");
        LineDelta(d.X, d.Y);
      } else {
        TEdgePoint p1 = SuffixPoint(c, "1"), p2 = SuffixPoint(c, "2");
        MoveTo(p1.X, p1.Y);
        LineTo(p2.X, p2.Y);
      }
    } else if (is("Curve")) {
      attrs({"X0", "Y0", "X1", "Y1", "X2", "Y2", "ControlX", "ControlY", "AnchorX", "AnchorY"});
      // With "X0", all three points are absolute and the curve starts after a move to X0/Y0.
      // Otherwise the control and anchor points go to CurveDelta.
      if (c.HasAttribute("X0")) {
        TEdgePoint p0 = SuffixPoint(c, "0"), p1 = SuffixPoint(c, "1"), p2 = SuffixPoint(c, "2");
        MoveTo(p0.X, p0.Y);
        CurveTo(p1.X, p1.Y, p2.X, p2.Y);
      } else {
        TEdgePoint ctl = Point(c, "ControlX", "ControlY"), a = Point(c, "AnchorX", "AnchorY");
        CurveDelta(ctl.X, ctl.Y, a.X, a.Y);
      }
    } else if (is("LineTo") || is("MoveDelta") || is("LineDelta")) {
      attrs({"X", "Y"});
      TEdgePoint p = Point(c, "X", "Y");
      // All three commands take the same X/Y pair and differ only in the call made.
      if (is("LineTo")) LineTo(p.X, p.Y);
      else if (is("MoveDelta")) MoveDelta(p.X, p.Y);
      else LineDelta(p.X, p.Y);
    } else if (is("CurveTo")) {
      attrs({"ControlX", "ControlY", "AnchorX", "AnchorY"});
      TEdgePoint ctl = Point(c, "ControlX", "ControlY"), a = Point(c, "AnchorX", "AnchorY");
      CurveTo(ctl.X, ctl.Y, a.X, a.Y);
    } else if (is("CloseShape")) {
      attrs({});
      CloseShape();
    } else if (is("Rectangle") || is("Ellipse") || is("Diamond")) {
      attrs({"Width", "Height", "XMin", "YMin", "XMax", "YMax"});
      // The lambda calls `is` again to pick the figure, because BoxFigure reports only the size.
      BoxFigure(*this, c, [&](std::int32_t w, std::int32_t h) {
        if (is("Rectangle")) Rectangle(w, h);
        else if (is("Ellipse")) Ellipse(w, h);
        else Diamond(w, h);
      });
    } else if (is("RoundRect")) {
      attrs({"Width", "Height", "XMin", "YMin", "XMax", "YMax", "Radius", "RadiusX", "RadiusY"});
      // The radii are read before BoxFigure, which may move the pen before the lambda draws.
      TEdgePoint r = Radii(c);
      BoxFigure(*this, c, [&](std::int32_t w, std::int32_t h) { RoundRect(w, h, r.X, r.Y); });
    } else if (is("Circle")) {
      attrs({"XCenter", "YCenter", "Radius"});
      TEdgePoint m = Point(c, "XCenter", "YCenter");
      std::int32_t r = ReadUnits(c, "Radius");
      // Centre 50,50 with radius 20 moves the pen to 30,30 and draws a 40 by 40 ellipse in that
      // box.
      MoveTo(m.X - r, m.Y - r);
      Ellipse(2 * r, 2 * r);
    } else if (is("Pie") || is("Arc")) {
      if (is("Pie")) attrs({"XCenter", "YCenter", "Radius", "RadiusX", "RadiusY", "StartAngle", "EndAngle"});
      else attrs({"XCenter", "YCenter", "Radius", "RadiusX", "RadiusY", "StartAngle", "EndAngle", "Closed", "ClockWise"});
      // Without XCenter the centre is the current pen, turned back into caller's units by dividing
      // by UnitFactor. Pie draws from the pen, while Arc is given the centre explicitly. Arc
      // defaults to open and clockwise.
      TEdgePoint centre{CurrentX / UnitFactor(), CurrentY / UnitFactor()};
      if (c.HasAttribute("XCenter")) {
        centre = Point(c, "XCenter", "YCenter");
        MoveTo(centre.X, centre.Y);
      }
      TEdgePoint r = Radii(c);
      float a1 = Angle(c, "StartAngle"), a2 = Angle(c, "EndAngle");
      if (is("Pie")) Pie(r.X, r.Y, a1, a2, true);
      else Arc(centre.X, centre.Y, r.X, r.Y, a1, a2, ReadXMLBoolOr(c, "Closed", false), ReadXMLBoolOr(c, "ClockWise", true));
    } else if (is("Star")) {
      attrs({"XCenter", "YCenter", "R1", "R2", "Points", "Curve"});
      TEdgePoint m = Point(c, "XCenter", "YCenter");
      // "Points" must lie in 2..360, and "Curve" defaults to false.
      Star(m.X, m.Y, ReadUnits(c, "R1"), ReadUnits(c, "R2"), static_cast<std::uint16_t>(ReadXMLInt(c, "Points", 2, 360)),
           ReadXMLBoolOr(c, "Curve", false));
    } else if (is("CubicBezier")) {
      attrs({"X0", "Y0", "X1", "Y1", "X2", "Y2", "X3", "Y3"});
      // X0 is optional. Without it the curve starts at the current pen.
      if (c.HasAttribute("X0")) {
        TEdgePoint p0 = SuffixPoint(c, "0");
        MoveTo(p0.X, p0.Y);
      }
      CubicBezier(SuffixPoint(c, "1"), SuffixPoint(c, "2"), SuffixPoint(c, "3"), 4);
    } else if (is("Polyline") || is("Polygon")) {
      attrs({});
      std::vector<TEdgePoint> points;
      // At least two children are needed, and each may carry only "X" and "Y".
      for (const TXMLNode& p : PointChildren(c, 2, unknown, {"X", "Y"})) points.push_back(Point(p, "X", "Y"));
      if (is("Polyline")) Polyline(points);
      else Polygon(points);
    } else if (is("PolyBezier")) {
      attrs({"X", "Y"});
      // The start point and all segment children are read and checked before the pen moves. Each
      // child then adds one cubic segment starting where the previous one ended.
      TEdgePoint start = Point(c, "X", "Y");
      std::vector<TXMLNode> parts = PointChildren(c, 1, unknown, {"X1", "Y1", "X2", "Y2", "X3", "Y3"});
      MoveTo(start.X, start.Y);
      for (const TXMLNode& p : parts) CubicBezier(SuffixPoint(p, "1"), SuffixPoint(p, "2"), SuffixPoint(p, "3"), 4);
    } else if (is("Mirror")) {
      attrs({"Horz", "Vert"});
      // Each axis defaults to false, so an empty element mirrors nothing.
      Mirror(ReadXMLBoolOr(c, "Horz", false), ReadXMLBoolOr(c, "Vert", false));
    } else if (is("OffsetEdges")) {
      attrs({"Horz", "Vert"});
      // Each missing offset counts as 0.
      OffsetEdges(ReadUnitsOr(c, "Horz", 0), ReadUnitsOr(c, "Vert", 0), true);
    } else if (is("Square")) {
      attrs({"X1", "Y1", "X2", "Y2", "Side"});
      TEdgePoint p1 = SuffixPoint(c, "1");
      // With "Side", X1/Y1 is a corner and a Side by Side rectangle is drawn from it. Otherwise
      // the two corner points go to Square.
      if (c.HasAttribute("Side")) {
        MoveTo(p1.X, p1.Y);
        Rectangle(ReadUnits(c, "Side"), ReadUnits(c, "Side"));
      } else {
        TEdgePoint p2 = SuffixPoint(c, "2");
        Square(p1.X, p1.Y, p2.X, p2.Y);
      }
    } else if (is("Ring")) {
      attrs({"XCenter", "YCenter", "R1", "R2"});
      TEdgePoint m = Point(c, "XCenter", "YCenter");
      Ring(m.X, m.Y, ReadUnits(c, "R1"), ReadUnits(c, "R2"));
    } else {
      // Any element name not matched above stops the drawing here.
      XMLFail(c, "is not a drawing command");
    }
  }
}

}  // namespace glint
