/*
 * Finds installed fonts through fontconfig, opens them with FreeType, and turns their glyphs into
 * 16.16 outlines and pixel metrics. FindInstalledFont lists the scalable faces of one family and
 * picks one by style distance. A TFont matches a request to a face, opens its file, decides
 * whether bold and italic must be synthesised, and derives the em height and a scale in pixels per
 * font unit. GlyphOutline, CharABCWidths and TextMetrics read unscaled data through TFace and
 * apply that scale; GlyphOutline turns cubic segments into quadratics with CubicToQuadratics.
 * EnsureFontconfig must succeed before the first fontconfig call.
 */
#include "platform/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/CodePages.h"

// fontconfig loses a few hundred bytes once while parsing its configuration files (inside FcInit,
// through expat). That is not ours to free; keep it out of leak reports of sanitizer builds.
#if defined(__SANITIZE_ADDRESS__)
#define GLINT_LSAN_SUPPRESSIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLINT_LSAN_SUPPRESSIONS 1
#endif
#endif
#ifdef GLINT_LSAN_SUPPRESSIONS
// LeakSanitizer calls this hook at start-up; each line of the returned text suppresses leaks with
// a frame in the named library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace glint {

namespace {

// ---- fontconfig helpers ----

struct TPatternDeleter {
  // The deleters let unique_ptr free fontconfig objects on every exit path, including thrown
  // errors.
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct TFontSetDeleter {
  void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};
struct TObjectSetDeleter {
  void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
};
using TPattern = std::unique_ptr<FcPattern, TPatternDeleter>;

// What a platform character set asks of a font: one character it must have, and the language
// fontconfig should prefer when it has to pick a substitute.
struct TCharSetInfo {
  std::uint8_t charSet;
  // A character that a font must contain to count as covering the set, as CoversCharSet tests.
  char32_t sample;
  // A value for FC_LANG in a TFont match pattern. Set 0 has a sample but no language, so it
  // filters FindInstalledFont results but adds nothing to a TFont pattern.
  const char* lang;
};

// Searched linearly by CharSetInfo; 129 and 130 share a sample and a language.
constexpr TCharSetInfo kCharSets[] = {
    {0, U'\u00E9', nullptr},  {128, U'\u3042', "ja"},    {129, U'\uAC00', "ko"}, {130, U'\uAC00', "ko"},
    {134, U'\u4E2D', "zh-cn"}, {136, U'\u4E2D', "zh-tw"}, {161, U'\u03A9', "el"}, {162, U'\u011F', "tr"},
    {163, U'\u01A1', "vi"},   {177, U'\u05D0', "he"},    {178, U'\u0627', "ar"}, {186, U'\u0117', "lt"},
    {204, U'\u0416', "ru"},   {222, U'\u0E01', "th"},    {238, U'\u0150', "hu"},
};

const TCharSetInfo* CharSetInfo(std::uint8_t charSet) {
  for (const TCharSetInfo& info : kCharSets)
    if (info.charSet == charSet) return &info;
  return nullptr;  // default, symbol, OEM and unknown sets ask nothing
}

// Compares byte by byte with tolower, so only single-byte case differences are ignored; lengths
// must match first.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Reads FC_FAMILY values from index 0 until the first miss. The strings belong to the pattern, so
// they are copied into std::string.
std::vector<std::string> Families(FcPattern* p) {
  std::vector<std::string> names;
  FcChar8* s = nullptr;
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &s) == FcResultMatch; ++i)
    names.emplace_back(reinterpret_cast<const char*>(s));
  return names;
}

std::string PatternString(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<const char*>(s) : "";
}

// An integer value wins. A double value is truncated toward zero, and fallback is used only when
// neither is present.
int PatternInt(FcPattern* p, const char* object, int fallback) {
  int v = 0;
  if (FcPatternGetInteger(p, object, 0, &v) == FcResultMatch) return v;
  double d = 0;
  return FcPatternGetDouble(p, object, 0, &d) == FcResultMatch ? static_cast<int>(d) : fallback;
}

// A set with no table entry is covered by every font; otherwise the font's charset must include
// the sample. A font without a charset property fails.
bool CoversCharSet(FcPattern* p, std::uint8_t charSet) {
  const TCharSetInfo* info = CharSetInfo(charSet);
  if (!info) return true;
  FcCharSet* chars = nullptr;
  return FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, info->sample);
}

void EnsureFontconfig() {
  // The function-local static runs FcInit once; a failure is stored, and every later call throws
  // again.
  static const bool ready = FcInit() == FcTrue;
  if (!ready) throw EFontError("fontconfig cannot be initialised");
}

// ---- geometry ----

constexpr double kItalicShear = 0.21255656167002213;  // tan(12 degrees)

TPointD Mid(TPointD a, TPointD b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }

TFixed ToFixed(double v) {
  // Scaled by FixedOne and rounded with the current rounding mode. The negated test also rejects
  // NaN, since every comparison with NaN is false.
  double scaled = std::nearbyint(v * FixedOne);
  if (!(std::abs(scaled) <= static_cast<double>(std::numeric_limits<TFixed>::max())))
    throw EFontError("Glyph outline exceeds the 16.16 range");
  return static_cast<TFixed>(scaled);
}

TFixedPoint ToFixed(TPointD p) { return {ToFixed(p.X), ToFixed(p.Y)}; }

// Half to even, saturated to the int range (a hostile font may carry absurd metrics).
int RoundEven(double v) {
  // Clamping to ±2^30 first keeps the int conversion in range for huge metrics.
  constexpr double limit = 1 << 30;
  return static_cast<int>(std::nearbyint(std::clamp(v, -limit, limit)));
}

// Collects the records of one contour.
class TContourBuilder {
 public:
  explicit TContourBuilder(TPointD start) { contour_.Start = ToFixed(start); }

  // Consecutive lines go into one Line record holding several points; a line after a QSpline opens
  // a new record.
  void Line(TPointD p) {
    if (contour_.Records.empty() || contour_.Records.back().Type != TOutlineRecordType::Line)
      contour_.Records.push_back({TOutlineRecordType::Line, {}});
    contour_.Records.back().Points.push_back(ToFixed(p));
  }

  // One record per call: the control points followed by the end point.
  void QSpline(const std::vector<TPointD>& controls, TPointD end) {
    TOutlineRecord record{TOutlineRecordType::QSpline, {}};
    for (TPointD c : controls) record.Points.push_back(ToFixed(c));
    record.Points.push_back(ToFixed(end));
    contour_.Records.push_back(std::move(record));
  }

  TOutlineContour Take() { return std::move(contour_); }

 private:
  TOutlineContour contour_;
};

}  // namespace

// ---- cubic to quadratic ----

namespace {

// Recursive step of CubicToQuadratics. It stops at tolerance, at depth 16 (at most 2^16 pieces) or
// on a non-finite error, and appends control and end pairs. Each halving divides the third
// difference by 8. Example: p0 (0,0), c1 (0,3), c2 (3,3), p3 (3,0) has a third difference of
// (-6,0), so the error is about 0.289. With tolerance 0.5 it emits control (1.5,4.5) and end
// (3,0).
void SplitCubic(TPointD p0, TPointD c1, TPointD c2, TPointD p3, double tolerance, int depth, std::vector<TPointD>& out) {
  // Distance between the cubic and the quadratic with control (3(c1 + c2) - p0 - p3) / 4 is at
  // most sqrt(3)/36 times the length of the cubic's third difference p3 - 3 c2 + 3 c1 - p0.
  double dx = p3.X - 3 * c2.X + 3 * c1.X - p0.X;
  double dy = p3.Y - 3 * c2.Y + 3 * c1.Y - p0.Y;
  double error = std::sqrt(3.0) / 36 * std::hypot(dx, dy);
  if (error <= tolerance || depth >= 16 || !std::isfinite(error)) {
    out.push_back({(3 * (c1.X + c2.X) - p0.X - p3.X) / 4, (3 * (c1.Y + c2.Y) - p0.Y - p3.Y) / 4});
    out.push_back(p3);
    return;
  }
  // de Casteljau at t = 1/2.
  TPointD p01 = Mid(p0, c1), p12 = Mid(c1, c2), p23 = Mid(c2, p3);
  TPointD p012 = Mid(p01, p12), p123 = Mid(p12, p23);
  TPointD middle = Mid(p012, p123);
  // The first half is emitted before the second, so out forms a chain from p0 to p3.
  SplitCubic(p0, p01, p012, middle, tolerance, depth + 1, out);
  SplitCubic(middle, p123, p23, p3, tolerance, depth + 1, out);
}

}  // namespace

// Appends to out without clearing it, and does not emit p0; callers start from their own pen
// position.
void CubicToQuadratics(TPointD p0, TPointD c1, TPointD c2, TPointD p3, double tolerance, std::vector<TPointD>& out) {
  SplitCubic(p0, c1, c2, p3, tolerance, 0, out);
}

// ---- installed fonts ----

std::optional<TInstalledFont> FindInstalledFont(std::string_view faceName, std::uint8_t charSet) {
  // An empty name returns nothing without initialising fontconfig.
  if (faceName.empty()) return std::nullopt;
  EnsureFontconfig();
  TPattern pattern(FcPatternCreate());
  std::string name(faceName);
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  std::unique_ptr<FcObjectSet, TObjectSetDeleter> objects(
      FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_CHARSET, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_SCALABLE, nullptr));
  // Lists only fonts whose pattern matches the family, carrying just the properties named in
  // objects. A null result means no fonts.
  std::unique_ptr<FcFontSet, TFontSetDeleter> fonts(FcFontList(nullptr, pattern.get(), objects.get()));
  if (!fonts) return std::nullopt;

  std::optional<TInstalledFont> best;
  int bestScore = std::numeric_limits<int>::max();
  for (int i = 0; i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcBool scalable = FcFalse;
    // Skips fonts that are bitmap-only or that lack the scalable property.
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
    if (!CoversCharSet(font, charSet)) continue;
    std::vector<std::string> families = Families(font);
    // Rechecks the family without regard to case and keeps it as fontconfig spells it; faces whose
    // family names all differ are skipped.
    auto family = std::find_if(families.begin(), families.end(), [&](const std::string& f) { return SameName(f, name); });
    if (family == families.end()) continue;
    // Prefer the regular, upright, normal-width face; ties go to the smaller path (stable results).
    int score = std::abs(PatternInt(font, FC_WEIGHT, FC_WEIGHT_REGULAR) - FC_WEIGHT_REGULAR) +
                std::abs(PatternInt(font, FC_WIDTH, FC_WIDTH_NORMAL) - FC_WIDTH_NORMAL) * 4 +
                (PatternInt(font, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN ? 1000 : 0);
    std::string file = PatternString(font, FC_FILE);
    // A tie goes to the lexicographically smaller file path, so the choice does not depend on
    // listing order.
    if (!best || score < bestScore || (score == bestScore && file < best->FilePath)) {
      best = TInstalledFont{*family, file};
      bestScore = score;
    }
  }
  return best;
}

// ---- TFont ----

struct TFont::TFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // Set once by the constructor, as em_ / units_per_EM.
  double scale = 0;           // pixels per font unit
  FT_Pos boldStrength = 0;    // font units; 0 without synthetic bold

  // The face is released before the library it came from; each TFace owns its own FreeType
  // library.
  ~TFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  FT_UInt CharIndex(char32_t ch) const {
    // Index 0 means there is no glyph; HasGlyph relies on this.
    FT_UInt index = FT_Get_Char_Index(face, ch);
    // Symbol fonts place their characters at U+F020..U+F0FF; 8-bit codes reach them there.
    if (index == 0 && ch < 0x100 && face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
      index = FT_Get_Char_Index(face, 0xF000 | ch);
    return index;
  }

  // Loads the unscaled outline (font units), emboldened when bold is synthesised.
  FT_GlyphSlot Load(char32_t ch) const {
    // FT_LOAD_NO_SCALE keeps coordinates in font units, so each caller applies scale itself.
    FT_Error error = FT_Load_Glyph(face, CharIndex(ch), FT_LOAD_NO_SCALE);
    if (error) throw EFontError("Cannot load the glyph of character U+" + std::to_string(static_cast<unsigned>(ch)));
    FT_GlyphSlot slot = face->glyph;
    // Only outline glyphs are emboldened. CharABCWidths adds the same strength to the advance.
    if (boldStrength && slot->format == FT_GLYPH_FORMAT_OUTLINE)
      FT_Outline_EmboldenXY(&slot->outline, boldStrength, boldStrength);
    return slot;
  }

  // Vertical extent of the cell in font units: the Windows metrics of the OS/2 table when there
  // are any, else the font's ascender and descender.
  std::pair<double, double> AscentDescent() const {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF; a zero Windows ascent plus descent
    // also falls back to the face metrics.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
      return {os2->usWinAscent, os2->usWinDescent};
    // FreeType's descender is negative; negating it makes both values distances from the baseline.
    return {static_cast<double>(face->ascender), -static_cast<double>(face->descender)};
  }
};

TFont::TFont(const TFontRequest& request) : request_(request), face_(std::make_unique<TFace>()) {
  EnsureFontconfig();
  // A weight of 600 or more asks for a bold face and, when the face found is not bold, synthetic
  // bold.
  const bool wantBold = request.Weight >= 600;
  TPattern pattern(FcPatternCreate());
  // With no face name, no family goes into the pattern and fontconfig's defaults decide.
  if (!request.FaceName.empty())
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.FaceName.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, wantBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, request.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (const TCharSetInfo* info = CharSetInfo(request.CharSet); info && info->lang)
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(info->lang));
  // Configuration and default substitution fill the pattern before FcFontMatch, as fontconfig
  // matching expects.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  TPattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) throw EFontError("No font matches \"" + request.FaceName + "\"");

  file_ = PatternString(match.get(), FC_FILE);
  std::vector<std::string> families = Families(match.get());
  family_ = families.empty() ? std::string() : families.front();
  // fallback_ is true when no family name of the match equals the request without regard to case;
  // an empty request is always a fallback. family_ then stays fontconfig's first family.
  fallback_ = std::none_of(families.begin(), families.end(),
                           [&](const std::string& f) { return SameName(f, request.FaceName); });
  if (!fallback_) family_ = *std::find_if(families.begin(), families.end(),
                                          [&](const std::string& f) { return SameName(f, request.FaceName); });

  // If this constructor throws, the already-built face_ is destroyed, which releases any library
  // or face made so far.
  if (FT_Init_FreeType(&face_->library)) throw EFontError("FreeType cannot be initialised");
  // FC_INDEX selects the face within a collection file; 0 when it is absent.
  if (FT_New_Face(face_->library, file_.c_str(), PatternInt(match.get(), FC_INDEX, 0), &face_->face))
    throw EFontError("Cannot open font file \"" + file_ + "\"");
  FT_Face face = face_->face;
  // A units_per_EM of 0 would make the scale divide by zero.
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
    throw EFontError("Font file \"" + file_ + "\" has no scalable outlines");
  // The face's own style decides what must be synthesised (fontconfig may have picked a regular
  // face for a bold or italic request).
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The face counts as bold when FreeType flags it, or when its OS/2 weight class is 600 or more.
  const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600);
  syntheticBold_ = wantBold && !faceBold;
  syntheticItalic_ = request.Italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  // Without a selected charmap, a symbol map is chosen; if there are several, the loop leaves the
  // last one set.
  if (!face->charmap) {
    // No Unicode map: take a symbol map when there is one.
    for (int i = 0; i < face->num_charmaps; ++i)
      if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) FT_Set_Charmap(face, face->charmaps[i]);
  }

  double upem = face->units_per_EM;
  // A negative Height is the em height in pixels. A positive one is the cell height, ascent plus
  // descent, scaled to the em. Example: Height 20, units per em 2048 and ascent plus descent 1854
  // + 434 = 2288 give an em of 20 × 2048 / 2288, about 17.90 pixels.
  if (request.Height < 0) {
    em_ = -static_cast<double>(request.Height);
  } else if (request.Height > 0) {
    auto [ascent, descent] = face_->AscentDescent();
    em_ = ascent + descent > 0 ? request.Height * upem / (ascent + descent) : request.Height;
  } else {
    // Height 0 gives an em of 16 pixels.
    em_ = 16;
  }
  // The negated test also rejects NaN.
  if (!(em_ > 0 && em_ <= MaxEmHeight))
    throw EFontError("Font height " + std::to_string(request.Height) + " is outside 1.." + std::to_string(MaxEmHeight) +
                     " pixels");
  face_->scale = em_ / upem;
  // One twenty-fourth of the em in font units, at least 1: units per em 2048 gives 85.
  if (syntheticBold_) face_->boldStrength = std::max<FT_Pos>(1, static_cast<FT_Pos>(std::lround(upem / 24)));
}

TFont::~TFont() = default;
TFont::TFont(TFont&&) noexcept = default;
TFont& TFont::operator=(TFont&&) noexcept = default;

TTextMetrics TFont::TextMetrics() const {
  auto [ascent, descent] = face_->AscentDescent();
  const double s = face_->scale;
  TTextMetrics m;
  // Continuing the constructor's example, the scale is 17.90 / 2048. The ascent is 1854 × scale ≈
  // 16.21, giving 16. The descent is 434 × scale ≈ 3.79, giving 4. Height is 20, and internal
  // leading is 20 - 18 = 2.
  m.Ascent = RoundEven(ascent * s);
  m.Descent = RoundEven(descent * s);
  m.Height = m.Ascent + m.Descent;
  m.InternalLeading = m.Height - RoundEven(em_);
  if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_->face, FT_SFNT_HHEA))) {
    // The hhea line gap is reduced by however much the cell extent exceeds hhea's own
    // ascender-to-descender span. hhea's descender is negative, so that span is their difference.
    // A negative result is clamped to 0.
    double gap = hhea->Line_Gap - ((ascent + descent) - (hhea->Ascender - hhea->Descender));
    m.ExternalLeading = std::max(0, RoundEven(gap * s));
  }
  return m;
}

bool TFont::HasGlyph(char32_t ch) const { return face_->CharIndex(ch) != 0; }

TGlyphOutline TFont::GlyphOutline(char32_t ch, const TFixedMatrix& matrix) const {
  FT_GlyphSlot slot = face_->Load(ch);
  TGlyphOutline result;
  // A non-outline glyph yields an empty outline.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return result;
  const FT_Outline& outline = slot->outline;

  const double s = face_->scale;
  const double shear = syntheticItalic_ ? kItalicShear : 0;
  const double m11 = matrix.M11 / 65536.0, m12 = matrix.M12 / 65536.0;
  const double m21 = matrix.M21 / 65536.0, m22 = matrix.M22 / 65536.0;
  // Scales to pixels, slants x by the synthetic-italic shear times y, and then applies the matrix
  // with [x y] as a row vector, so x' = m11·x + m21·y.
  auto transform = [&](const FT_Vector& v) {
    double x = v.x * s, y = v.y * s;
    x += y * shear;
    return TPointD{m11 * x + m21 * y, m12 * x + m22 * y};
  };
  // Cubic pieces may deviate by 1/8 of a 1/1024-em unit, scaled like the outline.
  const double tolerance = em_ / 8192 * std::max(std::sqrt(std::abs(m11 * m22 - m12 * m21)), 1e-3);

  int first = 0;
  for (int c = 0; c < outline.n_contours; ++c) {
    const int last = outline.contours[c];
    const int count = last - first + 1;
    // Contours with fewer than 2 points, or whose last index lies outside the point array, are
    // skipped, but first still moves past them.
    if (count < 2 || last >= outline.n_points) {
      first = last + 1;
      continue;  // a lone point draws nothing
    }
    auto tag = [&](int i) { return FT_CURVE_TAG(outline.tags[first + i]); };
    auto point = [&](int i) { return transform(outline.points[first + i]); };

    // Start on an on-curve point; a contour of conic control points only starts at the implied
    // point between its last and first controls.
    int startIndex = -1;
    for (int i = 0; i < count && startIndex < 0; ++i)
      if (tag(i) == FT_CURVE_TAG_ON) startIndex = i;
    TPointD start;
    int steps;  // points visited after the start
    if (startIndex >= 0) {
      start = point(startIndex);
      steps = count - 1;
    } else {
      bool allConic = true;
      for (int i = 0; i < count; ++i) allConic = allConic && tag(i) == FT_CURVE_TAG_CONIC;
      if (!allConic) throw EFontError("Malformed outline of character U+" + std::to_string(static_cast<unsigned>(ch)));
      // With startIndex -1, (startIndex + k) % count visits points 0 to count-1, so all count
      // controls come after the implied start.
      start = Mid(point(count - 1), point(0));
      startIndex = -1;
      steps = count;
    }

    TContourBuilder builder(start);
    std::vector<TPointD> conics, cubics, pieces;
    TPointD pen = start;
    // Visits steps points after the start, then takes one closing step that returns to start as an
    // on-curve point, so pending controls always end there. Example: count 5 and startIndex 2
    // visit points 3, 4, 0 and 1, then close.
    for (int k = 1; k <= steps + 1; ++k) {
      const bool closing = k == steps + 1;
      const int i = (startIndex + k) % count;
      const int t = closing ? FT_CURVE_TAG_ON : tag(i);
      const TPointD p = closing ? start : point(i);
      if (t == FT_CURVE_TAG_CONIC) {
        // A conic control following cubic controls is rejected, as is a third cubic control or a
        // cubic after conics.
        if (!cubics.empty()) throw EFontError("Malformed outline of character U+" + std::to_string(static_cast<unsigned>(ch)));
        conics.push_back(p);
        continue;
      }
      if (t == FT_CURVE_TAG_CUBIC) {
        if (!conics.empty() || cubics.size() == 2)
          throw EFontError("Malformed outline of character U+" + std::to_string(static_cast<unsigned>(ch)));
        cubics.push_back(p);
        continue;
      }
      // Any run of conic controls becomes one QSpline record ending at p.
      if (!conics.empty()) {
        builder.QSpline(conics, p);
        conics.clear();
      } else if (cubics.size() == 2) {
        pieces.clear();
        // Converted from pen, the last on-curve point, and the control and end pairs become
        // one-control QSplines.
        CubicToQuadratics(pen, cubics[0], cubics[1], p, tolerance, pieces);
        for (std::size_t j = 0; j + 1 < pieces.size(); j += 2) builder.QSpline({pieces[j]}, pieces[j + 1]);
        cubics.clear();
      } else if (!cubics.empty()) {
        throw EFontError("Malformed outline of character U+" + std::to_string(static_cast<unsigned>(ch)));
      } else if (!closing) {
        builder.Line(p);
      }
      pen = p;
    }
    result.push_back(builder.Take());
    first = last + 1;
  }
  return result;
}

TABCWidths TFont::CharABCWidths(char32_t ch) const {
  FT_GlyphSlot slot = face_->Load(ch);
  const double s = face_->scale;
  TABCWidths w;
  // Rounded after scaling, with the bold strength added in font units.
  const int advance = RoundEven((slot->metrics.horiAdvance + face_->boldStrength) * s);
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
    FT_BBox box{};
    if (syntheticItalic_) {
      // The slant moves the black box: measure the slanted outline.
      FT_Outline slanted{};
      if (FT_Outline_New(face_->library, slot->outline.n_points, slot->outline.n_contours, &slanted))
        throw EFontError("Out of memory measuring a glyph");
      FT_Outline_Copy(&slot->outline, &slanted);
      // An FT_Matrix of {xx, xy, yx, yy} gives x' = x + shear·y, the same slant GlyphOutline
      // applies. The measured outline is a copy, so the slot's outline stays unslanted.
      FT_Matrix shear{0x10000, static_cast<FT_Fixed>(std::lround(kItalicShear * 0x10000)), 0, 0x10000};
      FT_Outline_Transform(&slanted, &shear);
      FT_Outline_Get_BBox(&slanted, &box);
      FT_Outline_Done(face_->library, &slanted);
    } else {
      FT_Outline_Get_BBox(&slot->outline, &box);
    }
    // Floor and ceiling make the black box cover the glyph fully. Example: xMin 50, xMax 1000 and
    // scale 0.01 give A = 0 and B = 10.
    w.A = static_cast<int>(std::floor(box.xMin * s));
    w.B = static_cast<int>(std::ceil(box.xMax * s)) - w.A;
  }
  // C takes the rest, so A + B + C equals the rounded advance; a glyph without points has A = B =
  // 0.
  w.C = advance - w.A - w.B;
  return w;
}

TTextExtent TFont::TextExtent(std::u16string_view text) const {
  TTextExtent extent;
  // The height is the cell height even for empty text, whose width is 0.
  extent.Height = TextMetrics().Height;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t ch = text[i];
    // A valid surrogate pair becomes one code point, for example D83D DE00 becomes U+1F600; a lone
    // surrogate is looked up as it is.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    // Advances are summed with no kerning, and each character loads its glyph again.
    extent.Width += CharABCWidths(ch).Advance();
  }
  return extent;
}

// The bytes are decoded with the current 8-bit code page before measuring.
TTextExtent TFont::TextExtentAnsi(std::string_view text) const { return TextExtent(AnsiToUtf16(text)); }

}  // namespace glint
