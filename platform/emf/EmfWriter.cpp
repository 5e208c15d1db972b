/*
 * Serializes enhanced-metafile records in little-endian order. A TEmfRecordBuilder collects one
 * record's body. TEmfWriter::Add prefixes that body with its type and padded size and appends it,
 * and Finish then adds a 108-byte header in front and a 20-byte end-of-file record after. The
 * writer also keeps the union of drawn bounds and a table of object handles, whose highest slot
 * sets the header's handle count. The static helpers build the common record shapes, so callers
 * only fill the extra fields before calling Add.
 */
#include "platform/emf/EmfWriter.h"

#include <algorithm>
#include <cstring>

namespace glint {

namespace {

// Writes the low byte first, so 0x01020304 becomes the bytes 04 03 02 01.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The 16-bit record variants store each coordinate as a truncated int16; the others store full
// 32-bit points.
void PutPoints(TEmfRecordBuilder& b, std::span<const TEmfPointL> points, bool points16) {
  for (const auto& p : points) {
    if (points16)
      b.I16(static_cast<std::int16_t>(p.X)).I16(static_cast<std::int16_t>(p.Y));
    else
      b.Point(p);
  }
}

}  // namespace

TEmfRecordBuilder& TEmfRecordBuilder::U32(std::uint32_t v) {
  Put32(body_, v);
  return *this;
}

TEmfRecordBuilder& TEmfRecordBuilder::U16(std::uint16_t v) {
  body_.push_back(static_cast<std::uint8_t>(v));
  body_.push_back(static_cast<std::uint8_t>(v >> 8));
  return *this;
}

// Copies the float's bit pattern rather than converting its value, so 1.0f is written as its
// IEEE-754 bytes.
TEmfRecordBuilder& TEmfRecordBuilder::F32(float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, 4);
  return U32(u);
}

TEmfRecordBuilder& TEmfRecordBuilder::Bytes(std::span<const std::uint8_t> b) {
  body_.insert(body_.end(), b.begin(), b.end());
  return *this;
}

TEmfRecordBuilder& TEmfRecordBuilder::Align() {
  while (body_.size() % 4) body_.push_back(0);
  return *this;
}

void TEmfRecordBuilder::Patch(std::uint32_t offset, std::uint32_t v) {
  // Offsets count from the record start, but the body leaves out the 8-byte type and size head,
  // hence the minus 8. at() throws std::out_of_range when the field lies outside what was written.
  for (int i = 0; i < 4; ++i) body_.at(offset - 8 + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void TEmfWriter::Add(const TEmfRecordBuilder& record) {
  // Rounds up to 4 bytes: a 10-byte body pads to 12 and gets a size field of 20, which counts the
  // 8-byte head.
  const std::size_t padded = (record.Body().size() + 3) / 4 * 4;
  Put32(body_, record.Type());
  Put32(body_, static_cast<std::uint32_t>(padded + 8));
  body_.insert(body_.end(), record.Body().begin(), record.Body().end());
  // Zero-fills the padding after the body.
  body_.resize(body_.size() + padded - record.Body().size(), 0);
  ++records_;
}

void TEmfWriter::IncludeBounds(const TEmfRectL& r) {
  // The first rectangle replaces the unset bounds outright; later rectangles only widen them.
  if (!hasBounds_) {
    bounds_ = r;
    hasBounds_ = true;
    return;
  }
  bounds_.Left = std::min(bounds_.Left, r.Left);
  bounds_.Top = std::min(bounds_.Top, r.Top);
  bounds_.Right = std::max(bounds_.Right, r.Right);
  bounds_.Bottom = std::max(bounds_.Bottom, r.Bottom);
}

std::uint32_t TEmfWriter::AllocHandle() {
  // Reuses the lowest released slot from 1 upward; slot 0 is never handed out.
  for (std::size_t i = 1; i < handles_.size(); ++i)
    if (!handles_[i]) {
      handles_[i] = true;
      return static_cast<std::uint32_t>(i);
    }
  // When no slot is free a new one is appended, so a fresh writer's first call returns 1.
  // maxHandle_ keeps the highest index ever used, so releasing a slot never shrinks the header's
  // table size.
  handles_.push_back(true);
  maxHandle_ = std::max(maxHandle_, handles_.size() - 1);
  return static_cast<std::uint32_t>(handles_.size() - 1);
}

void TEmfWriter::ReleaseHandle(std::uint32_t index) {
  // Indexes that are out of range, and slot 0, are ignored.
  if (index > 0 && index < handles_.size()) handles_[index] = false;
}

std::vector<std::uint8_t> TEmfWriter::Finish(const TEmfRectL& frame) const {
  TEmfRectL f = frame;
  // A frame with no width or no height falls back to the drawn bounds, or to a 1-pixel box when
  // nothing widened them.
  if (f.Right <= f.Left || f.Bottom <= f.Top) f = hasBounds_ ? bounds_ : TEmfRectL{0, 0, 1, 1};
  // Frame in 0.01 mm at 96 dpi (inclusive).
  auto mm100 = [](std::int64_t px) { return static_cast<std::int32_t>((px * 2540 + (px >= 0 ? 48 : -48)) / 96); };
  TEmfRecordBuilder h(EmrHeader);
  // Bounds of {0, 0, -1, -1} mark a picture that drew nothing.
  h.Rect(hasBounds_ ? bounds_ : TEmfRectL{0, 0, -1, -1});
  // Adding 48, half of 96, rounds to the nearest value: 96 px gives (243840 + 48) / 96 = 2540, and
  // 1 px gives 26. Right and bottom take minus 1 because the frame is inclusive.
  h.Rect({mm100(f.Left), mm100(f.Top), mm100(f.Right) - 1, mm100(f.Bottom) - 1});
  h.U32(kEmfSignature).U32(0x10000);
  // The total is 108 header bytes plus the records plus 20 end-of-file bytes. The record count
  // adds 2 for the header and end-of-file records.
  const std::uint32_t total = static_cast<std::uint32_t>(108 + body_.size() + 20);
  h.U32(total).U32(records_ + 2);
  // The handle count includes reserved slot 0, so handles up to 3 give a count of 4.
  h.U16(static_cast<std::uint16_t>(maxHandle_ + 1)).U16(0);
  h.U32(0).U32(0).U32(0);                     // no description, no palette
  h.I32(960).I32(960).I32(254).I32(254);      // 960 pixels on 254 mm: 96 dpi
  // Pixel-format size, pixel-format offset and OpenGL flag are zero, followed by the same 254 mm
  // reference size in micrometres.
  h.U32(0).U32(0).U32(0).I32(254000).I32(254000);
  std::vector<std::uint8_t> out;
  out.reserve(total);
  // The header's own head is written here because its body is built separately; 108 is the 8 head
  // bytes plus the 100-byte body.
  Put32(out, EmrHeader);
  Put32(out, 108);
  out.insert(out.end(), h.Body().begin(), h.Body().end());
  out.insert(out.end(), body_.begin(), body_.end());
  Put32(out, EmrEof);
  Put32(out, 20);
  Put32(out, 0);   // no palette
  Put32(out, 16);  // offPalEntries
  Put32(out, 20);  // nSizeLast
  return out;
}

TEmfRectL EmfPointsBounds(std::span<const TEmfPointL> points) {
  // An empty span gives a right edge left of the left edge, the same empty-box convention Finish
  // uses.
  if (points.empty()) return {0, 0, -1, -1};
  // Starting from the first point rather than from a sentinel keeps all-negative coordinates
  // correct.
  TEmfRectL r{points[0].X, points[0].Y, points[0].X, points[0].Y};
  for (const auto& p : points) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  return r;
}

TEmfRecordBuilder TEmfWriter::Poly(std::uint32_t type, std::span<const TEmfPointL> points) {
  // Every type whose value lies between EmrPolyBezier16 and EmrPolyDraw16 writes 16-bit points;
  // the bounds rectangle stays 32-bit.
  const bool p16 = type >= EmrPolyBezier16 && type <= EmrPolyDraw16;
  TEmfRecordBuilder b(type);
  // The body is the bounds of the points, then the point count, then the points.
  b.Rect(EmfPointsBounds(points)).U32(static_cast<std::uint32_t>(points.size()));
  PutPoints(b, points, p16);
  return b;
}

TEmfRecordBuilder TEmfWriter::PolyPoly(std::uint32_t type, std::span<const std::vector<TEmfPointL>> figures) {
  const bool p16 = type == EmrPolyPolyline16 || type == EmrPolyPolygon16;
  std::vector<TEmfPointL> all;
  for (const auto& f : figures) all.insert(all.end(), f.begin(), f.end());
  TEmfRecordBuilder b(type);
  // The body is the bounds of all points, the figure count, the total point count, one count per
  // figure, then every point in figure order. For example, figures of 3 and 4 points write 2, 7,
  // 3, 4 and then 7 points.
  b.Rect(EmfPointsBounds(all)).U32(static_cast<std::uint32_t>(figures.size())).U32(static_cast<std::uint32_t>(all.size()));
  for (const auto& f : figures) b.U32(static_cast<std::uint32_t>(f.size()));
  PutPoints(b, all, p16);
  return b;
}

TEmfRecordBuilder TEmfWriter::Box(std::uint32_t type, const TEmfRectL& r) {
  TEmfRecordBuilder b(type);
  b.Rect(r);
  return b;
}

TEmfRecordBuilder TEmfWriter::Value(std::uint32_t type, std::uint32_t v) {
  TEmfRecordBuilder b(type);
  b.U32(v);
  return b;
}

TEmfRecordBuilder TEmfWriter::PointRecord(std::uint32_t type, TEmfPointL p) {
  TEmfRecordBuilder b(type);
  b.Point(p);
  return b;
}

}  // namespace glint
