/*
 * Tests of font lookup, opening and measurement against fonts installed through fontconfig. They
 * cover lookup by family and character set, style matching with fallback and synthetic bold or
 * italic, metrics scaled to the requested em, and glyph outlines in 16.16 fixed point with Y
 * growing upwards, under transforms. They also cover ABC widths and text extents. A Type 1 font is
 * generated and registered once per suite to drive the cubic-to-quadratic path, which is also
 * tested directly on random cubics. The file names and ranges expected here assume the DejaVu and
 * Liberation families are installed.
 */
#include "platform/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "platform/CodePages.h"
#include "Scratch.h"

namespace glint {
namespace {

// The size check comes first so that the unsigned start offset s.size() - tail.size() cannot wrap
// below zero.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A negative height asks for an em of that many units, so the default -1024 gives EmHeight 1024,
// as FontMetrics checks.
TFontRequest Request(const std::string& face, int weight = 400, bool italic = false, int height = -1024) {
  TFontRequest r;
  r.FaceName = face;
  r.Weight = weight;
  r.Italic = italic;
  r.Height = height;
  return r;
}

// Flattens an outline to each contour's start followed by its records' points, in order, so the
// same glyph under two transforms can be compared point by point.
std::vector<TFixedPoint> AllPoints(const TGlyphOutline& outline) {
  std::vector<TFixedPoint> points;
  for (const TOutlineContour& c : outline) {
    points.push_back(c.Start);
    for (const TOutlineRecord& r : c.Records) points.insert(points.end(), r.Points.begin(), r.Points.end());
  }
  return points;
}

// ---- lookup ----

struct TLookupCase {
  const char* face;
  std::uint8_t charSet;
  const char* family;  // expected family, nullptr: not found
  const char* file;    // expected file name ending
};

TEST(FontLookup, InstalledFamiliesByNameAndCharacterSet) {
  // Names match regardless of case. A character set the family cannot cover, an unknown name and
  // the empty name all find nothing.
  const TLookupCase cases[] = {
      {"DejaVu Sans", 0, "DejaVu Sans", "/DejaVuSans.ttf"},
      {"dejavu sans", 0, "DejaVu Sans", "/DejaVuSans.ttf"},
      {"Liberation Sans", 0, "Liberation Sans", "LiberationSans-Regular.ttf"},
      {"DejaVu Sans", 204, "DejaVu Sans", "/DejaVuSans.ttf"},      // Cyrillic
      {"Liberation Sans", 161, "Liberation Sans", "LiberationSans-Regular.ttf"},  // Greek
      {"Liberation Sans", 128, nullptr, nullptr},                  // no Japanese kana
      {"Liberation Sans", 1, "Liberation Sans", "LiberationSans-Regular.ttf"},    // default set: any
      {"No Such Font Xyz", 0, nullptr, nullptr},
      {"", 0, nullptr, nullptr},
  };
  for (const TLookupCase& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " / " + std::to_string(c.charSet));
    std::optional<TInstalledFont> found = FindInstalledFont(c.face, c.charSet);
    if (!c.family) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->FamilyName, c.family);
    EXPECT_TRUE(EndsWith(found->FilePath, c.file)) << found->FilePath;
  }
}

struct TOpenCase {
  const char* face;
  int weight;
  bool italic;
  bool fallback;
  bool syntheticBold;
  bool syntheticItalic;
  const char* fileEnd;  // nullptr: any
};

TEST(FontOpen, StylesFallbackAndSynthesis) {
  // Weight 700 and italic pick the matching files. "DejaVu Sans Light" resolves to its extra-light
  // file, so bold and italic are both synthesised for it, and an unknown face falls back to
  // another family.
  const TOpenCase cases[] = {
      {"DejaVu Sans", 400, false, false, false, false, "/DejaVuSans.ttf"},
      {"DejaVu Sans", 700, false, false, false, false, "/DejaVuSans-Bold.ttf"},
      {"DejaVu Sans", 700, true, false, false, false, "/DejaVuSans-BoldOblique.ttf"},
      {"Liberation Sans", 400, true, false, false, false, "LiberationSans-Italic.ttf"},
      {"DejaVu Sans Light", 700, true, false, true, true, "DejaVuSans-ExtraLight.ttf"},
      {"No Such Font Xyz", 400, false, true, false, false, nullptr},
  };
  for (const TOpenCase& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.weight) + (c.italic ? " italic" : ""));
    TFont font(Request(c.face, c.weight, c.italic));
    EXPECT_EQ(font.Request().FaceName, c.face) << "the request keeps its name";
    EXPECT_EQ(font.IsFallback(), c.fallback);
    EXPECT_FALSE(font.FamilyName().empty());
    if (!c.fallback) { EXPECT_EQ(font.FamilyName(), c.face); }
    EXPECT_EQ(font.SyntheticBold(), c.syntheticBold);
    EXPECT_EQ(font.SyntheticItalic(), c.syntheticItalic);
    if (c.fileEnd) { EXPECT_TRUE(EndsWith(font.FilePath(), c.fileEnd)) << font.FilePath(); }
    EXPECT_GT(font.CharABCWidths(U'A').Advance(), 0) << "a fallback still measures";
  }
}

// ---- metrics ----

TEST(FontMetrics, ScaleWithTheEmAndFollowTheCellConvention) {
  // The default height of -1024 puts the em at 1024 units, so the metrics fall in the ranges
  // below.
  TFont font(Request("DejaVu Sans"));
  EXPECT_EQ(font.EmHeight(), 1024);
  TTextMetrics m = font.TextMetrics();
  EXPECT_GT(m.Ascent, 700);
  EXPECT_LT(m.Ascent, 1100);
  EXPECT_GT(m.Descent, 100);
  EXPECT_LT(m.Descent, 400);
  // The cell is ascent plus descent, and the internal leading is how far it exceeds the 1024-unit
  // em.
  EXPECT_EQ(m.Height, m.Ascent + m.Descent);
  EXPECT_EQ(m.InternalLeading, m.Height - 1024);
  EXPECT_GE(m.ExternalLeading, 0);

  TTextMetrics doubled = TFont(Request("DejaVu Sans", 400, false, -2048)).TextMetrics();
  EXPECT_NEAR(doubled.Ascent, 2 * m.Ascent, 1);
  EXPECT_NEAR(doubled.Descent, 2 * m.Descent, 1);

  // INT_MIN has no positive counterpart, and one past MaxEmHeight is over the limit; both throw
  // EFontError.
  EXPECT_THROW(TFont(Request("DejaVu Sans", 400, false, INT_MIN)), EFontError);
  EXPECT_THROW(TFont(Request("DejaVu Sans", 400, false, -(TFont::MaxEmHeight + 1))), EFontError);
  EXPECT_EQ(TFont(Request("DejaVu Sans", 400, false, 0)).EmHeight(), 16) << "0 is the default size";

  // A positive height asks for the cell height: the same font with its em back at 1024.
  TFont byCell(Request("DejaVu Sans", 400, false, m.Height));
  EXPECT_NEAR(byCell.EmHeight(), 1024, 1);
  EXPECT_NEAR(byCell.TextMetrics().Height, m.Height, 1);
}

// ---- outlines ----

struct TBox {
  // Starts inverted so that the first point sets every edge; an outline with no points leaves it
  // inverted.
  double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
};

// Gives the bounds in units by dividing each 16.16 coordinate by 65536.
TBox Bounds(const TGlyphOutline& outline) {
  TBox b;
  for (TFixedPoint p : AllPoints(outline)) {
    b.xMin = std::min(b.xMin, p.X / 65536.0);
    b.xMax = std::max(b.xMax, p.X / 65536.0);
    b.yMin = std::min(b.yMin, p.Y / 65536.0);
    b.yMax = std::max(b.yMax, p.Y / 65536.0);
  }
  return b;
}

TEST(FontOutline, LetterAIsTwoContoursStandingOnTheBaseline) {
  // Only DejaVu Sans is held to straight records for 'A'; for both faces the checks cover contour
  // count, placement and ABC widths.
  for (const char* face : {"DejaVu Sans", "Liberation Sans"}) {
    SCOPED_TRACE(face);
    TFont font(Request(face));
    TGlyphOutline a = font.GlyphOutline(U'A');
    ASSERT_EQ(a.size(), 2u) << "outer shape and the counter";
    for (const TOutlineContour& c : a) {
      ASSERT_FALSE(c.Records.empty());
      for (const TOutlineRecord& r : c.Records) {
        if (face == std::string("DejaVu Sans")) {
          EXPECT_EQ(r.Type, TOutlineRecordType::Line) << "all straight";
        }
        EXPECT_FALSE(r.Points.empty());
      }
    }
    TBox box = Bounds(a);
    TABCWidths abc = font.CharABCWidths(U'A');
    EXPECT_NEAR(box.yMin, 0, 0.01) << "on the baseline";
    EXPECT_GT(box.yMax, 650) << "Y grows upwards: the apex is above the baseline";
    EXPECT_LT(box.yMax, font.TextMetrics().Ascent);
    EXPECT_GE(box.xMin, -1);
    EXPECT_LE(box.xMax, abc.Advance() + 1);
    // The black box of the ABC widths is the outline's horizontal extent.
    EXPECT_EQ(abc.A, static_cast<int>(std::floor(box.xMin)));
    EXPECT_EQ(abc.A + abc.B, static_cast<int>(std::ceil(box.xMax)));
  }
}

TEST(FontOutline, CurvedGlyphsUseWellFormedQuadraticRecords) {
  TFont font(Request("DejaVu Sans"));
  for (char32_t ch : {U'O', U'S', U'g', U'\u00E9', U'\u20AC', U'\u03A9', U'\u0416'}) {
    SCOPED_TRACE(static_cast<unsigned>(ch));
    EXPECT_TRUE(font.HasGlyph(ch));
    TGlyphOutline outline = font.GlyphOutline(ch);
    ASSERT_FALSE(outline.empty());
    int splines = 0;
    for (const TOutlineContour& c : outline) {
      ASSERT_FALSE(c.Records.empty());
      for (const TOutlineRecord& r : c.Records) {
        if (r.Type == TOutlineRecordType::QSpline) {
          ++splines;
          EXPECT_GE(r.Points.size(), 2u);
        }
      }
    }
    // Ж in DejaVu Sans is not required to contain a curve; only its records' shape is checked.
    if (ch != U'\u0416') {
      EXPECT_GT(splines, 0);
    }
  }
  // 'O' is made of curves only: each contour returns to its start on a curve, listed explicitly.
  for (const TOutlineContour& c : font.GlyphOutline(U'O')) {
    for (const TOutlineRecord& r : c.Records) EXPECT_EQ(r.Type, TOutlineRecordType::QSpline);
    EXPECT_EQ(c.Records.back().Points.back(), c.Start);
  }
  // A contour ending with a straight edge leaves the closing line out: 'I' is one rectangle.
  TGlyphOutline i = font.GlyphOutline(U'I');
  ASSERT_EQ(i.size(), 1u);
  ASSERT_EQ(i[0].Records.size(), 1u);
  // The start is one corner of the rectangle and the record's three points are the other three.
  EXPECT_EQ(i[0].Records[0].Points.size(), 3u);
  EXPECT_TRUE(font.GlyphOutline(U' ').empty()) << "a blank has no contours";
}

TEST(FontOutline, TransformMatrixConvention) {
  TFont font(Request("DejaVu Sans"));
  const std::vector<TFixedPoint> plain = AllPoints(font.GlyphOutline(U'R'));
  struct TMatrixCase {
    const char* name;
    TFixedMatrix m;
    double (*x)(double, double);
    double (*y)(double, double);
  };
  // Each case maps a plain point (x, y), in units, to where the transformed point must land, with
  // the same point count and order. In "nearly identity", FixedOne + 1 is 1 + 1/65536, so a point
  // with x + y = 1000 moves by about 0.015, which the 1e-3 check can see.
  const TMatrixCase cases[] = {
      {"double width", {2 * FixedOne, 0, 0, FixedOne}, [](double x, double) { return 2 * x; }, [](double, double y) { return y; }},
      // x' = M11 x + M21 y, y' = M12 x + M22 y: a quarter turn anticlockwise.
      {"rotate", {0, FixedOne, -FixedOne, 0}, [](double, double y) { return -y; }, [](double x, double) { return x; }},
      {"shear", {FixedOne, 0, FixedOne / 2, FixedOne}, [](double x, double y) { return x + y / 2; },
       [](double, double y) { return y; }},
      {"nearly identity", {FixedOne + 1, 1, 1, FixedOne + 1}, [](double x, double y) { return x + (x + y) / 65536; },
       [](double x, double y) { return y + (x + y) / 65536; }},
  };
  for (const TMatrixCase& c : cases) {
    std::vector<TFixedPoint> moved = AllPoints(font.GlyphOutline(U'R', c.m));
    ASSERT_EQ(moved.size(), plain.size()) << c.name;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      double x = plain[i].X / 65536.0, y = plain[i].Y / 65536.0;
      EXPECT_NEAR(moved[i].X / 65536.0, c.x(x, y), 1e-3) << c.name << " point " << i;
      EXPECT_NEAR(moved[i].Y / 65536.0, c.y(x, y), 1e-3) << c.name << " point " << i;
    }
  }
  // A scale of 200 takes coordinates near 1000 units to about 200000, past the 32767 integer range
  // of 16.16.
  TFixedMatrix huge{FixedOne * 200, 0, 0, FixedOne * 200};
  EXPECT_THROW(font.GlyphOutline(U'R', huge), EFontError) << "beyond 16.16";
}

TEST(FontOutline, SyntheticStylesChangeTheShape) {
  TFont regular(Request("DejaVu Sans Light"));
  TFont slanted(Request("DejaVu Sans Light", 400, true));
  TFont bold(Request("DejaVu Sans Light", 700));
  ASSERT_TRUE(slanted.SyntheticItalic());
  ASSERT_TRUE(bold.SyntheticBold());
  TBox plainBox = Bounds(regular.GlyphOutline(U'l'));
  TBox slantBox = Bounds(slanted.GlyphOutline(U'l'));
  // tan 12° ≈ 0.2126, so the top at yMax moves right by yMax × 0.2126 while the foot at y = 0
  // stays put.
  EXPECT_NEAR(slantBox.xMax - plainBox.xMax, plainBox.yMax * 0.2126, 2) << "top leans right by tan 12 degrees";
  EXPECT_NEAR(slantBox.xMin, plainBox.xMin, 1) << "the baseline stays";
  EXPECT_GT(bold.CharABCWidths(U'l').B, regular.CharABCWidths(U'l').B + 20);
  // Emboldening widens the advance by round(1024 / 24) = 43 units at this em.
  EXPECT_EQ(bold.CharABCWidths(U'l').Advance() - regular.CharABCWidths(U'l').Advance(), std::lround(1024.0 / 24))
      << "the advance widens by the emboldening";
}

// ---- widths and extents ----

TEST(FontWidths, ABCWidthsAndExtents) {
  TFont font(Request("DejaVu Sans"));
  // A space has no black box, so A and B are 0 and the whole advance lies in C.
  TABCWidths space = font.CharABCWidths(U' ');
  EXPECT_EQ(space.A, 0);
  EXPECT_EQ(space.B, 0);
  EXPECT_GT(space.C, 200);
  EXPECT_LT(font.CharABCWidths(U'j').A, 0) << "j reaches left of the pen";
  EXPECT_LT(font.CharABCWidths(U'f').C, 0) << "f overhangs its advance";

  const int a = font.CharABCWidths(U'A').Advance(), v = font.CharABCWidths(U'V').Advance();
  TTextExtent av = font.TextExtent(u"AV");
  EXPECT_EQ(av.Width, a + v) << "no kerning in extents";
  EXPECT_EQ(av.Height, font.TextMetrics().Height);
  EXPECT_EQ(font.TextExtent(u"").Width, 0);
  EXPECT_EQ(font.TextExtent(u"\U0001D11E").Width, font.CharABCWidths(U'\U0001D11E').Advance())
      << "a surrogate pair is one character";

  // TextExtentAnsi decodes bytes through the current system code page, so one byte measures as
  // different characters under CP1252 and CP1251. The page is set back afterwards because the
  // setting is process-wide.
  SetSystemCodePage("CP1252");
  EXPECT_EQ(font.TextExtentAnsi("caf\xE9").Width, font.TextExtent(u"caf\u00E9").Width);
  EXPECT_EQ(font.TextExtentAnsi("\x80").Width, font.CharABCWidths(U'\u20AC').Advance());
  SetSystemCodePage("CP1251");
  EXPECT_EQ(font.TextExtentAnsi("\xC6").Width, font.CharABCWidths(U'\u0416').Advance());
  SetSystemCodePage("CP1252");

  EXPECT_FALSE(font.HasGlyph(U'\u3042'));
  EXPECT_GT(font.CharABCWidths(U'\u3042').Advance(), 0) << "a missing character measures as the missing glyph";
}

// ---- cubic outlines ----

// A PostScript Type 1 font written on the fly: its outlines are cubic, as CFF outlines are, so it
// takes the conversion path without an OpenType CFF font installed. Glyph "O": a straight bottom,
// one cubic side, a straight top. Glyph "D": a straight stem, then one cubic back to the start.
class CubicFont : public ::testing::Test {
 protected:
  using TBytes = std::vector<std::uint8_t>;

  // Encodes one charstring number: -107..107 as v + 139 in one byte, 108..1131 as two bytes whose
  // first is 247..250, and -1131..-108 with the first in 251..254. For 800, 692 / 256 = 2 and 692
  // % 256 = 180 give bytes 249 and 180. Other values fail the test through ASSERT_TRUE.
  static void Number(TBytes& b, int v) {
    if (v >= -107 && v <= 107) {
      b.push_back(static_cast<std::uint8_t>(v + 139));
    } else if (v >= 108 && v <= 1131) {
      b.push_back(static_cast<std::uint8_t>((v - 108) / 256 + 247));
      b.push_back(static_cast<std::uint8_t>((v - 108) % 256));
    } else {
      ASSERT_TRUE(v >= -1131 && v <= -108);
      b.push_back(static_cast<std::uint8_t>((-v - 108) / 256 + 251));
      b.push_back(static_cast<std::uint8_t>((-v - 108) % 256));
    }
  }

  // Each cipher byte is the plain byte XOR the key's high byte, and the key then advances from
  // that cipher byte, so decoding needs the same starting key and byte order.
  static TBytes Encrypt(const TBytes& plain, std::uint16_t r) {
    TBytes out;
    for (std::uint8_t p : plain) {
      auto c = static_cast<std::uint8_t>(p ^ (r >> 8));
      out.push_back(c);
      r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    }
    return out;
  }

  // Operators: 13 hsbw, 21 rmoveto, 5 rlineto, 8 rrcurveto, 9 closepath, 14 endchar.
  static TBytes CharString(std::initializer_list<std::pair<std::vector<int>, int>> ops) {
    // Four leading bytes match /lenIV 4 in the private dictionary, which the reader drops after
    // decrypting the charstring.
    TBytes b(4, 0);
    for (const auto& [args, op] : ops) {
      for (int a : args) Number(b, a);
      b.push_back(static_cast<std::uint8_t>(op));
    }
    return Encrypt(b, 4330);
  }

  static void SetUpTestSuite() {
    std::string priv =
        "dup /Private 8 dict dup begin\n/RD{string currentfile exch readstring pop}executeonly def\n"
        "/ND{noaccess def}executeonly def\n/NP{noaccess put}executeonly def\n/lenIV 4 def\n"
        "/MinFeature{16 16}def\n/password 5839 def\n/BlueValues [] def\n/Subrs 0 array\nND\n"
        "2 index /CharStrings 3 dict dup begin\n";
    // Four leading bytes that the reader discards after decrypting the eexec section.
    TBytes plain(4, 0);
    plain.insert(plain.end(), priv.begin(), priv.end());
    // Each charstring is written as /name length RD bytes ND; the length counts the encrypted
    // bytes, which RD reads raw.
    auto add = [&](const std::string& name, const TBytes& charString) {
      std::string head = "/" + name + " " + std::to_string(charString.size()) + " RD ";
      plain.insert(plain.end(), head.begin(), head.end());
      plain.insert(plain.end(), charString.begin(), charString.end());
      plain.insert(plain.end(), {' ', 'N', 'D', '\n'});
    };
    add(".notdef", CharString({{{0, 500}, 13}, {{}, 14}}));
    // O: width 800; move to (100, 0), a line to (500, 0), a cubic via (700, 0) and (900, 700) to
    // (900, 1400), a line to (500, 1400), then closepath back to (100, 0).
    add("O", CharString({{{0, 800}, 13}, {{100, 0}, 21}, {{400, 0}, 5}, {{200, 0, 200, 700, 0, 700}, 8},
                         {{-400, 0}, 5}, {{}, 9}, {{}, 14}}));
    // D: move to (100, 0), a line up to (100, 700), then a cubic via (600, 700) and (1100, 0) that
    // ends at (100, 0), back on the start.
    add("D", CharString({{{0, 800}, 13}, {{100, 0}, 21}, {{0, 700}, 5}, {{500, 0, 500, -700, -1000, 0}, 8},
                         {{}, 9}, {{}, 14}}));
    std::string tail = "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n"
                       "mark currentfile closefile\n";
    plain.insert(plain.end(), tail.begin(), tail.end());

    std::string text =
        "%!PS-AdobeFont-1.0: GlintCubicTest 001.000\n11 dict begin\n/FontInfo 3 dict dup begin\n"
        "/FamilyName (Glint Cubic Test) readonly def\n/FullName (Glint Cubic Test) readonly def\n"
        "/Weight (Regular) readonly def\nend readonly def\n/FontName /GlintCubicTest def\n/PaintType 0 def\n"
        "/FontType 1 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/Encoding StandardEncoding def\n"
        "/FontBBox {0 -200 800 800} readonly def\ncurrentdict end\ncurrentfile eexec\n";
    const char* digits = "0123456789abcdef";
    // The encrypted part is written as hex, two digits per byte, high nibble first.
    for (std::uint8_t c : Encrypt(plain, 55665)) {
      text += digits[c >> 4];
      text += digits[c & 15];
    }
    text += "\n";
    // The 512 zeros and cleartomark form the usual trailer that ends the encrypted section.
    for (int i = 0; i < 8; ++i) text += std::string(64, '0') + "\n";
    text += "cleartomark\n";
    path_ = test::WriteScratch("cubic-test.pfa", text);
    // Registering with the current fontconfig configuration makes the family visible to lookup;
    // the flag lets SetUp skip every test when registration fails.
    added_ = FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path_.c_str())) == FcTrue;
  }

  void SetUp() override {
    if (!added_) GTEST_SKIP() << "fontconfig refuses Type 1 fonts here";
  }

  static inline std::string path_;
  static inline bool added_ = false;
};

// Declared ahead because DistanceToCubic uses it and its definition comes further down.
TPointD Cubic(TPointD p0, TPointD c1, TPointD c2, TPointD p3, double t);

// A brute-force distance from q to the cubic: the nearest of 20001 samples spaced evenly in t.
double DistanceToCubic(TPointD p0, TPointD c1, TPointD c2, TPointD p3, TPointD q) {
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i <= 20000; ++i) {
    TPointD s = Cubic(p0, c1, c2, p3, i / 20000.0);
    best = std::min(best, std::hypot(s.X - q.X, s.Y - q.Y));
  }
  return best;
}

TPointD D(TFixedPoint p) { return {p.X / 65536.0, p.Y / 65536.0}; }

TEST_F(CubicFont, CubicSidesBecomeQuadraticsOnTheCurve) {
  TFont font(Request("Glint Cubic Test"));
  ASSERT_FALSE(font.IsFallback()) << font.FamilyName();
  ASSERT_EQ(font.FilePath(), path_);
  // Design units to em units: 1024 / 1000 = 1.024.
  const double k = 1024.0 / 1000;  // 1000-unit design em at 1024 pixels
  struct TGlyphCase {
    char32_t ch;
    TPointD p0, c1, c2, p3;  // the cubic in design units
  };
  const TGlyphCase glyphs[] = {
      {U'O', {500, 0}, {700, 0}, {900, 700}, {900, 1400}},
      {U'D', {100, 700}, {600, 700}, {1100, 0}, {100, 0}},  // ends on the contour's start
  };
  for (const TGlyphCase& g : glyphs) {
    SCOPED_TRACE(static_cast<char>(g.ch));
    TPointD p0{g.p0.X * k, g.p0.Y * k}, c1{g.c1.X * k, g.c1.Y * k}, c2{g.c2.X * k, g.c2.Y * k}, p3{g.p3.X * k, g.p3.Y * k};
    TGlyphOutline outline = font.GlyphOutline(g.ch);
    ASSERT_EQ(outline.size(), 1u);
    const TOutlineContour& contour = outline[0];
    // Both glyphs start at (100, 0) in design units.
    EXPECT_NEAR(D(contour.Start).X, 100 * k, 1e-3);
    EXPECT_NEAR(D(contour.Start).Y, 0, 1e-3);
    int pieces = 0;
    TPointD pen = D(contour.Start);
    for (const TOutlineRecord& r : contour.Records) {
      if (r.Type == TOutlineRecordType::Line) {
        pen = D(r.Points.back());
        continue;
      }
      ASSERT_EQ(r.Points.size(), 2u) << "one quadratic per record";
      TPointD c = D(r.Points[0]), end = D(r.Points[1]);
      // The quadratic's point at t = 0.5 is (pen + 2c + end) / 4, used to check the middle of each
      // piece.
      TPointD mid{(pen.X + 2 * c.X + end.X) / 4, (pen.Y + 2 * c.Y + end.Y) / 4};
      EXPECT_LT(DistanceToCubic(p0, c1, c2, p3, end), 0.01) << "piece ends lie on the cubic";
      EXPECT_LT(DistanceToCubic(p0, c1, c2, p3, mid), 0.15) << "and the pieces stay near it";
      pen = end;
      ++pieces;
    }
    EXPECT_GE(pieces, 4);
    EXPECT_LE(pieces, 32);
    // O's last record is the line to (500, 1400), because the closing line is left out; D's last
    // piece ends on p3, (100, 0).
    EXPECT_NEAR(pen.X, g.ch == U'O' ? 500 * k : p3.X, 1e-3);
  }
  TGlyphOutline d = font.GlyphOutline(U'D');
  EXPECT_EQ(d[0].Records.back().Type, TOutlineRecordType::QSpline);
  EXPECT_EQ(d[0].Records.back().Points.back(), d[0].Start) << "the closing curve ends exactly on the start";
  TABCWidths o = font.CharABCWidths(U'O');
  // 800 × 1.024 = 819.2 gives 819; the left edge 100 × 1.024 = 102.4 floors to 102 and the right
  // edge 900 × 1.024 = 921.6 ceils to 922.
  EXPECT_EQ(o.Advance(), 819);  // 800 design units
  EXPECT_EQ(o.A, 102);
  EXPECT_EQ(o.A + o.B, 922) << "the black box reaches the cubic's extreme x = 900 units";
}

// ---- cubic to quadratic ----

TPointD Cubic(TPointD p0, TPointD c1, TPointD c2, TPointD p3, double t) {
  // The Bernstein form of the cubic Bézier at parameter t.
  double u = 1 - t;
  return {u * u * u * p0.X + 3 * u * u * t * c1.X + 3 * u * t * t * c2.X + t * t * t * p3.X,
          u * u * u * p0.Y + 3 * u * u * t * c1.Y + 3 * u * t * t * c2.Y + t * t * t * p3.Y};
}

TEST(CubicToQuadratics, PiecesFollowTheCurveWithinTolerance) {
  // The fixed seed gives the same cubics on every run.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> coord(-50, 50);  // small enough for dense sampling to measure
  for (double tolerance : {1.0, 0.25, 0.1}) {
    for (int n = 0; n < 20; ++n) {
      TPointD p[4];
      for (TPointD& q : p) q = {coord(random), coord(random)};
      std::vector<TPointD> pieces;
      CubicToQuadratics(p[0], p[1], p[2], p[3], tolerance, pieces);
      ASSERT_GE(pieces.size(), 2u);
      // The output comes in pairs, a control point then an end point, one pair for each quadratic.
      ASSERT_EQ(pieces.size() % 2, 0u);
      EXPECT_EQ(pieces.back().X, p[3].X);
      EXPECT_EQ(pieces.back().Y, p[3].Y);
      // Every point of the quadratic chain lies near the cubic (sampled densely).
      std::vector<TPointD> cubic;
      for (int i = 0; i <= 4000; ++i) cubic.push_back(Cubic(p[0], p[1], p[2], p[3], i / 4000.0));
      TPointD from = p[0];
      double worst = 0;
      for (std::size_t k = 0; k < pieces.size(); k += 2) {
        TPointD c = pieces[k], to = pieces[k + 1];
        for (int i = 0; i <= 10; ++i) {
          double t = i / 10.0, u = 1 - t;
          TPointD q{u * u * from.X + 2 * u * t * c.X + t * t * to.X, u * u * from.Y + 2 * u * t * c.Y + t * t * to.Y};
          double best = std::numeric_limits<double>::max();
          for (TPointD s : cubic) best = std::min(best, std::hypot(s.X - q.X, s.Y - q.Y));
          worst = std::max(worst, best);
        }
        from = to;
      }
      // The extra 0.04 allows for the sampled distance exceeding the true distance to the curve.
      EXPECT_LE(worst, tolerance + 0.04) << "tolerance " << tolerance;
    }
  }
  // A cubic that is an exact quadratic needs one piece: the quadratic's own control point.
  std::vector<TPointD> one;
  TPointD q0{0, 0}, qc{300, 600}, q2{900, 0};
  // Control points two thirds of the way from each end toward qc make a cubic that traces exactly
  // the quadratic q0, qc, q2.
  CubicToQuadratics(q0, {q0.X + 2 * (qc.X - q0.X) / 3, q0.Y + 2 * (qc.Y - q0.Y) / 3},
                    {q2.X + 2 * (qc.X - q2.X) / 3, q2.Y + 2 * (qc.Y - q2.Y) / 3}, q2, 0.01, one);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_NEAR(one[0].X, qc.X, 1e-9);
  EXPECT_NEAR(one[0].Y, qc.Y, 1e-9);
}

}  // namespace
}  // namespace glint
