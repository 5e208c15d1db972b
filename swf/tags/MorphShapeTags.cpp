/*
 * Reads and writes DefineMorphShape and DefineMorphShape2 bodies, in binary and as XML. Each morph
 * fill style holds a Start and an End fill of one type and each line style a Start and an End
 * half; the binary body interleaves the halves, while only Start carries a line style's flags.
 * Writing emits the id, the bounds and what WriteExtraHeader adds, then a 32-bit offset patched
 * once the start edges are out, the styles and both edge lists; reading follows the same order and
 * uses the offset to find the end edges. IsExtended() selects the LineStyle2 layout and record
 * format 4 instead of 3.
 */
#include "swf/tags/MorphShapeTags.h"
#include "swf/tags/ShapeRecordsXML.h"
#include "swf/xml/XMLRecords.h"

#include <string>
#include <typeinfo>

#include "swf/core/SWFErrors.h"

namespace glint {

namespace {

// Gradient fill types; 0x13 is the focal one, whose bodies add a focal point.
bool IsGradient(std::uint8_t type) { return type == 0x10 || type == 0x12 || type == 0x13; }
// Bitmap fill types carry one bitmap id and a matrix per half.
bool IsBitmap(std::uint8_t type) { return type >= 0x40 && type <= 0x43; }

// Each half starts as a fill of the type with alpha on, since morph colours are always stored as
// RGBA.
std::unique_ptr<TSWFFillStyle> MakeFill(std::uint8_t type) {
  auto f = CreateFillStyle(type);
  f->FillStyleType = type;
  f->HasAlpha = true;
  return f;
}

// Both halves of a morph fill body, interleaved as the format stores them. The caller writes or
// has read the type byte; both fills are of that type.
void WriteMorphFillBody(TBitsEngine& be, TSWFFillStyle& start, TSWFFillStyle& end) {
  // The pair must share one type because a single type byte precedes the body; mismatched types
  // throw ESWFRangeError. Types that are neither colour, gradient nor bitmap write no body.
  const std::uint8_t type = start.FillStyleType;
  if (end.FillStyleType != type)
    throw ESWFRangeError("morph fill with start type " + std::to_string(type) + " and end type " +
                         std::to_string(end.FillStyleType));
  if (type == 0x00) {
    be.WriteRGBA(static_cast<TSWFColorFill&>(start).Color.GetRGBA());
    be.WriteRGBA(static_cast<TSWFColorFill&>(end).Color.GetRGBA());
  } else if (IsGradient(type)) {
    auto& s = static_cast<TSWFGradientFill&>(start);
    auto& e = static_cast<TSWFGradientFill&>(end);
    // Records are written pairwise, so the halves need equal counts. The one header byte holds the
    // start's spread and interpolation modes above the count: spread 1, interpolation 0 and 3
    // records give 0x43; the end's modes are not stored.
    if (s.GradientCount() != e.GradientCount())
      throw ESWFRangeError("morph gradient with " + std::to_string(s.GradientCount()) + " start and " +
                           std::to_string(e.GradientCount()) + " end records");
    be.WriteMatrix(s.Matrix.GetRec());
    be.WriteMatrix(e.Matrix.GetRec());
    be.WriteByte(static_cast<std::uint8_t>(((s.SpreadMode & 3) << 6) | ((s.InterpolationMode & 3) << 4) |
                                           s.GradientCount()));
    // Per record: start ratio and colour, then end ratio and colour; indices run from 1.
    for (int i = 1; i <= s.GradientCount(); ++i) {
      be.WriteByte(s.GradientRatio(i));
      be.WriteRGBA(s.GradientColor(i).GetRGBA());
      be.WriteByte(e.GradientRatio(i));
      be.WriteRGBA(e.GradientColor(i).GetRGBA());
    }
    if (type == 0x13) {
      be.WriteWord(static_cast<std::uint16_t>(static_cast<TSWFFocalGradientFill&>(start).FocalPoint));
      be.WriteWord(static_cast<std::uint16_t>(static_cast<TSWFFocalGradientFill&>(end).FocalPoint));
    }
  } else if (IsBitmap(type)) {
    auto& s = static_cast<TSWFImageFill&>(start);
    auto& e = static_cast<TSWFImageFill&>(end);
    // One bitmap id is stored for both halves, so the end's id is overwritten with the start's;
    // reading later gives both halves that id.
    e.BitmapId = s.BitmapId;
    be.WriteWord(s.BitmapId);
    be.WriteMatrix(s.Matrix.GetRec());
    be.WriteMatrix(e.Matrix.GetRec());
  }
}

// The type comes from Start, which the caller built together with End from the type byte it read,
// so the halves cannot differ here. An unrecognised type reads nothing.
void ReadMorphFillBody(TBitsEngine& be, TSWFFillStyle& start, TSWFFillStyle& end) {
  const std::uint8_t type = start.FillStyleType;
  if (type == 0x00) {
    static_cast<TSWFColorFill&>(start).Color.SetRGBA(be.ReadRGBA());
    static_cast<TSWFColorFill&>(end).Color.SetRGBA(be.ReadRGBA());
  } else if (IsGradient(type)) {
    auto& s = static_cast<TSWFGradientFill&>(start);
    auto& e = static_cast<TSWFGradientFill&>(end);
    s.Matrix.SetRec(be.ReadMatrix());
    e.Matrix.SetRec(be.ReadMatrix());
    const std::uint8_t b = be.ReadByte();
    // Spread and interpolation modes sit above the 4-bit count, as in a plain gradient.
    s.SpreadMode = e.SpreadMode = b >> 6;
    s.InterpolationMode = e.InterpolationMode = (b >> 4) & 3;
    // Only the low four bits count records, so each half holds at most 15.
    const int n = b & 15;
    s.SetGradientCount(n);
    e.SetGradientCount(n);
    for (int i = 1; i <= n; ++i) {
      s.GradientRatio(i) = be.ReadByte();
      s.GradientColor(i).SetHasAlpha(true);
      s.GradientColor(i).SetRGBA(be.ReadRGBA());
      e.GradientRatio(i) = be.ReadByte();
      e.GradientColor(i).SetHasAlpha(true);
      e.GradientColor(i).SetRGBA(be.ReadRGBA());
    }
    if (type == 0x13) {
      static_cast<TSWFFocalGradientFill&>(start).FocalPoint = static_cast<std::int16_t>(be.ReadWord());
      static_cast<TSWFFocalGradientFill&>(end).FocalPoint = static_cast<std::int16_t>(be.ReadWord());
    }
  } else if (IsBitmap(type)) {
    auto& s = static_cast<TSWFImageFill&>(start);
    auto& e = static_cast<TSWFImageFill&>(end);
    s.BitmapId = e.BitmapId = be.ReadWord();
    s.Matrix.SetRec(be.ReadMatrix());
    e.Matrix.SetRec(be.ReadMatrix());
  }
}

// Counts below 255 take one byte; 255 and above use the 0xFF escape and a 16-bit count, since a
// plain 0xFF byte means the escape: 300 styles are written as 0xFF then the word 300. More than
// 65535 throws ESWFRangeError.
void WriteStyleCount(TBitsEngine& be, std::size_t n, const char* what) {
  if (n < 255) {
    be.WriteByte(static_cast<std::uint8_t>(n));
    return;
  }
  if (n > 0xFFFF) throw ESWFRangeError(std::to_string(n) + " morph " + what + " styles");
  be.WriteByte(0xFF);
  be.WriteWord(static_cast<std::uint16_t>(n));
}

// minBytesEach is a lower bound on one style's size; a count the remaining bytes cannot hold is
// rejected before the caller reserves room, e.g. 1000 fill styles at 4 bytes need 4000 bytes, so
// with 100 left ESWFFormatError is thrown.
std::size_t ReadStyleCount(TBitsEngine& be, std::size_t minBytesEach, const char* what) {
  std::size_t n = be.ReadByte();
  if (n == 0xFF) n = be.ReadWord();
  if (n * minBytesEach > be.BytesLeft())
    throw ESWFFormatError(std::to_string(n) + " morph " + what + " styles cannot fit in the " +
                          std::to_string(be.BytesLeft()) + " bytes left");
  return n;
}

}  // namespace

// ---- TSWFMorphFillStyle ---------------------------------------------------------------------

TSWFMorphFillStyle::TSWFMorphFillStyle(std::uint8_t type) : Start(MakeFill(type)), End(MakeFill(type)) {}

// The type byte is already consumed: the shape's ReadFromStream passes it to the constructor.
void TSWFMorphFillStyle::ReadFromStream(TBitsEngine& be) { ReadMorphFillBody(be, *Start, *End); }

void TSWFMorphFillStyle::WriteToStream(TBitsEngine& be) {
  be.WriteByte(Start->FillStyleType);
  WriteMorphFillBody(be, *Start, *End);
}

// The halves the constructor made are replaced by deep clones, so the copy shares no fill with
// this style.
std::unique_ptr<TSWFMorphFillStyle> TSWFMorphFillStyle::Clone() const {
  auto copy = std::make_unique<TSWFMorphFillStyle>(FillStyleType());
  copy->Start = Start->Clone();
  copy->End = End->Clone();
  return copy;
}

// ---- TSWFMorphLineStyle ---------------------------------------------------------------------

void TSWFMorphLineStyle::SetFill(std::uint8_t type) {
  // Both halves get a fill of the type through GetFillStyle; only Start is marked filled, since
  // Start holds the pair's flags in the binary and XML forms alike.
  Start.GetFillStyle(type);
  End.GetFillStyle(type);
  Start.HasFillFlag = true;
}

// MinVersion uses this: a filled line with a focal gradient needs version 8.
bool TSWFMorphLineStyle::HasFocalFill() const {
  return Start.HasFillFlag && Start.FillStyle() && Start.FillStyle()->FillStyleType == 0x13;
}

std::unique_ptr<TSWFMorphLineStyle> TSWFMorphLineStyle::Clone() const {
  auto copy = std::make_unique<TSWFMorphLineStyle>();
  copy->Start.Assign(Start);
  copy->End.Assign(End);
  return copy;
}

// Widths come first in both layouts. In the LineStyle2 layout the 16 flag bits are start cap (2),
// join (2), fill flag, no horizontal scale, no vertical scale, pixel hinting, 5 zero bits, no
// close and end cap (2), all from Start; the miter limit follows only for join style 2, and a
// filled line stores its fill instead of the two colours.
void TSWFMorphLineStyle::WriteToStream(TBitsEngine& be, bool lineStyle2) {
  be.WriteWord(Start.Width);
  be.WriteWord(End.Width);
  if (lineStyle2) {
    const bool filled = Start.HasFillFlag;
    // Both halves need a fill when the flag is set, otherwise ESWFRangeError; the widths are
    // already in the stream by then.
    if (filled && (!Start.FillStyle() || !End.FillStyle()))
      throw ESWFRangeError("morph line style marked as filled has no fill");
    be.WriteBits(Start.StartCapStyle & 3u, 2);
    be.WriteBits(Start.JoinStyle & 3u, 2);
    be.WriteBit(filled);
    be.WriteBit(Start.NoHScaleFlag);
    be.WriteBit(Start.NoVScaleFlag);
    be.WriteBit(Start.PixelHintingFlag);
    be.WriteBits(0, 5);
    be.WriteBit(Start.NoClose);
    be.WriteBits(Start.EndCapStyle & 3u, 2);
    if (Start.JoinStyle == 2) be.WriteWord(FloatToFixed8(Start.MiterLimitFactor));
    if (filled) {
      be.WriteByte(Start.FillStyle()->FillStyleType);
      WriteMorphFillBody(be, *Start.GetFillStyle(-1), *End.GetFillStyle(-1));
      return;
    }
  }
  be.WriteRGBA(Start.Color.GetRGBA());
  be.WriteRGBA(End.Color.GetRGBA());
}

// Reads that layout back, setting flags on Start only; End's flag fields are neither read nor
// changed. In the second flag byte bit 2 is no close and bits 0-1 the end cap; the other five bits
// are ignored.
void TSWFMorphLineStyle::ReadFromStream(TBitsEngine& be, bool lineStyle2) {
  Start.Width = be.ReadWord();
  End.Width = be.ReadWord();
  if (lineStyle2) {
    const std::uint8_t b1 = be.ReadByte(), b2 = be.ReadByte();
    Start.StartCapStyle = b1 >> 6;
    Start.JoinStyle = (b1 >> 4) & 3;
    Start.HasFillFlag = b1 & 8;
    Start.NoHScaleFlag = b1 & 4;
    Start.NoVScaleFlag = b1 & 2;
    Start.PixelHintingFlag = b1 & 1;
    Start.NoClose = b2 & 4;
    Start.EndCapStyle = b2 & 3;
    if (Start.JoinStyle == 2) Start.MiterLimitFactor = Fixed8ToFloat(be.ReadWord());
    if (Start.HasFillFlag) {
      // SetFill builds both halves of the type read here before their bodies are read into them.
      SetFill(be.ReadByte());
      ReadMorphFillBody(be, *Start.GetFillStyle(-1), *End.GetFillStyle(-1));
      return;
    }
  }
  Start.Color.SetRGBA(be.ReadRGBA());
  End.Color.SetRGBA(be.ReadRGBA());
}

// ---- TSWFDefineMorphShape -------------------------------------------------------------------

std::size_t TSWFDefineMorphShape::CountEdges(const TSWFShapeRecordList& edges) {
  std::size_t n = 0;
  for (const auto& r : edges)
    if (r->ShapeRecType == kStraightEdgeRecord || r->ShapeRecType == kCurvedEdgeRecord) ++n;
  return n;
}

// The shape's own id goes in flagged true and each bitmap id a fill uses flagged false. Only Start
// halves are scanned, as reading and writing keep the bitmap id the same on both halves.
bool TSWFDefineMorphShape::CharacterIds(std::vector<TCharacterIdSlot>& ids) {
  ids.push_back({&CharacterId, true});
  auto bitmap = [&ids](TSWFFillStyle* f) {
    if (f && IsBitmap(f->FillStyleType)) ids.push_back({&static_cast<TSWFImageFill*>(f)->BitmapId, false});
  };
  for (auto& f : MorphFillStyles) bitmap(f->Start.get());
  for (auto& l : MorphLineStyles)
    if (l->Start.HasFillFlag) bitmap(l->Start.GetFillStyle(-1));
  return true;
}

// Extended shapes and any focal gradient, in a fill style or a filled line style, need version 8;
// anything else needs 3.
std::uint8_t TSWFDefineMorphShape::MinVersion() const {
  if (IsExtended()) return 8;
  for (const auto& f : MorphFillStyles)
    if (f->FillStyleType() == 0x13) return 8;
  for (const auto& l : MorphLineStyles)
    if (l->HasFocalFill()) return 8;
  return 3;
}

// TagCode is copied only between objects of the same dynamic type, so a plain morph shape assigned
// from a DefineMorphShape2 keeps its own code. Edges are copied and styles deep-cloned, so nothing
// is shared with the source.
void TSWFDefineMorphShape::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineMorphShape*>(&source);
  if (!s) return;
  if (typeid(*this) == typeid(source)) TagCode = s->TagCode;
  CharacterId = s->CharacterId;
  StartBounds.Assign(s->StartBounds);
  EndBounds.Assign(s->EndBounds);
  CopyShapeRecords(s->StartEdges, StartEdges);
  CopyShapeRecords(s->EndEdges, EndEdges);
  EndEdgesBitsByte = s->EndEdgesBitsByte;
  MorphFillStyles.clear();
  for (const auto& f : s->MorphFillStyles) MorphFillStyles.push_back(f->Clone());
  MorphLineStyles.clear();
  for (const auto& l : s->MorphLineStyles) MorphLineStyles.push_back(l->Clone());
}

void TSWFDefineMorphShape::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteSWFRect(StartBounds.GetSWFRect());
  be.WriteSWFRect(EndBounds.GetSWFRect());
  WriteExtraHeader(be);
  // Pads the bit-packed rectangles to a byte boundary so the offset field starts on a byte and can
  // be patched in place.
  be.FlushLastByte(true);
  TStream& stream = be.Stream();
  const std::uint64_t offsetAt = stream.Position();
  be.WriteDWord(0);  // distance to the end edges, known once the start edges are written
  WriteStyleCount(be, MorphFillStyles.size(), "fill");
  for (auto& f : MorphFillStyles) f->WriteToStream(be);
  WriteStyleCount(be, MorphLineStyles.size(), "line");
  for (auto& l : MorphLineStyles) l->WriteToStream(be, IsExtended());

  // Index widths follow the style counts and go into the byte that ReadFromStream splits into fill
  // and line widths.
  TShapeWriteState st;
  st.Format = {true, static_cast<std::uint8_t>(IsExtended() ? 4 : 3)};
  st.FillBits = StyleIndexBits(MorphFillStyles.size());
  st.LineBits = StyleIndexBits(MorphLineStyles.size());
  be.WriteBits(st.FillBits, 4);
  be.WriteBits(st.LineBits, 4);
  WriteShapeRecords(be, StartEdges, st);

  // The offset runs from the byte after the offset field to the end edges' bits byte: with the
  // field at 40 and the start edges ending at 140, 140 - 40 - 4 = 96 is written. The position
  // moves back to patch it and then returns to the end.
  const std::uint64_t end = stream.Position();
  const std::uint64_t offset = end - offsetAt - 4;
  if (offset > UINT32_MAX) throw ESWFRangeError("morph shape start edges do not fit the 32-bit offset");
  stream.SetPosition(offsetAt);
  be.WriteDWord(static_cast<std::uint32_t>(offset));
  stream.SetPosition(end);

  // The end edges' style records are written with no index fields, whatever they say: only their
  // moves. Whatever bit widths the byte before them gives (0 for new shapes), they then read the
  // same in every player.
  be.WriteByte(EndEdgesBitsByte);
  TShapeWriteState endState;
  endState.Format = st.Format;
  WriteShapeRecords(be, EndEdges, endState);
}

// ReadExtraHeader lets DefineMorphShape2 read its edge bounds and flags between the bounds and the
// offset, as WriteExtraHeader wrote them.
void TSWFDefineMorphShape::ReadFromStream(TBitsEngine& be) {
  const std::uint64_t start = be.Position();
  CharacterId = be.ReadWord();
  StartBounds.SetRect(be.ReadRect());
  EndBounds.SetRect(be.ReadRect());
  ReadExtraHeader(be);
  const std::uint32_t offset = be.ReadDWord();
  // Taken right after the offset field, the same point the writer measured from.
  const std::uint64_t endEdgesAt = be.Position() + offset;

  MorphFillStyles.clear();
  // For the bound check each fill style counts as at least 4 bytes and each line style as at least
  // 10.
  std::size_t n = ReadStyleCount(be, 4, "fill");
  MorphFillStyles.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The type byte read here picks the fill classes of both halves before their bodies are read.
    auto f = std::make_unique<TSWFMorphFillStyle>(be.ReadByte());
    f->ReadFromStream(be);
    MorphFillStyles.push_back(std::move(f));
  }
  MorphLineStyles.clear();
  n = ReadStyleCount(be, 10, "line");
  MorphLineStyles.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto l = std::make_unique<TSWFMorphLineStyle>();
    l->ReadFromStream(be, IsExtended());
    MorphLineStyles.push_back(std::move(l));
  }

  const TShapeStyleFormat fmt{true, static_cast<std::uint8_t>(IsExtended() ? 4 : 3)};
  // The high nibble is the fill index width, the low nibble the line index width.
  std::uint8_t bits = be.ReadByte();
  StartEdges.clear();
  ReadShapeRecords(be, StartEdges, bits >> 4, bits & 15, fmt);
  // The end edges start where the offset says when it points ahead (bytes in between are not
  // part of any record); a zero or backward offset is ignored.
  if (offset != 0 && endEdgesAt > be.Position() && endEdgesAt <= be.Position() + be.BytesLeft())
    be.Skip(endEdgesAt - be.Position());
  // The end edges' own bits byte is kept in EndEdgesBitsByte so writing and XML give it back
  // unchanged.
  bits = EndEdgesBitsByte = be.ReadByte();
  EndEdges.clear();
  ReadShapeRecords(be, EndEdges, bits >> 4, bits & 15, fmt);
  // With a nonzero BodySize, bytes left after the end edges are skipped so the stream stops at the
  // body's end.
  const std::uint64_t bodyEnd = start + BodySize;
  if (BodySize > 0 && be.Position() < bodyEnd) be.Skip(bodyEnd - be.Position());
}

// ---- TSWFDefineMorphShape2 ------------------------------------------------------------------

void TSWFDefineMorphShape2::Assign(const TBasedSWFObject& source) {
  // TagCode becomes 84 whatever the source is. From a plain DefineMorphShape the edge bounds take
  // its outer bounds, as it has none of its own; the stroke flags stay as they were, and
  // WriteExtraHeader recomputes them anyway.
  TSWFDefineMorphShape::Assign(source);
  TagCode = 84;
  if (auto* s = dynamic_cast<const TSWFDefineMorphShape2*>(&source)) {
    StartEdgeBounds.Assign(s->StartEdgeBounds);
    EndEdgeBounds.Assign(s->EndEdgeBounds);
    UsesNonScalingStrokes = s->UsesNonScalingStrokes;
    UsesScalingStrokes = s->UsesScalingStrokes;
  } else if (auto* m = dynamic_cast<const TSWFDefineMorphShape*>(&source)) {
    StartEdgeBounds.Assign(m->StartBounds);
    EndEdgeBounds.Assign(m->EndBounds);
  }
}

// Bit 1 of the flags byte is non-scaling strokes, bit 0 scaling strokes; other bits are ignored.
void TSWFDefineMorphShape2::ReadExtraHeader(TBitsEngine& be) {
  StartEdgeBounds.SetRect(be.ReadRect());
  EndEdgeBounds.SetRect(be.ReadRect());
  const std::uint8_t flags = be.ReadByte();
  UsesNonScalingStrokes = flags & 2;
  UsesScalingStrokes = flags & 1;
}

// The stroke flags are recomputed from the line styles, not written as held: a line with either
// no-scale flag sets non-scaling, any other line sets scaling. One plain and one NoHScaleFlag line
// give 2 + 1 = 3; no line styles give 0.
void TSWFDefineMorphShape2::WriteExtraHeader(TBitsEngine& be) {
  be.WriteSWFRect(StartEdgeBounds.GetSWFRect());
  be.WriteSWFRect(EndEdgeBounds.GetSWFRect());
  UsesNonScalingStrokes = false;
  UsesScalingStrokes = false;
  for (const auto& l : MorphLineStyles) {
    if (l->Start.NoHScaleFlag || l->Start.NoVScaleFlag) UsesNonScalingStrokes = true;
    else UsesScalingStrokes = true;
  }
  be.WriteByte(static_cast<std::uint8_t>(UsesNonScalingStrokes * 2 + UsesScalingStrokes));
}

// ---- XML form --------------------------------------------------------------------------------
//
// Fills and line styles hold both halves: "StartColor"/"EndColor", "StartMatrix"/"EndMatrix",
// gradients as "Start" and "End" children (each its matrix and records), "StartWidth"/"EndWidth".
// The start and end edges are the children of "StartShape" and "EndShape", whose attributes are
// the bounds; DefineMorphShape2 keeps its edge bounds apart in "StartEdgeBounds" and
// "EndEdgeBounds".

namespace {

// The same record format the binary body uses.
TShapeStyleFormat MorphRecordFormat(bool extended) { return {true, static_cast<std::uint8_t>(extended ? 4 : 3)}; }

// The element name comes from the fill type, and a type without one throws ESWFRangeError.
// Gradients keep their modes once, from the start, plus a "Start" and an "End" child each with its
// focal point (focal type only), matrix and records; bitmaps keep one "ID", the start's.
void WriteMorphFillXML(TXMLNode& parent, TSWFFillStyle& start, TSWFFillStyle& end) {
  const std::uint8_t type = start.FillStyleType;
  const char* name = FillStyleXMLName(type);
  if (!*name) throw ESWFRangeError("fill style type " + std::to_string(type) + " has no XML name");
  TXMLNode node = parent.AddChild(name);
  if (type == 0x00) {
    WriteFillColorXML(node, "StartColor", static_cast<TSWFColorFill&>(start).Color, true);
    WriteFillColorXML(node, "EndColor", static_cast<TSWFColorFill&>(end).Color, true);
  } else if (IsGradient(type)) {
    auto& s = static_cast<TSWFGradientFill&>(start);
    WriteGradientModesXML(node, s, type == 0x13);  // the pair's modes are the start's
    for (TSWFGradientFill* half : {&s, &static_cast<TSWFGradientFill&>(end)}) {
      TXMLNode child = node.AddChild(half == &s ? "Start" : "End");
      if (type == 0x13) WriteFocalPointXML(child, static_cast<TSWFFocalGradientFill&>(*half));
      WriteXMLMatrix(child, half->Matrix);
      WriteGradientRecordsXML(child, *half);
    }
  } else if (IsBitmap(type)) {
    node.SetAttributeInt("ID", static_cast<TSWFImageFill&>(start).BitmapId);
    WriteXMLMatrix(node, static_cast<TSWFImageFill&>(start).Matrix, "StartMatrix");
    WriteXMLMatrix(node, static_cast<TSWFImageFill&>(end).Matrix, "EndMatrix");
  }
}

// Reads both halves into fills of the type the element's name gives (the caller made them).
void ReadMorphFillXML(const TXMLNode& node, TSWFFillStyle& start, TSWFFillStyle& end) {
  // Attributes and children are checked against the names this kind of fill uses before its values
  // are read.
  const std::uint8_t type = start.FillStyleType;
  if (type == 0x00) {
    CheckXMLAttributes(node, {"StartColor", "EndColor"});
    XMLChildElements(node, {});
    ReadFillColorXML(node, "StartColor", static_cast<TSWFColorFill&>(start).Color, true);
    ReadFillColorXML(node, "EndColor", static_cast<TSWFColorFill&>(end).Color, true);
  } else if (IsGradient(type)) {
    CheckXMLAttributes(node, {"SpreadMode", "InterpolationMode"});
    XMLChildElements(node, {"Start", "End"});
    auto& s = static_cast<TSWFGradientFill&>(start);
    auto& e = static_cast<TSWFGradientFill&>(end);
    ReadGradientModesXML(node, s, type == 0x13);
    // The end takes the start's modes, matching the single mode byte of the binary form.
    e.SpreadMode = s.SpreadMode;
    e.InterpolationMode = s.InterpolationMode;
    for (TSWFGradientFill* half : {&s, &e}) {
      TXMLNode child = node.FirstChild(half == &s ? "Start" : "End");
      if (!child) XMLFail(node, "a morph gradient has a \"Start\" and an \"End\" child");
      if (type == 0x13) {
        CheckXMLAttributes(child, {"FocalPoint"});
        ReadFocalPointXML(child, static_cast<TSWFFocalGradientFill&>(*half));
      } else {
        CheckXMLAttributes(child, {});
      }
      half->Matrix = ReadXMLMatrix(child);
      ReadGradientRecordsXML(child, *half);
    }
    // Unequal counts are refused here because the binary writer pairs records one to one and would
    // throw later.
    if (s.GradientCount() != e.GradientCount())
      XMLFail(node, "the start and the end of a morph gradient hold the same number of records (" +
                        std::to_string(s.GradientCount()) + " and " + std::to_string(e.GradientCount()) + " here)");
  } else if (IsBitmap(type)) {
    CheckXMLAttributes(node, {"ID"});
    XMLChildElements(node, {"StartMatrix", "EndMatrix"});
    auto& s = static_cast<TSWFImageFill&>(start);
    auto& e = static_cast<TSWFImageFill&>(end);
    s.BitmapId = e.BitmapId = ReadXMLInt<std::uint16_t>(node, "ID");
    s.Matrix = ReadXMLMatrix(node, "StartMatrix");
    e.Matrix = ReadXMLMatrix(node, "EndMatrix");
  }
}

// Maps the element name back to a fill type; a negative result means the name is no fill style.
std::uint8_t MorphFillType(const TXMLNode& node) {
  int type = FillStyleTypeFromXMLName(node.Name());
  if (type < 0) XMLFail(node, "unknown fill style");
  return static_cast<std::uint8_t>(type);
}

// A filled LineStyle2 writes its fill as the only child and no colours; any other line writes
// "StartColor" and "EndColor". A set fill flag with a half missing throws ESWFRangeError.
void WriteMorphLineXML(TXMLNode& parent, TSWFMorphLineStyle& line, bool extended) {
  TXMLNode node = parent.AddChild(extended ? "Style2" : "Style");
  WriteXMLCoord(node, "StartWidth", line.Start.Width);
  WriteXMLCoord(node, "EndWidth", line.End.Width);
  if (extended) {
    WriteLineStyle2FlagsXML(node, line.Start);
    if (line.Start.HasFillFlag) {
      if (!line.Start.FillStyle() || !line.End.FillStyle()) throw ESWFRangeError("morph line style marked as filled has no fill");
      WriteMorphFillXML(node, *line.Start.FillStyle(), *line.End.FillStyle());
      return;
    }
  }
  WriteFillColorXML(node, "StartColor", line.Start.Color, true);
  WriteFillColorXML(node, "EndColor", line.End.Color, true);
}

// The element must be named for this shape's kind. HasFillFlag is read only for extended shapes,
// so in a plain shape any child element fails with the message about HasFillFlag.
std::unique_ptr<TSWFMorphLineStyle> ReadMorphLineXML(const TXMLNode& node, bool extended) {
  const char* expected = extended ? "Style2" : "Style";
  if (node.Name() != expected) XMLFail(node, std::string("this morph shape's line styles are \"") + expected + "\" elements");
  auto line = std::make_unique<TSWFMorphLineStyle>();
  if (extended) {
    CheckXMLAttributes(node, {"StartWidth", "EndWidth", "HasFillFlag", "StartCapStyle", "EndCapStyle", "CapStyle",
                              "JoinStyle", "NoClose", "NoHScaleFlag", "NoVScaleFlag", "PixelHintingFlag",
                              "MiterLimitFactor", "StartColor", "EndColor"});
  } else {
    CheckXMLAttributes(node, {"StartWidth", "EndWidth", "StartColor", "EndColor"});
  }
  line->Start.Width = ReadLineWidthXML(node, "StartWidth");
  line->End.Width = ReadLineWidthXML(node, "EndWidth");
  std::vector<TXMLNode> children = XMLChildElements(node);
  if (extended) ReadLineStyle2FlagsXML(node, line->Start);
  if (line->Start.HasFillFlag) {
    // A filled line holds exactly one fill element and no colour attributes; SetFill makes both
    // halves of that element's type before they are read.
    if (children.size() != 1) XMLFail(node, "a filled line style holds exactly one fill element");
    if (node.HasAttribute("StartColor") || node.HasAttribute("EndColor")) XMLFail(node, "a filled line style has no colours");
    line->SetFill(MorphFillType(children[0]));
    ReadMorphFillXML(children[0], *line->Start.FillStyle(), *line->End.FillStyle());
    return line;
  }
  if (!children.empty()) XMLFail(children[0], "a fill needs \"HasFillFlag\" on its line style");
  ReadFillColorXML(node, "StartColor", line->Start.Color, true);
  ReadFillColorXML(node, "EndColor", line->End.Color, true);
  return line;
}

// The child must exist and carry only the four bound attributes and no children.
TSWFRect ReadRectChildXML(const TXMLNode& node, std::string_view name) {
  TXMLNode child = node.FirstChild(name);
  if (!child) XMLFail(node, "\"" + std::string(name) + "\" is missing");
  CheckXMLAttributes(child, {"XMin", "YMin", "XMax", "YMax"});
  XMLChildElements(child, {});
  return ReadXMLRect(child);
}

}  // namespace

// Children in order: the edge bounds (DefineMorphShape2 only), FillStyles and LineStyles when not
// empty, then StartShape and EndShape with their bounds as attributes.
void TSWFDefineMorphShape::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  const bool extended = IsExtended();
  node.SetAttributeInt("ID", CharacterId);
  if (auto* shape2 = dynamic_cast<TSWFDefineMorphShape2*>(this)) {
    TXMLNode start = node.AddChild("StartEdgeBounds");
    WriteXMLRect(start, shape2->StartEdgeBounds);
    TXMLNode end = node.AddChild("EndEdgeBounds");
    WriteXMLRect(end, shape2->EndEdgeBounds);
  }
  if (!MorphFillStyles.empty()) {
    TXMLNode fills = node.AddChild("FillStyles");
    for (auto& f : MorphFillStyles) WriteMorphFillXML(fills, *f->Start, *f->End);
  }
  if (!MorphLineStyles.empty()) {
    TXMLNode lines = node.AddChild("LineStyles");
    for (auto& l : MorphLineStyles) WriteMorphLineXML(lines, *l, extended);
  }
  TXMLNode start = node.AddChild("StartShape");
  WriteXMLRect(start, StartBounds);
  WriteShapeRecordsXML(start, StartEdges, MorphRecordFormat(extended));
  TXMLNode end = node.AddChild("EndShape");
  WriteXMLRect(end, EndBounds);
  if (EndEdgesBitsByte != 0) end.SetAttributeInt("IndexBits", EndEdgesBitsByte);  // as the file had it
  WriteShapeRecordsXML(end, EndEdges, MorphRecordFormat(extended));
}

// Missing FillStyles or LineStyles give empty lists; StartShape and EndShape are required, and an
// absent IndexBits reads as 0, the value WriteToXML leaves out.
void TSWFDefineMorphShape::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  const bool extended = IsExtended();
  CheckXMLAttributes(node, {"ID"});
  // Edge bound elements are allowed only for extended shapes.
  if (extended) XMLChildElements(node, {"StartEdgeBounds", "EndEdgeBounds", "FillStyles", "LineStyles", "StartShape", "EndShape"});
  else XMLChildElements(node, {"FillStyles", "LineStyles", "StartShape", "EndShape"});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  if (auto* shape2 = dynamic_cast<TSWFDefineMorphShape2*>(this)) {
    shape2->StartEdgeBounds = ReadRectChildXML(node, "StartEdgeBounds");
    shape2->EndEdgeBounds = ReadRectChildXML(node, "EndEdgeBounds");
  }
  MorphFillStyles.clear();
  if (TXMLNode fills = node.FirstChild("FillStyles")) {
    CheckXMLAttributes(fills, {});
    for (const TXMLNode& child : XMLChildElements(fills)) {
      auto f = std::make_unique<TSWFMorphFillStyle>(MorphFillType(child));
      ReadMorphFillXML(child, *f->Start, *f->End);
      MorphFillStyles.push_back(std::move(f));
    }
  }
  MorphLineStyles.clear();
  if (TXMLNode lines = node.FirstChild("LineStyles")) {
    CheckXMLAttributes(lines, {});
    for (const TXMLNode& child : XMLChildElements(lines)) MorphLineStyles.push_back(ReadMorphLineXML(child, extended));
  }
  TXMLNode start = node.FirstChild("StartShape");
  TXMLNode end = node.FirstChild("EndShape");
  if (!start || !end) XMLFail(node, "a morph shape needs its \"StartShape\" and \"EndShape\"");
  CheckXMLAttributes(start, {"XMin", "YMin", "XMax", "YMax"});
  StartBounds = ReadXMLRect(start);
  StartEdges.clear();
  ReadShapeRecordsXML(start, StartEdges, MorphRecordFormat(extended));
  CheckXMLAttributes(end, {"XMin", "YMin", "XMax", "YMax", "IndexBits"});
  EndBounds = ReadXMLRect(end);
  EndEdgesBitsByte = ReadXMLIntOr<std::uint8_t>(end, "IndexBits", 0);
  EndEdges.clear();
  ReadShapeRecordsXML(end, EndEdges, MorphRecordFormat(extended));
}

}  // namespace glint
