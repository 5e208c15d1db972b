// Static text (DefineText, DefineText2: records of glyph indexes into a font with their advances)
// and text fields (DefineEditText, laid out by the player).
//
// Strings are UTF-8 inside the library; SWFVersion tells DefineEditText whether the file stores
// UTF-8 (6 and later) or the 8-bit code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/tags/SWFObject.h"

namespace glint {

struct TSWFGlyphEntry {
  std::uint16_t GlyphIndex = 0;
  std::int32_t GlyphAdvance = 0;  // twips
  bool operator==(const TSWFGlyphEntry&) const = default;
};

class TSWFTextRecord {
 public:
  void Assign(const TSWFTextRecord& source);

  void SetFontID(std::uint16_t id) { FontID = id; HasFont = true; }
  void SetTextHeight(std::uint16_t h) { TextHeight = h; HasFont = true; }
  void SetXOffset(std::int32_t x) { XOffset = x; HasXOffset = true; }
  void SetYOffset(std::int32_t y) { YOffset = y; HasYOffset = true; }
  // Created on first access, which sets HasColor.
  TSWFRGBA& TextColor();
  const TSWFRGBA* TextColorIfAny() const { return color_.get(); }

  std::vector<TSWFGlyphEntry> GlyphEntries;
  std::uint16_t FontID = 0;
  std::uint16_t TextHeight = 0;
  std::int32_t XOffset = 0, YOffset = 0;  // written as signed 16-bit
  bool HasFont = false, HasColor = false, HasXOffset = false, HasYOffset = false;
  bool HasAlpha = false;  // set by the tag before writing

 private:
  std::unique_ptr<TSWFRGBA> color_;
};

class TSWFDefineText : public TSWFObject {
 public:
  TSWFDefineText() : TSWFObject(11) {}
  void Assign(const TBasedSWFObject& source) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override;
  // Records until the end byte; counts are checked against the body.
  void ReadFromStream(TBitsEngine& be) override;
  // GlyphBits and AdvanceBits are raised to what the entries need. A record of more than 255 glyphs
  // is written as several records, each one after the first starting at the X where the previous
  // one ended. Offsets beyond 16 bits throw ESWFRangeError.
  void WriteTagBody(TBitsEngine& be) override;
  // "ID", the bounds, "GlyphBits" and "AdvanceBits" as written, the "Matrix" child and one
  // "TextRecord" per record with its "Glyph" entries.
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  TSWFTextRecord& AddTextRecord() { return *TextRecords.emplace_back(std::make_unique<TSWFTextRecord>()); }

  std::uint8_t AdvanceBits = 0;
  std::uint16_t CharacterId = 0;
  std::uint8_t GlyphBits = 0;
  bool HasAlpha = false;
  TSWFRect TextBounds;
  TSWFMatrix TextMatrix;
  std::vector<std::unique_ptr<TSWFTextRecord>> TextRecords;

 protected:
  TSWFDefineText(std::uint16_t code, bool hasAlpha) : TSWFObject(code), HasAlpha(hasAlpha) {}

 private:
  // Raises GlyphBits and AdvanceBits to what the entries need.
  void FitFieldWidths();
};

class TSWFDefineText2 : public TSWFDefineText {
 public:
  TSWFDefineText2() : TSWFDefineText(33, true) {}
  std::uint8_t MinVersion() const override { return 3; }
};

class TSWFDefineEditText : public TSWFObject {
 public:
  TSWFDefineEditText() : TSWFObject(37) {}
  void Assign(const TBasedSWFObject& source) override;
  void SetSWFVersion(std::uint8_t version) override { SWFVersion = version; }
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&CharacterId, true});
    if (HasFont) ids.push_back({&FontID, false});
    return true;
  }
  std::uint8_t MinVersion() const override { return AutoSize ? 6 : 4; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  // The flags, font, colour, lengths and variable as attributes, "Layout" with HasLayout, and
  // "Value" (the text, present exactly when HasText) with HasText.
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  // Created on first access, which sets HasTextColor.
  TSWFRGBA& TextColor();

  std::uint8_t Align = 0;  // 0 left, 1 right, 2 center, 3 justify
  bool AutoSize = false, Border = false, HasFont = false, HasLayout = false, HasMaxLength = false;
  bool HasText = false, HasTextColor = false, HTML = false, Multiline = false, NoSelect = false;
  bool Password = false, ReadOnly = false, UseOutlines = false, WordWrap = false;
  TSWFRect Bounds;
  std::uint16_t CharacterId = 0;
  std::uint16_t FontHeight = 0;
  std::uint16_t FontID = 0;
  std::uint16_t Indent = 0, Leading = 0, LeftMargin = 0, RightMargin = 0;
  std::uint16_t MaxLength = 0;
  std::string InitialText;         // UTF-8
  std::u16string WideInitialText;  // written instead of InitialText when not empty
  std::string VariableName;        // UTF-8
  std::uint8_t SWFVersion = 6;

 private:
  std::unique_ptr<TSWFRGBA> color_;
};

}  // namespace glint
