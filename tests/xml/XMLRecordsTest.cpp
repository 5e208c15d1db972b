/*
 * Checks the XML helpers that turn SWF records and plain values into attributes and text and back:
 * rectangles and points scaled by the coordinate factor, matrices, colour transforms, colour
 * texts, hex data, booleans, integers and floats. Most tests write into a fresh document, compare
 * the exact markup, then read it back and compare the record, so each pins both the text format
 * and the round trip. The coordinate factor is global state set through TXMLCoordScope, so each
 * test that needs it opens a scope, and the last test checks that leaving a scope by an exception
 * still restores the factor. One test swaps the global locale and puts it back before checking.
 */
#include "swf/xml/XMLRecords.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

namespace glint {
namespace {

// An element parsed from markup, kept alive with its document.
struct TElement {
  // Node() returns a node inside doc, so the TElement must outlive it; a temporary TElement used
  // as a call argument lives to the end of that full expression, which the tests rely on.
  explicit TElement(const std::string& xml) { doc.LoadFromString(xml); }
  TXMLNode Node() const { return doc.DocumentElement(); }
  TXMLDocument doc;
};

// ---- rectangle ----

struct RectCase {
  // Each case opens its own scope with this factor: written coordinates are divided by it and read
  // ones multiplied by it.
  std::uint8_t factor;
  TSWFRect rect;
  const char* written;  // attributes as written, in order
  // What reading the written text gives back: 2010 with factor 20 is written as 2010/20 = 100 and
  // read as 100*20 = 2000, so the remainder 10 is lost.
  TSWFRect readBack;
};

// In these cases zero minima are left out of the text while both maxima appear, and attributes
// come in the order XMin, YMin, XMax, YMax.
TEST(XMLRecords, RectangleWrittenScaledAndReadBack) {
  const RectCase cases[] = {
      {20, {0, 0, 2010, 1000}, R"(XMax="100" YMax="50")", {0, 0, 2000, 1000}},
      {1, {0, 0, 2010, 1000}, R"(XMax="2010" YMax="1000")", {0, 0, 2010, 1000}},
      {1, {-5, 7, 30, 40}, R"(XMin="-5" YMin="7" XMax="30" YMax="40")", {-5, 7, 30, 40}},
      // Integer division truncates toward zero on both sides of the origin.
      {20, {-39, -21, 39, 21}, R"(XMin="-1" YMin="-1" XMax="1" YMax="1")", {-20, -20, 20, 20}},
  };
  for (const auto& c : cases) {
    // A scope per iteration, so the factor from one case cannot leak into the next.
    TXMLCoordScope scope(c.factor);
    TXMLDocument doc;
    TXMLNode node = doc.CreateRoot("R");
    WriteXMLRect(node, c.rect);
    EXPECT_EQ(node.XMLText(), std::string("<R ") + c.written + "/>") << c.written;
    EXPECT_EQ(ReadXMLRect(node), c.readBack) << c.written;
  }
}

// On reading, the text is multiplied by the factor and rounded half to even: 1.5*20 = 30, "0,025"
// (comma accepted) gives 0.5 which rounds to 0, and 1.5 and 2.5 both round to 2. A missing
// maximum, a non-number or a product too large for the record throws EXMLError.
TEST(XMLRecords, RectangleReadingRoundsScaledValuesAndNeedsTheMaxima) {
  TXMLCoordScope scope(20);
  EXPECT_EQ(ReadXMLRect(TElement(R"(<R XMax="1.5" YMax="0,025"/>)").Node()), TSWFRect(0, 0, 30, 0));  // 0.5 to even
  EXPECT_EQ(ReadXMLRect(TElement(R"(<R XMax="0.075" YMax="0.125"/>)").Node()), TSWFRect(0, 0, 2, 2));
  for (const char* bad : {R"(<R XMax="1"/>)", R"(<R YMax="1"/>)", R"(<R XMax="x" YMax="1"/>)",
                          R"(<R XMax="200000000" YMax="1"/>)"})
    EXPECT_THROW(ReadXMLRect(TElement(bad).Node()), EXMLError) << bad;
}

TEST(XMLRecords, PointUsesItsSuffixAndBothCoordinatesAreRequired) {
  TXMLCoordScope scope(20);
  // With suffix "1" only X1 and Y1 are read, the plain X is ignored: 2*20 = 40 and -3*20 = -60.
  EXPECT_EQ(ReadXMLPoint(TElement(R"(<P X1="2" Y1="-3" X="9"/>)").Node(), "1"), (TXMLPoint{40, -60}));
  EXPECT_THROW(ReadXMLPoint(TElement(R"(<P X1="2"/>)").Node(), "1"), EXMLError);
}

// ---- matrix ----

TEST(XMLRecords, MatrixForms) {
  struct Case {
    TSWFMatrix m;
    const char* written;
  };
  TSWFMatrix identity;
  TSWFMatrix moved;
  moved.SetTranslate(40, -20);
  TSWFMatrix full;
  full.HasScale = full.HasRotate = true;
  // The expected text below shows these fields written divided by 65536: 0x18000 is 1.5, -0x8000
  // is -0.5 and 1 is 0.0000152587890625.
  full.ScaleX = 0x18000, full.ScaleY = -0x8000, full.SkewX = 1, full.SkewY = 0x7FFFFFFF;
  // At factor 20 the X of -21 is written as -1, and the zero Y is left out.
  full.SetTranslate(-21, 0);
  const Case cases[] = {
      {identity, "<T><Matrix/></T>"},
      {moved, R"(<T><Matrix X="2" Y="-1"/></T>)"},
      {full, R"(<T><Matrix X="-1" ScaleX="1.5" ScaleY="-0.5" SkewX="0.0000152587890625" SkewY="32767.99998474121"/></T>)"},
  };
  for (const auto& c : cases) {
    TXMLCoordScope scope(20);
    TXMLDocument doc;
    TXMLNode node = doc.CreateRoot("T");
    WriteXMLMatrix(node, c.m);
    EXPECT_EQ(node.XMLText(), c.written);
    TSWFMatrix back = ReadXMLMatrix(node);
    TSWFMatrixRec expected = c.m.GetRec();
    // Translation comes back with the same truncating loss the writer applies: -21 is written as
    // -1 and read as -20, which is also -21/20*20.
    expected.TranslateX = expected.TranslateX / 20 * 20;
    expected.TranslateY = expected.TranslateY / 20 * 20;
    EXPECT_EQ(back.GetRec(), expected) << c.written;
  }
  // No child at all reads as the plain identity; another child name is honoured.
  EXPECT_EQ(ReadXMLMatrix(TElement("<T/>").Node()).GetRec(), TSWFMatrix().GetRec());
  // The second argument picks the child by name, so the Matrix child's X is ignored and TranslateX
  // stays 0; ScaleY 3 is stored as 3<<16.
  TSWFMatrix g = ReadXMLMatrix(TElement(R"(<T><Matrix X="5"/><GradientMatrix ScaleX="2" ScaleY="3"/></T>)").Node(),
                               "GradientMatrix");
  EXPECT_TRUE(g.HasScale);
  EXPECT_EQ(g.ScaleY, 3 << 16);
  EXPECT_EQ(g.TranslateX, 0);
  // ScaleX without ScaleY is an error: the pair is required together.
  EXPECT_THROW(ReadXMLMatrix(TElement(R"(<T><Matrix ScaleX="2"/></T>)").Node()), EXMLError);
  // SkewX needs SkewY just as ScaleX needs ScaleY.
  EXPECT_THROW(ReadXMLMatrix(TElement(R"(<T><Matrix SkewX="2"/></T>)").Node()), EXMLError);
}

// ---- colour transform ----

TEST(XMLRecords, ColorTransformReading) {
  struct Case {
    const char* xml;
    TSWFColorTransformRec expected;
  };
  // Builds an expected record; the add and mult arrays are in red, green, blue, alpha order.
  auto rec = [](bool add, bool mult, bool alpha, std::array<std::int16_t, 4> a, std::array<std::int16_t, 4> m) {
    TSWFColorTransformRec r;
    r.HasAdd = add, r.HasMult = mult, r.HasAlpha = alpha;
    r.RedAdd = a[0], r.GreenAdd = a[1], r.BlueAdd = a[2], r.AlphaAdd = a[3];
    r.RedMult = m[0], r.GreenMult = m[1], r.BlueMult = m[2], r.AlphaMult = m[3];
    return r;
  };
  // Absent terms default to add 0 and mult 256; Alpha is true unless the attribute says otherwise,
  // and Alpha="false" or "0" drops the alpha terms, so with only AddA and MultA present neither
  // add nor mult is set.
  const Case cases[] = {
      {"<T/>", TSWFColorTransform().GetRec()},
      {R"(<T><ColorTransform MultR="128"/></T>)", rec(false, true, true, {0, 0, 0, 0}, {128, 256, 256, 256})},
      {R"(<T><ColorTransform Alpha="false" AddA="9" MultA="7"/></T>)",
       rec(false, false, false, {0, 0, 0, 0}, {256, 256, 256, 256})},
      {R"(<T><ColorTransform AddA="-9"/></T>)", rec(true, false, true, {0, 0, 0, -9}, {256, 256, 256, 256})},
      {R"(<T><ColorTransform Alpha="0" AddB="-300" MultG="512"/></T>)",
       rec(true, true, false, {0, 0, -300, 0}, {256, 512, 256, 256})},
  };
  for (const auto& c : cases) {
    TSWFColorTransform expected;  // the record keeps no terms for absent parts
    // Passing the expected record through SetRec and GetRec lets it compare equal to what the
    // reader returns.
    expected.SetRec(c.expected);
    EXPECT_EQ(ReadXMLColorTransform(TElement(c.xml).Node()).GetRec(), expected.GetRec()) << c.xml;
  }
  // 40000 does not fit the 16-bit term, so reading throws rather than wrapping.
  EXPECT_THROW(ReadXMLColorTransform(TElement(R"(<T><ColorTransform AddR="40000"/></T>)").Node()), EXMLError);
  EXPECT_THROW(ReadXMLColorTransform(TElement(R"(<T><ColorTransform Alpha="maybe"/></T>)").Node()), EXMLError);
}

TEST(XMLRecords, ColorTransformWrittenAndReadBack) {
  TSWFColorTransform t;
  t.SetAddR(-10);
  t.SetMultB(64);
  t.SetMultA(128);
  TXMLDocument doc;
  TXMLNode node = doc.CreateRoot("T");
  WriteXMLColorTransform(node, t);
  // Once any term is set, the writer emits Alpha and all eight terms, and reading them gives the
  // same record.
  EXPECT_EQ(node.XMLText(),
            R"(<T><ColorTransform Alpha="True" AddR="-10" AddG="0" AddB="0" AddA="0" MultR="0" MultG="0" MultB="64" MultA="128"/></T>)");
  EXPECT_EQ(ReadXMLColorTransform(node).GetRec(), t.GetRec());
  TSWFColorTransform none;
  TXMLNode other = doc.DocumentElement().AddChild("U");
  WriteXMLColorTransform(other, none);
  // A transform with no terms writes only Alpha="False".
  EXPECT_EQ(other.XMLText(), R"(<U><ColorTransform Alpha="False"/></U>)");
  EXPECT_EQ(ReadXMLColorTransform(other).GetRec(), none.GetRec());
}

// ---- colours ----

TEST(XMLRecords, ColourTexts) {
  struct Case {
    const char* text;
    TSWFRGBAValue rgba;  // attribute read as RGBA (first 9 characters)
    TSWFRGBRec rgb;      // attribute read as RGB
  };
  // "#AARRGGBB" puts alpha first, "#RRGGBB" gets alpha 255, and a decimal number is unpacked with
  // red in the low byte, so 65280 = 0xFF00 is green; read as RGB, "#80FF0000" keeps only its first
  // three pairs.
  const Case cases[] = {
      {"", 0, {0, 0, 0}},
      {"#80FF0000", MakeSWFRGBA(255, 0, 0, 128), {0x80, 0xFF, 0}},
      {"#FF0000", MakeSWFRGBA(255, 0, 0, 255), {255, 0, 0}},
      {"#ff8001", MakeSWFRGBA(255, 128, 1, 255), {255, 128, 1}},
      {"#80FF00001", MakeSWFRGBA(255, 0, 0, 128), {0x80, 0xFF, 0}},  // the 10th character does not count
      {"255", MakeSWFRGBA(255, 0, 0, 0), {255, 0, 0}},
      {"65280", MakeSWFRGBA(0, 255, 0, 0), {0, 255, 0}},
      {"-1", 0xFFFFFFFF, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    TElement e(std::string("<C V=\"") + c.text + "\"/>");
    EXPECT_EQ(ReadXMLRGBA(e.Node(), "V"), c.rgba) << c.text;
    EXPECT_EQ(ReadXMLRGB(e.Node(), "V"), c.rgb) << c.text;
  }
  // A missing attribute reads as 0 instead of throwing.
  EXPECT_EQ(ReadXMLRGBA(TElement("<C/>").Node(), "V"), 0u);
  // ColorFromText has no length limit: a 10-digit decimal number counts whole.
  EXPECT_EQ(ColorFromText("4278190335"), MakeSWFRGBA(255, 0, 0, 255));
  EXPECT_EQ(ColorFromText("#80FF0000"), MakeSWFRGBA(255, 0, 0, 128));
  // Eight characters after "#" with blanks among them hold fewer than four pairs.
  for (const char* bad : {"#FF 00 00", "#FF00 00 "})
    EXPECT_THROW(ReadXMLRGBA(TElement(std::string("<C V=\"") + bad + "\"/>").Node(), "V"), EXMLError) << bad;
  // Non-hex digits, too few digits, a colour name and a decimal beyond 32 bits are all rejected.
  for (const char* bad : {"#GG0000", "#12", "red", "99999999999"}) {
    EXPECT_THROW(ColorFromText(bad), EXMLError) << bad;
    EXPECT_THROW(ReadXMLRGB(TElement(std::string("<C V=\"") + bad + "\"/>").Node(), "V"), EXMLError) << bad;
  }
}

TEST(XMLRecords, ColoursWrittenInUpperCaseHex) {
  TXMLDocument doc;
  TXMLNode node = doc.CreateRoot("C");
  WriteXMLRGB(node, "Color", {0x0A, 0xB0, 0xFF});
  WriteXMLRGBA(node, "Fill", MakeSWFRGBA(1, 2, 0xEE, 0x7F));
  // Two upper-case hex digits per channel, with alpha first for RGBA, the reverse of the argument
  // order of MakeSWFRGBA.
  EXPECT_EQ(node.Attribute("Color"), "#0AB0FF");
  EXPECT_EQ(node.Attribute("Fill"), "#7F0102EE");
  EXPECT_EQ(ReadXMLRGBA(node, "Fill"), MakeSWFRGBA(1, 2, 0xEE, 0x7F));
}

// ---- hex data ----

TEST(XMLRecords, HexData) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> bytes;
  };
  // Lower-case digits and blanks, CR and LF between pairs are accepted.
  const Case cases[] = {
      {"", {}},
      {"00FFa5", {0x00, 0xFF, 0xA5}},
      {"  0A 0B\r\n0C\n", {0x0A, 0x0B, 0x0C}},
  };
  for (const auto& c : cases) EXPECT_EQ(HexToBytes(c.text), c.bytes) << c.text;
  // A lone digit at the end is a byte cut in half: an error, not a byte dropped.
  EXPECT_THROW(HexToBytes("12345"), EXMLError);
  // Bytes are written as upper-case pairs with no separators.
  EXPECT_EQ(BytesToHex(std::vector<std::uint8_t>{0x00, 0xFF, 0xA5, 0x0B}), "00FFA50B");
  EXPECT_EQ(BytesToHex({}), "");
  // Any character other than a hex digit or white space throws.
  for (const char* bad : {"0G", "12-3", "&xxe;"}) EXPECT_THROW(HexToBytes(bad), EXMLError) << bad;
}

// ---- values ----

TEST(XMLRecords, BooleanIntegerAndFloatAttributes) {
  TElement e(R"(<V T1="True" T2="TRUE" T3="1" T4="-7" F1="false" F2="0" Bad="yes" I="-12" Big="70000" )"
             R"(D1="0.5" D2="0,5" D3="-1.25e3" Nan="NaN" Empty=""/>)");
  TXMLNode n = e.Node();
  // "True", "TRUE", "1" and "-7" all read as true, so any non-zero integer counts.
  for (const char* name : {"T1", "T2", "T3", "T4"}) EXPECT_TRUE(ReadXMLBool(n, name)) << name;
  for (const char* name : {"F1", "F2"}) EXPECT_FALSE(ReadXMLBool(n, name)) << name;
  EXPECT_TRUE(ReadXMLBoolOr(n, "Missing", true));
  EXPECT_THROW(ReadXMLBool(n, "Bad"), EXMLError);
  // Without a default, a missing attribute is an error.
  EXPECT_THROW(ReadXMLBool(n, "Missing"), EXMLError);

  EXPECT_EQ(ReadXMLInt<std::int16_t>(n, "I"), -12);
  EXPECT_EQ(ReadXMLIntOr<std::uint16_t>(n, "Missing", 7), 7);
  // -12 fits int16 but not uint16, so the range check depends on the template type.
  EXPECT_THROW(ReadXMLInt<std::uint16_t>(n, "I"), EXMLError);      // below the range
  EXPECT_THROW(ReadXMLInt<std::int16_t>(n, "Big"), EXMLError);     // above it
  EXPECT_THROW(ReadXMLInt<int>(n, "D1"), EXMLError);
  EXPECT_THROW(ReadXMLInt<int>(n, "Empty"), EXMLError);

  EXPECT_EQ(ReadXMLFloat(n, "D1"), 0.5);
  // A decimal comma is read like a point.
  EXPECT_EQ(ReadXMLFloat(n, "D2"), 0.5);
  EXPECT_EQ(ReadXMLFloat(n, "D3"), -1250.0);
  EXPECT_THROW(ReadXMLFloat(n, "Nan"), EXMLError);
  EXPECT_THROW(ReadXMLFloat(n, "Missing"), EXMLError);
  EXPECT_EQ(AttributeOrDefault(n, "Missing", "dflt"), "dflt");
  // A present but empty attribute returns "" rather than the default.
  EXPECT_EQ(AttributeOrDefault(n, "Empty", "dflt"), "");

  TXMLDocument doc;
  TXMLNode t = doc.CreateRoot("B");
  // The writer uses lower-case "true", while the reader also accepts "FALSE".
  SetXMLTextBool(t, true);
  EXPECT_EQ(t.XMLText(), "<B>true</B>");
  EXPECT_TRUE(XMLTextBool(t));
  EXPECT_FALSE(XMLTextBool(TElement("<B>FALSE</B>").Node()));
  EXPECT_THROW(XMLTextBool(TElement("<B>nope</B>").Node()), EXMLError);
}

// A locale with a decimal comma must not reach the XML text in either direction.
struct TCommaNumpunct : std::numpunct<char> {
  // Makes the comma the decimal point for any stream using this locale.
  char do_decimal_point() const override { return ','; }
};

TEST(XMLRecords, MatrixTextDoesNotFollowTheLocale) {
  // The classic locale with the comma facet becomes global; the new locale owns the facet and
  // deletes it when no locale uses it.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new TCommaNumpunct));
  TSWFMatrix m;
  m.SetScale(0.5, 2.25);
  TXMLDocument doc;
  TXMLNode node = doc.CreateRoot("T");
  WriteXMLMatrix(node, m);
  std::string written = node.XMLText();
  TSWFMatrix fromComma = ReadXMLMatrix(TElement(R"(<T><Matrix ScaleX="0,5" ScaleY="2,25"/></T>)").Node());
  // The previous locale is restored before the expectations so later tests run under it.
  std::locale::global(previous);
  EXPECT_EQ(written, R"(<T><Matrix ScaleX="0.5" ScaleY="2.25"/></T>)");
  EXPECT_EQ(fromComma.GetRec(), m.GetRec());
}

TEST(XMLRecords, CoordScopeRestoresTheFactorAfterAnError) {
  // The factor must start at 1 for the final check to mean anything.
  ASSERT_EQ(XMLCoordFactor, 1);
  try {
    TXMLCoordScope scope(20);
    EXPECT_EQ(XMLCoordFactor, 20);
    {
      TXMLCoordScope inner(1);
      EXPECT_EQ(XMLCoordFactor, 1);
    }
    EXPECT_EQ(XMLCoordFactor, 20);
    // Throws because the rectangle has no maxima; unwinding destroys scope and restores 1.
    ReadXMLRect(TElement("<R/>").Node());
  } catch (const EXMLError&) {
  }
  EXPECT_EQ(XMLCoordFactor, 1);
}

}  // namespace
}  // namespace glint
