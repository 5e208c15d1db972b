/*
 * Builds a movie's texts and writes them as tags. A static text is laid out here as one text
 * record, using its font's glyph order, ascent and advances. A text field is handed to the player
 * as a DefineEditText with its flags, layout and initial text, wrapped in font markup when HTML is
 * on. Every change to the font, the text or the dynamic flag keeps the font's usage counts and
 * character set in step, so the font can embed the glyphs its texts need. The movie's AddText and
 * AddDynamicText factories build a text through the constructors and add it to the movie's text
 * list.
 */
#include "movie/FlashText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <unordered_map>

#include "movie/FlashFont.h"
#include "movie/FlashMovie.h"
#include "platform/CodePages.h"
#include "swf/tags/TextTags.h"

namespace glint {

namespace {


// Escapes the four characters that would break a double-quoted attribute, e.g. A&B becomes
// A&amp;B; single quotes pass unchanged.
std::string EscapeMarkup(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Names a UTF-16 unit for error messages with at least four hex digits, e.g. 0x41 gives U+0041.
std::string UnitName(char16_t u) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(u));
  return buf;
}

}  // namespace

TFlashText::TFlashText(TFlashMovie* owner, const std::string& text) : TFlashVisualObject(owner) { SetText(text); }

TFlashText::TFlashText(TFlashMovie* owner, const std::string& text, TSWFRGBAValue color, TFlashFont* font,
                       const TRect& rect)
    : TFlashVisualObject(owner) {
  // The font is set first so that SetText registers the characters with it directly; Init then
  // reads the font's size and device flag.
  SetFont(font);
  SetText(text);
  InitInRect(color, font, rect);
}

TFlashText::TFlashText(TFlashMovie* owner, const std::u16string& text, TSWFRGBAValue color, TFlashFont* font,
                       const TRect& rect)
    : TFlashVisualObject(owner) {
  SetFont(font);
  SetWideText(text);
  InitInRect(color, font, rect);
}

TFlashText::TFlashText(TFlashMovie* owner, const std::u16string& text, TSWFRGBAValue color, TFlashFont* font,
                       std::int32_t x, std::int32_t y, std::uint8_t align)
    : TFlashVisualObject(owner) {
  SetFont(font);
  SetWideText(text);
  Init(color, font);
  // Owner units are scaled into twips, e.g. with a UnitFactor of 20, x = 10 becomes 200.
  OriginX = x * UnitFactor();
  OriginY = y * UnitFactor();
  SetAlign(align);
  // PointOrigin makes WriteStatic measure the text around the origin and makes WriteDynamic write
  // an empty rectangle at the point.
  AutoSize = true;
  PointOrigin = true;
}

void TFlashText::InitInRect(TSWFRGBAValue color, TFlashFont* font, const TRect& rect) {
  Init(color, font);
  // The origin is taken from the stored twip rectangle after SetBounds has scaled and normalised
  // it, not from the rect passed in.
  SetBounds(rect);
  OriginX = Bounds.XMin();
  OriginY = Bounds.YMin();
}

void TFlashText::Init(TSWFRGBAValue color, TFlashFont* font) {
  // Set through TextColor, which also sets HasColor, so text fields write the colour too.
  TextColor().SetRGBA(color);
  if (font) {
    FontHeight = font->Size();
    // A device font draws without outlines; a font with embedded glyphs makes the text use them.
    UseOutlines = !font->AsDevice;
  }
}

void TFlashText::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  auto* s = dynamic_cast<const TFlashText*>(&source);
  if (!s) return;
  AutoSize = s->AutoSize;
  Border = s->Border;
  Multiline = s->Multiline;
  NoSelect = s->NoSelect;
  Password = s->Password;
  ReadOnly = s->ReadOnly;
  WordWrap = s->WordWrap;
  HasColor = s->HasColor;
  HasMaxLength = s->HasMaxLength;
  PointOrigin = s->PointOrigin;
  UseOutlines = s->UseOutlines;
  Bounds = s->Bounds;
  CharSpacing = s->CharSpacing;
  Indent = s->Indent;
  Leading = s->Leading;
  LeftMargin = s->LeftMargin;
  RightMargin = s->RightMargin;
  MaxLength = s->MaxLength;
  OriginX = s->OriginX;
  OriginY = s->OriginY;
  FontHeight = s->FontHeight;
  VariableName = s->VariableName;
  color_ = s->color_;
  // The matrix is deep-copied, so the two texts never share one.
  matrix_ = s->matrix_ ? std::make_unique<TSWFMatrix>(*s->matrix_) : nullptr;
  html_ = s->html_;
  hasLayout_ = s->hasLayout_;
  align_ = s->align_;
  // The font is kept only within one movie; its use is registered for the copy.
  if (font_) font_->RemoveUsage(Usage());
  // Cleared so that SetFont below registers the copy's usage afresh rather than returning early on
  // an equal pointer.
  font_ = nullptr;
  dynamic_ = s->dynamic_;
  text_ = s->text_;
  wideText_ = s->wideText_;
  // dynamic_ and the text are copied first, so SetFont registers the right usage kind and the
  // copied characters; a font from another movie is dropped and the copy has none.
  if (s->font_ && s->Owner() == Owner()) SetFont(s->font_);
}

std::uint8_t TFlashText::MinVersion() const {
  // Static text needs 3 and a self-sizing field needs 6; this check happens before the costlier
  // conversion test.
  if (!dynamic_) return 3;
  if (AutoSize) return 6;
  // Text fields of older versions hold code-page text: characters outside it need UTF-8.
  const std::u16string units = Units();
  const std::u16string name = Utf8ToUtf16(VariableName);
  // A round trip through the code page that changes the text or the variable name means some unit
  // has no code-page form, so UTF-8 and version 6 are needed.
  if (AnsiToUtf16(Utf16ToAnsi(units)) != units || AnsiToUtf16(Utf16ToAnsi(name)) != name) return 6;
  return 4;
}

// The font counts static and dynamic users apart; each change of the dynamic flag removes the old
// kind before adding the new.
std::uint8_t TFlashText::Usage() const { return dynamic_ ? TFlashFont::kUsedByDynamic : TFlashFont::kUsedByStatic; }

std::uint8_t TFlashText::Version() const {
  // An explicit SetSWFVersion wins, then the owner's version, and 6 without an owner.
  if (swfVersion_) return swfVersion_;
  return Owner() ? Owner()->Version() : 6;
}

void TFlashText::SetText(const std::string& text) {
  // Only a changed text is added, and only with a font set; characters of the replaced text stay
  // registered with the font.
  if (text != text_ && font_) font_->AddChars(text);
  text_ = text;
}

void TFlashText::SetWideText(const std::u16string& text) {
  if (text != wideText_ && font_) font_->AddChars(text);
  wideText_ = text;
}

// A non-empty wide text takes precedence; otherwise the UTF-8 text is converted.
std::u16string TFlashText::Units() const { return wideText_.empty() ? Utf8ToUtf16(text_) : wideText_; }

void TFlashText::SetFont(TFlashFont* font) {
  // Setting the same font again returns early, so its usage is never counted twice.
  if (font_ == font) return;
  if (font_) font_->RemoveUsage(Usage());
  font_ = font;
  if (!font_) return;
  font_->AddUsage(Usage());
  // Characters set before the font count too.
  if (!wideText_.empty()) font_->AddChars(wideText_);
  if (!text_.empty()) font_->AddChars(text_);
}

void TFlashText::SetDynamic(bool value) {
  // Turning it on clears ReadOnly and NoSelect even when the text is already dynamic.
  if (value) {
    ReadOnly = false;
    NoSelect = false;
  }
  if (value == dynamic_) return;
  if (font_) font_->RemoveUsage(Usage());
  dynamic_ = value;
  if (font_) font_->AddUsage(Usage());
}

void TFlashText::SetHTML(bool value) {
  html_ = value;
  // HTML needs a text field; turning HTML off leaves the text dynamic.
  if (value && !dynamic_) {
    if (font_) font_->RemoveUsage(Usage());
    dynamic_ = true;
    if (font_) font_->AddUsage(Usage());
  }
}

void TFlashText::SetHasLayout(bool value) {
  // The layout flag is passed on to the font as well.
  if (font_) font_->SetHasLayout(value);
  hasLayout_ = value;
}

void TFlashText::SetAlign(std::uint8_t align) {
  SetHasLayout(true);
  align_ = align;
}

void TFlashText::SetLeftMargin(std::int32_t v) {
  SetHasLayout(true);
  LeftMargin = v * UnitFactor();
}

void TFlashText::SetRightMargin(std::int32_t v) {
  SetHasLayout(true);
  RightMargin = v * UnitFactor();
}

void TFlashText::SetIndent(std::int32_t v) {
  SetHasLayout(true);
  Indent = v * UnitFactor();
}

void TFlashText::SetLeading(std::int32_t v) {
  SetHasLayout(true);
  Leading = v * UnitFactor();
}

void TFlashText::SetFontHeight(std::int32_t v) {
  // Computed in 64 bits so the product cannot overflow before the range check, e.g. with a factor
  // of 20, 3276 gives 65520 and 3277 gives 65540, which throws.
  std::int64_t twips = static_cast<std::int64_t>(v) * UnitFactor();
  if (twips < 0 || twips > 0xFFFF) throw ESWFRangeError("font height " + std::to_string(v) + " beyond 65535 twips");
  FontHeight = static_cast<std::uint16_t>(twips);
}

void TFlashText::SetBounds(const TRect& r) {
  const int f = UnitFactor();
  Bounds.SetRect(NormalizeRect({r.Left * f, r.Top * f, r.Right * f, r.Bottom * f}));
}

void TFlashText::SetUseOutlines(bool value) {
  UseOutlines = value;
  if (font_) font_->AsDevice = false;
}

TSWFMatrix& TFlashText::Matrix() {
  if (!matrix_) matrix_ = std::make_unique<TSWFMatrix>();
  return *matrix_;
}

void TFlashText::WriteToStream(TBitsEngine& be) {
  if (dynamic_) WriteDynamic(be);
  else WriteStatic(be);
}

void TFlashText::WriteStatic(TBitsEngine& be) {
  if (!font_) throw std::logic_error("static text " + std::to_string(GetCharacterId()) + " has no font");
  std::unique_ptr<TSWFDefineText> tag =
      color_.A() == 255 ? std::make_unique<TSWFDefineText>() : std::make_unique<TSWFDefineText2>();
  // Glyphs are loaded before the glyph order and advances are read below.
  font_->LoadGlyphs();
  tag->CharacterId = GetCharacterId();
  const std::u16string units = Units();

  TRect r = Bounds.GetRect();
  // The extent is measured at the font's own size and scaled to FontHeight, e.g. width 500 at size
  // 10 with FontHeight 240 gives 12000 twips; right alignment moves the left edge back by the full
  // width, centre and justify by half.
  if (PointOrigin) {
    // A zero font size is treated as 1 so the division stays defined.
    const double size = font_->Size() ? font_->Size() : 1;
    TTextExtent e = font_->TextExtent(units);
    const std::int32_t w = RoundToTwips(e.Width / size * FontHeight);
    const std::int32_t h = RoundToTwips(e.Height / size * FontHeight);
    std::int32_t left = OriginX;
    if (align_ == kAlignRight) left -= w;
    else if (align_ == kAlignCenter || align_ == kAlignJustify) left -= w / 2;
    r = {left, OriginY, left + w, OriginY + h};
  }
  tag->TextBounds.SetRect(r);
  if (matrix_) tag->TextMatrix = *matrix_;

  if (!units.empty()) {
    TSWFTextRecord& rec = tag->AddTextRecord();
    rec.SetFontID(font_->GetCharacterId());
    rec.TextColor().SetRGBA(color_.GetRGBA());
    rec.SetTextHeight(FontHeight);
    // The baseline lies the font's ascent (in 1024-unit ems) below the top, e.g. ascent 800 at
    // FontHeight 240 gives 187.5 before RoundToTwips, plus r.Top.
    rec.SetYOffset(RoundToTwips(static_cast<double>(font_->Ascent) / 1024.0 * FontHeight) + r.Top);
    // The X offset is written only when it is not zero.
    if (r.Left != 0) rec.SetXOffset(r.Left);
    std::unordered_map<std::uint16_t, std::uint16_t> index;
    auto order = font_->GlyphOrder();
    // Glyph entries refer to glyphs by their position in GlyphOrder; this map turns a code unit
    // into that position.
    for (std::size_t i = 0; i < order.size(); ++i) index.emplace(order[i]->WideCode, static_cast<std::uint16_t>(i));
    rec.GlyphEntries.reserve(units.size());
    for (char16_t u : units) {
      TFlashChar* c = font_->FindWideChar(u);
      auto it = index.find(u);
      // A unit that was never registered with the font is missing from both lookups, so writing
      // stops rather than emitting a wrong glyph.
      if (!c || it == index.end())
        throw std::logic_error("static text " + std::to_string(GetCharacterId()) + ": character " + UnitName(u) +
                               " is not in font " + std::to_string(font_->GetCharacterId()));
      // The advance is scaled the same way, e.g. 512 at FontHeight 240 gives 120 twips, and
      // CharSpacing is added to every glyph.
      const std::int32_t advance = RoundToTwips(static_cast<double>(c->Advance) / 1024.0 * FontHeight) + CharSpacing;
      rec.GlyphEntries.push_back({it->second, advance});
    }
  }
  tag->WriteToStream(be);
}

void TFlashText::WriteDynamic(TBitsEngine& be) {
  TSWFDefineEditText tag;
  tag.SWFVersion = Version();
  tag.CharacterId = GetCharacterId();
  // At a point the field is written as an empty rectangle at the origin.
  if (PointOrigin) tag.Bounds = TSWFRect(OriginX, OriginY, OriginX, OriginY);
  else tag.Bounds = Bounds;
  tag.AutoSize = AutoSize;
  tag.Border = Border;
  tag.HTML = html_;
  tag.Multiline = Multiline;
  tag.NoSelect = NoSelect;
  tag.Password = Password;
  tag.ReadOnly = ReadOnly;
  tag.WordWrap = WordWrap;
  // A font with embedded glyphs forces outlines on even when UseOutlines is off.
  tag.UseOutlines = UseOutlines || (font_ && !font_->AsDevice);
  if (font_) {
    tag.HasFont = true;
    tag.FontID = font_->GetCharacterId();
    tag.FontHeight = FontHeight;
  }
  if (HasColor) tag.TextColor().SetRGBA(color_.GetRGBA());
  if (HasMaxLength) {
    tag.HasMaxLength = true;
    // MaxLength is clamped to the 16-bit field, so 70000 is written as 65535.
    tag.MaxLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(MaxLength, 0xFFFF));
  }
  if (hasLayout_) {
    tag.HasLayout = true;
    tag.Align = align_;
    tag.LeftMargin = static_cast<std::uint16_t>(LeftMargin);
    tag.RightMargin = static_cast<std::uint16_t>(RightMargin);
    tag.Indent = static_cast<std::uint16_t>(Indent);
    tag.Leading = static_cast<std::uint16_t>(Leading);
  }
  tag.VariableName = VariableName;
  // Text is UTF-8 inside the library, so a wide text is simply converted; the tag encodes either
  // for the file's version.
  std::string text = wideText_.empty() ? text_ : Utf16ToUtf8(wideText_);
  if (!text.empty()) {
    // Markup wraps the text only when there is a font; bold and italic are opened in that order
    // and closed in reverse, e.g. <font face="F"><b><i>Hi</i></b></font>.
    if (html_ && font_) {
      std::string open = "<font face=\"" + EscapeMarkup(font_->FontName) + "\">";
      if (font_->Bold) open += "<b>";
      if (font_->Italic) open += "<i>";
      std::string close;
      if (font_->Italic) close += "</i>";
      if (font_->Bold) close += "</b>";
      close += "</font>";
      text = open + text + close;
    }
    tag.HasText = true;
    tag.InitialText = text;
  }
  tag.WriteToStream(be);
}

// ---- the movie's text factories ---------------------------------------------------------------

TFlashText& TFlashMovie::AddText() { return AddCharacter(std::make_unique<TFlashText>(this), &Texts()); }

namespace {

// A static text is drawn with its font's glyphs: without a font there is nothing to write.
void RequireFont(const TFlashFont* font, const char* operation) {
  // Checked before construction, so a failing call adds nothing to the movie.
  if (!font) throw std::invalid_argument(std::string(operation) + ": a static text needs a font (AddFont first)");
}

}  // namespace

TFlashText& TFlashMovie::AddText(const std::string& text, TSWFRGBAValue color, TFlashFont* font, const TRect& rect) {
  RequireFont(font, "AddText");
  return AddCharacter(std::make_unique<TFlashText>(this, text, color, font, rect), &Texts());
}

TFlashText& TFlashMovie::AddText(const std::u16string& text, TSWFRGBAValue color, TFlashFont* font, const TRect& rect) {
  RequireFont(font, "AddText");
  return AddCharacter(std::make_unique<TFlashText>(this, text, color, font, rect), &Texts());
}

TFlashText& TFlashMovie::AddText(const std::u16string& text, TSWFRGBAValue color, TFlashFont* font, std::int32_t x,
                                 std::int32_t y, std::uint8_t align) {
  RequireFont(font, "AddText");
  return AddCharacter(std::make_unique<TFlashText>(this, text, color, font, x, y, align), &Texts());
}

TFlashText& TFlashMovie::AddText(const std::string& text, TSWFRGBAValue color, TFlashFont* font, std::int32_t x,
                                 std::int32_t y, std::uint8_t align) {
  // The UTF-8 text is converted so the point constructor, which takes only wide text, can be used;
  // the font check happens in the called overload.
  return AddText(Utf8ToUtf16(text), color, font, x, y, align);
}

// Text fields may go without a font (players then use their default one).
TFlashText& TFlashMovie::AddDynamicText(const std::string& varName, const std::string& text, TSWFRGBAValue color,
                                        TFlashFont* font, const TRect& rect) {
  // The constructor registers static usage with the font (which may be null here); SetDynamic then
  // moves it to dynamic usage.
  TFlashText& t = AddCharacter(std::make_unique<TFlashText>(this, text, color, font, rect), &Texts());
  t.SetDynamic(true);
  t.VariableName = varName;
  return t;
}

TFlashText& TFlashMovie::AddDynamicText(const std::string& varName, const std::u16string& text, TSWFRGBAValue color,
                                        TFlashFont* font, const TRect& rect) {
  TFlashText& t = AddCharacter(std::make_unique<TFlashText>(this, text, color, font, rect), &Texts());
  t.SetDynamic(true);
  t.VariableName = varName;
  return t;
}

}  // namespace glint
