/*
 * Tests the XML layer for whole SWF documents on tag lists built in memory. SampleTags and
 * ControlTags build the tags, and WriteSWFXML writes them under an SWF element with the header of
 * a THeaderStream. ReadBack parses the text, runs ReadSWFXML and collects each tag the callback
 * hands over, in document order. Encode then compares whole tag series byte for byte. Other tests
 * cover failed elements being reported and skipped, pixel coordinates, entity references, the
 * mapping between element names and tag codes, and the exact element form and read defaults of
 * each control tag.
 */
#include "swf/xml/SWFDocumentXML.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "swf/tags/SWFObjects.h"
#include "swf/xml/XMLRecords.h"
#include "XMLTestSupport.h"

namespace glint {
namespace {

using TTags = std::vector<std::unique_ptr<TSWFObject>>;

// Fills the raw body and hands the tag back as the base pointer type the tag lists hold.
std::unique_ptr<TSWFObject> Raw(std::unique_ptr<TSWFRawBodyTag> tag, std::vector<std::uint8_t> data) {
  tag->Data = std::move(data);
  return tag;
}

// Control tags with every field set.
TTags ControlTags() {
  // Eleven tags, in the order the expected strings of ControlTagsXML.ElementForms list them. The
  // values probe escaping (the label's <, " and a two-byte UTF-8 letter, and the & in a name and
  // in the URL), the largest 16-bit ID 65535, a CDATA end and CRLF in metadata, and a negative
  // grid coordinate.
  TTags tags;
  auto bg = std::make_unique<TSWFSetBackgroundColor>();
  bg->Color.SetRGBRec({0x12, 0xAB, 0xFF});
  tags.push_back(std::move(bg));
  auto label = std::make_unique<TSWFFrameLabel>("intro <\"\xC3\xA9\">");
  label->isAnchor = true;
  tags.push_back(std::move(label));
  auto protect = std::make_unique<TSWFProtect>();
  protect->Hash = "$1$ab$0123456789abcdefghijkl";
  tags.push_back(std::move(protect));
  tags.push_back(std::make_unique<TSWFEnableDebugger2>());  // no password: empty body
  auto exports = std::make_unique<TSWFExportAssets>();
  exports->Assets = {{"clip", 3}, {"button & co", 65535}};
  tags.push_back(std::move(exports));
  auto imports = std::make_unique<TSWFImportAssets2>();
  imports->URL = "lib.swf?x=1&y=2";
  imports->Assets = {{"shared", 7}};
  tags.push_back(std::move(imports));
  auto limits = std::make_unique<TSWFScriptLimits>();
  limits->MaxRecursionDepth = 1000;
  limits->ScriptTimeoutSeconds = 60;
  tags.push_back(std::move(limits));
  auto tab = std::make_unique<TSWFSetTabIndex>();
  tab->Depth = 4;
  tab->TabIndex = 2;
  tags.push_back(std::move(tab));
  auto attributes = std::make_unique<TSWFFileAttributes>();
  attributes->HasMetadata = true;
  tags.push_back(std::move(attributes));
  auto metadata = std::make_unique<TSWFMetadata>();
  metadata->Metadata = "<rdf:RDF><![CDATA[x]]></rdf:RDF>\r\n";
  tags.push_back(std::move(metadata));
  auto grid = std::make_unique<TSWFDefineScalingGrid>();
  grid->CharacterId = 5;
  grid->Splitter = TSWFRect(-40, 20, 400, 600);
  tags.push_back(std::move(grid));
  return tags;
}

// A movie of raw and control tags: unknown codes, a known code kept as bytes, a sprite, a body
// long enough for the long header, frames and the end.
TTags SampleTags() {
  // The indices matter to the tests: 0 raw 88, 1 ShowFrame, 2 raw 2, 3 the sprite, 4 raw 255, 5
  // raw 91 with an empty body, 6 ShowFrame, 7 to 17 the control tags, and 18 End, 19 tags in all.
  // The 300-byte body needs the long header.
  TTags tags;
  tags.push_back(Raw(std::make_unique<TSWFByteCodeTag>(88), {0x0A, 0x0B, 0x00, 0xFF}));
  tags.push_back(std::make_unique<TSWFShowFrame>());
  tags.push_back(Raw(std::make_unique<TSWFByteCodeTag>(2), {1, 0, 0xC0, 0xFF}));  // DefineShape kept as bytes
  auto sprite = std::make_unique<TSWFDefineSprite>();
  sprite->SpriteId = 2;
  sprite->FrameCount = 1;
  sprite->AddTag(std::make_unique<TSWFShowFrame>());
  tags.push_back(std::move(sprite));
  tags.push_back(Raw(std::make_unique<TSWFByteCodeTag>(255), std::vector<std::uint8_t>(300, 0x5A)));
  tags.push_back(Raw(std::make_unique<TSWFByteCodeTag>(91), {}));
  tags.push_back(std::make_unique<TSWFShowFrame>());
  for (auto& t : ControlTags()) tags.push_back(std::move(t));
  tags.push_back(std::make_unique<TSWFEnd>());
  return tags;
}

// Concatenates each tag's ToBytes in order, so two lists are equal under Encode only if every tag
// and the order match.
std::vector<std::uint8_t> Encode(const TTags& tags) {
  std::vector<std::uint8_t> out;
  for (const auto& t : tags) {
    auto b = t->ToBytes();
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// Non-owning pointers for the write calls; the owning list must outlive them.
std::vector<TSWFObject*> Pointers(const TTags& tags) {
  std::vector<TSWFObject*> out;
  for (const auto& t : tags) out.push_back(t.get());
  return out;
}

// Everything one read produces: the result flags and messages, the tags handed to the callback,
// and the header stream that ReadSWFXML fills.
struct TReadBack {
  TSWFXMLReadResult result;
  TTags tags;
  test::THeaderStream stream;
};

// With readHeader false the stream's header is left as it was (see the Version check in
// FailedElementsAreReportedAndSkipped).
void ReadBack(const std::string& xml, TReadBack& out, TXMLReadWriteSettings& settings, bool readHeader = true) {
  TXMLDocument doc;
  doc.LoadFromString(xml);
  out.result = ReadSWFXML(doc.DocumentElement(), out.stream, readHeader, settings,
                          [&](std::unique_ptr<TSWFObject> t) { out.tags.push_back(std::move(t)); });
}

class SWFDocumentXML : public ::testing::TestWithParam<bool> {};

TEST_P(SWFDocumentXML, MovieOfRawAndControlTagsRoundTripsToTheSameBytes) {
  // The parameter decides where raw bodies go: false keeps them as hex text inside the elements,
  // true writes them to files in the scratch folder.
  const bool external = GetParam();
  std::string base = test::FreshScratchDir(external ? "movie-external" : "movie-inline");
  TXMLReadWriteSettings settings;
  settings.BaseFolder = base;
  if (external) settings.ExternalData |= TXMLReadWriteSettings::kRawTags;

  test::THeaderStream movie;
  movie.SetMovieRectTwips({0, 0, 11000, 8000});
  // 12.5 checks a fractional frame rate, written as FPS="12.5".
  movie.SetFrameRate(12.5);
  movie.SetVersion(8);
  movie.SetCompressed(true);
  movie.SetFrameCount(2);
  TTags tags = SampleTags();
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("Movie");
  WriteSWFXML(root, movie, Pointers(tags), settings);
  std::string xml = doc.SaveToString();

  TXMLNode swf = doc.DocumentElement().FirstChild("SWF");
  EXPECT_EQ(swf.Attribute("SystemCoord"), "Twips");
  EXPECT_EQ(swf.Attribute("FPS"), "12.5");
  EXPECT_EQ(swf.Attribute("Compressed"), "True");
  std::vector<std::string> names;
  // Collects the SWF element's child names, which must follow the tag list one for one.
  for (const auto& child : swf.Children()) names.push_back(child.Name());
  // Tags of codes without a class are written in the raw form, named by their code; a sprite is
  // written by its own class.
  EXPECT_EQ(names, (std::vector<std::string>{"tag88", "ShowFrame", "tag2", "DefineSprite", "tag255", "tag91",
                                             "ShowFrame", "SetBackgroundColor", "FrameLabel", "Protect",
                                             "EnableDebugger2", "ExportAssets", "ImportAssets2", "ScriptLimits",
                                             "SetTabIndex", "FileAttributes", "Metadata", "DefineScalingGrid",
                                             "End"}));
  if (external) {
    // External file names carry the running number among raw tags and the code: tag88 is raw tag
    // 0, tag2 raw tag 1 and tag255 raw tag 2. The sprite between them is typed and takes no
    // number.
    EXPECT_EQ(swf.Child(0).Attribute("File"), "notident0_88.dat");
    EXPECT_TRUE(std::filesystem::exists(base + "/notident2_255.dat"));  // the typed sprite needs no file
  } else {
    // Inline, the body is upper-case hex, two digits per byte.
    EXPECT_EQ(swf.Child(0).Text(), "0A0B00FF");
  }

  TReadBack back;
  ReadBack(xml, back, settings);
  EXPECT_TRUE(back.result.Found);
  EXPECT_TRUE(back.result.AllRead) << (back.result.Reasons.empty() ? "" : back.result.Reasons[0]);
  EXPECT_EQ(back.stream.MovieRect(), (TRect{0, 0, 11000, 8000}));
  // Compared with what the written stream reports rather than with the literal 12.5.
  EXPECT_EQ(back.stream.FrameRate(), movie.FrameRate());
  EXPECT_EQ(back.stream.Version(), 8);
  EXPECT_TRUE(back.stream.Compressed());
  EXPECT_EQ(back.stream.FrameCount(), 2);
  // The ASSERT stops the test if the counts differ, so the indexing below stays in range.
  ASSERT_EQ(back.tags.size(), tags.size());
  EXPECT_NE(dynamic_cast<TSWFByteCodeTag*>(back.tags[2].get()), nullptr);  // "tag2" stays raw bytes
  // Every tag, raw, typed and inside the sprite, must encode to the same bytes as the original.
  EXPECT_EQ(Encode(back.tags), Encode(tags));
}

// Runs the test twice: false for inline data, true for external files.
INSTANTIATE_TEST_SUITE_P(DataInsideAndInFiles, SWFDocumentXML, ::testing::Bool());

TEST(SWFDocumentXMLRead, FailedElementsAreReportedAndSkipped) {
  TXMLReadWriteSettings settings;
  settings.BaseFolder = test::FreshScratchDir("errors");
  TReadBack back;
  // The children by node number: 0 ShowFrame, 1 tag88 with bad hex, 2 NotATag, 3 the text "text",
  // 4 tag89, 5 tag90 naming a file two folders up, 6 lower-case showframe. Text nodes take a
  // number too.
  ReadBack(R"(<SWF XMax="10" YMax="10"><ShowFrame/><tag88>ZZ</tag88><NotATag/>text<tag89>0A</tag89>)"
           R"(<tag90 File="../../x.dat"/><showframe/></SWF>)",
           back, settings);
  EXPECT_TRUE(back.result.Found);
  EXPECT_FALSE(back.result.AllRead);
  // Bad hex, an element that is no tag, stray text and a file outside the folders: each an error
  // naming the place, none skipped in silence.
  ASSERT_EQ(back.result.Errors.size(), 4u);
  EXPECT_EQ(back.result.Errors[0], "Error reading node: 1\r <tag88>ZZ</tag88>");
  EXPECT_EQ(back.result.Errors[1], "Error reading node: 2\r <NotATag/>");
  // The column is where the element starts: the SWF start tag is 25 characters, <ShowFrame/> is 12
  // and the tag88 element 17, so <NotATag/> begins at column 55.
  EXPECT_NE(back.result.Reasons[1].find("Element \"NotATag\" (<string>, line 1, column 55): unknown tag"), std::string::npos)
      << back.result.Reasons[1];
  EXPECT_EQ(back.result.Errors[2], "Error reading node: 3\r text");
  EXPECT_EQ(back.result.Errors[3], "Error reading node: 5\r <tag90 File=\"../../x.dat\"/>");
  EXPECT_NE(back.result.Reasons[3].find("outside"), std::string::npos);
  // The three kept tags are ShowFrame, tag89 and showframe, in document order.
  ASSERT_EQ(back.tags.size(), 3u);
  EXPECT_EQ(back.tags[1]->TagCode, 89);
  EXPECT_EQ(back.stream.FrameCount(), 2);  // names of tags match in any case

  TReadBack none;
  // A document with no SWF element: Found is false, and so is AllRead.
  ReadBack("<Movie><NoSWF/></Movie>", none, settings);
  EXPECT_FALSE(none.result.Found);
  EXPECT_FALSE(none.result.AllRead);
  // Without the header the stream keeps its own; a header without its size is an error.
  TReadBack noHeader;
  ReadBack(R"(<SWF Version="3"><End/></SWF>)", noHeader, settings, false);
  // The stream keeps the version it had, 5, and the document's Version of 3 is ignored.
  EXPECT_EQ(noHeader.stream.Version(), 5);
  EXPECT_EQ(noHeader.tags.size(), 1u);
  TReadBack badHeader;
  // Reading the header needs XMax and YMax; without them EXMLError is thrown out of ReadSWFXML,
  // not added to Errors.
  EXPECT_THROW(ReadBack(R"(<SWF Version="3"><End/></SWF>)", badHeader, settings), EXMLError);
}

TEST(SWFDocumentXMLRead, PixelDocumentsScaleOnlyWhileTheyAreRead) {
  TXMLReadWriteSettings settings;
  ASSERT_EQ(XMLCoordFactor, 1);
  TReadBack pix;
  // "pix" reads like the "Pix" that is written, and 550 x 400 pixels become 11000 x 8000 twips.
  ReadBack(R"(<SWF SystemCoord="pix" XMax="550" YMax="400" FPS="24"/>)", pix, settings);
  EXPECT_EQ(pix.stream.MovieRect(), (TRect{0, 0, 11000, 8000}));
  EXPECT_EQ(XMLCoordFactor, 1);
  // "Pixels" is neither unit: an error, not a movie 20 times smaller.
  TReadBack other;
  // The bad unit gives exactly one reason, which quotes the value, and AllRead is false.
  ReadBack(R"(<SWF SystemCoord="Pixels" XMax="550" YMax="400"/>)", other, settings);
  EXPECT_FALSE(other.result.AllRead);
  ASSERT_EQ(other.result.Reasons.size(), 1u);
  EXPECT_NE(other.result.Reasons[0].find("\"Pixels\""), std::string::npos);

  // A movie in pixel mode is written in pixels, and the next twips movie in twips again.
  test::THeaderStream pixels;
  // SetMovieRect takes pixels here because the system is set to pixels first; the twips stream
  // uses SetMovieRectTwips.
  pixels.SetSystemCoord(TSystemCoord::Pixels);
  pixels.SetMovieRect({0, 0, 550, 400});
  test::THeaderStream twips;
  twips.SetMovieRectTwips({0, 0, 11000, 8000});
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("Two");
  // Both movies go under one root in turn; the pixel one must not leave XMLCoordFactor changed for
  // the twips one.
  TXMLNode a = WriteSWFXML(root, pixels, {}, settings);
  TXMLNode b = WriteSWFXML(root, twips, {}, settings);
  EXPECT_EQ(a.Attribute("SystemCoord"), "Pix");
  EXPECT_EQ(a.Attribute("XMax"), "550");
  EXPECT_EQ(b.Attribute("XMax"), "11000");
  EXPECT_EQ(XMLCoordFactor, 1);
}

TEST(SWFDocumentXMLRead, ExternalEntitiesAreNotResolved) {
  std::string base = test::FreshScratchDir("xxe");
  std::string secret = base + "/secret.dat";
  // The file holds the ASCII text 4142. If the entity inside tag88 were expanded, the tag would
  // read the bytes 0x41 0x42. If the entity in tag89's File attribute named secret.dat, the tag
  // would read the four ASCII bytes. Neither may happen.
  WriteWholeFile(secret, std::vector<std::uint8_t>{'4', '1', '4', '2'});
  TXMLReadWriteSettings settings;
  settings.BaseFolder = base;
  TReadBack back;
  ReadBack("<!DOCTYPE SWF [<!ENTITY xxe SYSTEM \"file://" + secret + "\"><!ENTITY name \"secret.dat\">]>\n"
           R"(<SWF XMax="1" YMax="1"><tag88>&xxe;</tag88><tag89 File="&name;"/><tag90>41</tag90></SWF>)",
           back, settings);
  // Every tag read must be raw, and only its body is compared, so an entity that yields nothing
  // also passes.
  for (const auto& t : back.tags) {
    auto* raw = dynamic_cast<TSWFRawBodyTag*>(t.get());
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(raw->Data, (std::vector<std::uint8_t>{0x41, 0x42})) << raw->TagCode;
    EXPECT_NE(raw->Data, (std::vector<std::uint8_t>{'4', '1', '4', '2'})) << raw->TagCode;
  }
  ASSERT_FALSE(back.tags.empty());
  // tag90's plain hex still reads after the two entity elements.
  EXPECT_EQ(back.tags.back()->TagCode, 90);  // the rest of the document still reads
}

TEST(SWFDocumentXMLNames, TagElementNames) {
  struct Case {
    const char* name;
    int code;
    bool raw;  // read as a TSWFByteCodeTag
  };
  // Names match in any case (TAG88, definebits). "tag2" gives a raw tag although code 2 has a
  // class. No digits, a sign, a space or the code 1024 give -1 and no tag.
  const Case cases[] = {
      {"tag91", 91, true}, {"TAG88", 88, true}, {"tag2", 2, true}, {"definebits", 6, false},
      {"ShowFrame", 1, false}, {"tag1024", -1, false}, {"tag", -1, false}, {"tag-1", -1, false},
      {"tag 5", -1, false}, {"Nonsense", -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XMLTagCode(c.name), c.code) << c.name;
    auto tag = CreateTagFromXMLName(c.name);
    // The factory returns null exactly for the cases whose code is -1.
    ASSERT_EQ(tag != nullptr, c.code >= 0) << c.name;
    if (!tag) continue;
    EXPECT_EQ(tag->TagCode, c.code) << c.name;
    EXPECT_EQ(dynamic_cast<TSWFByteCodeTag*>(tag.get()) != nullptr, c.raw) << c.name;
    // Round trip of names: the name written for the created tag maps back to the same code.
    EXPECT_EQ(XMLTagCode(XMLTagName(*tag)), c.code) << c.name;
  }
  // A raw tag's element name is "tag" and its code.
  TSWFByteCodeTag nameCharacter(40);
  EXPECT_EQ(XMLTagName(nameCharacter), "tag40");
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

// Each expected string is the whole element WriteTagXML makes for the ControlTags entry at the
// same index. In attributes < and " become entities, & becomes &amp;, > and the UTF-8 é stay as
// they are, and FileAttributes writes both flags even when they are False.
TEST(ControlTagsXML, ElementForms) {
  const char* expected[] = {
      R"(<SetBackgroundColor Color="#12ABFF"/>)",
      "<FrameLabel Name=\"intro &lt;&quot;\xC3\xA9&quot;>\" isAnchor=\"True\"/>",
      R"(<Protect Hash="$1$ab$0123456789abcdefghijkl"/>)",
      R"(<EnableDebugger2/>)",
      R"(<ExportAssets><Object ID="3" Name="clip"/><Object ID="65535" Name="button &amp; co"/></ExportAssets>)",
      R"(<ImportAssets2 URL="lib.swf?x=1&amp;y=2"><Object ID="7" Name="shared"/></ImportAssets2>)",
      R"(<ScriptLimits MaxRecursionDepth="1000" ScriptTimeoutSeconds="60"/>)",
      R"(<SetTabIndex Depth="4" TabIndex="2"/>)",
      R"(<FileAttributes HasMetadata="True" UseNetwork="False"/>)",
      // A "]]>" and a carriage return split the CDATA section; reading joins the parts again.
      // Plain text: a carriage return and "]]>" come back from it unchanged.
      "<Metadata><Value>&lt;rdf:RDF&gt;&lt;![CDATA[x]]&gt;&lt;/rdf:RDF&gt;&#13;\n</Value></Metadata>",
      R"(<DefineScalingGrid ID="5" XMin="-40" YMin="20" XMax="400" YMax="600"/>)",
  };
  TTags tags = ControlTags();
  // The count check keeps tags and expected in step before the loop indexes both.
  ASSERT_EQ(tags.size(), std::size(expected));
  TXMLReadWriteSettings settings;
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("SWF");
  for (std::size_t i = 0; i < tags.size(); ++i)
    EXPECT_EQ(WriteTagXML(root, *tags[i], settings).XMLText(), expected[i]);
}

// Reading fills missing attributes with defaults, overwriting what the object held before.
TEST(ControlTagsXML, ReadingDefaultsAndAlternatives) {
  TXMLReadWriteSettings settings;
  TXMLDocument doc;
  doc.LoadFromString(R"(<SWF><SetBackgroundColor/><FrameLabel Name="a"/><Protect Password="pw"/>)"
                     R"(<Protect Hash="h" Password="ignored"/><Metadata><Value>plain</Value></Metadata>)"
                     R"(<ExportAssets><Object ID="1" Name="n"/><Object ID="2" Name="m"/></ExportAssets>)"
                     R"(<ExportAssets><Object ID="1" Name="n"/><Any ID="2" Name="m"/></ExportAssets></SWF>)");
  std::vector<TXMLNode> n = doc.DocumentElement().Children();
  TSWFSetBackgroundColor bg;
  bg.Color.SetRGBRec({1, 2, 3});
  // A SetBackgroundColor without Color reads as 0, 0, 0, replacing the 1, 2, 3 set just before.
  bg.ReadFromXML(n[0], settings);
  EXPECT_EQ(bg.Color.GetRGBRec(), (TSWFRGBRec{0, 0, 0}));
  TSWFFrameLabel label;
  label.isAnchor = true;
  label.ReadFromXML(n[1], settings);
  EXPECT_FALSE(label.isAnchor);
  TSWFProtect plain, hashed;
  // A Password alone is kept. Written back, the element has a Hash beginning "$1$" and no Password
  // attribute.
  plain.ReadFromXML(n[2], settings);
  EXPECT_EQ(plain.Password, "pw");
  TXMLNode rewritten = doc.DocumentElement().AddChild("Protect");
  plain.WriteToXML(rewritten, settings);
  EXPECT_FALSE(rewritten.HasAttribute("Password"));
  EXPECT_EQ(rewritten.Attribute("Hash").substr(0, 3), "$1$");
  // When both are present, Hash is taken and Password is left empty.
  hashed.ReadFromXML(n[3], settings);
  EXPECT_EQ(hashed.Hash, "h");
  EXPECT_EQ(hashed.Password, "");
  TSWFMetadata meta;
  meta.ReadFromXML(n[4], settings);
  EXPECT_EQ(meta.Metadata, "plain");
  TSWFExportAssets exports;
  exports.ReadFromXML(n[5], settings);
  EXPECT_EQ(exports.Assets, (std::vector<TSWFAsset>{{"n", 1}, {"m", 2}}));
  TSWFExportAssets misspelt;
  // The second ExportAssets holds an element other than Object, which throws rather than being
  // skipped.
  EXPECT_THROW(misspelt.ReadFromXML(n[6], settings), EXMLError);
  // Flag bits of a file that the fields do not model survive, so an ActionScript 3 movie stays one.
  TSWFFileAttributes as3;
  as3.UseNetwork = true;
  as3.OtherFlags = 0x08;
  TXMLNode fa = doc.DocumentElement().AddChild("FileAttributes");
  as3.WriteToXML(fa, settings);
  // OtherFlags keeps the bits that the named fields don't model; 0x08 is written as decimal 8.
  EXPECT_EQ(fa.XMLText(), R"(<FileAttributes HasMetadata="False" UseNetwork="True" OtherFlags="8"/>)");
  TSWFFileAttributes back;
  back.ReadFromXML(fa, settings);
  // Comparing ToBytes checks the whole tag, flags byte included.
  EXPECT_EQ(back.ToBytes(), as3.ToBytes());
  TXMLDocument bad;
  // Each of these lacks something it needs or is out of range: FrameLabel has no Name,
  // ScriptLimits no ScriptTimeoutSeconds, and SetTabIndex a Depth of 70000, above 65535. Each
  // throws.
  bad.LoadFromString(R"(<SWF><FrameLabel/><ScriptLimits MaxRecursionDepth="1"/><SetTabIndex Depth="70000" TabIndex="1"/></SWF>)");
  std::vector<TXMLNode> b = bad.DocumentElement().Children();
  EXPECT_THROW(label.ReadFromXML(b[0], settings), EXMLError);
  TSWFScriptLimits limits;
  EXPECT_THROW(limits.ReadFromXML(b[1], settings), EXMLError);
  TSWFSetTabIndex tab;
  EXPECT_THROW(tab.ReadFromXML(b[2], settings), EXMLError);
}

}  // namespace
}  // namespace glint
