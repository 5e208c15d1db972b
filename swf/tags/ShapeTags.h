// Shape tags: DefineShape 1 to 4. The body's encoding follows the tag code (alpha colours, extended
// style counts, LINESTYLE2); the class only adds DefineShape4's header.
#pragma once

#include "swf/tags/SWFObject.h"
#include "swf/tags/ShapeRecords.h"

namespace glint {

class TSWFDefineShape : public TSWFObject {
 public:
  TSWFDefineShape() : TSWFDefineShape(2, false) {}

  void Assign(const TBasedSWFObject& source) override;
  // Its own ID, then the bitmaps of its fill styles (line fills and new styles included).
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override;
  // Follows the tag code: 1, 2, 3 or 8 for DefineShape, DefineShape2, 3 and 4.
  std::uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  // "ID", the bounds as rectangle attributes, then the children "FillStyles", "LineStyles" and
  // "Edges", each when not empty (DefineShape4 adds its edge bounds and stroke flags).
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  // The record and style encoding of this tag, given by TagCode (HasAlpha only matters for codes
  // other than 2, 22, 32 and 83).
  TShapeStyleFormat StyleFormat() const;

  TSWFShapeRecordList Edges;
  TSWFFillStyleList FillStyles;
  bool HasAlpha;  // colours with alpha; made to match the tag code when written or read
  TSWFLineStyleList LineStyles;
  TSWFRect ShapeBounds;
  std::uint16_t CharacterId = 0;

 protected:
  TSWFDefineShape(std::uint16_t code, bool hasAlpha) : TSWFObject(code), HasAlpha(hasAlpha) {}
  virtual void ReadExtraHeader(TBitsEngine& /*be*/) {}
  virtual void WriteExtraHeader(TBitsEngine& /*be*/) {}
  virtual void WriteExtraXML(TXMLNode& /*node*/) {}
  virtual void ReadExtraXML(const TXMLNode& /*node*/) {}
};

class TSWFDefineShape2 : public TSWFDefineShape {
 public:
  TSWFDefineShape2() : TSWFDefineShape(22, false) {}
};

class TSWFDefineShape3 : public TSWFDefineShape {
 public:
  TSWFDefineShape3() : TSWFDefineShape(32, true) {}
};

class TSWFDefineShape4 : public TSWFDefineShape {
 public:
  TSWFDefineShape4() : TSWFDefineShape(83, true) {}
  void Assign(const TBasedSWFObject& source) override;

  TSWFRect EdgeBounds;
  // Recomputed from the line styles when written.
  bool UsesNonScalingStrokes = false;
  bool UsesScalingStrokes = false;

 protected:
  void ReadExtraHeader(TBitsEngine& be) override;
  void WriteExtraHeader(TBitsEngine& be) override;
  // A child "EdgeBounds" (rectangle attributes) and the two stroke flags.
  void WriteExtraXML(TXMLNode& node) override;
  void ReadExtraXML(const TXMLNode& node) override;

 private:
  // The stroke flags as the line styles give them.
  void UpdateStrokeFlags();
};

}  // namespace glint
