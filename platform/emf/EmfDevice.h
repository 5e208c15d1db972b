// The reference device a metafile is played on: the drawing state its records change, and the
// geometry of each drawing record in output pixels.
//
// Conventions (fixed here, as the recording device of a real metafile would):
//  - The reference device has 96 dots per inch. A metafile recorded on another device is scaled by
//    96 / its resolution (taken from the header's device size in pixels and in millimetres; a zero
//    or negative size counts as 96 dpi).
//  - Logical to device: the world transform is applied first (x' = M11 x + M21 y + Dx,
//    y' = M12 x + M22 y + Dy), then the page mapping (x - window origin) * viewport extent /
//    window extent + viewport origin, per axis.
//  - Map modes: text 1:1; the fixed modes map their unit (0.1 mm, 0.01 mm, 0.01 in, 0.001 in,
//    1/1440 in) at 96 dpi with y pointing up; isotropic shrinks the larger of the two viewport
//    scales so that both axes get the smaller one (keeping the signs); window and viewport extents
//    are only taken in the isotropic and anisotropic modes, and switching to those keeps the
//    extents in force.
//  - ModifyWorldTransform: mode 1 resets, 2 multiplies the given transform on the left (it is
//    applied first), 3 on the right (applied last), 4 sets.
//  - Device to output: without an output rectangle the device pixels are output pixels (after the
//    resolution scaling); with one, the header frame is mapped onto it.
//  - SaveDC saves the whole state (mapping, transform, position, selections, colours, modes,
//    clipping); RestoreDC with a negative number goes back that many levels, with a positive one to
//    the level that SaveDC returned. At most kMaxSaveDepth states are kept; deeper saves are counted
//    and restored as no change, so that the levels still pair up.
//  - Arcs are drawn counter-clockwise as seen on the output unless the arc direction is 2
//    (clockwise); a mapping that flips one axis flips the drawing direction on the output with it.
//  - A path holds at most kMaxPathPoints points; beyond that EEmfError.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/emf/EmfReader.h"

namespace glint {

// An affine transform: x' = M11 x + M21 y + Dx, y' = M12 x + M22 y + Dy.
struct TEmfXForm {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
  TEmfPoint Apply(TEmfPoint p) const { return {M11 * p.X + M21 * p.Y + Dx, M12 * p.X + M22 * p.Y + Dy}; }
  // The transform that applies `first`, then `then`.
  static TEmfXForm Chain(const TEmfXForm& first, const TEmfXForm& then);
  double Determinant() const { return M11 * M22 - M12 * M21; }
};

struct TEmfPen {
  std::uint32_t Style = 0;  // low 4 bits: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 null, 6 inside frame
  double Width = 0;         // logical units; 0 draws one output pixel wide
  bool Cosmetic = false;    // always one output pixel wide
  std::uint32_t Color = 0;
};

struct TEmfBrush {
  std::uint32_t Style = 0;  // 0 solid, 1 null, 2 hatched, 3 pattern, 5/6 DIB pattern
  std::uint32_t Color = 0;
  std::uint32_t Hatch = 0;
  std::vector<std::uint8_t> Info, Bits;  // pattern bitmap (monochrome and DIB pattern brushes)
};

struct TEmfObject {
  enum TKind : std::uint8_t { None, Pen, Brush, Font } Kind = None;
  TEmfPen PenValue;
  TEmfBrush BrushValue;
  TEmfLogFont FontValue;
};

// One point of a path or a figure, in output pixels. A Bezier point is one of the three points
// (two controls, then the end) of a cubic curve from the point before.
struct TEmfPathPoint {
  TEmfPoint P;
  std::uint8_t Type = PathLineTo;  // PathMoveTo, PathLineTo or PathBezierTo, optionally | PathCloseFigure
};

// A clip region: the area inside its contours (output pixels), filled with the even-odd rule.
struct TEmfClipItem {
  std::vector<std::vector<TEmfPoint>> Contours;
  bool operator==(const TEmfClipItem&) const = default;
};

struct TEmfDCState {
  std::uint32_t MapMode = MapText;
  TEmfPointL WindowOrg, ViewportOrg;
  TEmfSizeL WindowExt{1, 1}, ViewportExt{1, 1};
  TEmfXForm World;
  TEmfPoint Position;  // logical
  // Selected objects (copies) and what selected them: a table index, or the stock number | high bit.
  TEmfObject Pen, Brush, Font;
  std::uint32_t PenHandle = kEmfStockObject | StockBlackPen;
  std::uint32_t BrushHandle = kEmfStockObject | StockWhiteBrush;
  std::uint32_t FontHandle = kEmfStockObject | StockSystemFont;
  std::uint32_t BkMode = 2;  // 1 transparent, 2 opaque
  std::uint32_t PolyFillMode = 1;  // 1 alternate, 2 winding
  std::uint32_t Rop2 = 13;
  std::uint32_t TextAlign = 0;
  std::uint32_t TextColor = 0;
  std::uint32_t BkColor = 0xFFFFFF;
  std::uint32_t ArcDirection = 1;  // 1 counter-clockwise, 2 clockwise
  std::uint32_t TextJustification = 0;
  // The clip: the intersection of the items; none means no clipping.
  std::vector<TEmfClipItem> Clip;
};

// The figure a drawing record draws.
struct TEmfFigure {
  std::vector<TEmfPathPoint> Points;
  bool Fill = false;    // the closed contours are filled with the brush
  bool Stroke = false;  // the contours are drawn with the pen
  bool Empty() const { return Points.empty(); }
};

class TEmfDevice {
 public:
  static constexpr std::size_t kMaxSaveDepth = 4096;
  static constexpr std::size_t kMaxPathPoints = std::size_t{1} << 20;

  // The device for a metafile with this header; with an output rectangle (pixels) the frame is
  // mapped onto it.
  explicit TEmfDevice(const TEmfHeader& header, std::optional<TEmfRectL> output = std::nullopt);

  // Applies the record's effect on the state. Drawing records move the current position where they
  // do, and inside a path add their figure to the path instead of drawing.
  void Play(const TEmfRecord& record);

  const TEmfDCState& State() const { return state_; }
  // Logical to output.
  TEmfXForm ToOutput() const;
  TEmfPoint Output(TEmfPointL p) const { return ToOutput().Apply({double(p.X), double(p.Y)}); }
  TEmfPoint OutputPos() const { return ToOutput().Apply(state_.Position); }
  // Moves the current position by a distance along the output's x axis (text drawn from the
  // current position moves it by its width).
  void AdvancePosition(double outputDx);
  // A logical length along x (or y) in output pixels.
  double LengthX(double l) const;
  double LengthY(double l) const;
  // The selected pen's width in output pixels (at least 1).
  double PenWidth() const;
  // Recorded device pixels to output pixels (regions and raster records are in device units).
  const TEmfXForm& Playback() const { return playback_; }
  // The header frame in output pixels.
  TEmfRectL OutputFrame() const { return outputFrame_; }

  // The figure of a drawing record, in output pixels, as it would be drawn now (before Play moves
  // the current position). Empty for records that draw no outline (text, bitmaps) or nothing.
  TEmfFigure Figure(const TEmfRecord& record) const;

  bool InPath() const { return inPath_; }
  const std::vector<TEmfPathPoint>& Path() const { return path_; }
  // The object in the table slot, or none.
  const TEmfObject* Object(std::uint32_t index) const;
  std::size_t SaveDepth() const { return saved_.size() + phantomSaves_; }

  // Problems met that did not stop playing (ignored records, indexes past the table); at most 100
  // are kept, WarningCount counts them all.
  const std::vector<std::string>& Warnings() const { return warnings_; }
  std::size_t WarningCount() const { return warningCount_; }
  void Warn(const TEmfRecord& record, const std::string& what);

 private:
  void SetMapMode(std::uint32_t mode);
  void FixIsotropic();
  void AppendPath(const TEmfFigure& figure);
  TEmfObject* Slot(const TEmfRecord& r, std::uint32_t index);
  void Select(const TEmfRecord& r, std::uint32_t handle);
  void Delete(const TEmfRecord& r, std::uint32_t handle);
  void AddClip(const TEmfRecord& r, std::uint32_t mode, TEmfClipItem item);
  TEmfClipItem RegionClip(const TEmfRecord& r, std::size_t at, std::uint32_t size) const;
  void Restore(const TEmfRecord& r, std::int32_t level);
  // Arcs of the ellipse in `box` from the start radial to the end radial (logical), appended.
  void ArcPoints(const TEmfRectL& box, TEmfPointL start, TEmfPointL end, bool moveToStart,
                 std::vector<TEmfPathPoint>& out) const;
  void EllipseArc(TEmfPoint c, double rx, double ry, double t0, double sweep, bool moveToStart,
                  std::vector<TEmfPathPoint>& out) const;

  TEmfDCState state_;
  std::vector<TEmfDCState> saved_;
  std::size_t phantomSaves_ = 0;
  std::vector<std::unique_ptr<TEmfObject>> table_;
  TEmfXForm playback_;
  TEmfRectL outputFrame_;
  bool inPath_ = false;
  std::vector<TEmfPathPoint> path_;
  std::vector<std::string> warnings_;
  std::size_t warningCount_ = 0;
};

// Parts of a region record's data: the rectangles, in recording device units.
std::vector<TEmfRectL> EmfRegionRects(const TEmfRecord& r, std::size_t at, std::uint32_t size);

}  // namespace glint
