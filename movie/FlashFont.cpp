/*
 * Implements a movie's characters and fonts. TFlashChar holds one character: its code, its UTF-16
 * unit and its glyph outline. TFlashFont keeps its characters sorted by UTF-16 unit as texts
 * register them. When the font is written, it loads outlines and metrics for the used characters
 * from the installed font, then emits one DefineFont2 or DefineFont3 tag holding those glyphs,
 * ordered by written code. LoadFromDefineFont2 reverses that path, undoing the DefineFont3 scale.
 * Counters of static and dynamic users decide whether a device font carries outlines and whether
 * layout is written.
 */
#include "movie/FlashFont.h"
#include "swf/tags/TagTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

#include "movie/FlashMovie.h"
#include "platform/CodePages.h"

namespace glint {

namespace {

constexpr std::int32_t kEmUnits = 1024;
// DefineFont3 glyphs and metrics are in a 20 times finer em square.
constexpr std::int32_t kFont3Scale = 20;

// Under the default rounding mode, nearbyint rounds halves to even, so 2.5 gives 2 and 3.5 gives
// 4. Results beyond the int32 range are clamped, so scaled values saturate instead of overflowing
// the cast.
std::int32_t RoundHalfEven(double v) {
  v = std::nearbyint(v);
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// 16.16 to integer: the integer part when there is no fraction, otherwise rounded half to even.
std::int32_t FixedToInt(std::int64_t v) {
  // A whole value such as 0x30000 shifts straight to 3. A value of 0x18000 (1.5) goes through
  // RoundHalfEven and gives 2, and 0x28000 (2.5) also gives 2.
  if ((v & 0xFFFF) == 0) return static_cast<std::int32_t>(v >> 16);
  return RoundHalfEven(static_cast<double>(v) / 65536.0);
}

// Clamps to the int16 range, so 40000 becomes 32767 and -40000 becomes -32768.
std::int16_t Saturate16(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, -32768, 32767));
}

// Multiplies every coordinate of the records by `factor`.
void ScaleRecords(TSWFShapeRecordList& records, std::int32_t factor) {
  for (auto& r : records) {
    switch (r->ShapeRecType) {
      // Style-change records are read through the straight-edge record's X and Y, so their move-to
      // point scales along with the edges.
      case kStyleChangeRecord:
      case kStraightEdgeRecord: {
        auto& s = static_cast<TSWFStraightEdgeRecord&>(*r);
        s.X *= factor;
        s.Y *= factor;
        break;
      }
      case kCurvedEdgeRecord: {
        auto& c = static_cast<TSWFCurvedEdgeRecord&>(*r);
        c.ControlX *= factor;
        c.ControlY *= factor;
        c.AnchorX *= factor;
        c.AnchorY *= factor;
        break;
      }
      default:
        break;
    }
  }
}

// Divides every coordinate by `divisor`, rounding half to even (fonts read from DefineFont3).
void ShrinkRecords(TSWFShapeRecordList& records, std::int32_t divisor) {
  // Each coordinate is divided and rounded half to even. With a divisor of 20, the value 30 (1.5)
  // gives 2 and the value 50 (2.5) also gives 2.
  auto d = [divisor](std::int32_t& v) { v = RoundHalfEven(static_cast<double>(v) / divisor); };
  for (auto& r : records) {
    if (r->ShapeRecType == kStyleChangeRecord || r->ShapeRecType == kStraightEdgeRecord) {
      auto& s = static_cast<TSWFStraightEdgeRecord&>(*r);
      d(s.X);
      d(s.Y);
    } else if (r->ShapeRecType == kCurvedEdgeRecord) {
      auto& c = static_cast<TSWFCurvedEdgeRecord&>(*r);
      d(c.ControlX);
      d(c.ControlY);
      d(c.AnchorX);
      d(c.AnchorY);
    }
  }
}

}  // namespace

// ---- TFlashChar ------------------------------------------------------------------------------

TFlashChar::TFlashChar(std::uint16_t code, bool wide) : IsWide(wide), edges_(std::make_unique<TFlashEdges>(ListEdges)) {
  // edges_ is built over ListEdges, so drawing through Edges() fills ListEdges. SetCode runs after
  // IsWide is set, because the UTF-16 unit depends on it.
  SetCode(code);
}

void TFlashChar::SetCode(std::uint16_t code) {
  Code = code;
  // Codes above 0xFF, and codes of wide characters, are already UTF-16 units. Any other code is an
  // 8-bit code-page code and is mapped through the code page.
  WideCode = (code > 0xFF || IsWide) ? code : static_cast<std::uint16_t>(AnsiCharToUtf16(static_cast<std::uint8_t>(code)));
}

void TFlashChar::Assign(const TFlashChar& other) {
  IsWide = other.IsWide;
  SetCode(other.Code);
  // The source's unit overrides the one SetCode just derived, so the copy keeps the same sort key
  // as the original.
  WideCode = other.WideCode;
  IsUsed = other.IsUsed;
  GlyphLoaded = other.GlyphLoaded;
  // Outline and advance are copied only when the source had a glyph. Otherwise the copy also stays
  // unloaded, and LoadGlyphs fills it later.
  if (other.GlyphLoaded) {
    Advance = other.Advance;
    CopyShapeRecords(other.ListEdges, ListEdges);
  }
}

// ---- TFlashFont ------------------------------------------------------------------------------

TFlashFont::TFlashFont(TFlashMovie* owner) : TFlashIDObject(owner) {}

TFlashFont::TFlashFont(TFlashMovie* owner, bool asDevice, const std::string& name, bool bold, bool italic,
                       std::uint16_t size)
    : TFlashIDObject(owner), AsDevice(asDevice), Bold(bold), Italic(italic), FontName(name) {
  SetSize(size);
}

// A source that is not a font copies only the base part. Characters are rebuilt one by one, so two
// fonts never share TFlashChar objects. swfVersion_ and fallbackNoted_ are not copied.
void TFlashFont::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  auto* s = dynamic_cast<const TFlashFont*>(&source);
  if (!s) return;
  AsDevice = s->AsDevice;
  Bold = s->Bold;
  Italic = s->Italic;
  SmallText = s->SmallText;
  UseKerning = s->UseKerning;
  UnicodeChars = s->UnicodeChars;
  Font3 = s->Font3;
  EncodingType = s->EncodingType;
  LanguageCode = s->LanguageCode;
  staticUsers_ = s->staticUsers_;
  dynamicUsers_ = s->dynamicUsers_;
  Ascent = s->Ascent;
  Descent = s->Descent;
  Leading = s->Leading;
  FontName = s->FontName;
  hasLayout_ = s->hasLayout_;
  size_ = s->size_;
  charSet_ = s->charSet_;
  kerning_ = s->kerning_;
  chars_.clear();
  for (const auto& c : s->chars_) {
    auto copy = std::make_unique<TFlashChar>(c->Code, c->IsWide);
    copy->Assign(*c);
    chars_.push_back(std::move(copy));
  }
}

std::uint8_t TFlashFont::MinVersion() const {
  if (Font3) return 8;
  return UsesWideCodes() ? 6 : 3;
}

bool TFlashFont::UsesWideCodes() const {
  if (UnicodeChars) return true;
  // A device font counts as wide only through UnicodeChars; the wide flags of its characters are
  // not looked at.
  if (AsDevice) return false;
  return std::any_of(chars_.begin(), chars_.end(), [](const auto& c) { return c->IsWide; });
}

bool TFlashFont::AddChar(std::uint16_t code) {
  // A code above 0xFF switches the font to Unicode for good, so every character added later is
  // made wide.
  if (code > 0xFF) UnicodeChars = true;
  const std::uint16_t key =
      UnicodeChars ? code : static_cast<std::uint16_t>(AnsiCharToUtf16(static_cast<std::uint8_t>(code)));
  // The binary search keeps chars_ sorted by WideCode. Adding an existing unit only marks that
  // character used again and returns false. A new character starts as used.
  auto it = std::lower_bound(chars_.begin(), chars_.end(), key,
                             [](const std::unique_ptr<TFlashChar>& c, std::uint16_t k) { return c->WideCode < k; });
  if (it != chars_.end() && (*it)->WideCode == key) {
    (*it)->IsUsed = true;
    return false;
  }
  chars_.insert(it, std::make_unique<TFlashChar>(code, UnicodeChars));
  return true;
}

void TFlashFont::AddChars(const std::string& utf8) {
  std::u16string units = Utf8ToUtf16(utf8);
  if (!UnicodeChars) {
    std::string ansi = Utf16ToAnsi(units);
    // The round trip through the code page shows whether the page holds every character. If any
    // character is lost, the whole text is added as UTF-16 units instead. An empty string adds
    // nothing.
    if (AnsiToUtf16(ansi) == units) {
      for (unsigned char b : ansi) AddChar(b);
      return;
    }
  }
  AddChars(units);
}

void TFlashFont::AddChars(const std::u16string& text) {
  if (text.empty()) return;
  // Any non-empty UTF-16 text makes the font Unicode, even when every unit is below 256.
  UnicodeChars = true;
  for (char16_t u : text) AddChar(static_cast<std::uint16_t>(u));
}

TFlashChar* TFlashFont::FindWideChar(std::uint16_t unit) const {
  auto it = std::lower_bound(chars_.begin(), chars_.end(), unit,
                             [](const std::unique_ptr<TFlashChar>& c, std::uint16_t k) { return c->WideCode < k; });
  // Binary search is valid here because chars_ is sorted by WideCode.
  return it != chars_.end() && (*it)->WideCode == unit ? it->get() : nullptr;
}

TFlashChar* TFlashFont::FindChar(std::uint16_t code) const {
  // This is a linear search, since chars_ is not sorted by Code. A narrow and a wide character can
  // share one Code; the first in unit order wins.
  for (const auto& c : chars_)
    if (c->Code == code) return c.get();
  return nullptr;
}

std::vector<TFlashChar*> TFlashFont::GlyphOrder() const {
  std::vector<TFlashChar*> order;
  // A device font that no static text uses writes no glyphs at all.
  if (AsDevice && !(FontUsage() & kUsedByStatic)) return order;
  for (const auto& c : chars_)
    if (c->IsUsed) order.push_back(c.get());
  // For narrow fonts, Code order can differ from WideCode order, so the list is sorted again by
  // written code. The stable sort keeps unit order among equal codes.
  std::stable_sort(order.begin(), order.end(),
                   [this](const TFlashChar* a, const TFlashChar* b) { return WrittenCode(*a) < WrittenCode(*b); });
  return order;
}

std::uint8_t TFlashFont::FontUsage() const {
  return static_cast<std::uint8_t>((staticUsers_ ? kUsedByStatic : 0) | (dynamicUsers_ ? kUsedByDynamic : 0));
}

void TFlashFont::AddUsage(std::uint8_t bit) {
  if (bit & kUsedByStatic) ++staticUsers_;
  if (bit & kUsedByDynamic) ++dynamicUsers_;
}

void TFlashFont::RemoveUsage(std::uint8_t bit) {
  // The counters stop at zero, so a surplus removal cannot wrap around and leave a usage bit set.
  if ((bit & kUsedByStatic) && staticUsers_) --staticUsers_;
  if ((bit & kUsedByDynamic) && dynamicUsers_) --dynamicUsers_;
}

void TFlashFont::AddKerning(std::uint16_t unit1, std::uint16_t unit2, std::int16_t adjustment) {
  // Setting a pair again replaces its adjustment, so a pair added through this method appears
  // once.
  for (auto& k : kerning_)
    if (k.KerningCode1 == unit1 && k.KerningCode2 == unit2) {
      k.KerningAdjustment = adjustment;
      return;
    }
  kerning_.push_back({unit1, unit2, adjustment});
}

// ---- settings --------------------------------------------------------------------------------

void TFlashFont::SetHasLayout(bool value) {
  // Metrics are read only when layout is switched on. Switching it on while it is already on keeps
  // the current Ascent, Descent and Leading.
  if (value && !hasLayout_) CalcMetrics();
  hasLayout_ = value;
}

void TFlashFont::SetSize(std::uint16_t size) {
  // The size is multiplied by the owner's CoordFactor, or by 1 without an owner. With a factor of
  // 20, size 12 becomes 240 twips, while 3277 gives 65540 and throws.
  const std::uint32_t twips = static_cast<std::uint32_t>(size) * (Owner() ? Owner()->CoordFactor() : 1);
  if (twips > 0xFFFF) throw ESWFRangeError("font size " + std::to_string(size) + " beyond 65535 twips");
  size_ = static_cast<std::uint16_t>(twips);
}

// This is integer division: with a factor of 20, a stored 250 twips reads back as 12.
std::uint16_t TFlashFont::GetSize() const { return Owner() ? size_ / Owner()->CoordFactor() : size_; }

void TFlashFont::SetCharSet(std::uint8_t charSet) {
  // Setting the same value returns early, so LanguageCode and EncodingType set by hand are not
  // overwritten. Cases that do not name an encoding keep the previous EncodingType.
  if (charSet == charSet_) return;
  charSet_ = charSet;
  switch (charSet) {
    case 0: case 2: LanguageCode = 0; EncodingType = kEncodingANSI; break;
    case 1: LanguageCode = 0; EncodingType = kEncodingUnicode; break;
    case 128: LanguageCode = 2; EncodingType = kEncodingShiftJIS; break;
    case 129: LanguageCode = 3; break;
    case 134: LanguageCode = 4; break;
    case 136: LanguageCode = 5; break;
    default: LanguageCode = 64; EncodingType = kEncodingUnicode; break;
  }
}

void TFlashFont::SetLogFont(const TFontRequest& request) {
  FontName = request.FaceName;
  // A weight of 600 or more counts as bold, and non-antialiased text becomes SmallText.
  Bold = request.Weight >= 600;
  Italic = request.Italic;
  SmallText = !request.Antialiased;
  const int height = std::abs(request.Height);
  // The height is capped at 0xFFFF before SetSize, which still throws when the twips value exceeds
  // 65535.
  SetSize(static_cast<std::uint16_t>(std::min(height, 0xFFFF)));
  SetCharSet(request.CharSet);
}

TFontRequest TFlashFont::MakeLogFont() const {
  TFontRequest r;
  r.FaceName = FontName;
  // The request always asks for the 1024-unit em, whatever Size is, so outlines and metrics arrive
  // in font units. Weights of 700 and 400 fall on either side of SetLogFont's 600 threshold.
  r.Height = -kEmUnits;
  r.Weight = Bold ? 700 : 400;
  r.Italic = Italic;
  r.Antialiased = !SmallText;
  r.CharSet = charSet_;
  return r;
}

// ---- metrics and glyphs ----------------------------------------------------------------------

std::int32_t TFlashFont::EMToTwips(std::int32_t value) const {
  // For example, a Size of 240 twips turns 512 font units into 512 / 1024 * 240 = 120 twips.
  return RoundHalfEven(static_cast<double>(value) / kEmUnits * size_);
}

bool IsDeviceFontName(const std::string& name) { return name == "_sans" || name == "_serif" || name == "_typewriter"; }

bool TFlashFont::IsFallback() const {
  // A device font answers before any installed font is looked up.
  if (AsDevice) return false;
  return TFont(MakeLogFont()).IsFallback();
}

std::string TFlashFont::InstalledFamily() const { return TFont(MakeLogFont()).FamilyName(); }

void TFlashFont::CalcMetrics() {
  TFont font(MakeLogFont());
  TTextMetrics m = font.TextMetrics();
  // CalcMetrics always overwrites Ascent, Descent and Leading, unlike LoadGlyphs, which fills them
  // only when all three are zero.
  Ascent = Saturate16(m.Ascent);
  Descent = Saturate16(m.Descent);
  Leading = Saturate16(m.InternalLeading);
}

TTextExtent TFlashFont::TextExtent(const std::u16string& text) {
  TFont font(MakeLogFont());
  TTextExtent e = font.TextExtent(text);
  // The extent is measured at the 1024 em and then scaled. A width of 2048 at a Size of 240 gives
  // 480 twips.
  return {EMToTwips(e.Width), EMToTwips(e.Height)};
}

void TFlashFont::ReadGlyph(const TFont& font, TFlashChar& c) {
  // Outline points are 16.16 fixed values. Each contour starts with a MoveTo and is closed with
  // CloseShape.
  c.GlyphLoaded = true;
  TFlashEdges& edges = c.Edges();
  for (const TOutlineContour& contour : font.GlyphOutline(c.WideCode)) {
    edges.MoveTo(FixedToInt(contour.Start.X), FixedToInt(contour.Start.Y));
    for (const TOutlineRecord& rec : contour.Records) {
      if (rec.Type == TOutlineRecordType::Line) {
        for (const TFixedPoint& p : rec.Points) edges.LineTo(FixedToInt(p.X), FixedToInt(p.Y));
        continue;
      }
      // Between two control points lies the on-curve point at their midpoint.
      const auto& q = rec.Points;
      if (q.empty()) continue;
      TFixedPoint p = q[0];
      // Each pair of consecutive control points gets an on-curve point at their midpoint, and the
      // last point ends the spline. For points (0,0), (2,2), (4,0), the first curve has control
      // (0,0) and ends at (1,1), and the second has control (2,2) and ends at (4,0). A record with
      // a single point draws nothing.
      for (std::size_t i = 1; i < q.size(); ++i) {
        const TFixedPoint& b = q[i];
        if (i + 1 < q.size()) {
          // The midpoint is taken from the raw fixed values and rounded once, instead of averaging
          // two already-rounded coordinates.
          std::int32_t ax = RoundHalfEven((static_cast<double>(p.X) + b.X) / 2 / 65536.0);
          std::int32_t ay = RoundHalfEven((static_cast<double>(p.Y) + b.Y) / 2 / 65536.0);
          edges.CurveTo(FixedToInt(p.X), FixedToInt(p.Y), ax, ay);
        } else {
          edges.CurveTo(FixedToInt(p.X), FixedToInt(p.Y), FixedToInt(b.X), FixedToInt(b.Y));
        }
        p = b;
      }
    }
    edges.CloseShape();
  }
  // Font outlines have Y upwards; SWF glyphs have it downwards.
  edges.Mirror(false, true);
  c.Advance = font.CharABCWidths(c.WideCode).Advance();
}

void TFlashFont::LoadGlyphs() {
  if (chars_.empty()) return;
  // When every used character already has its glyph, no installed font is opened.
  bool pending = std::any_of(chars_.begin(), chars_.end(), [](const auto& c) { return c->IsUsed && !c->GlyphLoaded; });
  if (!pending) return;
  TFont font(MakeLogFont());
  // The fallback note is printed at most once per font.
  if (!AsDevice && font.IsFallback() && !fallbackNoted_) {
    fallbackNoted_ = true;
    std::cerr << "glint: font \"" << FontName << "\" is not installed; its glyphs come from \"" << font.FamilyName()
              << "\"\n";
  }
  // Metrics are filled only while all three are zero, so values that were set or read back are
  // kept.
  if (Ascent == 0 && Descent == 0 && Leading == 0) {
    TTextMetrics m = font.TextMetrics();
    Ascent = Saturate16(m.Ascent);
    Descent = Saturate16(m.Descent);
    Leading = Saturate16(m.InternalLeading);
  }
  for (auto& c : chars_)
    if (c->IsUsed && !c->GlyphLoaded) ReadGlyph(font, *c);
}

// ---- writing and reading ---------------------------------------------------------------------

void TFlashFont::WriteToStream(TBitsEngine& be) {
  std::unique_ptr<TSWFDefineFont2> tag = Font3 ? std::make_unique<TSWFDefineFont3>() : std::make_unique<TSWFDefineFont2>();
  // The version is the one this font was told, else the owner's version, else 6.
  tag->SWFVersion = swfVersion_ ? swfVersion_ : (Owner() ? Owner()->Version() : 6);
  tag->FontId = GetCharacterId();
  // A text field using the font forces layout, even when HasLayout is off.
  const bool layout = hasLayout_ || (FontUsage() & kUsedByDynamic);
  tag->HasLayout = layout;
  tag->ShiftJIS = EncodingType == kEncodingShiftJIS;
  tag->SmallText = SmallText;
  tag->WideCodes = Font3 || EncodingType == kEncodingUnicode || UsesWideCodes();
  // Codes are 8-bit code-page codes only when they are not wide.
  tag->ANSI = EncodingType == kEncodingANSI && !tag->WideCodes;
  tag->Italic = Italic;
  tag->Bold = Bold;
  tag->LanguageCode = LanguageCode;
  tag->FontName = FontName;

  std::vector<TFlashChar*> order;
  // Glyphs are loaded only for embedded fonts, or for device fonts that a static text uses.
  if (!chars_.empty() && (!AsDevice || (FontUsage() & kUsedByStatic))) {
    LoadGlyphs();
    order = GlyphOrder();
  }
  if (layout && !order.empty() && Ascent == 0 && Descent == 0 && Leading == 0) CalcMetrics();
  const std::int32_t scale = Font3 ? kFont3Scale : 1;
  // DefineFont3 stores values 20 times larger: an Ascent of 900 becomes 18000, while 2000 would
  // saturate at 32767.
  tag->Ascent = Saturate16(static_cast<std::int64_t>(Ascent) * scale);
  tag->Descent = Saturate16(static_cast<std::int64_t>(Descent) * scale);
  tag->Leading = Saturate16(static_cast<std::int64_t>(Leading) * scale);

  const bool wide = tag->WideCodes;
  tag->GlyphShapes.resize(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    TFlashChar& c = *order[i];
    CopyShapeRecords(c.ListEdges, tag->GlyphShapes[i]);
    if (scale != 1) ScaleRecords(tag->GlyphShapes[i], scale);
    tag->CodeTable.push_back(wide ? c.WideCode : c.Code);
    tag->AdvanceTable.push_back(Saturate16(static_cast<std::int64_t>(c.Advance) * scale));
    TRect b = c.Edges().GetBounds();
    tag->BoundsTable.emplace_back(b.Left * scale, b.Top * scale, b.Right * scale, b.Bottom * scale);
  }
  // A kerning pair is written only when both of its characters exist and are used, with codes
  // taken the same way as the code table.
  if (UseKerning)
    for (const auto& k : kerning_) {
      TFlashChar* a = FindWideChar(k.KerningCode1);
      TFlashChar* b = FindWideChar(k.KerningCode2);
      if (!a || !b || !a->IsUsed || !b->IsUsed) continue;
      tag->KerningTable.push_back({static_cast<std::uint16_t>(wide ? a->WideCode : a->Code),
                                   static_cast<std::uint16_t>(wide ? b->WideCode : b->Code),
                                   Saturate16(static_cast<std::int64_t>(k.KerningAdjustment) * scale)});
    }
  tag->WriteToStream(be);
}

void TFlashFont::LoadFromDefineFont2(const TSWFDefineFont2& tag) {
  const bool font3 = tag.TagCode == TTagCode::DefineFont3;
  const std::int32_t scale = font3 ? kFont3Scale : 1;
  Font3 = font3;
  hasLayout_ = tag.HasLayout;
  // The flags are applied in order, so WideCodes overrides ANSI, which overrides ShiftJIS. A tag
  // with no glyph shapes makes a device font.
  if (tag.ShiftJIS) EncodingType = kEncodingShiftJIS;
  if (tag.ANSI) EncodingType = kEncodingANSI;
  if (tag.WideCodes) EncodingType = kEncodingUnicode;
  SmallText = tag.SmallText;
  Italic = tag.Italic;
  Bold = tag.Bold;
  LanguageCode = tag.LanguageCode;
  FontName = tag.FontName;
  AsDevice = tag.GlyphShapes.empty();
  if (tag.WideCodes) UnicodeChars = true;
  if (tag.HasLayout) {
    Ascent = Saturate16(tag.Ascent / scale);
    Descent = Saturate16(tag.Descent / scale);
    Leading = Saturate16(tag.Leading / scale);
  }
  for (std::size_t i = 0; i < tag.CodeTable.size(); ++i) {
    const std::uint16_t code = tag.CodeTable[i];
    // The unit is computed after AddChar, because AddChar may just have switched the font to
    // Unicode. The unit then matches the key the character was stored under.
    AddChar(code);
    // Glyph i belongs to the character of code i, wherever the sorted list put it.
    const std::uint16_t unit =
        UnicodeChars ? code : static_cast<std::uint16_t>(AnsiCharToUtf16(static_cast<std::uint8_t>(code)));
    TFlashChar* c = FindWideChar(unit);
    if (!c) continue;
    // Loaded characters start unused, so a glyph is written again only after a text adds its
    // character.
    c->IsUsed = false;
    c->GlyphLoaded = true;
    if (i < tag.GlyphShapes.size()) {
      CopyShapeRecords(tag.GlyphShapes[i], c->ListEdges);
      if (scale != 1) ShrinkRecords(c->ListEdges, scale);
    }
    // Advances come only from layout tags and are rounded half to even after the DefineFont3 scale
    // is removed.
    if (tag.HasLayout && i < tag.AdvanceTable.size()) c->Advance = RoundHalfEven(static_cast<double>(tag.AdvanceTable[i]) / scale);
  }
  for (const auto& k : tag.KerningTable) {
    auto unit = [&](std::uint16_t code) {
      return tag.WideCodes ? code : static_cast<std::uint16_t>(AnsiCharToUtf16(static_cast<std::uint8_t>(code)));
    };
    AddKerning(unit(k.KerningCode1), unit(k.KerningCode2), Saturate16(k.KerningAdjustment / scale));
  }
  // UseKerning is set only when the tag brought any pairs.
  UseKerning = !tag.KerningTable.empty();
}

void TFlashFont::LoadFromStream(TStream& stream) {
  const std::uint64_t start = stream.Position();
  char signature[3] = {};
  // The three bytes are only peeked at: the position is restored, so the body is read from where
  // the caller left the stream. "FWS" and "CWS" are the SWF file signatures.
  const std::size_t got = stream.Read(signature, 3);
  stream.SetPosition(start);
  if (got == 3 && (std::string(signature, 3) == "FWS" || std::string(signature, 3) == "CWS"))
    throw ESWFFormatError("a whole SWF file is not a font body: read it with the SWF reader");
  TBitsEngine be(stream);
  TSWFDefineFont2 tag;
  // The body is taken as the rest of the stream, capped to 32 bits.
  tag.BodySize = static_cast<std::uint32_t>(std::min<std::uint64_t>(stream.Remaining(), 0xFFFFFFFFu));
  tag.ReadFromStream(be);
  LoadFromDefineFont2(tag);
}

// ---- the movie's font list and factories -------------------------------------------------------

TFlashFont* TFlashFontList::FindFont(const TFontRequest& request, bool checkSize) const {
  for (std::size_t i = 0; i < Count(); ++i) {
    TFlashFont* f = Items(i);
    // The first font with the same name, boldness (weight 600 or more) and italic wins. Size
    // counts only with checkSize, compared with |Height| in the owner's units.
    if (f->FontName != request.FaceName || f->Bold != (request.Weight >= 600) || f->Italic != request.Italic) continue;
    if (checkSize && f->GetSize() != std::abs(request.Height)) continue;
    return f;
  }
  return nullptr;
}

TFlashFont& TFlashMovie::AddFont() { return AddCharacter(std::make_unique<TFlashFont>(this), &Fonts()); }

TFlashFont& TFlashMovie::AddFont(const TFontRequest& request, bool asDevice) {
  auto font = std::make_unique<TFlashFont>(this);
  font->SetLogFont(request);
  font->AsDevice = asDevice;
  return AddCharacter(std::move(font), &Fonts());
}

TFlashFont& TFlashMovie::AddFont(const std::string& name, bool bold, bool italic, std::uint16_t size, bool asDevice) {
  return AddCharacter(std::make_unique<TFlashFont>(this, asDevice, name, bold, italic, size), &Fonts());
}

TFlashFont& TFlashMovie::AddFont(const std::string& name, const TFontOptions& options) {
  // The device names always make a device font, whatever the options say.
  const bool asDevice = options.AsDevice || IsDeviceFontName(name);
  auto font = std::make_unique<TFlashFont>(this, asDevice, name, options.Bold, options.Italic, options.Size);
  // ExactFamily is checked only for embedded fonts. It throws before AddCharacter, so a refused
  // font never joins the movie.
  if (!asDevice && options.ExactFamily && font->IsFallback())
    throw EFontError("font family \"" + name + "\" is not installed (the closest match is \"" +
                     font->InstalledFamily() + "\")");
  return AddCharacter(std::move(font), &Fonts());
}

}  // namespace glint
