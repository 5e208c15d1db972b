// The metafile writer: records appended one by one, then the header (with the frame, the bounds
// of everything drawn, the record count and the object table size) and the end-of-file record.
// The recording device is the 96-dpi reference device, so device units are pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/emf/EmfFormat.h"

namespace glint {

// The body of one record: fields are appended in order; the writer adds the head.
class TEmfRecordBuilder {
 public:
  explicit TEmfRecordBuilder(std::uint32_t type) : type_(type) {}
  TEmfRecordBuilder& U32(std::uint32_t v);
  TEmfRecordBuilder& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
  TEmfRecordBuilder& U16(std::uint16_t v);
  TEmfRecordBuilder& I16(std::int16_t v) { return U16(static_cast<std::uint16_t>(v)); }
  TEmfRecordBuilder& F32(float v);
  TEmfRecordBuilder& Point(TEmfPointL p) { return I32(p.X).I32(p.Y); }
  TEmfRecordBuilder& Rect(const TEmfRectL& r) { return I32(r.Left).I32(r.Top).I32(r.Right).I32(r.Bottom); }
  TEmfRecordBuilder& Bytes(std::span<const std::uint8_t> b);
  // Pads the body to a multiple of 4 bytes.
  TEmfRecordBuilder& Align();
  // Offset (from the record start) of the next field.
  std::uint32_t Offset() const { return static_cast<std::uint32_t>(body_.size() + 8); }
  // Overwrites a 32-bit field written earlier (offset from the record start).
  void Patch(std::uint32_t offset, std::uint32_t v);
  std::uint32_t Type() const { return type_; }
  const std::vector<std::uint8_t>& Body() const { return body_; }

 private:
  std::uint32_t type_;
  std::vector<std::uint8_t> body_;
};

class TEmfWriter {
 public:
  // Appends the record (padded to 4 bytes).
  void Add(const TEmfRecordBuilder& record);
  // Widens the bounds of what was drawn (device pixels, inclusive).
  void IncludeBounds(const TEmfRectL& r);
  // Handle indexes: the lowest free slot from 1; Release frees it again.
  std::uint32_t AllocHandle();
  void ReleaseHandle(std::uint32_t index);
  std::uint32_t RecordCount() const { return records_ + 2; }
  bool Empty() const { return records_ == 0; }

  // The finished metafile: header, records, end of file. `frame` is the picture frame in pixels
  // (stored in 0.01 mm); an empty frame takes the drawn bounds.
  std::vector<std::uint8_t> Finish(const TEmfRectL& frame) const;

  // The common record shapes.
  static TEmfRecordBuilder Poly(std::uint32_t type, std::span<const TEmfPointL> points);
  static TEmfRecordBuilder PolyPoly(std::uint32_t type, std::span<const std::vector<TEmfPointL>> figures);
  static TEmfRecordBuilder Box(std::uint32_t type, const TEmfRectL& r);
  static TEmfRecordBuilder Value(std::uint32_t type, std::uint32_t v);
  static TEmfRecordBuilder PointRecord(std::uint32_t type, TEmfPointL p);

 private:
  std::vector<std::uint8_t> body_;
  std::uint32_t records_ = 0;
  std::vector<bool> handles_{true};  // slot 0 is reserved
  std::size_t maxHandle_ = 0;
  bool hasBounds_ = false;
  TEmfRectL bounds_;
};

// The bounding box of points (inclusive), or an empty box.
TEmfRectL EmfPointsBounds(std::span<const TEmfPointL> points);

}  // namespace glint
