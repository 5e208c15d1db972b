/*
 * Turns the records of one metafile into placed movie shapes. Run may first pre-scan the records
 * for the raster fallback and build a reference bitmap. It then hands each record to Convert,
 * which plays the record on the device so pens, brushes, position and clip stay current, and turns
 * drawing records into shapes placed at consecutive depths from depth_. Consecutive LineTo records
 * share one open stroke shape, lineShape_, which any other record closes and places first. Clip
 * changes are mirrored by a stack of mask placements in clips_; each mask's clip depth is set only
 * when it is popped, so masks close innermost first and after everything they cover.
 */
#include "movie/CanvasConverter.h"

#include <algorithm>
#include <cmath>

#include "movie/FlashMovie.h"
#include "movie/FlashPlaceObject.h"
#include "movie/FlashShape.h"
#include "swf/core/SWFErrors.h"

namespace glint {

namespace {

// Output pixels to twips, kept well inside the 32-bit range.
std::int32_t Twips(double px) {
  // Twenty twips per output pixel, so 1.5 px becomes 30 twips; the clamp keeps a huge coordinate
  // from overflowing the cast.
  const double t = std::round(px * 20);
  return static_cast<std::int32_t>(std::clamp(t, -1e9, 1e9));
}

TEdgePoint TwipPoint(TEmfPoint p) { return {Twips(p.X), Twips(p.Y)}; }

// Metafile colours carry no alpha, so each becomes fully opaque.
TSWFRGBAValue Colour(std::uint32_t c) { return MakeSWFRGBA(EmfRed(c), EmfGreen(c), EmfBlue(c), 255); }

// Contours of a figure: index ranges of points, each starting at a move.
struct TContour {
  std::size_t First = 0, Last = 0;  // [First, Last)
  std::vector<TEmfPoint> Polygon;   // the points, curves by their control points
  double Area = 0;                  // signed; positive is clockwise on the y-down output
};

// Splits the path at each move. Points before the first move still start a contour, so a path that
// begins with a line is kept. Area is the shoelace sum over the polygon, closed back to its first
// point, with Bezier control points counted as vertices. E.g. the square (0,0),(1,0),(1,1),(0,1)
// gives +1, which is clockwise with y down.
std::vector<TContour> Contours(const std::vector<TEmfPathPoint>& pts) {
  std::vector<TContour> result;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if ((pts[i].Type & ~PathCloseFigure) == PathMoveTo || result.empty()) {
      // The previous contour ends at the move's index, so Last is exclusive.
      if (!result.empty()) result.back().Last = i;
      result.push_back({i, i, {}, 0});
    }
    result.back().Polygon.push_back(pts[i].P);
  }
  if (!result.empty()) result.back().Last = pts.size();
  for (TContour& c : result) {
    const auto& p = c.Polygon;
    for (std::size_t i = 0; i < p.size(); ++i) {
      const TEmfPoint& a = p[i];
      const TEmfPoint& b = p[(i + 1) % p.size()];
      c.Area += (a.X * b.Y - b.X * a.Y) / 2;
    }
  }
  return result;
}

// Ray-crossing test: toggles for each edge that a horizontal ray running right from p crosses. The
// strict comparison on one side counts a vertex shared by two edges once. The division only runs
// when the edge's ends lie on opposite sides of p.Y, so its divisor is never zero. The polygon
// must not be empty.
bool Inside(const std::vector<TEmfPoint>& poly, TEmfPoint p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const TEmfPoint& a = poly[i];
    const TEmfPoint& b = poly[j];
    if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) in = !in;
  }
  return in;
}

// A point just inside the contour near its first vertex (for containment tests of nested
// contours that share no area with their container's edges).
TEmfPoint Probe(const TContour& c) {
  // The centre is the average of all points, curve control points included; Contours never makes a
  // contour without a point, so n is at least 1.
  TEmfPoint s{0, 0};
  for (const TEmfPoint& p : c.Polygon) s.X += p.X, s.Y += p.Y;
  const double n = static_cast<double>(c.Polygon.size());
  const TEmfPoint centre{s.X / n, s.Y / n};
  const TEmfPoint& v = c.Polygon.front();
  return {v.X + (centre.X - v.X) * 0.01, v.Y + (centre.Y - v.Y) * 0.01};
}

// Beyond this many contours the pairwise nesting analysis is skipped, and every contour fills its
// own inside with style 1.
constexpr std::size_t kMaxAnalysedContours = 256;

}  // namespace

TCanvasConverter::TCanvasConverter(TFlashCanvas& canvas, const TEmfReader& reader, std::uint16_t depth,
                                   std::optional<TEmfRectL> output)
    : canvas_(canvas), movie_(canvas.Owner()), reader_(reader), device_(reader.Header(), output), depth_(depth) {
  // FirstDepth marks where this picture's placements begin.
  result_.FirstDepth = depth;
}

// depth_ is wider than a depth, so handing out 65535 leaves it at 65536, and the next call throws
// instead of wrapping to 0.
std::uint16_t TCanvasConverter::TakeDepth() {
  if (depth_ > 0xFFFF) throw ESWFRangeError("the converted picture needs more than 65535 depths");
  return static_cast<std::uint16_t>(depth_++);
}

TFlashShape& TCanvasConverter::NewShape() {
  TFlashShape& shape = movie_.AddShape();
  // Edge coordinates here are already twips, so both the shape and its edges ignore the movie's
  // units.
  shape.IgnoreMovieUnits = true;
  shape.Edges().IgnoreMovieUnits = true;
  shape.Edges().OptimizeLines = true;
  return shape;
}

TFlashPlaceObject& TCanvasConverter::Place(TFlashShape& shape) { return movie_.PlaceObject(shape, TakeDepth()); }

TCanvasResult TCanvasConverter::Run() {
  const auto& records = reader_.Records();
  // With the raster fallback, the pre-scan decides which records draw at all and which need the
  // reference bitmap. A metafile that draws nothing places nothing and reports NextDepth equal to
  // FirstDepth.
  const bool scan = (canvas_.Options & TFlashCanvas::kRasterFallback) != 0;
  if (scan) {
    scan_ = PreScanMetafile(reader_, (canvas_.Options & TFlashCanvas::kDualMaskBlits) != 0);
    if (!scan_.HasDrawing()) {
      result_.NextDepth = result_.FirstDepth;
      return result_;
    }
    if (scan_.RasterNeeded) {
      // White unless the movie has a background colour, which is converted to the metafile's
      // colour order.
      std::uint32_t background = 0xFFFFFF;
      if (movie_.BackgroundColorSet()) {
        const TSWFRGB& bg = movie_.BackgroundColor();
        background = EmfRgb(bg.R, bg.G, bg.B);
      }
      const TEmfRectL f = device_.OutputFrame();
      // The output frame is normalised and widened by one pixel to the right and bottom.
      const TEmfRectL area{std::min(f.Left, f.Right), std::min(f.Top, f.Bottom), std::max(f.Left, f.Right) + 1,
                           std::max(f.Top, f.Bottom) + 1};
      // A bitmap that cannot be made is not fatal: raster_ stays empty and every record is drawn
      // as vectors.
      try {
        raster_ = std::make_unique<TEmfRaster>(area, background);
      } catch (const EEmfError& e) {
        device_.Warn(records.front(), std::string("records that need the reference bitmap are drawn as vectors: ") +
                                          e.what());
      }
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TEmfRecord& r = records[i];
    current_ = &r;
    // Pre-scan entries run parallel to the records, one per index.
    entry_ = scan ? &scan_.Records[i] : nullptr;
    ++result_.Records;
    try {
      // Records the pre-scan marks as not drawn are skipped, except the last, which is always
      // converted. An EEmfError from one record becomes a warning, and the loop goes on.
      if (entry_ && !entry_->Draw && i + 1 < records.size()) continue;
      Convert(r);
    } catch (const EEmfError& e) {
      device_.Warn(r, std::string("skipped: ") + e.what());
    }
  }
  entry_ = nullptr;
  // Places the open polyline, then closes masks innermost first, so each gets a clip depth that
  // covers what followed it.
  CloseLineShape();
  while (!clips_.empty()) CloseClipLayer();
  // Capped because depth_ may stand at 65536 after the last depth was taken.
  result_.NextDepth = static_cast<std::uint16_t>(std::min<std::uint32_t>(depth_, 0xFFFF));
  result_.Warnings = device_.Warnings();
  return result_;
}

void TCanvasConverter::Convert(const TEmfRecord& r) {
  const std::uint32_t type = r.Type();
  // Any record other than MoveToEx or LineTo ends the polyline run and places its shape before
  // anything else takes a depth, which keeps the drawing order.
  if (lineShape_ && type != EmrMoveToEx && type != EmrLineTo) CloseLineShape();
  const bool inPath = device_.InPath();
  // Once the reference bitmap has spent its work limit, it is dropped for the rest of the run.
  if (raster_ && raster_->Exhausted()) {
    device_.Warn(r, "the reference bitmap's work limit is reached; the rest is drawn as vectors");
    raster_.reset();
  }
  // Inside a path bracket, drawing records only build the path, so they never go to the raster. A
  // record the raster handles is still played, to keep the device state, and skips vector
  // conversion.
  if (raster_ && !inPath && IsEmfDrawingRecord(type)) {
    const bool needs = entry_ && entry_->NeedsRaster;
    // A record that needs the raster places the polyline first, so the image gets a later depth.
    if (needs) CloseLineShape();
    if (RasterRecord(r, needs)) {
      device_.Play(r);
      return;
    }
  }
  if (!inPath) {
    switch (type) {
      case EmrLineTo: LineToRecord(r); break;
      case EmrMoveToEx:
        // MoveToEx returns before the clip check. During a polyline run it starts a new sub-path
        // of the same shape at the new position.
        device_.Play(r);
        if (lineShape_) {
          const TEdgePoint p = TwipPoint(device_.OutputPos());
          lineShape_->Edges().MoveTo(p.X, p.Y);
        }
        return;
      case EmrFillPath:
      case EmrStrokePath:
      case EmrStrokeAndFillPath: {
        TEmfFigure f;
        // Path records draw the device's current path: fill for FillPath, stroke for StrokePath,
        // both for StrokeAndFillPath.
        f.Points = device_.Path();
        PlaceFigure(f, type != EmrStrokePath, type != EmrFillPath);
        break;
      }
      case EmrExtTextOutA:
      case EmrExtTextOutW:
      case EmrSmallTextOut: Text(r); break;
      case EmrBitBlt:
      case EmrStretchBlt:
      case EmrStretchDIBits:
      case EmrMaskBlt:
      case EmrTransparentBlt:
      case EmrAlphaBlend: Bitmap(r); break;
      case EmrFillRgn:
      case EmrPaintRgn: FillRegion(r); break;
      case EmrGradientFill: Gradient(r); break;
      default:
        if (IsEmfDrawingRecord(type)) {
          // SetPixelV fills its one-pixel figure with the record's own colour, the 24 bits at
          // offset 16, instead of the brush.
          const TEmfFigure f = device_.Figure(r);
          if (type == EmrSetPixelV)
            PlaceFigure(f, true, false, r.U32(16) & 0xFFFFFF);
          else if (!f.Empty())
            PlaceFigure(f, f.Fill, f.Stroke);
          else if (type != EmrSetPixelV)
            device_.Warn(r, "draws nothing the canvas converts");
        }
    }
  }
  // Conversion reads the state from before this record; playing it afterwards applies its effect.
  // Clip records then bring the mask stack into line with the new clip.
  device_.Play(r);
  switch (type) {
    case EmrIntersectClipRect:
    case EmrExcludeClipRect:
    case EmrExtSelectClipRgn:
    case EmrSelectClipPath:
    case EmrRestoreDC: SyncClip(); break;
    default: break;
  }
}

void TCanvasConverter::StyleStroke(TFlashShape& shape) {
  const TEmfDCState& s = device_.State();
  const TEmfPen& pen = s.Pen.PenValue;
  // Pen style 5 draws nothing, so no line style is set and callers find LineStyles empty.
  if (pen.Style == 5) return;
  const double width = device_.PenWidth();
  // E.g. a 0.5-pixel pen gives 10 twips; a zero width still gives 1 twip.
  const auto twips = static_cast<std::uint16_t>(std::clamp(std::round(width * 20), 1.0, 65535.0));
  shape.SetLineStyle(twips, Colour(pen.Color));
  // Dash patterns indexed by pen style 1 to 4; index 0 is unused.
  static const std::vector<std::uint8_t> kDashes[] = {{}, {18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
  if (pen.Style >= 1 && pen.Style <= 4) {
    shape.GetLineDash().Assign(kDashes[pen.Style]);
    // Gaps between dashes stay see-through in background mode 1 and are otherwise painted in the
    // background colour.
    shape.TransparentGaps = s.BkMode == 1;
    if (!shape.TransparentGaps) shape.GetGapColor().SetRGBA(Colour(s.BkColor));
  }
}

void TCanvasConverter::DrawContours(TFlashShape& shape, const std::vector<TEmfPathPoint>& pts, bool fill, bool stroke,
                                    std::uint16_t fillStyles) {
  // fillStyles is how many solid styles the caller has set; it bounds the style numbers that
  // winding mode hands out.
  TFlashEdges& e = shape.Edges();
  std::vector<TContour> contours = Contours(pts);
  // Fill style of each contour's inside and outside. The even-odd rule: a contour nested in an
  // odd number of others is a hole. The winding rule: a contour inside a container of the
  // opposite direction is a hole of it; any other contour fills its inside with a style of its
  // own, so that overlapping contours add up.
  std::vector<std::uint16_t> inside(contours.size(), fill ? 1 : 0), outside(contours.size(), 0);
  // Only filled paths of 2 to 256 contours are analysed; otherwise each contour fills its inside
  // with style 1.
  if (fill && contours.size() > 1 && contours.size() <= kMaxAnalysedContours) {
    // Winding needs both PolyFillMode 2 and more than one style; otherwise the even-odd rule
    // applies.
    const bool winding = device_.State().PolyFillMode == 2 && fillStyles > 1;
    std::vector<std::size_t> order(contours.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Largest area first, so every possible container of a contour is examined before the contour
    // itself. The stable sort keeps path order among equal areas.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return std::abs(contours[a].Area) > std::abs(contours[b].Area);
    });
    std::uint16_t nextStyle = 1;
    std::vector<std::uint16_t> own(contours.size(), 0);
    for (std::size_t k = 0; k < order.size(); ++k) {
      const std::size_t i = order[k];
      const TEmfPoint probe = Probe(contours[i]);
      int depth = 0;
      std::ptrdiff_t container = -1;
      for (std::size_t m = 0; m < k; ++m) {
        const std::size_t j = order[m];
        // Contours of fewer than three points cannot enclose the probe, so they are ignored.
        if (contours[j].Polygon.size() >= 3 && Inside(contours[j].Polygon, probe)) {
          ++depth;
          container = static_cast<std::ptrdiff_t>(j);  // the last one is the smallest
        }
      }
      if (winding) {
        // E.g. a clockwise square holding an anticlockwise one: the outer one gets its own style
        // 1; the inner one has an opposite-sign container with a style, so it gets inside 0 and
        // outside 1.
        const bool hole = container >= 0 && (contours[container].Area > 0) != (contours[i].Area > 0) &&
                          own[static_cast<std::size_t>(container)] != 0;
        if (hole) {
          inside[i] = 0;
          outside[i] = own[static_cast<std::size_t>(container)];
        } else {
          own[i] = inside[i] = nextStyle;
          // Once every style is used, later contours share the last one.
          if (nextStyle < fillStyles) ++nextStyle;
        }
      } else {
        // E.g. a contour inside one other (depth 1) gets inside 0 and outside 1, so it bounds a
        // hole.
        inside[i] = depth % 2 == 0 ? 1 : 0;
        outside[i] = depth % 2 == 0 ? 0 : 1;
      }
    }
  }
  for (std::size_t c = 0; c < contours.size(); ++c) {
    const TContour& contour = contours[c];
    // Contours of fewer than two points draw nothing.
    if (contour.Last - contour.First < 2) continue;
    const TEdgePoint start = TwipPoint(pts[contour.First].P);
    e.MoveTo(start.X, start.Y);
    TSWFStyleChangeRecord& rec = e.GetStyleRecord();
    // Clockwise on the output (y down): the inside is on the right of each edge (fill 1).
    const bool clockwise = contour.Area >= 0;
    // For an anticlockwise contour the sides swap, so its inside is on fill 0's side.
    rec.SetFill1(clockwise ? inside[c] : outside[c]);
    rec.SetFill0(clockwise ? outside[c] : inside[c]);
    // Line style 1 only when the caller strokes and a line style exists.
    rec.SetLine(stroke && !shape.LineStyles().empty() ? 1 : 0);
    for (std::size_t i = contour.First + 1; i < contour.Last; ++i) {
      const std::uint8_t t = pts[i].Type & ~PathCloseFigure;
      // A Bezier point with two more points left in the contour starts a cubic through its two
      // control points; one without them is drawn as a straight line.
      if (t == PathBezierTo && i + 2 < contour.Last) {
        e.CubicBezier(TwipPoint(pts[i].P), TwipPoint(pts[i + 1].P), TwipPoint(pts[i + 2].P), 4);
        i += 2;
      } else {
        const TEdgePoint p = TwipPoint(pts[i].P);
        e.LineTo(p.X, p.Y);
      }
      // A figure closed in the middle of a contour goes on from its start.
      if ((pts[i].Type & PathCloseFigure) && i + 1 < contour.Last) e.CloseShape();
    }
    // Filled contours are always closed; unfilled ones only when their last point closes the
    // figure.
    if (fill || (pts[contour.Last - 1].Type & PathCloseFigure)) e.CloseShape();
  }
}

TFlashShape* TCanvasConverter::PlaceFigure(const TEmfFigure& figure, bool fill, bool stroke,
                                           std::optional<std::uint32_t> fillColour) {
  // Places nothing and returns null for fewer than two points, or when brush style 1 and pen style
  // 5 leave neither fill nor stroke.
  if (figure.Points.size() < 2) return nullptr;
  const TEmfDCState& s = device_.State();
  TEmfBrush brush = s.Brush.BrushValue;
  // A given colour replaces the brush with a solid one of style 0.
  if (fillColour) brush = TEmfBrush{0, *fillColour, 0, {}, {}};
  if (fill && brush.Style == 1) fill = false;
  if (stroke && s.Pen.PenValue.Style == 5) stroke = false;
  if (!fill && !stroke) return nullptr;
  TFlashShape& shape = NewShape();
  std::uint16_t styles = 0;
  if (fill) {
    // A brush other than style 0 still fills, with its colour alone.
    if (brush.Style != 0)
      device_.Warn(*current_, "patterned brush drawn in its colour");
    // One style per contour in winding mode (contours of the same direction add up).
    const std::size_t contours = std::count_if(figure.Points.begin(), figure.Points.end(), [](const TEmfPathPoint& p) {
      return (p.Type & ~PathCloseFigure) == PathMoveTo;
    });
    // E.g. a winding-mode figure of three moves gets three identical solid styles; every other
    // case gets one.
    styles = s.PolyFillMode == 2 && contours > 1 && contours <= kMaxAnalysedContours
                 ? static_cast<std::uint16_t>(contours)
                 : 1;
    for (std::uint16_t i = 0; i < styles; ++i) shape.SetSolidColor(Colour(brush.Color));
  }
  if (stroke) StyleStroke(shape);
  // Stroke is passed only when StyleStroke actually set a line style.
  DrawContours(shape, figure.Points, fill, stroke && !shape.LineStyles().empty(), styles);
  shape.CalcBounds();
  // Room for the pen on every side.
  const std::int32_t half = stroke ? Twips(device_.PenWidth() / 2) + 1 : 0;
  const TRect b = shape.Edges().GetBounds();
  shape.Bounds.SetRect({b.Left - half, b.Top - half, b.Right + half, b.Bottom + half});
  Place(shape);
  ++result_.Shapes;
  return &shape;
}

void TCanvasConverter::LineToRecord(const TEmfRecord& r) {
  // The first LineTo of a run opens a stroke-only shape at the current position. With pen style 5
  // nothing opens, but Convert still plays the record, so the position moves on.
  if (!lineShape_) {
    if (device_.State().Pen.PenValue.Style == 5) return;
    TFlashShape& shape = NewShape();
    StyleStroke(shape);
    const TEdgePoint p = TwipPoint(device_.OutputPos());
    shape.Edges().MoveTo(p.X, p.Y);
    TSWFStyleChangeRecord& rec = shape.Edges().GetStyleRecord();
    rec.SetFill0(0);
    rec.SetFill1(0);
    rec.SetLine(1);
    lineShape_ = &shape;
  }
  // The record's logical point at offset 8, in output pixels, then twips.
  const TEdgePoint p = TwipPoint(device_.Output(r.PointL(8)));
  lineShape_->Edges().LineTo(p.X, p.Y);
}

void TCanvasConverter::CloseLineShape() {
  if (!lineShape_) return;
  TFlashShape& shape = *lineShape_;
  // Cleared before placing, so this shape is placed only once.
  lineShape_ = nullptr;
  const TRect b = shape.Edges().GetBounds();
  const std::int32_t half = Twips(device_.PenWidth() / 2) + 1;
  shape.Bounds.SetRect({b.Left - half, b.Top - half, b.Right + half, b.Bottom + half});
  Place(shape);
  ++result_.Shapes;
}

// Keeps the longest common prefix of the mask stack and the device's clip list, closes the masks
// past it, and adds one mask per new clip item. E.g. stack [A,B] with wanted [A,C]: B is closed,
// then a mask for C is placed.
void TCanvasConverter::SyncClip() {
  const std::vector<TEmfClipItem>& want = device_.State().Clip;
  std::size_t same = 0;
  while (same < clips_.size() && same < want.size() && clips_[same].Item == want[same]) ++same;
  while (clips_.size() > same) CloseClipLayer();
  for (std::size_t i = same; i < want.size(); ++i) {
    TFlashShape& mask = NewShape();
    mask.SetSolidColor(MakeSWFRGBA(0, 0, 0, 255));
    std::vector<TEmfPathPoint> pts;
    for (const auto& contour : want[i].Contours)
      for (std::size_t k = 0; k < contour.size(); ++k)
        pts.push_back({contour[k], static_cast<std::uint8_t>(k == 0 ? PathMoveTo : PathLineTo)});
    // One fill style: clip regions combine their contours with the even-odd rule.
    DrawContours(mask, pts, true, false, 1);
    mask.CalcBounds();
    TFlashPlaceObject& place = Place(mask);
    // The placement is kept so its clip depth can be set when the layer closes.
    clips_.push_back({want[i], &place});
    ++result_.Masks;
  }
}

void TCanvasConverter::CloseClipLayer() {
  TClipLayer layer = clips_.back();
  clips_.pop_back();
  // The mask covers everything placed since it; nothing placed leaves it covering nothing.
  const std::uint32_t last = depth_ - 1;
  // E.g. a mask at depth 10 followed by shapes at 11 and 12 gets clip depth 12; with nothing
  // placed after it, depth_ is 11 and the mask keeps its own depth, 10.
  layer.Mask->SetClipDepth(static_cast<std::uint16_t>(std::max<std::uint32_t>(last, layer.Mask->Depth())));
}


}  // namespace glint
