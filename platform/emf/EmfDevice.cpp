/*
 * Replays EMF records against a model of a device context and turns drawing records into figures
 * in output coordinates. Play updates the mapping state (window and viewport, map mode, world
 * transform), the object table of pens, brushes and fonts, the save/restore stack, the clip items
 * and the open path. Figure converts a drawing record into points typed as move, line or Bezier,
 * each mapped through ToOutput, which chains the world transform, the page mapping from window to
 * viewport and the playback transform fixed by the constructor. While a path is open, Play appends
 * the record's figure before the switch changes the current position, because figures of the "-To"
 * records start at that position. Problems are counted as warnings, and the first 100 messages are
 * kept with the record's location.
 */
#include "platform/emf/EmfDevice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace glint {

namespace {

constexpr double kPi = std::numbers::pi;

// Units per inch of the fixed map modes.
int FixedUnitsPerInch(std::uint32_t mode) {
  switch (mode) {
    case MapLoMetric: return 254;
    case MapHiMetric: return 2540;
    case MapLoEnglish: return 100;
    case MapHiEnglish: return 1000;
    case MapTwips: return 1440;
    default: return 0;
  }
}

// Falls back to the reference resolution when a header size is zero or negative; 1920 pixels
// across 508 mm gives 1920 × 25.4 / 508 = 96.
double Dpi(std::int32_t pixels, std::int32_t millimetres) {
  if (pixels <= 0 || millimetres <= 0) return kEmfReferenceDpi;
  return pixels * 25.4 / millimetres;
}

bool Finite(const TEmfXForm& x) {
  return std::isfinite(x.M11) && std::isfinite(x.M12) && std::isfinite(x.M21) && std::isfinite(x.M22) &&
         std::isfinite(x.Dx) && std::isfinite(x.Dy);
}

// Six consecutive 32-bit floats starting at at, in the order M11, M12, M21, M22, Dx, Dy.
TEmfXForm ReadXForm(const TEmfRecord& r, std::size_t at) {
  return {r.F32(at), r.F32(at + 4), r.F32(at + 8), r.F32(at + 12), r.F32(at + 16), r.F32(at + 20)};
}

// Every stock pen is cosmetic, so PenWidth draws it one output unit wide; only the white pen gets
// a colour other than black.
TEmfPen StockPen(std::uint32_t n) {
  TEmfPen p;
  p.Cosmetic = true;
  p.Style = n == StockNullPen ? 5 : 0;
  p.Color = n == StockWhitePen ? 0xFFFFFF : 0;
  return p;
}

// Indices below 5 select from the grey table and the DC brush is white; any other index gets a
// different style and the default colour.
TEmfBrush StockBrush(std::uint32_t n) {
  static constexpr std::uint32_t kGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
  TEmfBrush b;
  if (n < 5) {
    b.Color = kGreys[n];
  } else if (n == StockDcBrush) {
    b.Color = 0xFFFFFF;
  } else {
    b.Style = 1;
  }
  return b;
}

TEmfObject MakePen(TEmfPen p) {
  TEmfObject o;
  o.Kind = TEmfObject::Pen;
  o.PenValue = p;
  return o;
}

TEmfObject MakeBrush(TEmfBrush b) {
  TEmfObject o;
  o.Kind = TEmfObject::Brush;
  o.BrushValue = std::move(b);
  return o;
}

// Corners go left-top, right-top, right-bottom, left-bottom, each through x, so a rotating or
// shearing transform yields a parallelogram instead of an axis-aligned box.
std::vector<TEmfPoint> RectContour(const TEmfXForm& x, double l, double t, double r, double b) {
  return {x.Apply({l, t}), x.Apply({r, t}), x.Apply({r, b}), x.Apply({l, b})};
}

}  // namespace

// Matrix product in which a is applied first: a's translation is carried through b's linear part
// before b's own is added. With a scaling x by 2 and b shifting Dx by 5, the result has M11 = 2
// and Dx = 5, so x = 1 maps to 7.
TEmfXForm TEmfXForm::Chain(const TEmfXForm& a, const TEmfXForm& b) {
  TEmfXForm r;
  r.M11 = a.M11 * b.M11 + a.M12 * b.M21;
  r.M12 = a.M11 * b.M12 + a.M12 * b.M22;
  r.M21 = a.M21 * b.M11 + a.M22 * b.M21;
  r.M22 = a.M21 * b.M12 + a.M22 * b.M22;
  r.Dx = a.Dx * b.M11 + a.Dy * b.M21 + b.Dx;
  r.Dy = a.Dx * b.M12 + a.Dy * b.M22 + b.Dy;
  return r;
}

// The table is sized from the header's handle count, and index 0 is never a usable slot (Object
// and Slot reject it). The selected pen, brush and font start as the defaults that Delete falls
// back to.
TEmfDevice::TEmfDevice(const TEmfHeader& header, std::optional<TEmfRectL> output) {
  table_.resize(header.Handles);
  state_.Pen = MakePen(StockPen(StockBlackPen));
  state_.Brush = MakeBrush(StockBrush(StockWhiteBrush));
  state_.Font.Kind = TEmfObject::Font;
  state_.Font.FontValue.Height = -16;
  state_.Font.FontValue.Weight = 400;
  const double dpiX = Dpi(header.Device.Cx, header.Millimeters.Cx);
  const double dpiY = Dpi(header.Device.Cy, header.Millimeters.Cy);
  // The frame (0.01 mm, inclusive) in recording device pixels.
  const double fl = header.Frame.Left * dpiX / 2540.0, ft = header.Frame.Top * dpiY / 2540.0;
  // The frame's right and bottom are inclusive, hence the +1: a frame of 0..2539 hundredths of a
  // millimetre at 96 dpi gives fr = 2540 × 96 / 2540 = 96 pixels.
  const double fr = (header.Frame.Right + 1) * dpiX / 2540.0, fb = (header.Frame.Bottom + 1) * dpiY / 2540.0;
  // With an output rectangle, the frame is stretched onto it: a frame of 0..96 pixels onto output
  // 0..192 gives M11 = 2 and Dx = 0. An empty frame falls through to the scaling by resolution
  // below.
  if (output && fr > fl && fb > ft) {
    playback_.M11 = (output->Right - output->Left) / (fr - fl);
    playback_.M22 = (output->Bottom - output->Top) / (fb - ft);
    playback_.Dx = output->Left - fl * playback_.M11;
    playback_.Dy = output->Top - ft * playback_.M22;
    outputFrame_ = *output;
  } else {
    // Without an output rectangle, pixels are rescaled to the reference resolution and the output
    // frame is the scaled frame, rounded and clamped to ±1e9 so that the int32 conversion stays in
    // range.
    playback_.M11 = kEmfReferenceDpi / dpiX;
    playback_.M22 = kEmfReferenceDpi / dpiY;
    auto clampInt = [](double v) { return static_cast<std::int32_t>(std::clamp(std::round(v), -1e9, 1e9)); };
    outputFrame_ = {clampInt(fl * playback_.M11), clampInt(ft * playback_.M22), clampInt(fr * playback_.M11),
                    clampInt(fb * playback_.M22)};
  }
}

// Every warning is counted, but only the first 100 messages are stored.
void TEmfDevice::Warn(const TEmfRecord& record, const std::string& what) {
  ++warningCount_;
  if (warnings_.size() < 100) warnings_.push_back(record.Where() + what);
}

// Page mapping: a window extent of 1000 onto a viewport extent of 100 gives M11 = 0.1, and a
// window origin of 500 with viewport origin 0 gives Dx = -50. Play refuses zero extents, which
// keeps these divisions finite.
TEmfXForm TEmfDevice::ToOutput() const {
  const TEmfDCState& s = state_;
  TEmfXForm page;
  page.M11 = double(s.ViewportExt.Cx) / s.WindowExt.Cx;
  page.M22 = double(s.ViewportExt.Cy) / s.WindowExt.Cy;
  page.Dx = s.ViewportOrg.X - s.WindowOrg.X * page.M11;
  page.Dy = s.ViewportOrg.Y - s.WindowOrg.Y * page.M22;
  return TEmfXForm::Chain(TEmfXForm::Chain(s.World, page), playback_);
}

// Maps an advance of dx along the output x axis back to logical units through the first row of the
// inverse linear part, (M22, -M12) / det. A singular mapping leaves the position unchanged.
void TEmfDevice::AdvancePosition(double dx) {
  const TEmfXForm x = ToOutput();
  const double det = x.Determinant();
  if (det == 0) return;
  state_.Position.X += x.M22 * dx / det;
  state_.Position.Y += -x.M12 * dx / det;
}

// The length of the image of a logical x unit vector, times l; LengthY below does the same for the
// y axis.
double TEmfDevice::LengthX(double l) const {
  const TEmfXForm x = ToOutput();
  return std::hypot(x.M11, x.M12) * l;
}

double TEmfDevice::LengthY(double l) const {
  const TEmfXForm x = ToOutput();
  return std::hypot(x.M21, x.M22) * l;
}

// Cosmetic pens and pens with a non-positive width are one output unit wide; otherwise the logical
// width is scaled along x and held at 1 or more.
double TEmfDevice::PenWidth() const {
  const TEmfPen& p = state_.Pen.PenValue;
  if (p.Cosmetic || p.Width <= 0) return 1;
  return std::max(1.0, std::abs(LengthX(p.Width)));
}

// Gives nullptr for index 0, indices beyond the table, and slots that are empty or deleted.
const TEmfObject* TEmfDevice::Object(std::uint32_t index) const {
  if (index == 0 || index >= table_.size()) return nullptr;
  return table_[index].get();
}

// Replaces whatever object occupied the index with a new empty one (kind None) that the caller
// then fills; a bad index is warned about and nothing is created.
TEmfObject* TEmfDevice::Slot(const TEmfRecord& r, std::uint32_t index) {
  if (index == 0 || index >= table_.size()) {
    Warn(r, "object index " + std::to_string(index) + " is outside the table of " + std::to_string(table_.size()) +
                " entries; ignored");
    return nullptr;
  }
  table_[index] = std::make_unique<TEmfObject>();
  return table_[index].get();
}

// Stock handles are sorted by range, brushes first. The DC pen is treated as the black pen, fonts
// reset to the default height and weight, and unknown stock indices are ignored without a warning.
void TEmfDevice::Select(const TEmfRecord& r, std::uint32_t handle) {
  TEmfDCState& s = state_;
  if (handle & kEmfStockObject) {
    const std::uint32_t n = handle & ~kEmfStockObject;
    if (n <= StockNullBrush || n == StockDcBrush) {
      s.Brush = MakeBrush(StockBrush(n));
      s.BrushHandle = handle;
    } else if ((n >= StockWhitePen && n <= StockNullPen) || n == StockDcPen) {
      s.Pen = MakePen(StockPen(n == StockDcPen ? StockBlackPen : n));
      s.PenHandle = handle;
    } else if (n >= StockOemFixedFont && n <= StockDefaultGuiFont && n != StockDefaultPalette) {
      s.Font = TEmfObject{};
      s.Font.Kind = TEmfObject::Font;
      s.Font.FontValue.Height = -16;
      s.Font.FontValue.Weight = 400;
      s.FontHandle = handle;
    }
    return;
  }
  // The object is copied into the state, so a later Delete or re-creation in the same slot does
  // not change what is selected.
  const TEmfObject* o = Object(handle);
  if (!o) {
    Warn(r, "selects object " + std::to_string(handle) + ", which does not exist; ignored");
    return;
  }
  switch (o->Kind) {
    case TEmfObject::Pen: s.Pen = *o; s.PenHandle = handle; break;
    case TEmfObject::Brush: s.Brush = *o; s.BrushHandle = handle; break;
    case TEmfObject::Font: s.Font = *o; s.FontHandle = handle; break;
    // A slot left empty (kind None) changes no selection and produces no warning.
    case TEmfObject::None: break;
  }
}

// Stock handles, index 0 and indices beyond the table are refused with a warning.
void TEmfDevice::Delete(const TEmfRecord& r, std::uint32_t handle) {
  if (handle == 0 || handle >= table_.size() || (handle & kEmfStockObject)) {
    Warn(r, "deletes object " + std::to_string(handle) + ", which is outside the table; ignored");
    return;
  }
  // Selections are compared by handle. Reselecting a stock object stores the stock handle, so
  // deleting the same index again does not reset the selection a second time.
  table_[handle].reset();
  // A deleted selection falls back to the default device's objects (white brush, black pen).
  if (state_.PenHandle == handle) Select(r, kEmfStockObject | StockBlackPen);
  if (state_.BrushHandle == handle) Select(r, kEmfStockObject | StockWhiteBrush);
  if (state_.FontHandle == handle) Select(r, kEmfStockObject | StockSystemFont);
}

// Modes outside the known range are ignored. In a fixed mode, one inch of window units maps to
// kEmfReferenceDpi viewport units, with a negative y so that logical y points up. Isotropic mode
// is rebalanced; anisotropic mode keeps its extents.
void TEmfDevice::SetMapMode(std::uint32_t mode) {
  TEmfDCState& s = state_;
  if (mode < MapText || mode > MapAnisotropic) return;
  s.MapMode = mode;
  if (mode == MapText) {
    s.WindowExt = {1, 1};
    s.ViewportExt = {1, 1};
  } else if (const int upi = FixedUnitsPerInch(mode)) {
    s.WindowExt = {upi, upi};
    s.ViewportExt = {kEmfReferenceDpi, -kEmfReferenceDpi};
  } else if (mode == MapIsotropic) {
    FixIsotropic();
  }
}

// Makes the absolute viewport-to-window ratios equal by shrinking the axis with the larger ratio
// and keeping its sign; the magnitude is rounded and held within 1..2e9. Window 100×100 with
// viewport 200×50 gives sx = 2 and sy = 0.5, so Cx becomes 0.5 × 100 = 50.
void TEmfDevice::FixIsotropic() {
  TEmfDCState& s = state_;
  if (s.MapMode != MapIsotropic) return;
  const double sx = std::abs(double(s.ViewportExt.Cx) / s.WindowExt.Cx);
  const double sy = std::abs(double(s.ViewportExt.Cy) / s.WindowExt.Cy);
  if (sx == sy) return;
  auto shrink = [](std::int32_t& v, double scale, std::int32_t windowExt) {
    const double mag = std::round(scale * std::abs(double(windowExt)));
    v = static_cast<std::int32_t>(std::max(1.0, std::min(mag, 2e9))) * (v < 0 ? -1 : 1);
  };
  if (sx < sy)
    shrink(s.ViewportExt.Cy, sx, s.WindowExt.Cy);
  else
    shrink(s.ViewportExt.Cx, sy, s.WindowExt.Cx);
}

// A negative level is relative and a positive one absolute: at depth 3, level -2 and level 2 both
// target depth 1. Invalid levels warn and change nothing. Phantom saves are the newest, so they
// are dropped before any stored state is popped.
void TEmfDevice::Restore(const TEmfRecord& r, std::int32_t level) {
  const std::size_t depth = SaveDepth();
  std::size_t target;  // depth after the restore
  if (level < 0) {
    // Negating in 64 bits keeps INT32_MIN from overflowing.
    const std::size_t back = static_cast<std::size_t>(-std::int64_t{level});
    if (back > depth) {
      Warn(r, "restores " + std::to_string(back) + " levels of " + std::to_string(depth) + "; ignored");
      return;
    }
    target = depth - back;
  } else {
    if (level == 0 || static_cast<std::size_t>(level) > depth) {
      Warn(r, "restores level " + std::to_string(level) + " of " + std::to_string(depth) + "; ignored");
      return;
    }
    target = static_cast<std::size_t>(level) - 1;
  }
  while (SaveDepth() > target) {
    if (phantomSaves_ > 0) {
      --phantomSaves_;
      continue;
    }
    // The whole state is replaced, including the clip and the selections; the object table and the
    // path are not part of it and are unaffected.
    state_ = std::move(saved_.back());
    saved_.pop_back();
  }
}

// Region rectangles are mapped through playback_ only, not through the world or page transform.
TEmfClipItem TEmfDevice::RegionClip(const TEmfRecord& r, std::size_t at, std::uint32_t size) const {
  TEmfClipItem item;
  for (const TEmfRectL& rc : EmfRegionRects(r, at, size))
    item.Contours.push_back(RectContour(playback_, rc.Left, rc.Top, rc.Right, rc.Bottom));
  return item;
}

// The clip is a list of items. Mode 1 adds one, mode 2 merges into the last item and does nothing
// when the list is empty, mode 5 replaces the list, and any other mode warns.
void TEmfDevice::AddClip(const TEmfRecord& r, std::uint32_t mode, TEmfClipItem item) {
  std::vector<TEmfClipItem>& clip = state_.Clip;
  switch (mode) {
    case 1:  // and
      clip.push_back(std::move(item));
      break;
    case 2:  // or: the union of the last item's contours with these (disjoint shapes)
      if (!clip.empty()) {
        auto& last = clip.back().Contours;
        last.insert(last.end(), item.Contours.begin(), item.Contours.end());
      }
      break;
    case 5:  // copy
      clip.clear();
      clip.push_back(std::move(item));
      break;
    default:
      Warn(r, "clip mode " + std::to_string(mode) + " is not supported; the clip is left as it was");
  }
}

std::vector<TEmfRectL> EmfRegionRects(const TEmfRecord& r, std::size_t at, std::uint32_t size) {
  // RGNDATAHEADER: size (32), type (1), count, region size, bounds; then the rectangles.
  auto data = r.Slice(at, size);
  // The 32-byte header must fit before the count is read at at + 8.
  if (size < 32) r.Fail("region data of " + std::to_string(size) + " bytes is shorter than its header");
  const std::uint32_t count = r.U32(at + 8);
  // The count is checked against the data before anything is reserved, so a huge count cannot
  // force an allocation: 64 bytes of data allow at most (64 - 32) / 16 = 2 rectangles.
  if (count > (size - 32) / 16) r.Fail("region of " + std::to_string(count) + " rectangles does not fit its data");
  std::vector<TEmfRectL> rects;
  rects.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) rects.push_back(r.RectL(at + 32 + i * 16));
  (void)data;
  return rects;
}

// The point limit is checked before the insert, and exceeding it throws EEmfError and stops
// playback.
void TEmfDevice::AppendPath(const TEmfFigure& figure) {
  if (path_.size() + figure.Points.size() > kMaxPathPoints)
    throw EEmfError("EMF: the path holds more than " + std::to_string(kMaxPathPoints) + " points");
  auto first = figure.Points.begin();
  // A figure that starts where the open figure of the path ends (line-to and the other records
  // drawn from the current position) goes on with that figure.
  if (first != figure.Points.end() && !path_.empty() && first->Type == PathMoveTo &&
      !(path_.back().Type & PathCloseFigure) && path_.back().P == first->P)
    ++first;
  // For example, if the path's open figure ends at P and a LineTo figure starts with MoveTo P,
  // only the LineTo's end point is appended.
  path_.insert(path_.end(), first, figure.Points.end());
}

// The figure is computed from the state as it stands before this record, which is what
// position-based records need.
void TEmfDevice::Play(const TEmfRecord& r) {
  TEmfDCState& s = state_;
  const std::uint32_t type = r.Type();
  if (IsEmfDrawingRecord(type) && inPath_) AppendPath(Figure(r));
  switch (type) {
    // Zero extents would divide by zero in ToOutput, so they are rejected. Extents change only in
    // the isotropic and anisotropic modes; in other modes the record is ignored silently.
    case EmrSetWindowExtEx:
    case EmrSetViewportExtEx: {
      const TEmfSizeL ext{r.I32(8), r.I32(12)};
      if (ext.Cx == 0 || ext.Cy == 0) {
        Warn(r, "zero extent ignored");
        break;
      }
      if (s.MapMode != MapIsotropic && s.MapMode != MapAnisotropic) break;
      (type == EmrSetWindowExtEx ? s.WindowExt : s.ViewportExt) = ext;
      FixIsotropic();
      break;
    }
    case EmrSetWindowOrgEx: s.WindowOrg = r.PointL(8); break;
    case EmrSetViewportOrgEx: s.ViewportOrg = r.PointL(8); break;
    case EmrScaleViewportExtEx:
    case EmrScaleWindowExtEx: {
      if (s.MapMode != MapIsotropic && s.MapMode != MapAnisotropic) break;
      // Computed in 64 bits so ext × numerator cannot overflow: an extent of 1000 scaled by 3/2
      // gives 1500. Zero results and results beyond int32 are ignored.
      const std::int64_t xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
      TEmfSizeL& ext = type == EmrScaleWindowExtEx ? s.WindowExt : s.ViewportExt;
      if (xd == 0 || yd == 0) break;
      const std::int64_t cx = ext.Cx * xn / xd, cy = ext.Cy * yn / yd;
      if (cx == 0 || cy == 0 || std::abs(cx) > INT32_MAX || std::abs(cy) > INT32_MAX) break;
      ext = {static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cy)};
      FixIsotropic();
      break;
    }
    case EmrSetMapMode: SetMapMode(r.U32(8)); break;
    case EmrSetBkMode: s.BkMode = r.U32(8); break;
    case EmrSetPolyFillMode: s.PolyFillMode = r.U32(8); break;
    case EmrSetRop2: s.Rop2 = r.U32(8); break;
    case EmrSetTextAlign: s.TextAlign = r.U32(8); break;
    case EmrSetTextColor: s.TextColor = r.U32(8) & 0xFFFFFF; break;
    case EmrSetBkColor: s.BkColor = r.U32(8) & 0xFFFFFF; break;
    case EmrSetArcDirection: s.ArcDirection = r.U32(8) == 2 ? 2 : 1; break;
    case EmrSetTextJustification: s.TextJustification = r.U32(8); break;
    case EmrMoveToEx: s.Position = {double(r.I32(8)), double(r.I32(12))}; break;
    // Saves beyond kMaxSaveDepth are counted as phantoms. Once any phantom exists, later saves are
    // phantoms too, so restores unwind them in the order they were made.
    case EmrSaveDC:
      if (saved_.size() < kMaxSaveDepth && phantomSaves_ == 0)
        saved_.push_back(s);
      else
        ++phantomSaves_;
      break;
    case EmrRestoreDC: Restore(r, r.I32(8)); break;
    case EmrSetWorldTransform: {
      const TEmfXForm x = ReadXForm(r, 8);
      if (Finite(x)) s.World = x; else Warn(r, "transform with a value that is not finite; ignored");
      break;
    }
    // Mode 1 resets to identity and ignores x, so it is accepted even with non-finite values. Mode
    // 2 applies x before the current transform and mode 3 after it, following Chain's order.
    case EmrModifyWorldTransform: {
      const TEmfXForm x = ReadXForm(r, 8);
      const std::uint32_t mode = r.U32(32);
      if (mode != 1 && !Finite(x)) {
        Warn(r, "transform with a value that is not finite; ignored");
        break;
      }
      if (mode == 1) s.World = {};
      else if (mode == 2) s.World = TEmfXForm::Chain(x, s.World);
      else if (mode == 3) s.World = TEmfXForm::Chain(s.World, x);
      else if (mode == 4) s.World = x;
      else Warn(r, "transform mode " + std::to_string(mode) + " ignored");
      break;
    }
    case EmrSelectObject: Select(r, r.U32(8)); break;
    case EmrDeleteObject: Delete(r, r.U32(8)); break;
    // The style keeps its low four bits and the colour its low 24 bits. The width is signed, and
    // PenWidth treats a non-positive width as one unit.
    case EmrCreatePen: {
      TEmfPen p;
      p.Style = r.U32(12) & 0xF;
      p.Width = r.I32(16);
      p.Color = r.U32(24) & 0xFFFFFF;
      if (p.Style == 6) p.Style = 0;
      if (TEmfObject* o = Slot(r, r.U32(8))) *o = MakePen(p);
      break;
    }
    // The pen is cosmetic when bit 0x10000 of the style is clear.
    case EmrExtCreatePen: {
      TEmfPen p;
      const std::uint32_t style = r.U32(28);
      p.Style = style & 0xF;
      if (p.Style > 6) p.Style = 0;
      if (p.Style == 6) p.Style = 0;
      p.Cosmetic = (style & 0x10000) == 0;
      p.Width = r.U32(32);
      if (r.U32(36) == 1) p.Style = 5;  // hollow brush: no line
      p.Color = r.U32(40) & 0xFFFFFF;
      if (TEmfObject* o = Slot(r, r.U32(8))) *o = MakePen(p);
      break;
    }
    case EmrCreateBrushIndirect: {
      TEmfBrush b;
      b.Style = r.U32(12);
      b.Color = r.U32(16) & 0xFFFFFF;
      b.Hatch = r.U32(20);
      if (TEmfObject* o = Slot(r, r.U32(8))) *o = MakeBrush(std::move(b));
      break;
    }
    // The DIB's header and bits are copied into the brush so they outlive the record.
    case EmrCreateMonoBrush:
    case EmrCreateDIBPatternBrushPt: {
      TEmfBrush b;
      b.Style = type == EmrCreateMonoBrush ? 3 : 6;
      const TEmfDib dib = EmfReadDib(r, 16, 20, 24, 28);
      b.Info.assign(dib.Info.begin(), dib.Info.end());
      b.Bits.assign(dib.Bits.begin(), dib.Bits.end());
      if (TEmfObject* o = Slot(r, r.U32(8))) *o = MakeBrush(std::move(b));
      break;
    }
    case EmrExtCreateFontIndirectW: {
      TEmfObject f;
      f.Kind = TEmfObject::Font;
      f.FontValue = EmfReadLogFont(r, 12);
      if (TEmfObject* o = Slot(r, r.U32(8))) *o = f;
      break;
    }
    // The clip rectangle goes through the full mapping. For the exclude case, an output frame of
    // 0,0,100,50 gives m = 101 and an outer contour of -101,-101,201,151.
    case EmrIntersectClipRect:
    case EmrExcludeClipRect: {
      const TEmfRectL rc = r.RectL(8);
      const TEmfXForm x = ToOutput();
      TEmfClipItem item;
      if (type == EmrExcludeClipRect) {
        // Everything but the rectangle: a frame far around the picture with the rectangle as a hole.
        const TEmfRectL f = outputFrame_;
        const double m = 1 + std::max(f.Right - f.Left, f.Bottom - f.Top);
        TEmfXForm none;
        item.Contours.push_back(RectContour(none, f.Left - m, f.Top - m, f.Right + m, f.Bottom + m));
      }
      item.Contours.push_back(RectContour(x, rc.Left, rc.Top, rc.Right, rc.Bottom));
      AddClip(r, 1, std::move(item));
      break;
    }
    // Copy mode with no region data clears the clip; any other region is read from offset 16 and
    // handed to AddClip with the record's mode.
    case EmrExtSelectClipRgn: {
      const std::uint32_t size = r.U32(8), mode = r.U32(12);
      if (mode == 5 && size == 0) {
        s.Clip.clear();
        break;
      }
      AddClip(r, mode, RegionClip(r, 16, size));
      break;
    }
    // The path is split into contours at each move; points before the first move still start a
    // contour. The path is consumed in every case, even when it is empty.
    case EmrSelectClipPath: {
      TEmfClipItem item;
      for (const TEmfPathPoint& p : path_) {
        if ((p.Type & ~PathCloseFigure) == PathMoveTo || item.Contours.empty()) item.Contours.emplace_back();
        item.Contours.back().push_back(p.P);
      }
      if (!item.Contours.empty()) AddClip(r, r.U32(8), std::move(item));
      path_.clear();
      break;
    }
    case EmrBeginPath:
      inPath_ = true;
      path_.clear();
      break;
    case EmrEndPath: inPath_ = false; break;
    case EmrAbortPath:
      inPath_ = false;
      path_.clear();
      break;
    // Marks the last point, so the next figure that begins with a move starts a new contour
    // instead of continuing it.
    case EmrCloseFigure:
      if (!path_.empty()) path_.back().Type |= PathCloseFigure;
      break;
    // These records only consume the path; the figures themselves are not drawn here.
    case EmrFillPath:
    case EmrStrokePath:
    case EmrStrokeAndFillPath: path_.clear(); break;
    // Each Bezier triple that follows a point is replaced by 8 line points at t = 1/8 … 1, and a
    // triple cut short at the end is copied as it is: a move plus one triple becomes 1 + 8 = 9
    // points. The close flag of the triple's last point moves to the last flattened point.
    case EmrFlattenPath: {
      std::vector<TEmfPathPoint> flat;
      for (std::size_t i = 0; i < path_.size(); ++i) {
        if ((path_[i].Type & ~PathCloseFigure) != PathBezierTo || i + 2 >= path_.size() || flat.empty()) {
          flat.push_back(path_[i]);
          continue;
        }
        const TEmfPoint p0 = flat.back().P, p1 = path_[i].P, p2 = path_[i + 1].P, p3 = path_[i + 2].P;
        for (int k = 1; k <= 8; ++k) {
          const double t = k / 8.0, u = 1 - t;
          flat.push_back({{u * u * u * p0.X + 3 * u * u * t * p1.X + 3 * u * t * t * p2.X + t * t * t * p3.X,
                           u * u * u * p0.Y + 3 * u * u * t * p1.Y + 3 * u * t * t * p2.Y + t * t * t * p3.Y},
                          PathLineTo});
        }
        flat.back().Type |= path_[i + 2].Type & PathCloseFigure;
        i += 2;
      }
      if (flat.size() > kMaxPathPoints)
        throw EEmfError("EMF: the path holds more than " + std::to_string(kMaxPathPoints) + " points");
      path_ = std::move(flat);
      break;
    }
    // Records that move the current position.
    case EmrLineTo: s.Position = {double(r.I32(8)), double(r.I32(12))}; break;
    case EmrPolyBezierTo:
    case EmrPolylineTo:
    case EmrPolyBezierTo16:
    case EmrPolylineTo16:
    case EmrPolyDraw:
    // The new position is the last logical point, taken directly from the record.
    case EmrPolyDraw16: {
      const bool p16 = type == EmrPolyBezierTo16 || type == EmrPolylineTo16 || type == EmrPolyDraw16;
      const auto pts = EmfPolyPoints(r, p16);
      if (!pts.empty()) s.Position = {double(pts.back().X), double(pts.back().Y)};
      break;
    }
    // Maps the figure's output end point back through the inverse of ToOutput, subtracting the
    // translation before applying the inverse linear part. A singular mapping leaves the position
    // unchanged.
    case EmrArcTo:
    case EmrAngleArc: {
      // The end of the arc, in logical units: back from the output end of the figure.
      const TEmfFigure f = Figure(r);
      const TEmfXForm x = ToOutput();
      const double det = x.Determinant();
      if (!f.Points.empty() && det != 0) {
        const TEmfPoint q{f.Points.back().P.X - x.Dx, f.Points.back().P.Y - x.Dy};
        s.Position = {(x.M22 * q.X - x.M21 * q.Y) / det, (-x.M12 * q.X + x.M11 * q.Y) / det};
      }
      break;
    }
    default: break;
  }
}

// Splits the sweep into at most quarter-turn parts and draws each as a cubic Bezier whose control
// points lie along the tangents at distance k = 4/3·tan(step/4): a full ellipse gives 4 parts with
// k ≈ 0.5523. The 1e-9 keeps rounding from adding a part at exact multiples of π/2. Points are
// computed in logical units and then mapped.
void TEmfDevice::EllipseArc(TEmfPoint c, double rx, double ry, double t0, double sweep, bool moveToStart,
                            std::vector<TEmfPathPoint>& out) const {
  const TEmfXForm x = ToOutput();
  auto at = [&](double t) { return TEmfPoint{c.X + rx * std::cos(t), c.Y + ry * std::sin(t)}; };
  auto d = [&](double t) { return TEmfPoint{-rx * std::sin(t), ry * std::cos(t)}; };
  // Adds the start point plus three points per part.
  const int parts = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
  const double step = sweep / parts;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  out.push_back({x.Apply(at(t0)), moveToStart ? PathMoveTo : PathLineTo});
  for (int i = 0; i < parts; ++i) {
    const double a = t0 + i * step, b = a + step;
    const TEmfPoint pa = at(a), pb = at(b), da = d(a), db = d(b);
    out.push_back({x.Apply({pa.X + k * da.X, pa.Y + k * da.Y}), PathBezierTo});
    out.push_back({x.Apply({pb.X - k * db.X, pb.Y - k * db.Y}), PathBezierTo});
    out.push_back({x.Apply(pb), PathBezierTo});
  }
}

// The centre and radii come from the box, and a box with zero width or height adds nothing. Start
// and end angles are taken from the radial lines through the given points, scaled by the radii, so
// those points need not lie on the ellipse.
void TEmfDevice::ArcPoints(const TEmfRectL& box, TEmfPointL start, TEmfPointL end, bool moveToStart,
                           std::vector<TEmfPathPoint>& out) const {
  const TEmfPoint c{(double(box.Left) + box.Right) / 2, (double(box.Top) + box.Bottom) / 2};
  const double rx = std::abs(double(box.Right) - box.Left) / 2, ry = std::abs(double(box.Bottom) - box.Top) / 2;
  if (rx == 0 || ry == 0) return;
  // Parameter angles on the ellipse (y as stored: downwards in text mode).
  const double t0 = std::atan2((start.Y - c.Y) / ry, (start.X - c.X) / rx);
  const double t1 = std::atan2((end.Y - c.Y) / ry, (end.X - c.X) / rx);
  // Counter-clockwise on the output is decreasing t when the mapping keeps the orientation of
  // the output's y-down axes.
  const bool ccw = state_.ArcDirection != 2;
  const bool flipped = ToOutput().Determinant() < 0;
  const double dir = (ccw != flipped) ? -1 : 1;
  // The sweep is brought into (0, 2π], so equal start and end draw a full ellipse. With t0 = 0, t1
  // = π/2 and dir = -1, the sweep -π/2 becomes 3π/2 and is drawn as -3π/2.
  double sweep = dir * (t1 - t0);
  while (sweep <= 1e-9) sweep += 2 * kPi;
  while (sweep > 2 * kPi + 1e-9) sweep -= 2 * kPi;
  EllipseArc(c, rx, ry, t0, dir * sweep, moveToStart, out);
}

// Returns output-space points with Stroke and Fill flags; degenerate input gives an empty figure.
TEmfFigure TEmfDevice::Figure(const TEmfRecord& r) const {
  TEmfFigure f;
  const std::uint32_t type = r.Type();
  const TEmfXForm x = ToOutput();
  auto pt = [&](TEmfPointL p) { return x.Apply({double(p.X), double(p.Y)}); };
  auto add = [&](TEmfPoint p, std::uint8_t t) { f.Points.push_back({p, t}); };
  auto close = [&]() {
    if (!f.Points.empty()) f.Points.back().Type |= PathCloseFigure;
  };
  switch (type) {
    case EmrPolyBezier:
    case EmrPolyBezier16:
    case EmrPolyBezierTo:
    case EmrPolyBezierTo16: {
      const bool p16 = type == EmrPolyBezier16 || type == EmrPolyBezierTo16;
      const bool to = type == EmrPolyBezierTo || type == EmrPolyBezierTo16;
      const auto pts = EmfPolyPoints(r, p16);
      std::size_t i = 0;
      // The "-To" forms start at the current position, the others at their first point; only
      // complete triples of control points are used, and a leftover point or two is dropped.
      if (to) {
        add(OutputPos(), PathMoveTo);
      } else if (!pts.empty()) {
        add(pt(pts[0]), PathMoveTo);
        i = 1;
      }
      for (; i + 3 <= pts.size(); i += 3)
        for (int k = 0; k < 3; ++k) add(pt(pts[i + k]), PathBezierTo);
      f.Stroke = true;
      // A start point without a complete curve leaves no figure.
      if (f.Points.size() < 2) f.Points.clear();
      break;
    }
    case EmrPolygon:
    case EmrPolygon16:
    case EmrPolyline:
    case EmrPolyline16:
    case EmrPolylineTo:
    case EmrPolylineTo16: {
      const bool p16 = type == EmrPolygon16 || type == EmrPolyline16 || type == EmrPolylineTo16;
      const auto pts = EmfPolyPoints(r, p16);
      // PolylineTo starts from the current position, so one point from the record is enough for a
      // line.
      if (type == EmrPolylineTo || type == EmrPolylineTo16) add(OutputPos(), PathMoveTo);
      for (const auto& p : pts) add(pt(p), f.Points.empty() ? PathMoveTo : PathLineTo);
      if (f.Points.size() < 2) {
        f.Points.clear();
        break;
      }
      f.Stroke = true;
      if (type == EmrPolygon || type == EmrPolygon16) {
        f.Fill = true;
        close();
      }
      break;
    }
    // Figures with fewer than two points are skipped, and each polygon is closed on its own.
    case EmrPolyPolyline:
    case EmrPolyPolyline16:
    case EmrPolyPolygon:
    case EmrPolyPolygon16: {
      const bool p16 = type == EmrPolyPolyline16 || type == EmrPolyPolygon16;
      const bool polygon = type == EmrPolyPolygon || type == EmrPolyPolygon16;
      for (const auto& figure : EmfPolyPolyPoints(r, p16)) {
        if (figure.size() < 2) continue;
        for (std::size_t i = 0; i < figure.size(); ++i) add(pt(figure[i]), i == 0 ? PathMoveTo : PathLineTo);
        if (polygon) close();
      }
      f.Stroke = true;
      f.Fill = polygon;
      break;
    }
    // A Bezier type needs two more points, otherwise it is drawn as a line. After a triple, i
    // points at the triple's last point, so that point's close flag is the one checked.
    case EmrPolyDraw:
    case EmrPolyDraw16: {
      std::vector<TEmfPointL> pts;
      std::vector<std::uint8_t> types;
      EmfPolyDrawPoints(r, type == EmrPolyDraw16, pts, types);
      add(OutputPos(), PathMoveTo);
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const std::uint8_t t = types[i] & ~PathCloseFigure;
        if (t == PathBezierTo && i + 2 < pts.size()) {
          for (int k = 0; k < 3; ++k) add(pt(pts[i + k]), PathBezierTo);
          i += 2;
        } else {
          add(pt(pts[i]), t == PathMoveTo ? PathMoveTo : PathLineTo);
        }
        if (types[i] & PathCloseFigure) close();
      }
      f.Stroke = true;
      break;
    }
    case EmrLineTo:
      add(OutputPos(), PathMoveTo);
      add(pt(r.PointL(8)), PathLineTo);
      f.Stroke = true;
      break;
    // Mapped through x, so a rotated world transform gives a parallelogram.
    case EmrRectangle: {
      const TEmfRectL b = r.RectL(8);
      for (const TEmfPoint& p : RectContour(x, b.Left, b.Top, b.Right, b.Bottom))
        add(p, f.Points.empty() ? PathMoveTo : PathLineTo);
      close();
      f.Fill = f.Stroke = true;
      break;
    }
    // The box is normalised with min and max. The record's corner ellipse sizes are halved into
    // radii and capped at half the box: box 0,0,100,50 with corners 20×20 gives ex = ey = 10.
    // Corner arcs start at -π/2, 0, π/2 and π with y downwards, and a zero radius gives square
    // corners.
    case EmrRoundRect: {
      const TEmfRectL b = r.RectL(8);
      const double l = std::min(b.Left, b.Right), rr = std::max(b.Left, b.Right);
      const double t = std::min(b.Top, b.Bottom), bb = std::max(b.Top, b.Bottom);
      const double ex = std::min(std::abs(double(r.I32(24))) / 2, (rr - l) / 2);
      const double ey = std::min(std::abs(double(r.I32(28))) / 2, (bb - t) / 2);
      add(x.Apply({l + ex, t}), PathMoveTo);
      auto corner = [&](TEmfPoint c, double a0) { EllipseArc(c, ex, ey, a0, kPi / 2, false, f.Points); };
      add(x.Apply({rr - ex, t}), PathLineTo);
      if (ex > 0 && ey > 0) corner({rr - ex, t + ey}, -kPi / 2);
      add(x.Apply({rr, bb - ey}), PathLineTo);
      if (ex > 0 && ey > 0) corner({rr - ex, bb - ey}, 0);
      add(x.Apply({l + ex, bb}), PathLineTo);
      if (ex > 0 && ey > 0) corner({l + ex, bb - ey}, kPi / 2);
      add(x.Apply({l, t + ey}), PathLineTo);
      if (ex > 0 && ey > 0) corner({l + ex, t + ey}, kPi);
      close();
      f.Fill = f.Stroke = true;
      break;
    }
    case EmrEllipse: {
      const TEmfRectL b = r.RectL(8);
      const TEmfPoint c{(double(b.Left) + b.Right) / 2, (double(b.Top) + b.Bottom) / 2};
      const double rx = std::abs(double(b.Right) - b.Left) / 2, ry = std::abs(double(b.Bottom) - b.Top) / 2;
      // Only a box that is empty in both directions is skipped; one zero radius gives a flat
      // ellipse drawn as a line.
      if (rx == 0 && ry == 0) break;
      EllipseArc(c, rx, ry, 0, 2 * kPi, true, f.Points);
      close();
      f.Fill = f.Stroke = true;
      break;
    }
    case EmrArc:
    case EmrArcTo:
    case EmrChord:
    // A pie starts at the centre and runs a line to the arc's start. If ArcPoints adds nothing,
    // only the centre is left and the figure is cleared. ArcTo starts at the current position with
    // a line to the arc; Arc and Chord start with a move.
    case EmrPie: {
      const TEmfRectL b = r.RectL(8);
      if (type == EmrPie) {
        add(x.Apply({(double(b.Left) + b.Right) / 2, (double(b.Top) + b.Bottom) / 2}), PathMoveTo);
        ArcPoints(b, r.PointL(24), r.PointL(32), false, f.Points);
        if (f.Points.size() < 2) f.Points.clear();
      } else {
        if (type == EmrArcTo) add(OutputPos(), PathMoveTo);
        ArcPoints(b, r.PointL(24), r.PointL(32), type != EmrArcTo, f.Points);
      }
      f.Stroke = true;
      if (type == EmrChord || type == EmrPie) {
        close();
        f.Fill = true;
      }
      break;
    }
    // The radius is unsigned, the angles are in degrees, and non-finite angles give no figure.
    // Angles are negated because y is stored downwards: a start of 90 gives t0 = -π/2, the point
    // above the centre. The sweep is clamped to one turn in either direction.
    case EmrAngleArc: {
      const TEmfPointL c = r.PointL(8);
      const double radius = r.U32(16);
      const double start = r.F32(20), sweep = r.F32(24);
      if (!std::isfinite(start) || !std::isfinite(sweep)) break;
      add(OutputPos(), PathMoveTo);
      // Angles are counter-clockwise with y up; the arc is drawn with y as stored.
      const double t0 = -start * kPi / 180;
      const double sw = -std::clamp(sweep, -360.0, 360.0) * kPi / 180;
      if (sw != 0) EllipseArc({double(c.X), double(c.Y)}, radius, radius, t0, sw, false, f.Points);
      f.Stroke = true;
      break;
    }
    // The square is built around the already mapped point with an identity transform, so it is one
    // output unit wide whatever the mapping.
    case EmrSetPixelV: {
      const TEmfPoint p = pt(r.PointL(8));
      for (const TEmfPoint& q : RectContour(TEmfXForm{}, p.X, p.Y, p.X + 1, p.Y + 1))
        add(q, f.Points.empty() ? PathMoveTo : PathLineTo);
      close();
      f.Fill = true;
      break;
    }
    default: break;
  }
  return f;
}

}  // namespace glint
