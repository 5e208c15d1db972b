// Font tags: glyph fonts (DefineFont with DefineFontInfo/DefineFontInfo2), fonts with codes and
// layout (DefineFont2, DefineFont3), advanced anti-aliasing zones (DefineFontAlignZones) and the
// text rendering settings of a text field (CSMTextSettings).
//
// Names are UTF-8 inside the library. SWF 6 and later store them as UTF-8; older files store them in
// the 8-bit code page (platform/CodePages). SWFVersion tells the tag which file it belongs to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "swf/tags/SWFObject.h"
#include "swf/tags/ShapeRecords.h"

namespace glint {

// One glyph outline: shape records drawn with fill style 1, no line styles.
using TSWFGlyphShapeList = std::vector<TSWFShapeRecordList>;

// Writes a font name as a length byte and its bytes (UTF-8 when utf8, else the 8-bit code page),
// cut to 255 bytes without splitting a character.
void WriteFontName(TBitsEngine& be, const std::string& name, bool utf8);
// Reads a length byte and the name; 8-bit names are converted to UTF-8 when not utf8.
std::string ReadFontName(TBitsEngine& be, bool utf8);

class TSWFDefineFont : public TSWFObject {
 public:
  TSWFDefineFont() : TSWFObject(10) {}
  void Assign(const TBasedSWFObject& source) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&FontId, true});
    return true;
  }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  // "ID" and one "Glyph" per glyph holding its records; the glyphs go to a file of kind "font"
  // when the settings say so.
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t FontId = 0;
  TSWFGlyphShapeList GlyphShapes;

 protected:
  explicit TSWFDefineFont(std::uint16_t code) : TSWFObject(code) {}
};

class TSWFDefineFontInfo : public TSWFObject {
 public:
  TSWFDefineFontInfo() : TSWFObject(13) {}
  void Assign(const TBasedSWFObject& source) override;
  void SetSWFVersion(std::uint8_t version) override { SWFVersion = version; }
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&FontId, false});
    return true;
  }
  // Codes fill the rest of the body (one per glyph of the font it describes).
  void ReadFromStream(TBitsEngine& be) override;
  // Throws ESWFRangeError for a code above 255 without WideCodes.
  void WriteTagBody(TBitsEngine& be) override;
  // "ID", "Name", the flags, one "Glyph" per code with its "Code".
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t FontId = 0;
  std::string FontName;
  bool SmallText = false, ShiftJIS = false, ANSI = false, Italic = false, Bold = false, WideCodes = false;
  std::vector<std::uint16_t> CodeTable;
  std::uint8_t SWFVersion = 6;

 protected:
  explicit TSWFDefineFontInfo(std::uint16_t code) : TSWFObject(code) {}
};

// Always UTF-8 name and 16-bit codes, with a language code.
class TSWFDefineFontInfo2 : public TSWFDefineFontInfo {
 public:
  TSWFDefineFontInfo2() : TSWFDefineFontInfo(62) { WideCodes = true; }
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 6; }

  std::uint8_t LanguageCode = 0;
};

struct TSWFKerningRecord {
  std::uint16_t KerningCode1 = 0;
  std::uint16_t KerningCode2 = 0;
  std::int16_t KerningAdjustment = 0;
  bool operator==(const TSWFKerningRecord&) const = default;
};

// DefineFont2. The glyph count is the number of codes; GlyphShapes, and with layout AdvanceTable and
// BoundsTable, have one entry per code (missing entries are written empty).
class TSWFDefineFont2 : public TSWFDefineFont {
 public:
  TSWFDefineFont2() : TSWFDefineFont(48) {}
  void Assign(const TBasedSWFObject& source) override;
  void SetSWFVersion(std::uint8_t version) override { SWFVersion = version; }
  std::uint8_t MinVersion() const override { return 3; }
  // Reads what the body holds: the code table from its stored offset, the layout parts only as far as
  // the body goes (older files end after the advances). Counts and offsets are checked against it.
  void ReadFromStream(TBitsEngine& be) override;
  // Offsets are 32-bit when there are more than 128 codes or when the glyph data does not fit 16-bit
  // offsets; WideOffsets tells which was written. Throws ESWFRangeError for codes above 255 without
  // WideCodes and for more than 65535 glyphs.
  void WriteTagBody(TBitsEngine& be) override;
  // The flags as stored (WideCodes included), the layout metrics when there is a layout, one
  // "Glyph" per code (with its advance and bounds when there is a layout), then "Kerning" records.
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::vector<std::uint16_t> CodeTable;
  std::vector<std::int16_t> AdvanceTable;
  std::vector<TSWFRect> BoundsTable;
  std::vector<TSWFKerningRecord> KerningTable;
  std::int16_t Ascent = 0, Descent = 0, Leading = 0;
  bool HasLayout = false, ShiftJIS = false, SmallText = false, ANSI = false;
  bool WideOffsets = false, WideCodes = false, Italic = false, Bold = false;
  std::string FontName;
  std::uint8_t LanguageCode = 0;
  std::uint8_t SWFVersion = 6;

 protected:
  explicit TSWFDefineFont2(std::uint16_t code) : TSWFDefineFont(code) {}
};

// The same body as DefineFont2; its glyphs and metrics are in a 20480-unit em square.
class TSWFDefineFont3 : public TSWFDefineFont2 {
 public:
  TSWFDefineFont3() : TSWFDefineFont2(75) { WideCodes = true; }
  std::uint8_t MinVersion() const override { return 8; }
};

// Align and Range are half-precision floats kept as their raw bits.
struct TSWFZoneData {
  std::uint16_t Align = 0;
  std::uint16_t Range = 0;
  bool operator==(const TSWFZoneData&) const = default;
};

struct TSWFZoneRecord {
  std::vector<TSWFZoneData> ZoneData;
  bool MaskX = false;  // bit 0 of the mask byte
  bool MaskY = false;  // bit 1
  TSWFZoneData& AddZoneData() { return ZoneData.emplace_back(); }
  bool operator==(const TSWFZoneRecord&) const = default;
};

class TSWFDefineFontAlignZones : public TSWFObject {
 public:
  TSWFDefineFontAlignZones() : TSWFObject(73) {}
  void Assign(const TBasedSWFObject& source) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&FontId, false});
    return true;
  }
  std::uint8_t MinVersion() const override { return 8; }
  void ReadFromStream(TBitsEngine& be) override;
  // Throws ESWFRangeError for a zone record of more than 255 entries.
  void WriteTagBody(TBitsEngine& be) override;
  // One "ZoneRecord" per record with "MaskX", "MaskY" and the pairs "Align1", "Range1", ...
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  TSWFZoneRecord& AddZoneRecord() { return ZoneTable.emplace_back(); }

  std::uint8_t CSMTableHint = 0;  // 0 thin, 1 medium, 2 thick
  std::uint16_t FontId = 0;
  std::vector<TSWFZoneRecord> ZoneTable;
};

class TSWFCSMTextSettings : public TSWFObject {
 public:
  TSWFCSMTextSettings() : TSWFObject(74) {}
  void Assign(const TBasedSWFObject& source) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&TextId, false});
    return true;
  }
  std::uint8_t MinVersion() const override { return 8; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t TextId = 0;
  std::uint8_t UseFlashType = 0;  // 2 bits
  std::uint8_t GridFit = 0;       // 3 bits: 0 none, 1 pixel, 2 subpixel
  float Thickness = 0;
  float Sharpness = 0;
};

}  // namespace glint
