// Morph shape tags: DefineMorphShape and DefineMorphShape2. A morph shape holds a start and an end
// shape of the same structure; a placement's ratio picks the blend a player draws. Its styles are
// pairs of the ordinary shape styles (one for the start, one for the end), written interleaved.
#pragma once

#include <memory>
#include <vector>

#include "swf/tags/SWFObject.h"
#include "swf/tags/ShapeRecords.h"

namespace glint {

// A morph fill: a start and an end fill of the same class and type. Colours are always RGBA. The
// gradient mode bits, a bitmap's ID and the record count belong to the pair and are taken from the
// start fill when written.
class TSWFMorphFillStyle {
 public:
  // Makes both fills for the type code; an unknown code throws ESWFFormatError.
  explicit TSWFMorphFillStyle(std::uint8_t type = 0x00);
  TSWFMorphFillStyle(const TSWFMorphFillStyle&) = delete;
  TSWFMorphFillStyle& operator=(const TSWFMorphFillStyle&) = delete;

  std::uint8_t FillStyleType() const { return Start->FillStyleType; }
  // Reads the body (the type byte was read by the caller and given to the constructor).
  void ReadFromStream(TBitsEngine& be);
  // Writes the type byte and the body. A gradient whose start and end record counts differ throws
  // ESWFRangeError.
  void WriteToStream(TBitsEngine& be);
  std::unique_ptr<TSWFMorphFillStyle> Clone() const;

  std::unique_ptr<TSWFFillStyle> Start, End;
};

// A morph line style: start and end width and colour; in DefineMorphShape2 also caps, join,
// scaling flags and an optional morph fill, all held by Start (End's copies are ignored; its fill
// is the end half of the morph fill).
class TSWFMorphLineStyle {
 public:
  TSWFMorphLineStyle() = default;
  TSWFMorphLineStyle(const TSWFMorphLineStyle&) = delete;
  TSWFMorphLineStyle& operator=(const TSWFMorphLineStyle&) = delete;

  void ReadFromStream(TBitsEngine& be, bool lineStyle2);
  void WriteToStream(TBitsEngine& be, bool lineStyle2);
  std::unique_ptr<TSWFMorphLineStyle> Clone() const;
  // Both fills of a filled line (selected by type; a negative type gives the current ones).
  void SetFill(std::uint8_t type);
  bool HasFocalFill() const;

  TSWFLineStyle2 Start, End;
};

using TSWFMorphFillStyleList = std::vector<std::unique_ptr<TSWFMorphFillStyle>>;
using TSWFMorphLineStyleList = std::vector<std::unique_ptr<TSWFMorphLineStyle>>;

class TSWFDefineMorphShape : public TSWFObject {
 public:
  TSWFDefineMorphShape() : TSWFDefineMorphShape(46) {}
  // XML: "ID", the children "FillStyles" and "LineStyles" (both halves of each style), and
  // "StartShape" and "EndShape" holding the bounds and the edges; DefineMorphShape2 adds
  // "StartEdgeBounds" and "EndEdgeBounds".
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  void Assign(const TBasedSWFObject& source) override;
  // 3 for DefineMorphShape, 8 for DefineMorphShape2 and for any focal gradient (fills or lines).
  std::uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  // The end edges are written with no style index bits and their style records only move the pen:
  // players take the styles from the start edges.
  void WriteTagBody(TBitsEngine& be) override;

  // The shape's ID and the bitmaps of its fills (a line's fill included).
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override;

  bool IsExtended() const { return TagCode == 84; }
  // Straight and curved edge records in a list (style changes and end records left out). A
  // player pairs the start and end edges one by one.
  static std::size_t CountEdges(const TSWFShapeRecordList& edges);

  std::uint16_t CharacterId = 0;
  TSWFRect StartBounds, EndBounds;
  TSWFShapeRecordList StartEdges, EndEdges;
  TSWFMorphFillStyleList MorphFillStyles;
  TSWFMorphLineStyleList MorphLineStyles;
  // The byte in front of the end edges (index bit widths, which players ignore there since the
  // end edges select no styles). Kept as read, so that files whose writers filled it in write
  // back unchanged; 0 for new shapes.
  std::uint8_t EndEdgesBitsByte = 0;

 protected:
  explicit TSWFDefineMorphShape(std::uint16_t code) : TSWFObject(code) {}
  virtual void ReadExtraHeader(TBitsEngine& /*be*/) {}
  virtual void WriteExtraHeader(TBitsEngine& /*be*/) {}
};

class TSWFDefineMorphShape2 : public TSWFDefineMorphShape {
 public:
  TSWFDefineMorphShape2() : TSWFDefineMorphShape(84) {}
  // From a DefineMorphShape the edge bounds become the bounds.
  void Assign(const TBasedSWFObject& source) override;

  TSWFRect StartEdgeBounds, EndEdgeBounds;
  // Recomputed from the line styles when written.
  bool UsesNonScalingStrokes = false;
  bool UsesScalingStrokes = false;

 protected:
  void ReadExtraHeader(TBitsEngine& be) override;
  void WriteExtraHeader(TBitsEngine& be) override;
};

}  // namespace glint
