/*
 * Records drawing calls as enhanced-metafile records and turns them into movie content. Each
 * drawing method builds one record, and those with a known extent widen the metafile's bounds
 * through AddBounded. Pens, brushes and fonts are created and selected, and the object of the same
 * kind selected before is then deleted, so one of each stays selected. PlaceCanvas finishes the
 * recorded metafile, clears the canvas and passes the bytes to DrawMetafile. DrawMetafile also
 * takes outside metafiles, converts old-style ones first, and runs a TCanvasConverter that places
 * the result starting at the given depth.
 */
#include "movie/FlashCanvas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "media/ImageReader.h"
#include "movie/FlashMovie.h"
#include "movie/FlashPlaceObject.h"
#include "movie/FlashShape.h"
#include "movie/CanvasConverter.h"
#include "platform/emf/WmfConverter.h"

namespace glint {

// Reset here leaves all three handles at 0, so the first SetPen, SetBrush or SetFont has no old
// object to delete.
TFlashCanvas::TFlashCanvas(TFlashMovie& owner) : owner_(&owner) { Reset(); }

TFlashCanvas::~TFlashCanvas() = default;

// The canvas is created on first use, is owned by the movie and is reused afterwards; PlaceCanvas
// empties it between uses.
TFlashCanvas& TFlashMovie::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TFlashCanvas>(*this);
  return *canvas_;
}

// Replacing the writer drops every recorded record and the bounds gathered so far. Zeroing the
// handles matches that, because the objects they named only existed in the old writer.
void TFlashCanvas::Reset() {
  writer_ = TEmfWriter();
  pen_ = brush_ = font_ = 0;
}

// Bounds are normalised before they are included, so shapes given with reversed corners still
// widen the bounds correctly: {10,5,2,8} becomes {2,5,10,8}.
void TFlashCanvas::AddBounded(const TEmfRecordBuilder& r, TEmfRectL b) {
  writer_.IncludeBounds({std::min(b.Left, b.Right), std::min(b.Top, b.Bottom), std::max(b.Left, b.Right),
                         std::max(b.Top, b.Bottom)});
  writer_.Add(r);
}

// A new object replaces the one this canvas selected before: create, select, delete the old one.
void TFlashCanvas::Replace(std::uint32_t& handle, const TEmfRecordBuilder& create) {
  // The new object is selected before the old one is deleted, so the old object is never deleted
  // while it is still selected.
  const std::uint32_t old = handle;
  // The handle is read back from the record's first field, which each caller fills with
  // AllocHandle; only its low two bytes are used. A body shorter than four bytes gives 0, which
  // also means nothing is selected.
  handle = create.Body().size() >= 4 ? (create.Body()[0] | (create.Body()[1] << 8)) : 0;
  writer_.Add(create);
  writer_.Add(TEmfWriter::Value(EmrSelectObject, handle));
  if (old) {
    writer_.Add(TEmfWriter::Value(EmrDeleteObject, old));
    writer_.ReleaseHandle(old);
  }
}

void TFlashCanvas::SetPen(std::uint32_t style, std::int32_t width, std::uint32_t color) {
  TEmfRecordBuilder b(EmrCreatePen);
  // The width is written as a point whose second coordinate is 0. The mask keeps only the low 24
  // bits of the colour, so any value in the top byte is dropped.
  b.U32(writer_.AllocHandle()).U32(style).I32(width).I32(0).U32(color & 0xFFFFFF);
  Replace(pen_, b);
}

void TFlashCanvas::SetBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch) {
  TEmfRecordBuilder b(EmrCreateBrushIndirect);
  b.U32(writer_.AllocHandle()).U32(style).U32(color & 0xFFFFFF).U32(hatch);
  Replace(brush_, b);
}

void TFlashCanvas::SetFont(const std::string& face, std::int32_t height, bool bold, bool italic, bool underline,
                           bool strikeOut) {
  TEmfRecordBuilder b(EmrExtCreateFontIndirectW);
  // The font's height is followed by width, escapement and orientation, all 0, and then the
  // weight: 700 when bold, 400 otherwise.
  b.U32(writer_.AllocHandle()).I32(height).I32(0).I32(0).I32(0).I32(bold ? 700 : 400);
  // These are the eight one-byte font fields: italic, underline, strike-out, then the remaining
  // fixed settings.
  b.Bytes(std::vector<std::uint8_t>{std::uint8_t(italic), std::uint8_t(underline), std::uint8_t(strikeOut), 1,
                                    0, 0, 4, 0});
  // Each byte of the face is widened to one UTF-16 unit without any decoding. The face is then
  // padded with zeros, or cut, to exactly 32 units, so a 40-character face keeps only its first
  // 32.
  std::u16string name(face.begin(), face.end());
  name.resize(32, u'\0');
  for (char16_t c : name) b.U16(c);
  Replace(font_, b);
}

void TFlashCanvas::SetTextColor(std::uint32_t color) { Add(TEmfWriter::Value(EmrSetTextColor, color & 0xFFFFFF)); }
void TFlashCanvas::SetBkColor(std::uint32_t color) { Add(TEmfWriter::Value(EmrSetBkColor, color & 0xFFFFFF)); }
// In GDI terms, 1 is transparent and 2 is opaque background mode.
void TFlashCanvas::SetBkTransparent(bool t) { Add(TEmfWriter::Value(EmrSetBkMode, t ? 1 : 2)); }
void TFlashCanvas::SetTextAlign(std::uint32_t align) { Add(TEmfWriter::Value(EmrSetTextAlign, align)); }
void TFlashCanvas::SetPolyFillMode(std::uint32_t mode) { Add(TEmfWriter::Value(EmrSetPolyFillMode, mode)); }
void TFlashCanvas::SetRop2(std::uint32_t mode) {
  // Mix modes outside 1..16 are refused with an exception before any record is written.
  if (mode < 1 || mode > 16) throw std::invalid_argument("mix mode " + std::to_string(mode) + " is not 1..16");
  Add(TEmfWriter::Value(EmrSetRop2, mode));
}
void TFlashCanvas::SetMapMode(std::uint32_t mode) { Add(TEmfWriter::Value(EmrSetMapMode, mode)); }
void TFlashCanvas::SetWindowExt(std::int32_t cx, std::int32_t cy) { Add(TEmfWriter::PointRecord(EmrSetWindowExtEx, {cx, cy})); }
void TFlashCanvas::SetWindowOrg(std::int32_t x, std::int32_t y) { Add(TEmfWriter::PointRecord(EmrSetWindowOrgEx, {x, y})); }
void TFlashCanvas::SetViewportExt(std::int32_t cx, std::int32_t cy) { Add(TEmfWriter::PointRecord(EmrSetViewportExtEx, {cx, cy})); }
void TFlashCanvas::SetViewportOrg(std::int32_t x, std::int32_t y) { Add(TEmfWriter::PointRecord(EmrSetViewportOrgEx, {x, y})); }
// GDI uses 2 for clockwise and 1 for counter-clockwise.
void TFlashCanvas::SetArcDirection(bool clockwise) { Add(TEmfWriter::Value(EmrSetArcDirection, clockwise ? 2 : 1)); }
void TFlashCanvas::SaveDC() { Add(TEmfRecordBuilder(EmrSaveDC)); }
void TFlashCanvas::RestoreDC(std::int32_t level) { Add(TEmfWriter::Value(EmrRestoreDC, static_cast<std::uint32_t>(level))); }

void TFlashCanvas::SetWorldTransform(const TEmfXForm& x) {
  TEmfRecordBuilder b(EmrSetWorldTransform);
  b.F32(float(x.M11)).F32(float(x.M12)).F32(float(x.M21)).F32(float(x.M22)).F32(float(x.Dx)).F32(float(x.Dy));
  Add(b);
}

void TFlashCanvas::ModifyWorldTransform(const TEmfXForm& x, std::uint32_t mode) {
  TEmfRecordBuilder b(EmrModifyWorldTransform);
  b.F32(float(x.M11)).F32(float(x.M12)).F32(float(x.M21)).F32(float(x.M22)).F32(float(x.Dx)).F32(float(x.Dy));
  b.U32(mode);
  Add(b);
}

void TFlashCanvas::MoveTo(std::int32_t x, std::int32_t y) { Add(TEmfWriter::PointRecord(EmrMoveToEx, {x, y})); }
void TFlashCanvas::LineTo(std::int32_t x, std::int32_t y) {
  AddBounded(TEmfWriter::PointRecord(EmrLineTo, {x, y}), {x, y, x, y});
}

void TFlashCanvas::Box(std::uint32_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  AddBounded(TEmfWriter::Box(type, {l, t, r, b}), {l, t, r, b});
}

void TFlashCanvas::Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { Box(EmrRectangle, l, t, r, b); }
void TFlashCanvas::Ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { Box(EmrEllipse, l, t, r, b); }

void TFlashCanvas::RoundRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t w,
                             std::int32_t h) {
  TEmfRecordBuilder rec = TEmfWriter::Box(EmrRoundRect, {l, t, r, b});
  rec.I32(w).I32(h);
  AddBounded(rec, {l, t, r, b});
}

void TFlashCanvas::Arcs(std::uint32_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
                        std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  TEmfRecordBuilder rec = TEmfWriter::Box(type, {l, t, r, b});
  rec.Point({x1, y1}).Point({x2, y2});
  AddBounded(rec, {l, t, r, b});
}

void TFlashCanvas::Arc(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1,
                       std::int32_t y1, std::int32_t x2, std::int32_t y2) { Arcs(EmrArc, l, t, r, b, x1, y1, x2, y2); }
void TFlashCanvas::ArcTo(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1,
                         std::int32_t y1, std::int32_t x2, std::int32_t y2) { Arcs(EmrArcTo, l, t, r, b, x1, y1, x2, y2); }
void TFlashCanvas::Chord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1,
                         std::int32_t y1, std::int32_t x2, std::int32_t y2) { Arcs(EmrChord, l, t, r, b, x1, y1, x2, y2); }
void TFlashCanvas::Pie(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1,
                       std::int32_t y1, std::int32_t x2, std::int32_t y2) { Arcs(EmrPie, l, t, r, b, x1, y1, x2, y2); }

void TFlashCanvas::AngleArc(std::int32_t x, std::int32_t y, std::uint32_t radius, float start, float sweep) {
  TEmfRecordBuilder rec = TEmfWriter::PointRecord(EmrAngleArc, {x, y});
  rec.U32(radius).F32(start).F32(sweep);
  // The radius is capped at INT32_MAX / 2 for the bounds only; the record keeps the full radius.
  const std::int32_t r = static_cast<std::int32_t>(std::min<std::uint32_t>(radius, INT32_MAX / 2));
  AddBounded(rec, {x - r, y - r, x + r, y + r});
}

void TFlashCanvas::Poly(std::uint32_t type, std::span<const TEmfPointL> points) {
  AddBounded(TEmfWriter::Poly(type, points), EmfPointsBounds(points));
}

void TFlashCanvas::Polygon(std::span<const TEmfPointL> p) { Poly(EmrPolygon, p); }
void TFlashCanvas::Polyline(std::span<const TEmfPointL> p) { Poly(EmrPolyline, p); }
void TFlashCanvas::PolylineTo(std::span<const TEmfPointL> p) { Poly(EmrPolylineTo, p); }
void TFlashCanvas::PolyBezier(std::span<const TEmfPointL> p) { Poly(EmrPolyBezier, p); }
void TFlashCanvas::PolyBezierTo(std::span<const TEmfPointL> p) { Poly(EmrPolyBezierTo, p); }

void TFlashCanvas::PolyPolygon(std::span<const std::vector<TEmfPointL>> figures) {
  Add(TEmfWriter::PolyPoly(EmrPolyPolygon, figures));
}
void TFlashCanvas::PolyPolyline(std::span<const std::vector<TEmfPointL>> figures) {
  Add(TEmfWriter::PolyPoly(EmrPolyPolyline, figures));
}

void TFlashCanvas::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color) {
  TEmfRecordBuilder rec = TEmfWriter::PointRecord(EmrSetPixelV, {x, y});
  rec.U32(color & 0xFFFFFF);
  AddBounded(rec, {x, y, x, y});
}

void TFlashCanvas::BeginPath() { Add(TEmfRecordBuilder(EmrBeginPath)); }
void TFlashCanvas::EndPath() { Add(TEmfRecordBuilder(EmrEndPath)); }
void TFlashCanvas::CloseFigure() { Add(TEmfRecordBuilder(EmrCloseFigure)); }
void TFlashCanvas::AbortPath() { Add(TEmfRecordBuilder(EmrAbortPath)); }
// The path-drawing records carry an empty bounds rectangle and do not widen the canvas bounds.
void TFlashCanvas::FillPath() { Add(TEmfWriter::Box(EmrFillPath, {})); }
void TFlashCanvas::StrokePath() { Add(TEmfWriter::Box(EmrStrokePath, {})); }
void TFlashCanvas::StrokeAndFillPath() { Add(TEmfWriter::Box(EmrStrokeAndFillPath, {})); }
void TFlashCanvas::SelectClipPath(std::uint32_t mode) { Add(TEmfWriter::Value(EmrSelectClipPath, mode)); }
void TFlashCanvas::IntersectClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  Add(TEmfWriter::Box(EmrIntersectClipRect, {l, t, r, b}));
}
void TFlashCanvas::ExcludeClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  Add(TEmfWriter::Box(EmrExcludeClipRect, {l, t, r, b}));
}
void TFlashCanvas::ResetClip() {
  TEmfRecordBuilder b(EmrExtSelectClipRgn);
  // This sends no region data with mode 5 (copy), which clears the clip region.
  b.U32(0).U32(5);
  Add(b);
}

void TFlashCanvas::TextOut(std::int32_t x, std::int32_t y, const std::u16string& text) {
  ExtTextOut(x, y, 0, nullptr, text);
}

void TFlashCanvas::ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const TEmfRectL* rect,
                              const std::u16string& text, std::span<const std::int32_t> dx) {
  TEmfRecordBuilder b(EmrExtTextOutW);
  // Without a rectangle, an all-zero one is written.
  const TEmfRectL r = rect ? *rect : TEmfRectL{};
  // Only the reference point is used as the record's bounds, so the drawn text's real extent is
  // not measured. Graphics mode 1 is written, with both scales 0.
  b.Rect({x, y, x, y}).U32(1).F32(0).F32(0);
  b.Point({x, y}).U32(static_cast<std::uint32_t>(text.size()));
  // 76 is the byte offset from the start of the record to the characters: the 8-byte header plus
  // the fixed fields written above and below.
  const std::uint32_t offString = 76;
  // The string's size is rounded up to four bytes: 3 characters take 6 bytes, stored as 8. The
  // spacing array starts right after that padded string.
  const std::uint32_t stringBytes = static_cast<std::uint32_t>((text.size() * 2 + 3) / 4 * 4);
  // Without a rectangle, option bits 2 and 4 are cleared, because they act on the rectangle.
  b.U32(offString).U32(rect ? options : options & ~6u).Rect(r);
  b.U32(dx.empty() ? 0 : offString + stringBytes);
  for (char16_t c : text) b.U16(c);
  b.Align();
  // Exactly one spacing value is written per character when spacing is given. With 5 characters, 3
  // given values are followed by 2 zeros, and 7 given values are cut to 5. An empty span writes
  // none and sets the offset to 0.
  for (std::int32_t d : dx.first(std::min(dx.size(), text.size()))) b.I32(d);
  for (std::size_t i = dx.size(); !dx.empty() && i < text.size(); ++i) b.I32(0);
  AddBounded(b, {x, y, x, y});
}

void TFlashCanvas::Blit(const TEmfRectL& dest, const TBMPReader& bmp, std::uint32_t rop) {
  // StretchDIBits: the bitmap as a 40-byte header, its colours and its rows, copied from the source.
  const int w = bmp.Width(), h = bmp.Height(), bits = bmp.BitCount();
  std::vector<std::uint8_t> info;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) info.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const int colors = bmp.PaletteCount();
  put32(40);
  // The header is written in order: its own size, width, height, one plane, the bit count, the
  // compression, three zero fields, the colour count and a zero important-colour count.
  put32(static_cast<std::uint32_t>(w));
  put32(static_cast<std::uint32_t>(h));  // rows are stored bottom-up
  info.push_back(1), info.push_back(0);
  info.push_back(static_cast<std::uint8_t>(bits)), info.push_back(0);
  // Only bit-field compression is kept; every other compression is written as 0. In that case the
  // bytes from Bits() are taken as they are.
  put32(bmp.Compression() == BitmapCompressionBitFields ? BitmapCompressionBitFields : 0);
  put32(0), put32(0), put32(0), put32(static_cast<std::uint32_t>(colors)), put32(0);
  if (bmp.Compression() == BitmapCompressionBitFields) put32(bmp.RedMask()), put32(bmp.GreenMask()), put32(bmp.BlueMask());
  for (int i = 0; i < colors; ++i) {
    const TRGBQuad q = bmp.Palette()[static_cast<std::size_t>(i)];
    info.push_back(q.Blue), info.push_back(q.Green), info.push_back(q.Red), info.push_back(0);
  }
  const auto pixels = bmp.Bits();
  TEmfRecordBuilder b(EmrStretchDIBits);
  b.Rect(dest).I32(dest.Left).I32(dest.Top).I32(0).I32(0).I32(w).I32(h);
  // 80 is the record's fixed size: header, bounds, six destination and source values and the eight
  // fields that follow. The bitmap header therefore starts right after it, and the pixels start
  // right after the header.
  const std::uint32_t offInfo = 80;
  b.U32(offInfo).U32(static_cast<std::uint32_t>(info.size()));
  b.U32(offInfo + static_cast<std::uint32_t>(info.size())).U32(static_cast<std::uint32_t>(pixels.size()));
  // A colour-usage value of 0 means the palette holds RGB colours. The destination size is taken
  // from the rectangle, so the bitmap is stretched to fit it.
  b.U32(0).U32(rop).I32(dest.Right - dest.Left).I32(dest.Bottom - dest.Top);
  b.Bytes(info).Bytes(pixels);
  AddBounded(b, dest);
}

void TFlashCanvas::Draw(std::int32_t x, std::int32_t y, const TBMPReader& bitmap) {
  // 0xCC0020 is the GDI copy operation, and the destination is exactly the bitmap's size, so
  // nothing is stretched.
  Blit({x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap, 0xCC0020);
}

void TFlashCanvas::StretchDraw(const TEmfRectL& rect, const TBMPReader& bitmap, std::uint32_t rop) {
  Blit(rect, bitmap, rop);
}

void TFlashCanvas::PatBlt(const TEmfRectL& rect, std::uint32_t rop) {
  // A BitBlt without a source bitmap: destination, operation, then an empty source.
  TEmfRecordBuilder b(EmrBitBlt);
  b.Rect(rect).I32(rect.Left).I32(rect.Top).I32(rect.Right - rect.Left).I32(rect.Bottom - rect.Top).U32(rop);
  // The source part is written as a zero origin, an identity transform and zeros for the
  // background colour, colour usage and all bitmap offsets and sizes.
  b.I32(0).I32(0).F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  AddBounded(b, rect);
}

std::vector<std::uint8_t> TFlashCanvas::Metafile() const {
  const TRect& m = owner_->MovieRect();
  // The movie rectangle is in twips and is divided by 20 to get the metafile frame in movie units:
  // 11000 twips becomes 550.
  return writer_.Finish({m.Left / 20, m.Top / 20, m.Right / 20, m.Bottom / 20});
}

TCanvasResult TFlashCanvas::PlaceCanvas(std::uint16_t depth) {
  TCanvasResult result;
  result.FirstDepth = result.NextDepth = depth;
  // An empty canvas places nothing. FirstDepth and NextDepth stay equal, so the caller's next free
  // depth does not change.
  if (writer_.Empty()) return result;
  const std::vector<std::uint8_t> bytes = Metafile();
  // The canvas is cleared before conversion, so it is empty and ready for new drawing even if
  // DrawMetafile throws.
  Reset();
  return DrawMetafile(bytes, depth);
}

TCanvasResult TFlashCanvas::DrawMetafile(std::span<const std::uint8_t> metafile, std::uint16_t depth,
                                         std::optional<TEmfRectL> output) {
  // The converted bytes are kept in this scope because the span points into them and the reader
  // and converter read through it.
  std::vector<std::uint8_t> converted;
  if (IsOldStyleMetafile(metafile)) {
    converted = ConvertOldStyleMetafile(metafile);
    metafile = converted;
  }
  TEmfReader reader(metafile);
  TCanvasConverter converter(*this, reader, depth, output);
  return converter.Run();
}

}  // namespace glint
