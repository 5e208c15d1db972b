/*
 * Reads and writes the DefineShape to DefineShape4 tags in binary and XML form. StyleFormat turns
 * the tag code into a TShapeStyleFormat, and every read and write path passes it to the
 * style-array and shape-record codecs; HasAlpha is overwritten to match it. The binary body is the
 * ID, the bounds, an extra header that only DefineShape4 fills in (edge bounds and stroke flags),
 * the style arrays, two 4-bit index widths, and then the records. CharacterIds collects pointers
 * to the shape's own ID and to each bitmap ID that its fills reference.
 */
#include "swf/tags/ShapeTags.h"

#include <typeinfo>

#include "platform/XMLDocument.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

// Codes 22, 32 and 83 give 2, 3 and 8; code 2 and any other code fall to 1.
std::uint8_t TSWFDefineShape::MinVersion() const {
  switch (TagCode) {
    case 22: return 2;
    case 32: return 3;
    case 83: return 8;
    default: return 1;
  }
}

TShapeStyleFormat TSWFDefineShape::StyleFormat() const {
  // Players take the colour format from the tag code (RGB up to DefineShape2, RGBA from
  // DefineShape3), so the code decides it for the known codes.
  TShapeStyleFormat fmt;
  // For a code outside the four known ones, the result is the default ShapeVersion 3 with the
  // object's own HasAlpha.
  fmt.HasAlpha = HasAlpha;
  switch (TagCode) {
    case 2: fmt = {false, 1}; break;
    case 22: fmt = {false, 2}; break;
    case 32: fmt = {true, 3}; break;
    case 83: fmt = {true, 4}; break;
    default: break;
  }
  return fmt;
}

namespace {

// Only image fills carry a bitmap ID. dynamic_cast of a null or non-image fill yields null, so
// those fills add nothing.
void AddFillBitmap(TSWFFillStyle* fill, std::vector<TCharacterIdSlot>& ids) {
  if (auto* image = dynamic_cast<TSWFImageFill*>(fill)) ids.push_back({&image->BitmapId, false});
}

void AddStyleBitmaps(const TSWFFillStyleList& fills, const TSWFLineStyleList& lines,
                     std::vector<TCharacterIdSlot>& ids) {
  for (const auto& fill : fills) AddFillBitmap(fill.get(), ids);
  // A line style adds a bitmap only when it is a LINESTYLE2 with HasFillFlag on. A plain
  // LINESTYLE, or a fill kept while the flag is off, is skipped.
  for (const auto& line : lines)
    if (auto* line2 = dynamic_cast<TSWFLineStyle2*>(line.get()); line2 && line2->HasFillFlag)
      AddFillBitmap(line2->FillStyle(), ids);
}

}  // namespace

bool TSWFDefineShape::CharacterIds(std::vector<TCharacterIdSlot>& ids) {
  ids.push_back({&CharacterId, true});
  AddStyleBitmaps(FillStyles, LineStyles, ids);
  // These empty lists are used when a style change holds only one of the two new-style lists, so
  // AddStyleBitmaps always receives two references.
  static const TSWFFillStyleList kNoFills;
  static const TSWFLineStyleList kNoLines;
  for (const auto& record : Edges) {
    auto* change = dynamic_cast<TSWFStyleChangeRecord*>(record.get());
    if (!change || !change->StateNewStyles) continue;
    const TSWFFillStyleList* fills = change->NewFillStylesIfAny();
    const TSWFLineStyleList* lines = change->NewLineStylesIfAny();
    AddStyleBitmaps(fills ? *fills : kNoFills, lines ? *lines : kNoLines, ids);
  }
  return true;
}

void TSWFDefineShape::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineShape*>(&source);
  if (!s) return;
  // TagCode is copied only when both objects have the same dynamic class. For example, assigning a
  // DefineShape3 into a DefineShape4 keeps code 83 and therefore the DefineShape4 format.
  if (typeid(*this) == typeid(source)) TagCode = s->TagCode;
  CharacterId = s->CharacterId;
  ShapeBounds.Assign(s->ShapeBounds);
  HasAlpha = s->HasAlpha;
  CopyShapeRecords(s->Edges, Edges);
  CopyLineStyles(s->LineStyles, LineStyles);
  CopyFillStyles(s->FillStyles, FillStyles);
}

void TSWFDefineShape::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteSWFRect(ShapeBounds.GetSWFRect());
  WriteExtraHeader(be);
  TShapeWriteState st;
  st.Format = StyleFormat();
  // The stored flag is made to agree with the format derived from the tag code before anything is
  // encoded.
  HasAlpha = st.Format.HasAlpha;
  WriteStyleArrays(be, FillStyles, LineStyles, st.Format);
  // The widths come from the top-level list sizes only. They are packed into one byte (fill nibble
  // high) and also passed in st, so that the records use the same widths.
  st.FillBits = StyleIndexBits(FillStyles.size());
  st.LineBits = StyleIndexBits(LineStyles.size());
  be.WriteBits(st.FillBits, 4);
  be.WriteBits(st.LineBits, 4);
  WriteShapeRecords(be, Edges, st);
}

void TSWFDefineShape::ReadFromStream(TBitsEngine& be) {
  std::uint64_t start = be.Position();
  CharacterId = be.ReadWord();
  ShapeBounds.SetRect(be.ReadRect());
  ReadExtraHeader(be);
  TShapeStyleFormat fmt = StyleFormat();
  HasAlpha = fmt.HasAlpha;
  ReadStyleArrays(be, FillStyles, LineStyles, fmt);
  // The high nibble is the fill index width and the low nibble the line width; for example 0x21
  // gives 2 fill bits and 1 line bit.
  std::uint8_t bits = be.ReadByte();
  Edges.clear();
  ReadShapeRecords(be, Edges, bits >> 4, bits & 15, fmt);
  // Bytes left after the end record are skipped when the body size is known. For example, start
  // 100, BodySize 40 and position 137 skip 3 bytes. Nothing is skipped when BodySize is 0 or the
  // reader is already at or past the end.
  std::uint64_t end = start + BodySize;
  if (BodySize > 0 && be.Position() < end) be.Skip(end - be.Position());
}

void TSWFDefineShape::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  TShapeStyleFormat fmt = StyleFormat();
  node.SetAttributeInt("ID", CharacterId);
  WriteXMLRect(node, ShapeBounds);
  WriteExtraXML(node);
  WriteStyleArraysXML(node, FillStyles, LineStyles, fmt, "FillStyles", "LineStyles");
  // Without records there is no "Edges" child; reading then yields an empty list.
  if (!Edges.empty()) {
    TXMLNode edges = node.AddChild("Edges");
    WriteShapeRecordsXML(edges, Edges, fmt);
  }
}

void TSWFDefineShape::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Only DefineShape4 accepts the stroke-flag attributes and the "EdgeBounds" child. The check
  // runs before any value is read, so an unknown name fails first.
  const bool four = TagCode == 83;
  if (four) {
    CheckXMLAttributes(node, {"ID", "XMin", "YMin", "XMax", "YMax", "UsesNonScalingStrokes", "UsesScalingStrokes"});
    XMLChildElements(node, {"EdgeBounds", "FillStyles", "LineStyles", "Edges"});
  } else {
    CheckXMLAttributes(node, {"ID", "XMin", "YMin", "XMax", "YMax"});
    XMLChildElements(node, {"FillStyles", "LineStyles", "Edges"});
  }
  TShapeStyleFormat fmt = StyleFormat();
  HasAlpha = fmt.HasAlpha;
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  ShapeBounds = ReadXMLRect(node);
  ReadExtraXML(node);
  ReadStyleArraysXML(node, FillStyles, LineStyles, fmt, "FillStyles", "LineStyles");
  // Cleared first so that a missing "Edges" child leaves no records from an earlier state.
  Edges.clear();
  if (TXMLNode edges = node.FirstChild("Edges")) {
    CheckXMLAttributes(edges, {});
    ReadShapeRecordsXML(edges, Edges, fmt);
  }
}

void TSWFDefineShape4::Assign(const TBasedSWFObject& source) {
  TSWFDefineShape::Assign(source);
  // The edge bounds and stroke flags are copied only from another DefineShape4; any other source
  // leaves them as they were.
  if (auto* s = dynamic_cast<const TSWFDefineShape4*>(&source)) {
    EdgeBounds.Assign(s->EdgeBounds);
    UsesNonScalingStrokes = s->UsesNonScalingStrokes;
    UsesScalingStrokes = s->UsesScalingStrokes;
  }
}

void TSWFDefineShape4::ReadExtraHeader(TBitsEngine& be) {
  EdgeBounds.SetRect(be.ReadRect());
  std::uint8_t flags = be.ReadByte();
  // Bit 1 is the non-scaling flag and bit 0 the scaling flag; the other bits of the byte are
  // ignored.
  UsesNonScalingStrokes = flags & 2;
  UsesScalingStrokes = flags & 1;
}

void TSWFDefineShape4::WriteExtraHeader(TBitsEngine& be) {
  be.WriteSWFRect(EdgeBounds.GetSWFRect());
  // The flags are recomputed from the line styles before writing, so values that were read or set
  // by hand are replaced.
  UpdateStrokeFlags();
  be.WriteByte(static_cast<std::uint8_t>(UsesNonScalingStrokes * 2 + UsesScalingStrokes));
}

void TSWFDefineShape4::WriteExtraXML(TXMLNode& node) {
  UpdateStrokeFlags();
  node.SetAttributeBool("UsesNonScalingStrokes", UsesNonScalingStrokes);
  node.SetAttributeBool("UsesScalingStrokes", UsesScalingStrokes);
  TXMLNode edgeBounds = node.AddChild("EdgeBounds");
  WriteXMLRect(edgeBounds, EdgeBounds);
}

void TSWFDefineShape4::ReadExtraXML(const TXMLNode& node) {
  UsesNonScalingStrokes = ReadXMLBool(node, "UsesNonScalingStrokes");
  UsesScalingStrokes = ReadXMLBool(node, "UsesScalingStrokes");
  TXMLNode edgeBounds = node.FirstChild("EdgeBounds");
  if (!edgeBounds) XMLFail(node, "a DefineShape4 needs its \"EdgeBounds\"");
  CheckXMLAttributes(edgeBounds, {"XMin", "YMin", "XMax", "YMax"});
  XMLChildElements(edgeBounds, {});
  EdgeBounds = ReadXMLRect(edgeBounds);
}

// A style that is not a LINESTYLE2, or that has neither no-scale flag, counts as scaling. For
// example, one LINESTYLE2 with NoHScaleFlag plus one plain style sets both flags. An empty list
// leaves both flags false.
void TSWFDefineShape4::UpdateStrokeFlags() {
  UsesNonScalingStrokes = false;
  UsesScalingStrokes = false;
  for (const auto& l : LineStyles) {
    auto* l2 = dynamic_cast<const TSWFLineStyle2*>(l.get());
    if (l2 && (l2->NoHScaleFlag || l2->NoVScaleFlag)) UsesNonScalingStrokes = true;
    else UsesScalingStrokes = true;
  }
}

}  // namespace glint
