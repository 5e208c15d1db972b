/*
 * Encodes, decodes, copies and converts to XML the parts of SWF shapes: fill and line style
 * arrays, and the bit-packed shape records (straight and curved edges, style changes, end).
 * Writers pass a TShapeWriteState from record to record. It carries the pen position and the index
 * widths in force, and each record updates it. Readers carry the widths themselves as new style
 * arrays appear. Edges whose deltas exceed kMaxEdgeDelta are cut into several pieces before
 * encoding. Style lists own their entries through unique_ptr, and every copy is a deep copy
 * through Clone and Assign.
 */
#include "swf/tags/ShapeRecords.h"
#include "swf/tags/ShapeRecordsXML.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/XMLDocument.h"
#include "swf/core/SWFErrors.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// The alpha flag picks the 4-byte RGBA or the 3-byte RGB layout, and has to match the shape
// format.
void WriteColor(TBitsEngine& be, const TSWFRGBA& c, bool alpha) {
  if (alpha) be.WriteRGBA(c.GetRGBA());
  else be.WriteRGB(c.GetRGBRec());
}

void ReadColor(TBitsEngine& be, TSWFRGBA& c, bool alpha) {
  // The flag is set before the value, so the colour keeps the width it was read with.
  c.SetHasAlpha(alpha);
  if (alpha) c.SetRGBA(be.ReadRGBA());
  else c.SetRGBRec(be.ReadRGB());
}

void CopyColor(const TSWFRGBA& source, TSWFRGBA& target) {
  target.SetHasAlpha(source.HasAlpha());
  target.SetRGBA(source.GetRGBA());
}

// Counts below 255 take one byte. With extended counts, 255 or more is written as 0xFF and then a
// 16-bit count, so 300 becomes 0xFF and the word 300. Without extended counts, exactly 255 is
// still written as a plain byte and anything larger throws.
void WriteStyleCount(TBitsEngine& be, std::size_t n, const TShapeStyleFormat& fmt) {
  if (n < 255) {
    be.WriteByte(static_cast<std::uint8_t>(n));
  } else if (fmt.ExtendedCounts()) {
    if (n > 0xFFFF) throw ESWFRangeError(std::to_string(n) + " styles in one style array");
    be.WriteByte(0xFF);
    be.WriteWord(static_cast<std::uint16_t>(n));
  } else if (n == 255) {
    be.WriteByte(0xFF);  // DefineShape has no escape: 0xFF is a plain count there
  } else {
    throw ESWFRangeError("DefineShape holds at most 255 styles per array, not " + std::to_string(n));
  }
}

// minBytesEach is a lower bound on the size of one style. A count that could not fit in the bytes
// left is rejected before any list is reserved. For example, 1000 line styles at 5 bytes each need
// at least 5000 bytes.
std::size_t ReadStyleCount(TBitsEngine& be, const TShapeStyleFormat& fmt, std::size_t minBytesEach) {
  std::size_t n = be.ReadByte();
  if (n == 0xFF && fmt.ExtendedCounts()) n = be.ReadWord();
  if (n * minBytesEach > be.BytesLeft())
    throw ESWFFormatError(std::to_string(n) + " styles cannot fit in the " + std::to_string(be.BytesLeft()) +
                          " bytes left");
  return n;
}

void CheckDelta(std::int64_t v) {
  if (v > INT32_MAX || v < INT32_MIN) throw ESWFRangeError("edge delta beyond the 32-bit range");
}

// Piece layout: 2 flag bits, 4 bits of width minus 2, then a general-line bit. A diagonal piece
// writes both deltas. A piece along one axis writes a vertical bit (set when dx is 0) and only the
// non-zero delta. Callers pass only deltas already cut to kMaxEdgeDelta, so that n - 2 fits its 4
// bits.
void WriteStraightPiece(TBitsEngine& be, std::int32_t dx, std::int32_t dy) {
  be.WriteBits(3, 2);  // edge, straight
  int n = GetSignedBitsCount(MaxAbsValue(dx, dy));
  be.WriteBits(static_cast<std::uint32_t>(n - 2), 4);
  if (dx != 0 && dy != 0) {
    be.WriteBit(true);
    be.WriteBits(static_cast<std::uint32_t>(dx), n);
    be.WriteBits(static_cast<std::uint32_t>(dy), n);
  } else {
    be.WriteBit(false);
    be.WriteBit(dx == 0);
    be.WriteBits(static_cast<std::uint32_t>(dx == 0 ? dy : dx), n);
  }
}

void WriteCurvePiece(TBitsEngine& be, const std::array<std::int32_t, 4>& d) {
  be.WriteBits(2, 2);  // edge, curved
  // All four curve values share one width, set by the largest magnitude among them.
  int n = GetSignedBitsCount(MaxAbsValue(d[0], d[1], d[2], d[3]));
  be.WriteBits(static_cast<std::uint32_t>(n - 2), 4);
  for (std::int32_t v : d) be.WriteBits(static_cast<std::uint32_t>(v), n);
}

bool FitsEdge(std::int64_t v) { return v >= -kMaxEdgeDelta && v <= kMaxEdgeDelta; }

// Halves of the quadratic P0 C A (absolute points, P0 at the origin of the piece), appended as
// delta quadruples until every delta fits.
void SplitCurve(std::int64_t p0x, std::int64_t p0y, std::int64_t cx, std::int64_t cy, std::int64_t ax,
                std::int64_t ay, int depth, std::vector<std::array<std::int32_t, 4>>& out) {
  // Every delta of this piece fits, so it is emitted as control minus start and anchor minus
  // control.
  if (FitsEdge(cx - p0x) && FitsEdge(cy - p0y) && FitsEdge(ax - cx) && FitsEdge(ay - cy)) {
    out.push_back({static_cast<std::int32_t>(cx - p0x), static_cast<std::int32_t>(cy - p0y),
                   static_cast<std::int32_t>(ax - cx), static_cast<std::int32_t>(ay - cy)});
    return;
  }
  // Each level halves the span of the points, so this depth is reached only by coordinates far
  // outside the 64-bit values a shape can produce.
  if (depth > 40) throw ESWFRangeError("curved edge too large to split");
  // Halving uses a shift, which rounds toward negative infinity. Deltas are always taken between
  // absolute points, so this rounding does not add up across pieces. Both halves share the point
  // (mx, my), so the pieces join without gaps and together still end exactly at A.
  auto mid = [](std::int64_t a, std::int64_t b) { return (a + b) >> 1; };
  std::int64_t m0x = mid(p0x, cx), m0y = mid(p0y, cy);
  std::int64_t m1x = mid(cx, ax), m1y = mid(cy, ay);
  // De Casteljau split at t = 0.5. With P0 (0,0), C (100,0) and A (100,100): m0 = (50,0), m1 =
  // (100,50), and the shared point m = (75,25).
  std::int64_t mx = mid(m0x, m1x), my = mid(m0y, m1y);
  SplitCurve(p0x, p0y, m0x, m0y, mx, my, depth + 1, out);
  SplitCurve(mx, my, m1x, m1y, ax, ay, depth + 1, out);
}

}  // namespace

// ---- splitting ------------------------------------------------------------------------------

std::vector<std::array<std::int32_t, 2>> SplitLineDelta(std::int64_t dx, std::int64_t dy) {
  // n is the number of pieces: the larger of the two absolute deltas divided by kMaxEdgeDelta,
  // rounded up. A zero delta gives n = 0.
  std::int64_t ax = std::llabs(dx), ay = std::llabs(dy);
  std::int64_t n = std::max((ax + kMaxEdgeDelta - 1) / kMaxEdgeDelta, (ay + kMaxEdgeDelta - 1) / kMaxEdgeDelta);
  // Zero or one piece: the delta is returned unchanged as a single pair.
  if (n <= 1) {
    CheckDelta(dx);
    CheckDelta(dy);
    return {{static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy)}};
  }
  std::vector<std::array<std::int32_t, 2>> out;
  out.reserve(static_cast<std::size_t>(n));
  // at(d, g) is the rounded position after g of n equal steps. Each piece is the difference of two
  // consecutive positions, so the pieces always add up to exactly d. For d = 10 and n = 3 the
  // positions are 0, 3, 7, 10, which gives the pieces 3, 4, 3.
  auto at = [n](std::int64_t d, std::int64_t g) {
    return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(d) * static_cast<double>(g) / static_cast<double>(n)));
  };
  for (std::int64_t g = 1; g <= n; ++g)
    out.push_back({static_cast<std::int32_t>(at(dx, g) - at(dx, g - 1)), static_cast<std::int32_t>(at(dy, g) - at(dy, g - 1))});
  return out;
}

std::vector<std::array<std::int32_t, 4>> SplitCurveDelta(std::int64_t cx, std::int64_t cy, std::int64_t ax,
                                                         std::int64_t ay) {
  std::vector<std::array<std::int32_t, 4>> out;
  // Relative deltas become absolute points with the start at the origin: the control at (cx, cy)
  // and the anchor at (cx + ax, cy + ay).
  SplitCurve(0, 0, cx, cy, cx + ax, cy + ay, 0, out);
  return out;
}

// ---- fill styles ----------------------------------------------------------------------------

void TSWFFillStyle::Assign(const TSWFFillStyle& source) {
  // The base copies only the shared fields. Each subclass's Assign adds its own fields when the
  // source has the same class.
  HasAlpha = source.HasAlpha;
  FillStyleType = source.FillStyleType;
}

std::unique_ptr<TSWFFillStyle> TSWFFillStyle::Clone() const {
  // The factory picks the class from FillStyleType, so a clone of a fill with an unknown type code
  // throws ESWFFormatError. Assign then copies the type code itself.
  auto copy = CreateFillStyle(FillStyleType);
  copy->Assign(*this);
  return copy;
}

// The factory does not store the code. Linear (0x10) and radial (0x12) share one class, the four
// bitmap codes share TSWFImageFill, and callers must set FillStyleType and HasAlpha themselves.
std::unique_ptr<TSWFFillStyle> CreateFillStyle(std::uint8_t typeCode) {
  switch (typeCode) {
    case 0x00: return std::make_unique<TSWFColorFill>();
    case 0x10:
    case 0x12: return std::make_unique<TSWFGradientFill>();
    case 0x13: return std::make_unique<TSWFFocalGradientFill>();
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43: return std::make_unique<TSWFImageFill>();
    default: throw ESWFFormatError("unknown fill style type " + std::to_string(typeCode));
  }
}

void TSWFColorFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  // A source of another fill class passes only its base fields; the colour is left as it was.
  if (auto* s = dynamic_cast<const TSWFColorFill*>(&source)) CopyColor(s->Color, Color);
}
// The type byte has already been read by the caller, and HasAlpha must be set beforehand. Writing,
// by contrast, emits the type byte itself.
void TSWFColorFill::ReadFromStream(TBitsEngine& be) { ReadColor(be, Color, HasAlpha); }
void TSWFColorFill::WriteToStream(TBitsEngine& be) {
  be.WriteByte(FillStyleType);
  WriteColor(be, Color, HasAlpha);
}

void TSWFImageFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  if (auto* s = dynamic_cast<const TSWFImageFill*>(&source)) {
    BitmapId = s->BitmapId;
    Matrix.Assign(s->Matrix);
  }
}
void TSWFImageFill::ReadFromStream(TBitsEngine& be) {
  BitmapId = be.ReadWord();
  Matrix.SetRec(be.ReadMatrix());
}
void TSWFImageFill::WriteToStream(TBitsEngine& be) {
  be.WriteByte(FillStyleType);
  be.WriteWord(BitmapId);
  be.WriteMatrix(Matrix.GetRec());
}

// Maps the 1-based record number to a 0-based slot, and throws for anything outside
// 1..kMaxGradients.
int TSWFBaseGradientFill::CheckIndex(int index) {
  if (index < 1 || index > kMaxGradients)
    throw ESWFRangeError("gradient record " + std::to_string(index) + " outside 1..15");
  return index - 1;
}

TSWFRGBA& TSWFBaseGradientFill::GradientColor(int index) {
  // Colours are allocated on first access, so reading an unset index creates a default colour in
  // that slot.
  auto& slot = colors_[CheckIndex(index)];
  if (!slot) slot = std::make_unique<TSWFRGBA>();
  return *slot;
}

std::uint8_t& TSWFBaseGradientFill::GradientRatio(int index) { return ratios_[CheckIndex(index)]; }

// Only the count changes. Entries past the count keep their values and reappear if the count grows
// again.
void TSWFBaseGradientFill::SetGradientCount(int count) {
  if (count < 0 || count > kMaxGradients)
    throw ESWFRangeError("a gradient holds at most 15 records, not " + std::to_string(count));
  count_ = static_cast<std::uint8_t>(count);
}

void TSWFBaseGradientFill::AddGradient(std::uint8_t ratio, TSWFRGBAValue color) {
  // The count grows first so that the new last index passes CheckIndex. Adding a record to a full
  // gradient throws before any entry is touched.
  SetGradientCount(count_ + 1);
  GradientRatio(count_) = ratio;
  GradientColor(count_).SetRGBA(color);
}

void TSWFBaseGradientFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  auto* s = dynamic_cast<const TSWFBaseGradientFill*>(&source);
  if (!s) return;
  count_ = s->count_;
  ratios_ = s->ratios_;
  // Every slot is reset first, so slots that are empty in the source stay empty here instead of
  // keeping old colours.
  for (int i = 0; i < kMaxGradients; ++i) {
    colors_[i].reset();
    if (s->colors_[i]) CopyColor(*s->colors_[i], GradientColor(i + 1));
  }
  InterpolationMode = s->InterpolationMode;
  SpreadMode = s->SpreadMode;
}

void TSWFBaseGradientFill::WriteGradient(TBitsEngine& be) {
  // One byte: spread mode in bits 7-6, interpolation in bits 5-4, and the count in bits 3-0. For
  // example, spread 1, interpolation 0 and 3 records give 0x43. Every setter shown keeps count_ at
  // 15 or below, so it fits in its 4 bits.
  be.WriteByte(static_cast<std::uint8_t>(((SpreadMode & 3) << 6) | ((InterpolationMode & 3) << 4) | count_));
  for (int i = 1; i <= count_; ++i) {
    be.WriteByte(GradientRatio(i));
    WriteColor(be, GradientColor(i), HasAlpha);
  }
}

void TSWFBaseGradientFill::ReadGradient(TBitsEngine& be) {
  std::uint8_t b = be.ReadByte();
  SpreadMode = b >> 6;
  InterpolationMode = (b >> 4) & 3;
  // Entries past the new count are not cleared. They keep whatever they held before.
  count_ = b & 15;
  for (int i = 1; i <= count_; ++i) {
    GradientRatio(i) = be.ReadByte();
    ReadColor(be, GradientColor(i), HasAlpha);
  }
}

void TSWFGradientFill::Assign(const TSWFFillStyle& source) {
  TSWFBaseGradientFill::Assign(source);
  if (auto* s = dynamic_cast<const TSWFGradientFill*>(&source)) Matrix.Assign(s->Matrix);
}
void TSWFGradientFill::ReadFromStream(TBitsEngine& be) {
  // A gradient fill is its matrix followed by the gradient record.
  Matrix.SetRec(be.ReadMatrix());
  ReadGradient(be);
}
void TSWFGradientFill::WriteToStream(TBitsEngine& be) {
  be.WriteByte(FillStyleType);
  be.WriteMatrix(Matrix.GetRec());
  WriteGradient(be);
}

void TSWFFocalGradientFill::Assign(const TSWFFillStyle& source) {
  TSWFGradientFill::Assign(source);
  if (auto* s = dynamic_cast<const TSWFFocalGradientFill*>(&source)) FocalPoint = s->FocalPoint;
}
void TSWFFocalGradientFill::ReadFromStream(TBitsEngine& be) {
  TSWFGradientFill::ReadFromStream(be);
  // The focal point comes after the whole gradient, as a signed 16-bit word scaled by 256.
  FocalPoint = static_cast<std::int16_t>(be.ReadWord());
}
void TSWFFocalGradientFill::WriteToStream(TBitsEngine& be) {
  TSWFGradientFill::WriteToStream(be);
  be.WriteWord(static_cast<std::uint16_t>(FocalPoint));
}
void TSWFFocalGradientFill::SetFocalRatio(double ratio) {
  // NaN is treated as 0. The ratio is scaled by 256, rounded and clamped to -256..256, so 0.5
  // becomes 128 and 3.0 becomes 256.
  double v = std::nearbyint(std::isnan(ratio) ? 0.0 : ratio * 256.0);
  FocalPoint = static_cast<std::int16_t>(std::clamp(v, -256.0, 256.0));
}
// A stored value beyond plus or minus 256, as read from a file, is reported as plus or minus 1.
double TSWFFocalGradientFill::FocalRatio() const { return std::clamp(FocalPoint / 256.0, -1.0, 1.0); }

// ---- line styles ----------------------------------------------------------------------------

std::unique_ptr<TSWFLineStyle> TSWFLineStyle::Clone() const {
  auto copy = std::make_unique<TSWFLineStyle>();
  copy->Assign(*this);
  return copy;
}
void TSWFLineStyle::Assign(const TSWFLineStyle& source) {
  Width = source.Width;
  CopyColor(source.Color, Color);
}
void TSWFLineStyle::ReadFromStream(TBitsEngine& be) {
  Width = be.ReadWord();
  // The colour width comes from the HasAlpha flag the colour already has, which ReadStyleArrays
  // sets from the shape format before reading.
  ReadColor(be, Color, Color.HasAlpha());
}
void TSWFLineStyle::WriteToStream(TBitsEngine& be) {
  be.WriteWord(Width);
  WriteColor(be, Color, Color.HasAlpha());
}

std::unique_ptr<TSWFLineStyle> TSWFLineStyle2::Clone() const {
  auto copy = std::make_unique<TSWFLineStyle2>();
  copy->Assign(*this);
  return copy;
}

void TSWFLineStyle2::Assign(const TSWFLineStyle& source) {
  TSWFLineStyle::Assign(source);
  auto* s = dynamic_cast<const TSWFLineStyle2*>(&source);
  if (!s) return;
  HasFillFlag = s->HasFillFlag;
  StartCapStyle = s->StartCapStyle;
  JoinStyle = s->JoinStyle;
  NoClose = s->NoClose;
  NoHScaleFlag = s->NoHScaleFlag;
  NoVScaleFlag = s->NoVScaleFlag;
  PixelHintingFlag = s->PixelHintingFlag;
  EndCapStyle = s->EndCapStyle;
  MiterLimitFactor = s->MiterLimitFactor;
  // The fill is cloned deeply; a source without a fill leaves this style without one.
  fill_ = s->fill_ ? s->fill_->Clone() : nullptr;
}

TSWFFillStyle* TSWFLineStyle2::GetFillStyle(int type) {
  // A negative type returns the current fill, possibly null, without creating one.
  if (type < 0) return fill_.get();
  // A fill of a different type code is replaced, even one of the same class (0x10 and 0x12), which
  // drops its gradient. The new fill is always RGBA, and the code is set here because the factory
  // does not set it.
  if (!fill_ || fill_->FillStyleType != type) fill_ = CreateFillStyle(static_cast<std::uint8_t>(type));
  fill_->HasAlpha = true;
  fill_->FillStyleType = static_cast<std::uint8_t>(type);
  return fill_.get();
}

// Layout after the width: byte 1 holds start cap, join, fill flag, no-horizontal-scale,
// no-vertical-scale and pixel hinting. Byte 2 holds 5 zero bits, NoClose and end cap. The miter
// limit follows only for join style 2, as 8.8 fixed point. Then come either the fill or an RGBA
// colour.
void TSWFLineStyle2::WriteToStream(TBitsEngine& be) {
  if (HasFillFlag && !fill_) throw ESWFRangeError("line style marked as filled has no fill");
  be.WriteWord(Width);
  be.WriteBits(StartCapStyle & 3u, 2);
  be.WriteBits(JoinStyle & 3u, 2);
  be.WriteBit(HasFillFlag);
  be.WriteBit(NoHScaleFlag);
  be.WriteBit(NoVScaleFlag);
  be.WriteBit(PixelHintingFlag);
  be.WriteBits(0, 5);
  be.WriteBit(NoClose);
  be.WriteBits(EndCapStyle & 3u, 2);
  if (JoinStyle == 2) be.WriteWord(FloatToFixed8(MiterLimitFactor));
  if (HasFillFlag) fill_->WriteToStream(be);
  else be.WriteRGBA(Color.GetRGBA());
}

void TSWFLineStyle2::ReadFromStream(TBitsEngine& be) {
  Width = be.ReadWord();
  // The reserved bits of the second byte are ignored.
  std::uint8_t b1 = be.ReadByte(), b2 = be.ReadByte();
  StartCapStyle = b1 >> 6;
  JoinStyle = (b1 >> 4) & 3;
  HasFillFlag = b1 & 8;
  NoHScaleFlag = b1 & 4;
  NoVScaleFlag = b1 & 2;
  PixelHintingFlag = b1 & 1;
  NoClose = b2 & 4;
  EndCapStyle = b2 & 3;
  if (JoinStyle == 2) MiterLimitFactor = Fixed8ToFloat(be.ReadWord());
  if (HasFillFlag) {
    std::uint8_t type = be.ReadByte();
    // GetFillStyle creates the fill for this type code, so an unknown code throws ESWFFormatError.
    GetFillStyle(type)->ReadFromStream(be);
  } else {
    ReadColor(be, Color, true);
  }
}

// ---- style arrays ---------------------------------------------------------------------------

void CopyFillStyles(const TSWFFillStyleList& source, TSWFFillStyleList& target) {
  target.clear();
  for (const auto& f : source) target.push_back(f->Clone());
}

void CopyLineStyles(const TSWFLineStyleList& source, TSWFLineStyleList& target) {
  target.clear();
  for (const auto& l : source) target.push_back(l->Clone());
}

void WriteStyleArrays(TBitsEngine& be, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                      const TShapeStyleFormat& fmt) {
  // Style arrays start on a byte boundary; pending bits are padded out first.
  be.FlushLastByte(true);
  WriteStyleCount(be, fills.size(), fmt);
  for (auto& f : fills) {
    // The alpha width of each fill is forced to the format's, so a fill moved between shape
    // versions is written in the right layout.
    f->HasAlpha = fmt.HasAlpha;
    f->WriteToStream(be);
  }
  WriteStyleCount(be, lines.size(), fmt);
  for (auto& l : lines) {
    auto* l2 = dynamic_cast<TSWFLineStyle2*>(l.get());
    if (fmt.LineStyle2()) {
      if (l2) {
        l2->WriteToStream(be);
      } else {  // DefineShape4 stores every line style in the LINESTYLE2 layout
        TSWFLineStyle2 wide;
        wide.Width = l->Width;
        wide.Color.SetRGBA(l->Color.GetRGBA());
        wide.WriteToStream(be);
      }
    } else {
      // Older formats write only width and colour, with the format's alpha width. The qualified
      // call skips the LINESTYLE2 override even for a TSWFLineStyle2.
      l->Color.SetHasAlpha(fmt.HasAlpha);
      l->TSWFLineStyle::WriteToStream(be);
    }
  }
}

void ReadStyleArrays(TBitsEngine& be, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                     const TShapeStyleFormat& fmt) {
  // Unread bits of the last byte are dropped, so the arrays are read from a byte boundary.
  be.FlushLastByte(false);
  fills.clear();
  lines.clear();
  // The counts are checked against the bytes left, assuming at least 2 bytes per fill and 5 per
  // line style.
  std::size_t n = ReadStyleCount(be, fmt, 2);
  fills.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t type = be.ReadByte();
    auto f = CreateFillStyle(type);
    f->FillStyleType = type;
    f->HasAlpha = fmt.HasAlpha;
    f->ReadFromStream(be);
    fills.push_back(std::move(f));
  }
  n = ReadStyleCount(be, fmt, 5);
  lines.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::unique_ptr<TSWFLineStyle> l;
    if (fmt.LineStyle2()) l = std::make_unique<TSWFLineStyle2>();
    else l = std::make_unique<TSWFLineStyle>();
    // Plain styles take their colour width from the format; LINESTYLE2 always reads RGBA.
    if (!fmt.LineStyle2()) l->Color.SetHasAlpha(fmt.HasAlpha);
    l->ReadFromStream(be);
    lines.push_back(std::move(l));
  }
}

// ---- shape records --------------------------------------------------------------------------

void TSWFEndShapeRecord::WriteToStream(TBitsEngine& be, TShapeWriteState& /*st*/) { be.WriteBits(0, 6); }

void TSWFStraightEdgeRecord::Assign(const TSWFShapeRecord& source) {
  if (auto* s = dynamic_cast<const TSWFStraightEdgeRecord*>(&source)) {
    X = s->X;
    Y = s->Y;
  }
}

// A zero-length edge writes nothing and leaves the pen where it is. The pen moves by the whole
// delta, summed in 64 bits and then narrowed to 32.
void TSWFStraightEdgeRecord::WriteToStream(TBitsEngine& be, TShapeWriteState& st) {
  if (X == 0 && Y == 0) return;
  for (const auto& d : SplitLineDelta(X, Y)) WriteStraightPiece(be, d[0], d[1]);
  st.PenX = static_cast<std::int32_t>(std::int64_t{st.PenX} + X);
  st.PenY = static_cast<std::int32_t>(std::int64_t{st.PenY} + Y);
}

void TSWFCurvedEdgeRecord::Assign(const TSWFShapeRecord& source) {
  if (auto* s = dynamic_cast<const TSWFCurvedEdgeRecord*>(&source)) {
    ControlX = s->ControlX;
    ControlY = s->ControlY;
    AnchorX = s->AnchorX;
    AnchorY = s->AnchorY;
  }
}

void TSWFCurvedEdgeRecord::WriteToStream(TBitsEngine& be, TShapeWriteState& st) {
  if (ControlX == 0 && ControlY == 0 && AnchorX == 0 && AnchorY == 0) return;
  for (const auto& d : SplitCurveDelta(ControlX, ControlY, AnchorX, AnchorY)) WriteCurvePiece(be, d);
  // The anchor is relative to the control point, so the pen moves by control plus anchor.
  st.PenX = static_cast<std::int32_t>(std::int64_t{st.PenX} + ControlX + AnchorX);
  st.PenY = static_cast<std::int32_t>(std::int64_t{st.PenY} + ControlY + AnchorY);
}

// Calling this also marks the record as carrying new styles, even when called only to look.
// NewLineStyles does the same.
TSWFFillStyleList& TSWFStyleChangeRecord::NewFillStyles() {
  if (!newFills_) newFills_ = std::make_unique<TSWFFillStyleList>();
  StateNewStyles = true;
  return *newFills_;
}

TSWFLineStyleList& TSWFStyleChangeRecord::NewLineStyles() {
  if (!newLines_) newLines_ = std::make_unique<TSWFLineStyleList>();
  StateNewStyles = true;
  return *newLines_;
}

void TSWFStyleChangeRecord::Assign(const TSWFShapeRecord& source) {
  TSWFStraightEdgeRecord::Assign(source);
  auto* s = dynamic_cast<const TSWFStyleChangeRecord*>(&source);
  if (!s) return;
  // X and Y, the move target, were copied by the base Assign above.
  NumFillBits = s->NumFillBits;
  NumLineBits = s->NumLineBits;
  Fill0 = s->Fill0;
  Fill1 = s->Fill1;
  Line = s->Line;
  StateFillStyle0 = s->StateFillStyle0;
  StateFillStyle1 = s->StateFillStyle1;
  StateLineStyle = s->StateLineStyle;
  StateMoveTo = s->StateMoveTo;
  HasAlpha = s->HasAlpha;
  newFills_.reset();
  newLines_.reset();
  if (s->newFills_) CopyFillStyles(*s->newFills_, NewFillStyles());
  if (s->newLines_) CopyLineStyles(*s->newLines_, NewLineStyles());
  // Restored last, because calling NewFillStyles and NewLineStyles above sets the flag as a side
  // effect.
  StateNewStyles = s->StateNewStyles;
}

// The record's alpha flag and widths are refreshed from the state, so they describe the stream as
// written.
void TSWFStyleChangeRecord::WriteToStream(TBitsEngine& be, TShapeWriteState& st) {
  HasAlpha = st.Format.HasAlpha;
  NumFillBits = st.FillBits;
  NumLineBits = st.LineBits;
  // A value fits when it has no bits above the width, so width 0 admits only index 0.
  auto fits = [](std::uint16_t value, std::uint8_t bits) { return (value >> bits) == 0; };
  // Index fields are read before the record's new styles, with the widths of the styles in force.
  // Without new styles, a kind of style that does not exist has no index field (0 bits). With new
  // styles, an index too wide for the old field goes into a second record after them.
  bool fill0 = StateFillStyle0 && (StateNewStyles ? fits(Fill0, st.FillBits) : st.FillBits > 0);
  bool fill1 = StateFillStyle1 && (StateNewStyles ? fits(Fill1, st.FillBits) : st.FillBits > 0);
  bool line = StateLineStyle && (StateNewStyles ? fits(Line, st.LineBits) : st.LineBits > 0);
  // Example: 1 fill bit in force, new styles, and Fill1 = 3. The first record leaves Fill1 out,
  // and the second record writes it with the new width.
  bool laterFill0 = StateNewStyles && StateFillStyle0 && !fill0;
  bool laterFill1 = StateNewStyles && StateFillStyle1 && !fill1;
  bool laterLine = StateNewStyles && StateLineStyle && !line;
  bool move = StateMoveTo;
  // The move target is absolute, not a delta.
  std::int32_t x = X, y = Y;
  if (!move && !StateNewStyles && !fill0 && !fill1 && !line) {
    // Five zero flags would read as the end of the shape: move to where the pen already is.
    move = true;
    x = st.PenX;
    y = st.PenY;
  }
  auto flags = [&be](bool newStyles, bool l, bool f1, bool f0, bool m) {
    be.WriteBit(false);
    be.WriteBit(newStyles);
    be.WriteBit(l);
    be.WriteBit(f1);
    be.WriteBit(f0);
    be.WriteBit(m);
  };
  auto indexes = [&](bool f0, bool f1, bool l) {
    auto index = [&](std::uint16_t value, std::uint8_t bits) {
      // Only possible without new styles: an index too large for the width set by the styles in
      // force.
      if (!fits(value, bits)) throw ESWFRangeError("style index " + std::to_string(value) + " beyond the shape's styles");
      be.WriteBits(value, bits);
    };
    if (f0) index(Fill0, st.FillBits);
    if (f1) index(Fill1, st.FillBits);
    if (l) index(Line, st.LineBits);
  };
  flags(StateNewStyles, line, fill1, fill0, move);
  if (move) {
    // The width goes into a 5-bit field, so at most 31 bits per coordinate.
    int m = GetSignedBitsCount(MaxAbsValue(x, y));
    if (m > 31) throw ESWFRangeError("move target beyond the 31-bit range");
    be.WriteBits(static_cast<std::uint32_t>(m), 5);
    be.WriteBits(static_cast<std::uint32_t>(x), m);
    be.WriteBits(static_cast<std::uint32_t>(y), m);
    // Edges after this point are relative to the new pen position.
    st.PenX = x;
    st.PenY = y;
  }
  // The index fields follow the move fields; the reader expects this order.
  indexes(fill0, fill1, line);
  if (!StateNewStyles) return;
  // The lists are created empty when the record set only one kind of new styles.
  auto& fills = NewFillStyles();
  auto& lines = NewLineStyles();
  WriteStyleArrays(be, fills, lines, st.Format);
  // The new widths come from the sizes of the new arrays and hold for every record after this one.
  NumFillBits = StyleIndexBits(fills.size());
  NumLineBits = StyleIndexBits(lines.size());
  be.WriteBits(NumFillBits, 4);
  be.WriteBits(NumLineBits, 4);
  st.FillBits = NumFillBits;
  st.LineBits = NumLineBits;
  if (laterFill0 || laterFill1 || laterLine) {
    // The second record has no new styles and no move. It carries only the indexes that were too
    // wide before, and at least one of its flags is set, so it cannot read as an end record.
    flags(false, laterLine, laterFill1, laterFill0, false);
    indexes(laterFill0, laterFill1, laterLine);
  }
}

std::uint8_t StyleIndexBits(std::size_t n) {
  // Bits needed to hold an index up to n, the count of styles; the width fields are 4 bits wide.
  std::uint8_t bits = GetBitsCount(static_cast<std::uint32_t>(n));
  if (bits > 15) throw ESWFRangeError(std::to_string(n) + " styles need more than 15 index bits");
  return bits;
}

void WriteShapeRecords(TBitsEngine& be, TSWFShapeRecordList& records, TShapeWriteState& st) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto& r = *records[i];
    // An End record before the last one is skipped, so it cannot cut the shape short.
    if (r.ShapeRecType == kEndShapeRecord && i + 1 != records.size()) continue;
    r.WriteToStream(be, st);
  }
  // An End is appended when the list does not end with one. Then the stream is padded to a byte.
  if (records.empty() || records.back()->ShapeRecType != kEndShapeRecord) be.WriteBits(0, 6);
  be.FlushLastByte(true);
}

// Appends to records without clearing them. fillBits and lineBits start as the widths of the
// shape's first style arrays and are replaced whenever a record brings new styles. Reading stops
// at the first end record.
void ReadShapeRecords(TBitsEngine& be, TSWFShapeRecordList& records, std::uint8_t fillBits, std::uint8_t lineBits,
                      const TShapeStyleFormat& fmt) {
  for (;;) {
    if (be.ReadBits(1)) {
      bool straight = be.ReadBits(1);
      // The 4-bit field holds the width minus 2, so widths run from 2 to 17.
      int n = static_cast<int>(be.ReadBits(4)) + 2;
      if (straight) {
        auto r = std::make_unique<TSWFStraightEdgeRecord>();
        // A general-line bit set means both deltas follow. Otherwise a vertical bit picks Y alone
        // or X alone.
        if (be.ReadBits(1)) {
          r->X = be.ReadSBits(n);
          r->Y = be.ReadSBits(n);
        } else if (be.ReadBits(1)) {
          r->Y = be.ReadSBits(n);
        } else {
          r->X = be.ReadSBits(n);
        }
        records.push_back(std::move(r));
      } else {
        auto r = std::make_unique<TSWFCurvedEdgeRecord>();
        r->ControlX = be.ReadSBits(n);
        r->ControlY = be.ReadSBits(n);
        r->AnchorX = be.ReadSBits(n);
        r->AnchorY = be.ReadSBits(n);
        records.push_back(std::move(r));
      }
      continue;
    }
    std::uint32_t flags = be.ReadBits(5);
    // Five zero flags after the type bit mark the end of the shape.
    if (flags == 0) {
      records.push_back(std::make_unique<TSWFEndShapeRecord>());
      break;
    }
    auto r = std::make_unique<TSWFStyleChangeRecord>();
    // Flag bits are taken in stream order: the move target comes first, then Fill0, Fill1 and
    // Line, each in the widths in force.
    if (flags & 1) {
      int m = static_cast<int>(be.ReadBits(5));
      std::int32_t x = be.ReadSBits(m);
      r->SetMoveTo(x, be.ReadSBits(m));
    }
    if (flags & 2) r->SetFill0(static_cast<std::uint16_t>(be.ReadBits(fillBits)));
    if (flags & 4) r->SetFill1(static_cast<std::uint16_t>(be.ReadBits(fillBits)));
    if (flags & 8) r->SetLine(static_cast<std::uint16_t>(be.ReadBits(lineBits)));
    // Each record keeps the widths that were in force for its own index fields, not the widths its
    // new styles bring.
    r->NumFillBits = fillBits;
    r->NumLineBits = lineBits;
    r->HasAlpha = fmt.HasAlpha;
    if (flags & 16) {
      ReadStyleArrays(be, r->NewFillStyles(), r->NewLineStyles(), fmt);
      // After the arrays, one byte holds the new fill width in its high nibble and the line width
      // in its low nibble; 0x21 gives 2 fill bits and 1 line bit.
      std::uint8_t bits = be.ReadByte();
      fillBits = bits >> 4;
      lineBits = bits & 15;
    }
    records.push_back(std::move(r));
  }
  // The padding bits after the end record are skipped.
  be.FlushLastByte(false);
}

std::unique_ptr<TSWFShapeRecord> CloneShapeRecord(const TSWFShapeRecord& source) {
  std::unique_ptr<TSWFShapeRecord> r;
  switch (source.ShapeRecType) {
    case kEndShapeRecord: r = std::make_unique<TSWFEndShapeRecord>(); break;
    case kStyleChangeRecord: r = std::make_unique<TSWFStyleChangeRecord>(); break;
    case kStraightEdgeRecord: r = std::make_unique<TSWFStraightEdgeRecord>(); break;
    // Any type that is not end, style change or straight is copied as a curve.
    default: r = std::make_unique<TSWFCurvedEdgeRecord>(); break;
  }
  r->Assign(source);
  return r;
}

void CopyShapeRecords(const TSWFShapeRecordList& source, TSWFShapeRecordList& target) {
  target.clear();
  target.reserve(source.size());
  for (const auto& r : source) target.push_back(CloneShapeRecord(*r));
}

// ---- XML form --------------------------------------------------------------------------------

namespace {

struct TFillName {
  std::uint8_t Code;
  const char* Name;
};
// Both FillStyleXMLName and FillStyleTypeFromXMLName scan this table, so a fill type has an XML
// name only if it is listed here.
constexpr TFillName kFillNames[] = {{0x00, "Solid"},         {0x10, "LinearGradient"},     {0x12, "RadialGradient"},
                                    {0x13, "FocalGradient"}, {0x40, "TileBitmap"},         {0x41, "ClipBitmap"},
                                    {0x42, "NonSmoothTileBitmap"}, {0x43, "NonSmoothClipBitmap"}};

const char* RecordName(std::uint8_t type) {
  switch (type) {
    case kEndShapeRecord: return "End";
    // Every style-change record is named MoveTo, even one without a move.
    case kStyleChangeRecord: return "MoveTo";
    case kStraightEdgeRecord: return "Line";
    default: return "Curve";
  }
}

}  // namespace

void WriteFillColorXML(TXMLNode& node, std::string_view name, const TSWFRGBA& color, bool alpha) {
  if (alpha) WriteXMLRGBA(node, name, color.GetRGBA());
  else WriteXMLRGB(node, name, color.GetRGBRec());
}

void ReadFillColorXML(const TXMLNode& node, std::string_view name, TSWFRGBA& color, bool alpha) {
  // The attribute is required whatever the colour width.
  RequiredAttribute(node, name);
  color.SetHasAlpha(alpha);
  if (alpha) color.SetRGBA(ReadXMLRGBA(node, name));
  else color.SetRGBRec(ReadXMLRGB(node, name));
}

std::uint16_t ReadLineWidthXML(const TXMLNode& node, std::string_view name) {
  // Read as a coordinate, then limited to 0..65535 twips, the range of the 16-bit width field.
  std::int32_t width = ReadXMLCoord(node, name);
  if (width < 0 || width > 0xFFFF) XMLFail(node, "\"" + std::string(name) + "\" is outside 0..65535 twips");
  return static_cast<std::uint16_t>(width);
}

void WriteGradientModesXML(TXMLNode& node, const TSWFBaseGradientFill& fill, bool always) {
  // Focal gradients always write both modes, because their reader requires them. Other gradients
  // leave out zero modes, and their reader treats a missing mode as 0.
  if (always || fill.InterpolationMode != 0) node.SetAttributeInt("InterpolationMode", fill.InterpolationMode & 3);
  if (always || fill.SpreadMode != 0) node.SetAttributeInt("SpreadMode", fill.SpreadMode & 3);
}

void ReadGradientModesXML(const TXMLNode& node, TSWFBaseGradientFill& fill, bool required) {
  if (required) {
    fill.InterpolationMode = static_cast<std::uint8_t>(ReadXMLInt(node, "InterpolationMode", 0, 3));
    fill.SpreadMode = static_cast<std::uint8_t>(ReadXMLInt(node, "SpreadMode", 0, 3));
  } else {
    fill.InterpolationMode = static_cast<std::uint8_t>(FindXMLInt(node, "InterpolationMode", 0, 3).value_or(0));
    fill.SpreadMode = static_cast<std::uint8_t>(FindXMLInt(node, "SpreadMode", 0, 3).value_or(0));
  }
}

void WriteGradientRecordsXML(TXMLNode& node, TSWFBaseGradientFill& fill) {
  for (int i = 1; i <= fill.GradientCount(); ++i) {
    TXMLNode rec = node.AddChild("Gradient");
    rec.SetAttributeInt("Ratio", fill.GradientRatio(i));
    WriteFillColorXML(rec, "Color", fill.GradientColor(i), fill.HasAlpha);
  }
}

void ReadGradientRecordsXML(const TXMLNode& node, TSWFBaseGradientFill& fill) {
  std::vector<TXMLNode> records;
  // Only Matrix and Gradient children are allowed, and a Matrix only as the first child.
  std::vector<TXMLNode> children = XMLChildElements(node, {"Matrix", "Gradient"});
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].Name() == "Gradient") records.push_back(children[i]);
    else if (i != 0) XMLFail(children[i], "the gradient's \"Matrix\" comes first");
  }
  if (records.empty() || records.size() > TSWFBaseGradientFill::kMaxGradients)
    XMLFail(node, "a gradient holds 1 to 15 \"Gradient\" records, not " + std::to_string(records.size()));
  // The count is reset and then grows by one per record, so each index passes CheckIndex before it
  // is filled.
  fill.SetGradientCount(0);
  for (const TXMLNode& rec : records) {
    CheckXMLAttributes(rec, {"Ratio", "Color"});
    XMLChildElements(rec, {});
    fill.SetGradientCount(fill.GradientCount() + 1);
    fill.GradientRatio(fill.GradientCount()) = ReadXMLInt<std::uint8_t>(rec, "Ratio");
    ReadFillColorXML(rec, "Color", fill.GradientColor(fill.GradientCount()), fill.HasAlpha);
  }
}

void WriteFocalPointXML(TXMLNode& node, const TSWFFocalGradientFill& fill) {
  // Written as a fraction of 256, so 128 appears as 0.5.
  node.SetAttributeFloat("FocalPoint", fill.FocalPoint / 256.0);
}

void ReadFocalPointXML(const TXMLNode& node, TSWFFocalGradientFill& fill) {
  // The fraction is scaled back by 256 and rounded, so 0.25 becomes 64. The result must fit a
  // signed 16-bit word.
  double point = std::nearbyint(ReadXMLFloat(node, "FocalPoint") * 256.0);
  if (point < -32768 || point > 32767) XMLFail(node, "\"FocalPoint\" is outside -128..128");
  fill.FocalPoint = static_cast<std::int16_t>(point);
}

void WriteLineStyle2FlagsXML(TXMLNode& node, const TSWFLineStyle2& line) {
  // HasFillFlag is written only when set; the reader treats a missing one as false.
  if (line.HasFillFlag) node.SetAttributeBool("HasFillFlag", true);
  node.SetAttributeInt("StartCapStyle", line.StartCapStyle & 3);
  node.SetAttributeInt("EndCapStyle", line.EndCapStyle & 3);
  node.SetAttributeInt("JoinStyle", line.JoinStyle & 3);
  node.SetAttributeBool("NoClose", line.NoClose);
  node.SetAttributeBool("NoHScaleFlag", line.NoHScaleFlag);
  node.SetAttributeBool("NoVScaleFlag", line.NoVScaleFlag);
  node.SetAttributeBool("PixelHintingFlag", line.PixelHintingFlag);
  // The miter limit is written only for join style 2, matching the reader and the binary layout.
  if (line.JoinStyle == 2) WriteXMLSingle(node, "MiterLimitFactor", line.MiterLimitFactor);
}

void ReadLineStyle2FlagsXML(const TXMLNode& node, TSWFLineStyle2& line) {
  line.HasFillFlag = ReadXMLBoolOr(node, "HasFillFlag", false);
  // A single CapStyle attribute sets both caps and takes the place of StartCapStyle and
  // EndCapStyle. Without it, both are read.
  if (auto cap = FindXMLInt(node, "CapStyle", 0, 3)) {
    line.StartCapStyle = line.EndCapStyle = static_cast<std::uint8_t>(*cap);
  } else {
    line.StartCapStyle = static_cast<std::uint8_t>(ReadXMLInt(node, "StartCapStyle", 0, 3));
    line.EndCapStyle = static_cast<std::uint8_t>(ReadXMLInt(node, "EndCapStyle", 0, 3));
  }
  line.JoinStyle = static_cast<std::uint8_t>(ReadXMLInt(node, "JoinStyle", 0, 3));
  line.NoClose = ReadXMLBool(node, "NoClose");
  line.NoHScaleFlag = ReadXMLBool(node, "NoHScaleFlag");
  line.NoVScaleFlag = ReadXMLBool(node, "NoVScaleFlag");
  line.PixelHintingFlag = ReadXMLBool(node, "PixelHintingFlag");
  if (line.JoinStyle == 2) line.MiterLimitFactor = ReadXMLSingle(node, "MiterLimitFactor");
}

const char* FillStyleXMLName(std::uint8_t typeCode) {
  for (const auto& f : kFillNames)
    if (f.Code == typeCode) return f.Name;
  // An empty name means the code has no XML form; WriteFillStyleXML throws for it.
  return "";
}

int FillStyleTypeFromXMLName(std::string_view name) {
  for (const auto& f : kFillNames)
    if (SameText(name, f.Name)) return f.Code;
  return -1;
}

void WriteFillStyleXML(TXMLNode& parent, TSWFFillStyle& fill) {
  const char* name = FillStyleXMLName(fill.FillStyleType);
  if (!*name) throw ESWFRangeError("fill style type " + std::to_string(fill.FillStyleType) + " has no XML name");
  TXMLNode node = parent.AddChild(name);
  if (auto* solid = dynamic_cast<TSWFColorFill*>(&fill)) {
    WriteFillColorXML(node, "Color", solid->Color, fill.HasAlpha);
  } else if (auto* image = dynamic_cast<TSWFImageFill*>(&fill)) {
    node.SetAttributeInt("ID", image->BitmapId);
    WriteXMLMatrix(node, image->Matrix);
  } else if (auto* gradient = dynamic_cast<TSWFGradientFill*>(&fill)) {
    // Focal fills are also TSWFGradientFill, so they come through this branch. Their focal point
    // is written, and both modes are always written for them.
    auto* focal = dynamic_cast<TSWFFocalGradientFill*>(&fill);
    if (focal) WriteFocalPointXML(node, *focal);
    WriteGradientModesXML(node, *gradient, focal != nullptr);
    WriteXMLMatrix(node, gradient->Matrix);
    WriteGradientRecordsXML(node, *gradient);
  }
}

std::unique_ptr<TSWFFillStyle> ReadFillStyleXML(const TXMLNode& node, bool hasAlpha) {
  // The element name picks the type code. The checks that follow reject any attribute or child
  // element the class cannot hold.
  int type = FillStyleTypeFromXMLName(node.Name());
  if (type < 0) XMLFail(node, "unknown fill style");
  std::unique_ptr<TSWFFillStyle> fill = CreateFillStyle(static_cast<std::uint8_t>(type));
  fill->FillStyleType = static_cast<std::uint8_t>(type);
  // hasAlpha decides the colour width for solid and gradient colours.
  fill->HasAlpha = hasAlpha;
  if (auto* solid = dynamic_cast<TSWFColorFill*>(fill.get())) {
    CheckXMLAttributes(node, {"Color"});
    XMLChildElements(node, {});
    ReadFillColorXML(node, "Color", solid->Color, hasAlpha);
  } else if (auto* image = dynamic_cast<TSWFImageFill*>(fill.get())) {
    CheckXMLAttributes(node, {"ID"});
    XMLChildElements(node, {"Matrix"});
    image->BitmapId = ReadXMLInt<std::uint16_t>(node, "ID");
    image->Matrix = ReadXMLMatrix(node);
  } else if (auto* gradient = dynamic_cast<TSWFGradientFill*>(fill.get())) {
    auto* focal = dynamic_cast<TSWFFocalGradientFill*>(fill.get());
    if (focal) {
      CheckXMLAttributes(node, {"FocalPoint", "InterpolationMode", "SpreadMode"});
      ReadFocalPointXML(node, *focal);
    } else {
      CheckXMLAttributes(node, {"InterpolationMode", "SpreadMode"});
    }
    ReadGradientModesXML(node, *gradient, focal != nullptr);
    gradient->Matrix = ReadXMLMatrix(node);
    ReadGradientRecordsXML(node, *gradient);
  }
  return fill;
}

void WriteLineStyleXML(TXMLNode& parent, TSWFLineStyle& line, const TShapeStyleFormat& fmt) {
  auto* line2 = dynamic_cast<TSWFLineStyle2*>(&line);
  // Older formats write a "Style" element with width and colour only. The LINESTYLE2 fields of a
  // TSWFLineStyle2 are dropped.
  if (!fmt.LineStyle2()) {
    TXMLNode node = parent.AddChild("Style");
    WriteXMLCoord(node, "Width", line.Width);
    WriteFillColorXML(node, "Color", line.Color, fmt.HasAlpha);
    return;
  }
  TSWFLineStyle2 wide;  // a plain style in a LINESTYLE2 shape is stored with the defaults
  if (!line2) {
    wide.Width = line.Width;
    wide.Color.SetRGBA(line.Color.GetRGBA());
    // The pointer goes to the stack copy, which is declared outside the if block so that it is
    // still alive when written below.
    line2 = &wide;
  }
  TXMLNode node = parent.AddChild("Style2");
  WriteXMLCoord(node, "Width", line2->Width);
  WriteLineStyle2FlagsXML(node, *line2);
  if (line2->HasFillFlag) {
    if (!line2->FillStyle()) throw ESWFRangeError("line style marked as filled has no fill");
    WriteFillStyleXML(node, *line2->FillStyle());
  } else {
    WriteXMLRGBA(node, "Color", line2->Color.GetRGBA());
  }
}

std::unique_ptr<TSWFLineStyle> ReadLineStyleXML(const TXMLNode& node, const TShapeStyleFormat& fmt) {
  const char* expected = fmt.LineStyle2() ? "Style2" : "Style";
  // The element name must match the shape format: "Style" for older formats, "Style2" for
  // LINESTYLE2 formats.
  if (node.Name() != expected)
    XMLFail(node, std::string("this shape's line styles are \"") + expected + "\" elements");
  if (!fmt.LineStyle2()) {
    CheckXMLAttributes(node, {"Width", "Color"});
    XMLChildElements(node, {});
    auto line = std::make_unique<TSWFLineStyle>();
    line->Width = ReadLineWidthXML(node, "Width");
    ReadFillColorXML(node, "Color", line->Color, fmt.HasAlpha);
    return line;
  }
  CheckXMLAttributes(node, {"Width", "HasFillFlag", "StartCapStyle", "EndCapStyle", "CapStyle", "JoinStyle", "NoClose",
                            "NoHScaleFlag", "NoVScaleFlag", "PixelHintingFlag", "MiterLimitFactor", "Color"});
  auto line = std::make_unique<TSWFLineStyle2>();
  line->Width = ReadLineWidthXML(node, "Width");
  ReadLineStyle2FlagsXML(node, *line);
  std::vector<TXMLNode> children = XMLChildElements(node);
  // A filled style needs exactly one fill child and no Color. An unfilled one needs no children
  // and an RGBA Color.
  if (line->HasFillFlag) {
    if (children.size() != 1) XMLFail(node, "a filled line style holds exactly one fill element");
    if (node.HasAttribute("Color")) XMLFail(node, "a filled line style has no \"Color\"");
    int type = FillStyleTypeFromXMLName(children[0].Name());
    if (type < 0) XMLFail(children[0], "unknown fill style");
    // The fill is read as RGBA, then copied into a fill created through GetFillStyle, so the line
    // style owns a fill of the matching type.
    std::unique_ptr<TSWFFillStyle> fill = ReadFillStyleXML(children[0], true);
    line->GetFillStyle(type)->Assign(*fill);
  } else {
    if (!children.empty()) XMLFail(children[0], "a fill needs \"HasFillFlag\" on its line style");
    ReadFillColorXML(node, "Color", line->Color, true);
  }
  return line;
}

void WriteStyleArraysXML(TXMLNode& parent, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                         const TShapeStyleFormat& fmt, std::string_view fillsName, std::string_view linesName,
                         bool always) {
  // An empty list is left out unless always is set. Fills get the format's alpha width before they
  // are written.
  if (always || !fills.empty()) {
    TXMLNode node = parent.AddChild(fillsName);
    for (auto& f : fills) {
      f->HasAlpha = fmt.HasAlpha;
      WriteFillStyleXML(node, *f);
    }
  }
  if (always || !lines.empty()) {
    TXMLNode node = parent.AddChild(linesName);
    for (auto& l : lines) WriteLineStyleXML(node, *l, fmt);
  }
}

void ReadStyleArraysXML(const TXMLNode& parent, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                        const TShapeStyleFormat& fmt, std::string_view fillsName, std::string_view linesName) {
  // Both lists are cleared first, so a missing list element leaves its list empty.
  fills.clear();
  lines.clear();
  if (TXMLNode node = parent.FirstChild(fillsName)) {
    CheckXMLAttributes(node, {});
    for (const TXMLNode& child : XMLChildElements(node)) fills.push_back(ReadFillStyleXML(child, fmt.HasAlpha));
  }
  if (TXMLNode node = parent.FirstChild(linesName)) {
    CheckXMLAttributes(node, {});
    for (const TXMLNode& child : XMLChildElements(node)) lines.push_back(ReadLineStyleXML(child, fmt));
  }
}

void WriteShapeRecordsXML(TXMLNode& parent, TSWFShapeRecordList& records, const TShapeStyleFormat& fmt) {
  for (auto& record : records) {
    TXMLNode node = parent.AddChild(RecordName(record->ShapeRecType));
    switch (record->ShapeRecType) {
      case kEndShapeRecord: break;
      case kStyleChangeRecord: {
        auto& r = static_cast<TSWFStyleChangeRecord&>(*record);
        // Only the parts the record marks as set are written; a record without a move target has
        // no X or Y.
        if (r.StateLineStyle) node.SetAttributeInt("Line", r.Line);
        if (r.StateFillStyle0) node.SetAttributeInt("Fill0", r.Fill0);
        if (r.StateFillStyle1) node.SetAttributeInt("Fill1", r.Fill1);
        if (r.StateMoveTo) {
          WriteXMLCoord(node, "X", r.X);
          WriteXMLCoord(node, "Y", r.Y);
        }
        // Both lists, even empty: new styles also reset the index widths of the records after it.
        if (r.StateNewStyles) WriteStyleArraysXML(node, r.NewFillStyles(), r.NewLineStyles(), fmt, "NewFillStyles", "NewLineStyles", true);
        break;
      }
      case kStraightEdgeRecord: {
        auto& r = static_cast<TSWFStraightEdgeRecord&>(*record);
        WriteXMLCoord(node, "X", r.X);
        WriteXMLCoord(node, "Y", r.Y);
        break;
      }
      default: {
        auto& r = static_cast<TSWFCurvedEdgeRecord&>(*record);
        WriteXMLCoord(node, "ControlX", r.ControlX);
        WriteXMLCoord(node, "ControlY", r.ControlY);
        WriteXMLCoord(node, "AnchorX", r.AnchorX);
        WriteXMLCoord(node, "AnchorY", r.AnchorY);
        break;
      }
    }
  }
}

void ReadShapeRecordsXML(const TXMLNode& parent, TSWFShapeRecordList& records, const TShapeStyleFormat& fmt) {
  // Record names are compared without regard to case, and the records are appended to the existing
  // list.
  std::vector<TXMLNode> children = XMLChildElements(parent);
  for (const TXMLNode& node : children) {
    std::string name = node.Name();
    if (SameText(name, "End")) {
      CheckXMLAttributes(node, {});
      XMLChildElements(node, {});
      records.push_back(std::make_unique<TSWFEndShapeRecord>());
    } else if (SameText(name, "MoveTo")) {
      CheckXMLAttributes(node, {"Line", "Fill0", "Fill1", "X", "Y"});
      XMLChildElements(node, {"NewFillStyles", "NewLineStyles"});
      auto r = std::make_unique<TSWFStyleChangeRecord>();
      if (auto v = FindXMLInt(node, "Line", 0, 65535)) r->SetLine(static_cast<std::uint16_t>(*v));
      if (auto v = FindXMLInt(node, "Fill0", 0, 65535)) r->SetFill0(static_cast<std::uint16_t>(*v));
      if (auto v = FindXMLInt(node, "Fill1", 0, 65535)) r->SetFill1(static_cast<std::uint16_t>(*v));
      // Either coordinate turns on the move, and then both are read.
      if (node.HasAttribute("X") || node.HasAttribute("Y")) {
        std::int32_t x = ReadXMLCoord(node, "X");
        r->SetMoveTo(x, ReadXMLCoord(node, "Y"));
      }
      // Calling NewFillStyles and NewLineStyles marks the record as carrying new styles, so this
      // is done only when one of the list elements is present.
      if (node.FirstChild("NewFillStyles") || node.FirstChild("NewLineStyles"))
        ReadStyleArraysXML(node, r->NewFillStyles(), r->NewLineStyles(), fmt, "NewFillStyles", "NewLineStyles");
      r->HasAlpha = fmt.HasAlpha;
      records.push_back(std::move(r));
    } else if (SameText(name, "Line")) {
      CheckXMLAttributes(node, {"X", "Y"});
      XMLChildElements(node, {});
      std::int32_t x = ReadXMLCoord(node, "X");
      records.push_back(std::make_unique<TSWFStraightEdgeRecord>(x, ReadXMLCoord(node, "Y")));
    } else if (SameText(name, "Curve")) {
      CheckXMLAttributes(node, {"ControlX", "ControlY", "AnchorX", "AnchorY"});
      XMLChildElements(node, {});
      std::int32_t cx = ReadXMLCoord(node, "ControlX"), cy = ReadXMLCoord(node, "ControlY");
      std::int32_t ax = ReadXMLCoord(node, "AnchorX");
      records.push_back(std::make_unique<TSWFCurvedEdgeRecord>(cx, cy, ax, ReadXMLCoord(node, "AnchorY")));
    } else {
      XMLFail(node, "unknown shape record");
    }
  }
  // An end record is added when the XML has none last, so the list read always ends in one, as the
  // writer requires.
  if (records.empty() || records.back()->ShapeRecType != kEndShapeRecord)
    records.push_back(std::make_unique<TSWFEndShapeRecord>());
}

}  // namespace glint
