// The font a movie's texts use: a device font (name and style only; the player renders with a
// system font) or a font with embedded glyphs taken from an installed font. Texts register the
// characters they use; only those glyphs are written, as one DefineFont2 (or DefineFont3) tag.
//
// Glyph geometry is in font units of a 1024-unit em square (DefineFont3 writes it 20 times larger).
// Size is in twips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/FlashEdges.h"
#include "movie/FlashObject.h"
#include "platform/Fonts.h"
#include "swf/tags/FontTags.h"

namespace glint {

class TFlashChar {
 public:
  // A code below 256 that is not wide is an 8-bit code-page code; WideCode is its UTF-16 unit.
  TFlashChar(std::uint16_t code, bool wide);
  TFlashChar(const TFlashChar&) = delete;
  TFlashChar& operator=(const TFlashChar&) = delete;

  void Assign(const TFlashChar& other);
  void SetCode(std::uint16_t code);

  std::uint16_t Code = 0;
  std::int32_t Advance = 0;  // font units
  bool IsUsed = true;
  bool GlyphLoaded = false;
  bool IsWide = false;
  std::uint16_t WideCode = 0;
  TSWFShapeRecordList ListEdges;  // the glyph, Y downwards
  TFlashEdges& Edges() { return *edges_; }

 private:
  std::unique_ptr<TFlashEdges> edges_;
};

// Named settings of a font, for the form AddFont(name, {.Bold = true, .Size = 16}).
struct TFontOptions {
  bool Bold = false;
  bool Italic = false;
  std::uint16_t Size = 12;  // in the movie's units
  // The player draws the text with its own font of that name; no glyphs are stored. The device
  // names "_sans", "_serif" and "_typewriter" are always device fonts.
  bool AsDevice = false;
  // An embedded font whose family is not installed is refused (EFontError) instead of taking its
  // glyphs from the closest installed family.
  bool ExactFamily = false;
};

// The names players map to a font of their own: "_sans", "_serif", "_typewriter".
bool IsDeviceFontName(const std::string& name);

class TFlashFont : public TFlashIDObject {
 public:
  enum : std::uint8_t { kUsedByStatic = 1, kUsedByDynamic = 2 };
  enum : std::uint8_t { kEncodingANSI = 0, kEncodingShiftJIS = 1, kEncodingUnicode = 2 };

  // An empty device font.
  explicit TFlashFont(TFlashMovie* owner = nullptr);
  bool IsResource() const override { return true; }
  TFlashFont(TFlashMovie* owner, bool asDevice, const std::string& name, bool bold, bool italic, std::uint16_t size);

  void Assign(const TBasedSWFObject& source) override;
  // 3; 6 when the font has wide codes (texts of SWF 6 and later are Unicode); 8 for DefineFont3.
  std::uint8_t MinVersion() const override;
  void SetSWFVersion(std::uint8_t version) override { swfVersion_ = version; }
  void WriteToStream(TBitsEngine& be) override;

  // ---- characters
  // True when a new character was added; an existing one is marked used again.
  bool AddChar(std::uint16_t code);
  // UTF-8 text: as 8-bit codes while the font has no wide codes and the code page holds every
  // character, otherwise as UTF-16 units (which makes the font wide).
  void AddChars(const std::string& utf8);
  void AddChars(const std::u16string& text);
  // The character whose UTF-16 unit is `unit`, or none.
  TFlashChar* FindWideChar(std::uint16_t unit) const;
  // The first character whose Code equals `code`, or none.
  TFlashChar* FindChar(std::uint16_t code) const;
  std::size_t CharCount() const { return chars_.size(); }
  TFlashChar& Char(std::size_t i) const { return *chars_.at(i); }
  // The characters written as glyphs, in the order of their glyph indexes (ascending written code).
  std::vector<TFlashChar*> GlyphOrder() const;
  // The code a character is written with: its UTF-16 unit for wide fonts, else its 8-bit code.
  std::uint16_t WrittenCode(const TFlashChar& c) const { return UsesWideCodes() ? c.WideCode : c.Code; }
  bool UsesWideCodes() const;

  // Kerning pairs by UTF-16 unit, in font units; written with UseKerning when both are used.
  void AddKerning(std::uint16_t unit1, std::uint16_t unit2, std::int16_t adjustment);

  // ---- metrics and glyphs from the installed font
  // True when no installed family has the font's name, so that its glyphs and metrics come from
  // the closest match (a note says so on stderr when glyphs are first taken from it). Device fonts
  // answer false: the player picks their font.
  bool IsFallback() const;
  // The installed family the glyphs come from.
  std::string InstalledFamily() const;
  void CalcMetrics();
  void LoadGlyphs();
  // Width and height of the text in twips at Size.
  TTextExtent TextExtent(const std::u16string& text);
  // round(value / 1024 * Size), half to even.
  std::int32_t EMToTwips(std::int32_t value) const;

  // ---- settings
  void SetHasLayout(bool value);
  bool HasLayout() const { return hasLayout_; }
  // Size in the owner's units (pixels or twips); stored in twips.
  void SetSize(std::uint16_t size);
  std::uint16_t GetSize() const;
  std::uint16_t Size() const { return size_; }
  void SetCharSet(std::uint8_t charSet);
  std::uint8_t CharSet() const { return charSet_; }
  // Takes name, weight, italic and size (the request's |Height|, in the owner's units) from a request.
  void SetLogFont(const TFontRequest& request);
  // The request for the installed font at a 1024-unit em.
  TFontRequest MakeLogFont() const;

  // Reads a font back from a DefineFont2/3 tag: its settings and glyphs (characters start unused).
  void LoadFromDefineFont2(const TSWFDefineFont2& tag);
  // Reads a stored DefineFont2 body (the rest of the stream). A whole SWF file is refused with
  // ESWFFormatError: fonts are taken from files through the SWF reader and LoadFromDefineFont2.
  void LoadFromStream(TStream& stream);

  bool AsDevice = true;
  bool Bold = false;
  bool Italic = false;
  bool SmallText = false;
  bool UseKerning = false;
  bool UnicodeChars = false;
  // Write a DefineFont3 (SWF 8, glyphs at 20480 units) instead of a DefineFont2.
  bool Font3 = false;
  std::uint8_t EncodingType = kEncodingANSI;
  std::uint8_t LanguageCode = 0;
  // Bit kUsedByStatic while a static text uses the font (it then needs outlines even as a device
  // font), bit kUsedByDynamic while a text field does (it then writes its layout).
  std::uint8_t FontUsage() const;
  void AddUsage(std::uint8_t bit);
  void RemoveUsage(std::uint8_t bit);
  std::int16_t Ascent = 0, Descent = 0, Leading = 0;
  std::string FontName;

 private:
  void ReadGlyph(const TFont& font, TFlashChar& c);

  std::vector<std::unique_ptr<TFlashChar>> chars_;  // sorted by WideCode
  std::vector<TSWFKerningRecord> kerning_;
  std::uint32_t staticUsers_ = 0, dynamicUsers_ = 0;
  bool hasLayout_ = false;
  std::uint16_t size_ = 0;
  std::uint8_t charSet_ = 0;
  std::uint8_t swfVersion_ = 0;  // 0: not told, the owner's version is used
  bool fallbackNoted_ = false;
};

}  // namespace glint
