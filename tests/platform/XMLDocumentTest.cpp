/*
 * Tests for TXMLDocument, its nodes and the helpers that turn numbers and booleans into attribute
 * text and back. Most tests build a tree through the node calls or parse a string or file, then
 * save it, reread it and compare names, attributes, text and CDATA. The error tests check that
 * each failure is an EXMLError whose message names the file, line and column, and that a failed
 * load leaves no document element. The last group checks that number text keeps a decimal point
 * whatever the C++ or C locale.
 */
#include "platform/XMLDocument.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <locale>
#include <random>
#include <string>

#include "platform/Streams.h"
#include "Scratch.h"

namespace glint {
namespace {

using test::ScratchPath;
using test::WriteScratch;

// ---- round trip ----

TEST(XMLDocument, RoundTripThroughFileKeepsNamesAttributesTextAndCData) {
  // Holds markup characters, both quote kinds and two- and three-byte UTF-8 sequences, so escaping
  // and encoding must both round trip.
  const std::string tricky = "a < b && c > \"d\" 'e' \xC3\xA9\xE2\x82\xAC";
  // Contains "]]>", the sequence that ends a CDATA section.
  const std::string cdata = "if (a < b && c) { x = \"]]>\"; }";
  // The int64 minimum has no positive counterpart, so the reading side must cope with a magnitude
  // one past the int64 maximum.
  const std::int64_t big = std::numeric_limits<std::int64_t>::min();
  // Values such as 0.1 and 1/3 have no short exact decimal; the later exact comparison needs
  // enough digits to come back bit for bit.
  const double floats[] = {0.1, -2.5, 1e-7, 1.5e20, 123456789.125, 1.0 / 3.0};
  {
    TXMLDocument doc;
    TXMLNode root = doc.CreateRoot("SWF");
    root.SetAttributeInt("Version", 8);
    root.SetAttributeInt("Big", big);
    root.SetAttributeBool("Compressed", true);
    root.SetAttributeBool("Protect", false);
    root.SetAttribute("Name", tricky);
    for (std::size_t i = 0; i < std::size(floats); ++i)
      root.SetAttributeFloat("F" + std::to_string(i), floats[i]);
    root.AddChild("Label").SetText(tricky);
    root.AddChild("Script").AddCDATA(cdata);
    TXMLNode empty = root.AddChild("ShowFrame");
    // An empty value must still count as a present attribute.
    empty.SetAttribute("Empty", "");
    doc.SaveToFile(ScratchPath("roundtrip.xml"));
  }
  TXMLDocument doc;
  doc.LoadFromFile(ScratchPath("roundtrip.xml"));
  TXMLNode root = doc.DocumentElement();
  ASSERT_TRUE(root);
  EXPECT_EQ(root.Name(), "SWF");
  EXPECT_EQ(root.Attribute("Version"), "8");
  // Compared as a number, so only the value must survive, not one particular spelling.
  EXPECT_EQ(XMLTextToInt(root.Attribute("Big")), big);
  EXPECT_EQ(root.Attribute("Compressed"), "True");
  EXPECT_EQ(root.Attribute("Protect"), "False");
  EXPECT_EQ(root.Attribute("Name"), tricky);
  for (std::size_t i = 0; i < std::size(floats); ++i)
    EXPECT_EQ(XMLTextToFloat(root.Attribute("F" + std::to_string(i))), floats[i]) << i;
  EXPECT_FALSE(root.HasAttribute("Missing"));
  // Attribute gives "" for a missing name; FindAttribute is the call that tells missing from
  // empty.
  EXPECT_EQ(root.Attribute("Missing"), "");
  EXPECT_EQ(root.FindAttribute("Missing"), std::nullopt);

  ASSERT_EQ(root.ChildCount(), 3);
  EXPECT_EQ(root.Child(0).Name(), "Label");
  EXPECT_EQ(root.Child(1).Name(), "Script");
  EXPECT_EQ(root.Child(2).Name(), "ShowFrame");
  // Out-of-range indexes at either end give a false node instead of throwing.
  EXPECT_FALSE(root.Child(3));
  EXPECT_FALSE(root.Child(-1));

  TXMLNode label = root.FirstChild("Label");
  EXPECT_TRUE(label.IsTextElement());
  EXPECT_EQ(label.Text(), tricky);
  // For a text-only element, NodeValue returns the same text as Text.
  EXPECT_EQ(label.NodeValue(), tricky);
  EXPECT_EQ(label.Child(0).NodeType(), TXMLNodeType::Text);

  // "]]>" inside CDATA cannot be written as one section; the text survives whatever the split.
  TXMLNode script = root.FirstChild("Script");
  EXPECT_EQ(script.Text(), cdata);
  EXPECT_EQ(script.Child(0).NodeType(), TXMLNodeType::CData);

  TXMLNode frame = root.FirstChild("ShowFrame");
  EXPECT_TRUE(frame.HasAttribute("Empty"));
  EXPECT_EQ(frame.ChildCount(), 0);
  EXPECT_FALSE(frame.IsTextElement());
  // Lower-case "showframe" finds nothing, so name matching is case-sensitive.
  EXPECT_FALSE(root.FirstChild("showframe")) << "names compare exactly";
}

TEST(XMLDocument, NodeOperations) {
  TXMLDocument doc;
  // Mixed content: an element holding text plus a nested element, a CDATA section, loose text and
  // an empty element.
  doc.LoadFromString("<a x=\"1\"><b>one<c>two</c></b><![CDATA[<raw>]]>tail<d/></a>");
  TXMLNode a = doc.DocumentElement();
  EXPECT_EQ(a.ChildCount(), 4);
  EXPECT_EQ(a.Child(0).Name(), "b");
  EXPECT_EQ(a.Child(1).NodeType(), TXMLNodeType::CData);
  EXPECT_EQ(a.Child(1).NodeValue(), "<raw>");
  EXPECT_EQ(a.Child(2).NodeType(), TXMLNodeType::Text);
  // Text nodes have an empty name.
  EXPECT_EQ(a.Child(2).Name(), "");
  EXPECT_EQ(a.Child(3).NodeType(), TXMLNodeType::Element);
  std::vector<TXMLNode> children = a.Children();
  ASSERT_EQ(children.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(children[i], a.Child(i));

  TXMLNode b = a.FirstChild("b");
  EXPECT_EQ(b.Text(), "onetwo") << "element text gathers all text below it";
  EXPECT_FALSE(b.IsTextElement());
  // NodeValue of an element with mixed children is empty even though Text is not.
  EXPECT_EQ(b.NodeValue(), "");
  EXPECT_EQ(b.XMLText(), "<b>one<c>two</c></b>");

  // SetText replaces every child with one text node; the markup characters are escaped only when
  // written.
  b.SetText("new & <plain>");
  EXPECT_EQ(b.ChildCount(), 1);
  EXPECT_TRUE(b.IsTextElement());
  EXPECT_EQ(b.XMLText(), "<b>new &amp; &lt;plain&gt;</b>");
  a.Child(2).SetNodeValue("changed");
  EXPECT_EQ(a.Child(2).Text(), "changed");

  // RemoveAll drops the children only; the attributes stay.
  a.RemoveAll();
  EXPECT_EQ(a.ChildCount(), 0);
  EXPECT_EQ(a.Attribute("x"), "1") << "RemoveAll keeps attributes";
  a.AddChild("e");
  a.AddCDATA("z");
  // An element with no children is written in self-closed form.
  EXPECT_EQ(a.XMLText(), "<a x=\"1\"><e/><![CDATA[z]]></a>");

  TXMLDocument reread;
  reread.LoadFromString(doc.SaveToString());
  EXPECT_EQ(reread.DocumentElement().XMLText(), a.XMLText());
}

// SWF texts separate lines with carriage returns; plain XML would hand them back as line feeds.
TEST(XMLDocument, LineEndsAndBlanksSurvive) {
  // Covers lone CR, CRLF, a trailing LF, whitespace-only text, leading and trailing blanks and a
  // tab, which an XML reader would otherwise fold to LF, trim or drop.
  const std::string texts[] = {"one\rtwo", "a\r\nb\n", "\r", " ", "  lead and trail  ", "tab\there"};
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("r");
  for (const std::string& t : texts) {
    root.AddChild("T").SetText(t);
    root.AddChild("C").AddCDATA(t);
    root.AddChild("A").SetAttribute("v", t);
  }
  // Rereads both the saved document and the root's compact markup behind a declaration, so the
  // text must survive with or without the saver's layout.
  for (const std::string& xml : {doc.SaveToString(), "<?xml version=\"1.0\"?>" + root.XMLText()}) {
    TXMLDocument reread;
    reread.LoadFromString(xml);
    TXMLNode r = reread.DocumentElement();
    // Exactly three children per sample: T, C and A.
    ASSERT_EQ(r.ChildCount(), 3 * static_cast<int>(std::size(texts))) << "indentation adds no text nodes";
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      EXPECT_EQ(r.Child(3 * i).Text(), texts[i]) << i;
      EXPECT_EQ(r.Child(3 * i + 1).Text(), texts[i]) << i;
      EXPECT_EQ(r.Child(3 * i + 2).Attribute("v"), texts[i]) << i;
    }
  }
}

// Builds depth nested a elements around "x"; for example, depth 2 gives "<a><a>x</a></a>".
std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  xml += "x";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

TEST(XMLDocument, NestingDepthIsLimited) {
  TXMLDocument doc;
  // A nesting exactly at the limit must load, and its saved form must load again.
  doc.LoadFromString(Nested(TXMLDocument::MaxDepth));
  EXPECT_EQ(doc.DocumentElement().Text(), "x");
  TXMLDocument reread;
  reread.LoadFromString(doc.SaveToString());
  EXPECT_EQ(reread.DocumentElement().Text(), "x");

  // One level over the limit, and a nesting far past it; the expected message names 1000, so this
  // check assumes MaxDepth is 1000.
  for (int depth : {TXMLDocument::MaxDepth + 1, 200000}) {
    try {
      doc.LoadFromString(Nested(depth));
      ADD_FAILURE() << depth << " levels accepted";
    } catch (const EXMLError& e) {
      EXPECT_NE(std::string(e.what()).find("deeper than 1000"), std::string::npos) << e.what();
    }
    // The failed load also clears the tree that the earlier successful load left in doc.
    EXPECT_FALSE(doc.DocumentElement());
  }
}

TEST(XMLDocument, InvalidNamesAndNonElementOperationsAreRefused) {
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("r");
  // Empty, a leading digit, a blank, and markup or quote characters are all rejected as names.
  for (const char* bad : {"", "1abc", "a b", "a<b", "a\"b"}) {
    EXPECT_THROW(root.AddChild(bad), EXMLError) << bad;
    EXPECT_THROW(root.SetAttribute(bad, "v"), EXMLError) << bad;
  }
  EXPECT_THROW(doc.CreateRoot("no good"), EXMLError);
  // AddCDATA returns the new CDATA node, which can hold neither children nor attributes.
  TXMLNode text = root.AddCDATA("t");
  EXPECT_THROW(text.AddChild("x"), EXMLError);
  EXPECT_THROW(text.SetAttribute("x", "1"), EXMLError);
}

// ---- errors ----

struct TMalformedCase {
  const char* name;
  const char* text;
  // Line and column count from 1 and give the position the error message reports.
  int line;
  int column;
};

TEST(XMLDocument, MalformedFileNamesFileLineAndColumn) {
  // In the UTF-8 case the column counts characters: both é take two bytes each, yet the "<" of
  // "<B/>" is column 11, not byte 13; the unclosed case reports column 6, just past the five
  // characters of its last line.
  const TMalformedCase cases[] = {
      {"mismatch", "<?xml version=\"1.0\"?>\n<SWF>\n  <Frame>\n  </Fram>\n</SWF>\n", 4, 5},
      {"quote", "<SWF>\n<A x=\"1></A>\n</SWF>", 2, 7},
      {"unclosed", "<SWF>\n  <A>\n", 2, 6},
      {"utf8 column", "<SWF>\n<A t=\"\xC3\xA9\xC3\xA9\" <B/></A></SWF>", 2, 11},
      {"empty", "", 1, 1},
  };
  for (const TMalformedCase& c : cases) {
    // Each case gets its own file, named after the case, so the message can be checked for that
    // path.
    std::string path = WriteScratch(std::string("bad-") + c.name + ".xml", c.text);
    TXMLDocument doc;
    try {
      doc.LoadFromFile(path);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EXMLError& e) {
      std::string message = e.what();
      EXPECT_NE(message.find(path), std::string::npos) << message;
      EXPECT_NE(message.find("line " + std::to_string(c.line) + ", column " + std::to_string(c.column)),
                std::string::npos)
          << c.name << ": " << message;
    }
    // A failed load leaves no document element.
    EXPECT_FALSE(doc.DocumentElement()) << c.name;
  }
}

TEST(XMLDocument, MissingFileIsAnXMLError) {
  TXMLDocument doc;
  // ScratchPath creates only its own folder, so the missing subfolder makes the save fail, and
  // that failure must also surface as EXMLError.
  EXPECT_THROW(doc.LoadFromFile(ScratchPath("does-not-exist.xml")), EXMLError);
  EXPECT_THROW(doc.SaveToFile(ScratchPath("no-such-dir/x.xml")), EXMLError);
}

// External and internal entities must never be expanded: no file is read, nothing grows.
TEST(XMLDocument, EntitiesAreNotResolved) {
  // The marker text may show up only if a file reference were followed.
  const std::string secret = WriteScratch("secret.txt", "TOPSECRET");
  // Samples: an external general entity used in text and in an attribute, an external parameter
  // entity, an external DTD, and nested internal entities whose expansion would multiply the text.
  const std::string samples[] = {
      "<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file://" + secret + "\">]>\n<r a=\"&xxe;\">&xxe;</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]>\n<r>&xxe;</r>",
      "<!DOCTYPE r SYSTEM \"file://" + secret + "\">\n<r>&xxe;</r>",
      "<!DOCTYPE r [<!ENTITY a \"TOPSECRETTOPSECRET\"><!ENTITY b \"&a;&a;&a;&a;\">]>\n<r>&b;</r>",
  };
  for (const std::string& xml : samples) {
    std::string path = WriteScratch("xxe.xml", xml);
    TXMLDocument doc;
    doc.LoadFromFile(path);
    TXMLNode r = doc.DocumentElement();
    ASSERT_TRUE(r) << xml;
    EXPECT_EQ(r.Name(), "r");
    EXPECT_EQ(r.Text().find("TOPSECRET"), std::string::npos) << xml;
    EXPECT_EQ(r.Attribute("a").find("TOPSECRET"), std::string::npos) << xml;
    // An unexpanded reference stays short: "&xxe;" is 5 characters and "&b;" is 3.
    EXPECT_LE(r.Text().size(), 5u) << "the reference stays as written: " << r.Text();
    EXPECT_EQ(doc.SaveToString().find("TOPSECRET"), std::string::npos);
  }
}

// ---- number text ----

TEST(XMLValueText, FloatsAreWrittenWithPointAndShortestDigits) {
  // Whole values drop the point; 1e14 stays in fixed form while 1e15 switches to an exponent, and
  // 0.00001 is fixed while 1e-7 becomes "1e-07".
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},         {1.0, "1"},          {-2.5, "-2.5"},         {0.1, "0.1"},
      {100, "100"},       {1e6, "1000000"},     {1e14, "100000000000000"}, {1e15, "1e+15"},
      {1.5e20, "1.5e+20"}, {0.00001, "0.00001"}, {1e-7, "1e-07"},       {123456789.125, "123456789.125"},
      {65535.99998474121, "65535.99998474121"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(FloatToXMLText(value), text);
}

TEST(XMLValueText, ReadingAcceptsPointOrComma) {
  // A single point or a single comma is accepted as the decimal mark, with blanks around, a
  // leading plus or an exponent; mixed or repeated separators, trailing text, inf, nan, hex and a
  // doubled sign are refused.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"1.5", 1.5}, {"1,5", 1.5},      {" -2,25 ", -2.25}, {"+3", 3.0},       {"1e3", 1000.0},
      {"7", 7.0},   {"", std::nullopt}, {"abc", std::nullopt}, {"1.5x", std::nullopt}, {"1,5,6", std::nullopt},
      {"1.5,6", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt}, {"++1", std::nullopt}, {"0x10", std::nullopt},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(XMLTextToFloat(text), expected) << text;

  // A fixed seed keeps any failure repeatable.
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    // A value in (-1, 1) scaled by a power of two from -100 to 99, since random() % 200 gives 0 to
    // 199.
    double value = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random), static_cast<int>(random() % 200) - 100);
    EXPECT_EQ(XMLTextToFloat(FloatToXMLText(value)), value) << FloatToXMLText(value);
  }
}

TEST(XMLValueText, IntegersAndBooleans) {
  EXPECT_EQ(XMLTextToInt(" -42 "), -42);
  // This is 2^63, one past the int64 maximum.
  EXPECT_EQ(XMLTextToInt("9223372036854775808"), std::nullopt) << "overflow";
  EXPECT_EQ(XMLTextToInt("4.5"), std::nullopt);
  const std::pair<const char*, std::optional<bool>> bools[] = {
      {"True", true}, {"FALSE", false}, {"true", true}, {"0", false}, {"-1", true}, {"yes", std::nullopt}, {"", std::nullopt},
  };
  for (auto [text, expected] : bools) EXPECT_EQ(XMLTextToBool(text), expected) << text;
  EXPECT_STREQ(BoolToXMLText(true), "True");
  EXPECT_STREQ(BoolToXMLText(false), "False");
}

// ---- locale independence ----

struct TCommaNumpunct : std::numpunct<char> {
  // A decimal comma with dot-grouped thousands would turn 1234567 into "1.234.567" if formatting
  // followed the global locale.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Shared checks run under each altered locale: direct conversion, and attributes through a save
// and reload.
void CheckNumbersIgnoreLocale() {
  EXPECT_EQ(FloatToXMLText(-1234.5), "-1234.5");
  EXPECT_EQ(XMLTextToFloat("1234.5"), 1234.5);
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("r");
  root.SetAttributeFloat("f", 0.25);
  root.SetAttributeInt("i", 1234567);
  TXMLDocument reread;
  reread.LoadFromString(doc.SaveToString());
  EXPECT_EQ(reread.DocumentElement().Attribute("f"), "0.25");
  EXPECT_EQ(reread.DocumentElement().Attribute("i"), "1234567");
}

TEST(XMLValueText, CppGlobalLocaleWithDecimalComma) {
  // std::locale::global returns the locale it replaces, which is put back afterwards.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new TCommaNumpunct));
  CheckNumbersIgnoreLocale();
  std::locale::global(previous);
}

// A C locale with a decimal comma changes printf and strtod; numbers must not follow it.
TEST(XMLValueText, CLocaleWithDecimalComma) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"};
  // Copied at once because the next setlocale call may overwrite the returned string.
  std::string previous = std::setlocale(LC_ALL, nullptr);
  const char* chosen = nullptr;
  for (const char* name : names)
    if (std::setlocale(LC_ALL, name)) {
      chosen = name;
      break;
    }
  if (!chosen) {
    // Not installed: compile one into the test folder when the locale sources are at hand.
    std::string dir = ScratchPath("locales");
    std::filesystem::create_directories(dir);
    std::string command = "localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
    // Skips localedef when a build already sits in the folder.
    if (std::filesystem::exists(dir + "/de_DE.UTF-8/LC_NUMERIC") || std::system(command.c_str()) == 0) {
      // LOCPATH sends the locale lookup to the scratch folder only for this setlocale call.
      setenv("LOCPATH", dir.c_str(), 1);
      if (std::setlocale(LC_ALL, "de_DE.UTF-8")) chosen = "de_DE.UTF-8 (built)";
      unsetenv("LOCPATH");
    }
  }
  if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed (de_DE, fr_FR) and none could be built";
  // Confirms the chosen locale really uses a decimal comma before drawing conclusions from it.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << chosen;
  CheckNumbersIgnoreLocale();
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace glint
