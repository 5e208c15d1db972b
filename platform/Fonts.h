// The font service: installed fonts found through fontconfig, opened with FreeType, measured and
// outlined without hinting.
//
// Axes: outlines use the font's own design axes, X to the right and Y UP, with the origin on the
// baseline at the pen position (a point 700 pixels above the baseline has Y = +700). Whoever needs
// Y downwards (SWF glyphs) mirrors the outline.
//
// Sizes are in pixels of the font's em square. Outlines are exact scaled design outlines in 16.16
// fixed point; metrics and widths are rounded to whole pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace glint {

// No font could be opened at all, a glyph that cannot be loaded, or an outline whose 16.16 values
// would overflow.
class EFontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// 16.16 fixed point.
using TFixed = std::int32_t;
inline constexpr TFixed FixedOne = 0x10000;

struct TFixedPoint {
  TFixed X = 0;
  TFixed Y = 0;
  bool operator==(const TFixedPoint&) const = default;
};

// 2 x 2 transformation applied to outlines: x' = M11 x + M21 y, y' = M12 x + M22 y.
struct TFixedMatrix {
  TFixed M11 = FixedOne, M12 = 0, M21 = 0, M22 = FixedOne;
  static constexpr TFixedMatrix Identity() { return {}; }
};

// One record of a contour, following the previous record's last point (or the contour's start).
//  Line:    a straight line through each point in turn.
//  QSpline: points Q1..Qn, n >= 2; Q1..Qn-1 are off-curve control points, Qn is on the curve.
//           Between two consecutive control points lies an implied on-curve point at their
//           midpoint, so the record is the quadratic Beziers (P, Q1, mid(Q1,Q2)), ...,
//           (mid(Qn-2,Qn-1), Qn-1, Qn) with P the previous point.
enum class TOutlineRecordType : std::uint8_t { Line = 1, QSpline = 2 };

struct TOutlineRecord {
  TOutlineRecordType Type = TOutlineRecordType::Line;
  std::vector<TFixedPoint> Points;
};

// A closed contour. The closing line from the last point back to Start is not listed; a contour
// whose last segment is a curve ends with a point equal to Start.
struct TOutlineContour {
  TFixedPoint Start;
  std::vector<TOutlineRecord> Records;
};

using TGlyphOutline = std::vector<TOutlineContour>;

// Widths of one character: A is the distance from the pen to the left of the glyph's black box,
// B the black box width, C the rest up to the advance (A and C may be negative). A + B + C is the
// advance.
struct TABCWidths {
  int A = 0;
  int B = 0;
  int C = 0;
  int Advance() const { return A + B + C; }
};

struct TTextMetrics {
  int Height = 0;           // Ascent + Descent
  int Ascent = 0;           // above the baseline
  int Descent = 0;          // below the baseline, positive
  int InternalLeading = 0;  // Height minus the em height (room for accents inside the cell)
  int ExternalLeading = 0;  // extra line gap the font asks for
};

struct TTextExtent {
  int Width = 0;   // sum of the advances (no kerning)
  int Height = 0;  // the text metrics' Height
};

// What to open. Mirrors a logical font: face name, size, weight, italic, quality, character set.
struct TFontRequest {
  std::string FaceName;
  // < 0: em (character) height in pixels; > 0: cell height (ascent + descent) in pixels;
  // 0: a default em height of 16 pixels.
  int Height = -1024;
  int Weight = 400;   // 600 and above asks for bold (callers pass 400 or 700)
  bool Italic = false;
  bool Antialiased = true;   // kept for the caller; outlines and metrics do not depend on it
  std::uint8_t CharSet = 0;  // 0 ANSI, 1 default, 2 symbol, 128 ShiftJIS, 129 Hangul, 134 GB2312,
                             // 136 Big5, 161 Greek, 162 Turkish, 177 Hebrew, 178 Arabic,
                             // 186 Baltic, 204 Russian, 222 Thai, 238 Eastern Europe
};

// An installed font family found by name.
struct TInstalledFont {
  std::string FamilyName;  // as installed (the lookup ignores letter case)
  std::string FilePath;    // its regular face, or the first face found
};

// The installed family called faceName (letter case ignored) that has the characters of charSet,
// or nothing. Character sets 1 (default) and 2 (symbol) accept any family.
std::optional<TInstalledFont> FindInstalledFont(std::string_view faceName, std::uint8_t charSet = 0);

// An open font. Lookup: the installed family of the requested name with the closest style;
// otherwise fontconfig's best match for the request (the request keeps its name: IsFallback()
// tells). Bold or italic asked of a family without such a face is synthesised (outlines
// emboldened by em/24 with the advance widened as much, or slanted by 12 degrees).
class TFont {
 public:
  // Largest em height in pixels; a larger request raises EFontError.
  static constexpr int MaxEmHeight = 65535;

  explicit TFont(const TFontRequest& request);
  ~TFont();
  TFont(TFont&&) noexcept;
  TFont& operator=(TFont&&) noexcept;

  const TFontRequest& Request() const { return request_; }
  const std::string& FamilyName() const { return family_; }  // the family actually opened
  const std::string& FilePath() const { return file_; }
  bool IsFallback() const { return fallback_; }
  bool SyntheticBold() const { return syntheticBold_; }
  bool SyntheticItalic() const { return syntheticItalic_; }
  double EmHeight() const { return em_; }  // pixels

  TTextMetrics TextMetrics() const;
  bool HasGlyph(char32_t ch) const;

  // The outline of one character (UTF-16 unit or code point) under the transformation. A character
  // the font lacks gives the font's missing-glyph outline; a blank gives no contours.
  TGlyphOutline GlyphOutline(char32_t ch, const TFixedMatrix& matrix = TFixedMatrix::Identity()) const;

  TABCWidths CharABCWidths(char32_t ch) const;

  // Extent of a UTF-16 string (surrogate pairs count as one character) or of an 8-bit string in
  // the system code page.
  TTextExtent TextExtent(std::u16string_view text) const;
  TTextExtent TextExtentAnsi(std::string_view text) const;

 private:
  struct TFace;
  TFontRequest request_;
  std::string family_, file_;
  bool fallback_ = false, syntheticBold_ = false, syntheticItalic_ = false;
  double em_ = 0;
  std::unique_ptr<TFace> face_;
};

// Cubic to quadratic conversion used for CFF outlines, in any unit: the cubic p0,c1,c2,p3 is split
// at t = 1/2 until each piece lies within tolerance of one quadratic. Appends the pieces as
// (control, end) pairs: out gets 2 points per piece, the first piece starting at p0.
struct TPointD {
  double X = 0;
  double Y = 0;
};
void CubicToQuadratics(TPointD p0, TPointD c1, TPointD c2, TPointD p3, double tolerance, std::vector<TPointD>& out);

}  // namespace glint
