// A text of a movie: static text (one line of embedded glyphs laid out here, written as DefineText or
// DefineText2) or a text field laid out by the player (DefineEditText), optionally with HTML markup.
// Texts register their characters with their font, so that the font embeds exactly those glyphs.
//
// Text is UTF-8; a wide (UTF-16) text may be given instead. Coordinates are in the owner's units
// (pixels or twips) and stored in twips.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "movie/FlashVisualObject.h"

namespace glint {

class TFlashFont;

class TFlashText : public TFlashVisualObject {
 public:
  enum : std::uint8_t { kAlignLeft = 0, kAlignRight = 1, kAlignCenter = 2, kAlignJustify = 3 };

  explicit TFlashText(TFlashMovie* owner = nullptr, const std::string& text = {});
  // Text in a rectangle.
  TFlashText(TFlashMovie* owner, const std::string& text, TSWFRGBAValue color, TFlashFont* font, const TRect& rect);
  TFlashText(TFlashMovie* owner, const std::u16string& text, TSWFRGBAValue color, TFlashFont* font, const TRect& rect);
  // Text at a point that sizes itself, aligned on the point.
  TFlashText(TFlashMovie* owner, const std::u16string& text, TSWFRGBAValue color, TFlashFont* font, std::int32_t x,
             std::int32_t y, std::uint8_t align);

  void Assign(const TBasedSWFObject& source) override;
  // Static text 3; text fields 4, or 6 with AutoSize or with characters outside the 8-bit code page.
  std::uint8_t MinVersion() const override;
  void SetSWFVersion(std::uint8_t version) override { swfVersion_ = version; }
  // Static text: a DefineText (opaque colour) or DefineText2; text field: a DefineEditText. Throws
  // std::logic_error for a static text without a font or with a character its font does not have.
  void WriteToStream(TBitsEngine& be) override;

  // ---- content
  const std::string& Text() const { return text_; }
  const std::u16string& WideText() const { return wideText_; }
  void SetText(const std::string& text);
  void SetWideText(const std::u16string& text);
  // The characters of the text as written: WideText when set, else Text.
  std::u16string Units() const;
  TFlashFont* Font() const { return font_; }
  // Stores the font and registers the text's characters and its use with it.
  void SetFont(TFlashFont* font);

  // ---- settings
  bool Dynamic() const { return dynamic_; }
  // On clears ReadOnly and NoSelect.
  void SetDynamic(bool value);
  bool HTML() const { return html_; }
  // On also makes the text dynamic.
  void SetHTML(bool value);
  bool HasLayout() const { return hasLayout_; }
  void SetHasLayout(bool value);
  std::uint8_t Align() const { return align_; }
  void SetAlign(std::uint8_t align);
  // In the owner's units; each turns the layout on.
  void SetLeftMargin(std::int32_t v);
  void SetRightMargin(std::int32_t v);
  void SetIndent(std::int32_t v);
  void SetLeading(std::int32_t v);
  void SetCharSpacing(std::int32_t v) { CharSpacing = v * UnitFactor(); }
  void SetFontHeight(std::int32_t v);
  void SetBounds(const TRect& rect);
  void SetMaxLength(std::uint32_t n) { HasMaxLength = true; MaxLength = n; }
  // Makes the font (if any) a font with embedded glyphs, whatever the value.
  void SetUseOutlines(bool value);
  // Reading the colour marks it as set.
  TSWFRGBA& TextColor() { HasColor = true; return color_; }
  // Created on first access.
  TSWFMatrix& Matrix();

  bool AutoSize = false, Border = false, Multiline = false, NoSelect = false, Password = false;
  bool ReadOnly = false, WordWrap = false, HasColor = false, HasMaxLength = false, PointOrigin = false;
  bool UseOutlines = false;
  TSWFRect Bounds;                 // twips
  std::int32_t CharSpacing = 0;    // twips, added to every advance of a static text
  std::int32_t Indent = 0, Leading = 0, LeftMargin = 0, RightMargin = 0;  // twips
  std::uint32_t MaxLength = 0;
  std::int32_t OriginX = 0, OriginY = 0;  // twips
  std::uint16_t FontHeight = 0;           // twips
  std::string VariableName;

 private:
  std::uint8_t Usage() const;
  std::uint8_t Version() const;
  void WriteStatic(TBitsEngine& be);
  void WriteDynamic(TBitsEngine& be);
  void Init(TSWFRGBAValue color, TFlashFont* font);
  void InitInRect(TSWFRGBAValue color, TFlashFont* font, const TRect& rect);

  std::string text_;
  std::u16string wideText_;
  TFlashFont* font_ = nullptr;  // not owned
  TSWFRGBA color_{true};
  std::unique_ptr<TSWFMatrix> matrix_;
  bool dynamic_ = false, html_ = false, hasLayout_ = false;
  std::uint8_t align_ = kAlignLeft;
  std::uint8_t swfVersion_ = 0;
};

}  // namespace glint
