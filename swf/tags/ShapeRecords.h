// Vector shape building blocks shared by shapes, morph shapes and glyphs: fill styles, line
// styles, the four kinds of shape records, and the codecs of style arrays and record streams.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "swf/core/BitsEngine.h"
#include "swf/core/SWFRecords.h"

namespace glint {

class TXMLNode;

// How styles and records are encoded: alpha colours (DefineShape3 and later), the 0xFF escape of
// extended style counts (DefineShape2 and later) and LINESTYLE2 (DefineShape4).
struct TShapeStyleFormat {
  bool HasAlpha = true;
  std::uint8_t ShapeVersion = 3;  // 1..4, the DefineShape generation
  bool ExtendedCounts() const { return ShapeVersion >= 2; }
  bool LineStyle2() const { return ShapeVersion >= 4; }
};

// The largest magnitude an edge delta may have: the record's 4-bit width field holds at most 17.
inline constexpr std::int32_t kMaxEdgeDelta = 65535;

// ---- fill styles ----------------------------------------------------------------------------

class TSWFFillStyle {
 public:
  virtual ~TSWFFillStyle() = default;
  TSWFFillStyle() = default;
  TSWFFillStyle(const TSWFFillStyle&) = delete;
  TSWFFillStyle& operator=(const TSWFFillStyle&) = delete;

  virtual void Assign(const TSWFFillStyle& source);
  // Reads the body; the type byte has been consumed by the caller.
  virtual void ReadFromStream(TBitsEngine& be) = 0;
  // Writes the type byte and the body.
  virtual void WriteToStream(TBitsEngine& be) = 0;
  // A new fill of the same class and type with the same contents.
  std::unique_ptr<TSWFFillStyle> Clone() const;

  bool HasAlpha = false;
  std::uint8_t FillStyleType = 0;
};

class TSWFColorFill : public TSWFFillStyle {
 public:
  TSWFColorFill() { FillStyleType = 0x00; }
  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

  TSWFRGBA Color;
};

class TSWFImageFill : public TSWFFillStyle {
 public:
  TSWFImageFill() { FillStyleType = 0x41; }
  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

  std::uint16_t BitmapId = 0;
  TSWFMatrix Matrix;
};

// Up to 15 gradient records, numbered from 1 (the count is a 4-bit field).
class TSWFBaseGradientFill : public TSWFFillStyle {
 public:
  static constexpr int kMaxGradients = 15;
  TSWFBaseGradientFill() { FillStyleType = 0x10; }
  void Assign(const TSWFFillStyle& source) override;

  // Record i (1..15); the colour is created on first access. Other indexes throw ESWFRangeError.
  TSWFRGBA& GradientColor(int index);
  std::uint8_t& GradientRatio(int index);
  std::uint8_t GradientCount() const { return count_; }
  // Throws ESWFRangeError above 15.
  void SetGradientCount(int count);
  // Appends a record (count + 1); throws ESWFRangeError when 15 are already there.
  void AddGradient(std::uint8_t ratio, TSWFRGBAValue color);

  std::uint8_t InterpolationMode = 0;  // 0..3
  std::uint8_t SpreadMode = 0;         // 0..3

 protected:
  void ReadGradient(TBitsEngine& be);
  void WriteGradient(TBitsEngine& be);

 private:
  static int CheckIndex(int index);
  std::array<std::unique_ptr<TSWFRGBA>, kMaxGradients> colors_;
  std::array<std::uint8_t, kMaxGradients> ratios_{};
  std::uint8_t count_ = 0;
};

// Linear (0x10) and radial (0x12) gradients.
class TSWFGradientFill : public TSWFBaseGradientFill {
 public:
  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

  TSWFMatrix Matrix;
};

// Radial gradient whose centre colour sits at a focal point on the horizontal axis (DefineShape4).
// FocalPoint is stored as players read it: signed 8.8 fixed point, -256..256 for -1..1.
class TSWFFocalGradientFill : public TSWFGradientFill {
 public:
  TSWFFocalGradientFill() { FillStyleType = 0x13; }
  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

  // round(ratio * 256), half to even, limited to -256..256.
  void SetFocalRatio(double ratio);
  // FocalPoint / 256 limited to -1..1.
  double FocalRatio() const;

  std::int16_t FocalPoint = 0;
};

// The fill class for a type code: 0x00 solid, 0x10/0x12 gradient, 0x13 focal gradient,
// 0x40..0x43 bitmap. Any other code throws ESWFFormatError. Only the class is decided: callers
// set FillStyleType and HasAlpha.
std::unique_ptr<TSWFFillStyle> CreateFillStyle(std::uint8_t typeCode);

// ---- line styles ----------------------------------------------------------------------------

class TSWFLineStyle {
 public:
  virtual ~TSWFLineStyle() = default;
  TSWFLineStyle() = default;
  TSWFLineStyle(const TSWFLineStyle&) = delete;
  TSWFLineStyle& operator=(const TSWFLineStyle&) = delete;

  virtual std::unique_ptr<TSWFLineStyle> Clone() const;
  virtual void Assign(const TSWFLineStyle& source);
  virtual void ReadFromStream(TBitsEngine& be);
  virtual void WriteToStream(TBitsEngine& be);

  TSWFRGBA Color;            // written as RGBA when its alpha flag is on
  std::uint16_t Width = 0;   // twips
};

class TSWFLineStyle2 : public TSWFLineStyle {
 public:
  TSWFLineStyle2() { Color.SetHasAlpha(true); }
  std::unique_ptr<TSWFLineStyle> Clone() const override;
  void Assign(const TSWFLineStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

  // With a negative type: the current fill (or null). Otherwise the fill, recreated when its
  // type differs, with HasAlpha on and FillStyleType = type; HasFillFlag is not changed.
  TSWFFillStyle* GetFillStyle(int type);
  const TSWFFillStyle* FillStyle() const { return fill_.get(); }
  TSWFFillStyle* FillStyle() { return fill_.get(); }

  bool HasFillFlag = false;
  std::uint8_t StartCapStyle = 0;  // 0 round, 1 none, 2 square
  std::uint8_t JoinStyle = 0;      // 0 round, 1 bevel, 2 miter
  bool NoClose = false;
  bool NoHScaleFlag = false;
  bool NoVScaleFlag = false;
  bool PixelHintingFlag = false;
  std::uint8_t EndCapStyle = 0;
  float MiterLimitFactor = 0;

 private:
  std::unique_ptr<TSWFFillStyle> fill_;
};

using TSWFFillStyleList = std::vector<std::unique_ptr<TSWFFillStyle>>;
using TSWFLineStyleList = std::vector<std::unique_ptr<TSWFLineStyle>>;

void CopyFillStyles(const TSWFFillStyleList& source, TSWFFillStyleList& target);
void CopyLineStyles(const TSWFLineStyleList& source, TSWFLineStyleList& target);

// Fill array then line array, each with its count (one byte; 0xFF and a UI16 for 255 and more when
// the format allows it, otherwise more than 255 throws ESWFRangeError). Colours follow fmt.HasAlpha.
void WriteStyleArrays(TBitsEngine& be, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                      const TShapeStyleFormat& fmt);
// Reads both arrays, replacing the lists' contents. Counts are checked against the bytes left.
void ReadStyleArrays(TBitsEngine& be, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                     const TShapeStyleFormat& fmt);

// ---- shape records --------------------------------------------------------------------------

struct TShapeWriteState;

enum : std::uint8_t { kEndShapeRecord = 0, kStyleChangeRecord = 1, kStraightEdgeRecord = 2, kCurvedEdgeRecord = 3 };

class TSWFShapeRecord {
 public:
  virtual ~TSWFShapeRecord() = default;
  TSWFShapeRecord(const TSWFShapeRecord&) = delete;
  TSWFShapeRecord& operator=(const TSWFShapeRecord&) = delete;

  virtual void Assign(const TSWFShapeRecord& /*source*/) {}
  // Writes the record; st carries the bit widths, the colour format and the pen position, which
  // the record updates.
  virtual void WriteToStream(TBitsEngine& be, TShapeWriteState& st) = 0;

  const std::uint8_t ShapeRecType;

 protected:
  explicit TSWFShapeRecord(std::uint8_t type) : ShapeRecType(type) {}
};

class TSWFEndShapeRecord : public TSWFShapeRecord {
 public:
  TSWFEndShapeRecord() : TSWFShapeRecord(kEndShapeRecord) {}
  void WriteToStream(TBitsEngine& be, TShapeWriteState& st) override;
};

// A straight edge by the delta (X, Y). A delta beyond 65535 in either axis is written as several
// records of the same total.
class TSWFStraightEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFStraightEdgeRecord(std::int32_t x = 0, std::int32_t y = 0) : TSWFShapeRecord(kStraightEdgeRecord), X(x), Y(y) {}
  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& be, TShapeWriteState& st) override;

  std::int32_t X, Y;

 protected:
  TSWFStraightEdgeRecord(std::uint8_t type, std::int32_t x, std::int32_t y) : TSWFShapeRecord(type), X(x), Y(y) {}
};

// Style change: X, Y is the move target relative to the shape origin (used when StateMoveTo).
class TSWFStyleChangeRecord : public TSWFStraightEdgeRecord {
 public:
  TSWFStyleChangeRecord() : TSWFStraightEdgeRecord(kStyleChangeRecord, 0, 0) {}
  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& be, TShapeWriteState& st) override;

  void SetFill0(std::uint16_t index) { Fill0 = index; StateFillStyle0 = true; }
  void SetFill1(std::uint16_t index) { Fill1 = index; StateFillStyle1 = true; }
  void SetLine(std::uint16_t index) { Line = index; StateLineStyle = true; }
  void SetMoveTo(std::int32_t x, std::int32_t y) { X = x; Y = y; StateMoveTo = true; }

  // Created on first access, which sets StateNewStyles.
  TSWFFillStyleList& NewFillStyles();
  TSWFLineStyleList& NewLineStyles();
  // The lists when present (no side effect).
  const TSWFFillStyleList* NewFillStylesIfAny() const { return newFills_.get(); }
  const TSWFLineStyleList* NewLineStylesIfAny() const { return newLines_.get(); }

  std::uint8_t NumFillBits = 0, NumLineBits = 0;  // set by the writer
  std::uint16_t Fill0 = 0, Fill1 = 0, Line = 0;
  bool StateFillStyle0 = false, StateFillStyle1 = false, StateLineStyle = false;
  bool StateMoveTo = false, StateNewStyles = false;
  bool HasAlpha = false;  // set by the writer

 private:
  std::unique_ptr<TSWFFillStyleList> newFills_;
  std::unique_ptr<TSWFLineStyleList> newLines_;
};

// A quadratic curve: control relative to the pen, anchor relative to the control point. A curve
// whose deltas exceed 65535 is written as several curves, split at t = 1/2.
class TSWFCurvedEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFCurvedEdgeRecord(std::int32_t cx = 0, std::int32_t cy = 0, std::int32_t ax = 0, std::int32_t ay = 0)
      : TSWFShapeRecord(kCurvedEdgeRecord), ControlX(cx), ControlY(cy), AnchorX(ax), AnchorY(ay) {}
  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& be, TShapeWriteState& st) override;

  std::int32_t ControlX, ControlY, AnchorX, AnchorY;
};

using TSWFShapeRecordList = std::vector<std::unique_ptr<TSWFShapeRecord>>;

// Writer state of one record stream.
struct TShapeWriteState {
  TShapeStyleFormat Format;
  std::uint8_t FillBits = 0, LineBits = 0;
  std::int32_t PenX = 0, PenY = 0;  // pen position, relative to the shape origin
};

// Width of a style index field for n styles (GetBitsCount); throws ESWFRangeError beyond the
// 4-bit field that stores it.
std::uint8_t StyleIndexBits(std::size_t n);

// Writes the records with their end record: end records inside the list are dropped, and one is
// written at the end. Style indexes are left out while no styles of their kind exist; a style
// change with nothing to say moves to the current pen, so that it cannot read as an end record.
// Leaves the stream aligned to a byte.
void WriteShapeRecords(TBitsEngine& be, TSWFShapeRecordList& records, TShapeWriteState& st);

// Reads records up to and including the end record, appending to `records`, then aligns to a byte.
void ReadShapeRecords(TBitsEngine& be, TSWFShapeRecordList& records, std::uint8_t fillBits,
                      std::uint8_t lineBits, const TShapeStyleFormat& fmt = {});

// Deep copy; the target's previous records are dropped.
void CopyShapeRecords(const TSWFShapeRecordList& source, TSWFShapeRecordList& target);
std::unique_ptr<TSWFShapeRecord> CloneShapeRecord(const TSWFShapeRecord& source);

// Splits a straight delta into pieces of at most 65535 per axis (one piece when it fits):
// n = max(ceil(|dx| / 65535), ceil(|dy| / 65535)) pieces of near-equal size, exact total.
std::vector<std::array<std::int32_t, 2>> SplitLineDelta(std::int64_t dx, std::int64_t dy);
// Splits a quadratic curve (control delta, anchor delta) at t = 1/2 until every delta is at most
// 65535; the pieces end exactly where the whole curve does. Throws ESWFRangeError when the curve
// cannot be represented.
std::vector<std::array<std::int32_t, 4>> SplitCurveDelta(std::int64_t cx, std::int64_t cy, std::int64_t ax,
                                                         std::int64_t ay);

// ---- XML form --------------------------------------------------------------------------------
//
// A fill is an element named by its type ("Solid", "LinearGradient", "RadialGradient",
// "FocalGradient", "TileBitmap", "ClipBitmap", "NonSmoothTileBitmap", "NonSmoothClipBitmap"); a line
// style is "Style" (LINESTYLE) or "Style2" (LINESTYLE2), whichever the format stores; the records
// are "MoveTo", "Line", "Curve" and "End". Coordinates and widths are scaled by XMLCoordFactor.
// Names that are not in these lists, and a line style element the format does not store, are
// errors naming the element.

// The element name of a fill type code; "" for an unknown code.
const char* FillStyleXMLName(std::uint8_t typeCode);
// The type code of an element name (any letter case), or -1.
int FillStyleTypeFromXMLName(std::string_view name);
// Appends the fill's element. Colours are RGBA when the fill's HasAlpha is on, RGB otherwise.
void WriteFillStyleXML(TXMLNode& parent, TSWFFillStyle& fill);
// The fill an element describes, with HasAlpha as given. Gradients hold 1 to 15 records.
std::unique_ptr<TSWFFillStyle> ReadFillStyleXML(const TXMLNode& node, bool hasAlpha);
// Appends the style's element in the format's layout ("Style2" when the format stores LINESTYLE2).
void WriteLineStyleXML(TXMLNode& parent, TSWFLineStyle& line, const TShapeStyleFormat& fmt);
std::unique_ptr<TSWFLineStyle> ReadLineStyleXML(const TXMLNode& node, const TShapeStyleFormat& fmt);
// The two style lists as children `fillsName` and `linesName` (each only when not empty, unless
// `always`); reading takes each child when present.
void WriteStyleArraysXML(TXMLNode& parent, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                         const TShapeStyleFormat& fmt, std::string_view fillsName, std::string_view linesName,
                         bool always = false);
void ReadStyleArraysXML(const TXMLNode& parent, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                        const TShapeStyleFormat& fmt, std::string_view fillsName, std::string_view linesName);
// One child element of `parent` per record, in order.
void WriteShapeRecordsXML(TXMLNode& parent, TSWFShapeRecordList& records, const TShapeStyleFormat& fmt);
// Appends a record per child element of `parent` (every child must be a record); an end record is
// appended when the last child is not "End".
void ReadShapeRecordsXML(const TXMLNode& parent, TSWFShapeRecordList& records, const TShapeStyleFormat& fmt);

}  // namespace glint
