// The XML forms of the tag families: one small expected document per family, so the format cannot
// change unseen; the rules shared by every form (strings, numbers, labels, names); and hostile
// documents. Every document written here is also checked against the schema with xmllint.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "swf/tags/SWFObjects.h"
#include "swf/xml/SWFDocumentXML.h"
#include "swf/xml/XMLRecords.h"
#include "support/TestSupport.h"
#include "XMLTestSupport.h"

namespace glint {
namespace {

namespace fs = std::filesystem;
using TTags = std::vector<std::unique_ptr<TSWFObject>>;

std::string SourcePath(const std::string& relative) { return std::string(GLINT_SOURCE_DIR) + "/" + relative; }

bool HaveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Runs xmllint with the schema over the files; "" when all validate, else its output.
std::string SchemaErrors(const std::vector<std::string>& files) {
  if (files.empty()) return "";
  std::string cmd = "xmllint --noout --schema '" + SourcePath("swf/xml/glint.xsd") + "'";
  for (const auto& f : files) cmd += " '" + f + "'";
  cmd += " 2>&1";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "xmllint could not be started";
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int rc = ::pclose(p);
  return rc == 0 ? "" : out;
}

void ExpectSchemaValid(const std::string& xml, const std::string& name) {
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  std::string file = test::FreshScratchDir("schema-" + name) + "/" + name + ".xml";
  std::ofstream(file) << xml;
  EXPECT_EQ(SchemaErrors({file}), "") << xml.substr(0, 2000);
}

std::vector<TSWFObject*> Pointers(const TTags& tags) {
  std::vector<TSWFObject*> out;
  for (const auto& t : tags) out.push_back(t.get());
  return out;
}

std::string WriteDocument(const TTags& tags, std::uint8_t version, TXMLReadWriteSettings& settings) {
  test::THeaderStream movie;
  movie.SetMovieRectTwips({0, 0, 2000, 1000});
  movie.SetFrameRate(24);
  movie.SetVersion(version);
  movie.SetFrameCount(1);
  TXMLDocument doc;
  WriteSWFDocument(doc, movie, Pointers(tags), settings);
  return doc.SaveToString();
}

struct TRead {
  TSWFXMLReadResult Result;
  TTags Tags;
  std::string Errors() const {
    std::string out;
    for (const auto& r : Result.Reasons) out += r + "\n";
    return out;
  }
};

TRead ReadDocument(const std::string& xml, TXMLReadWriteSettings& settings) {
  TXMLDocument doc;
  doc.AcceptDoctype = false;
  doc.LoadFromString(xml);
  test::THeaderStream stream;
  TRead read;
  read.Result = ReadSWFXML(doc.DocumentElement(), stream, true, settings,
                           [&](std::unique_ptr<TSWFObject> t) { read.Tags.push_back(std::move(t)); },
                           [&](TSWFObject& t) {
                             if (auto* p = dynamic_cast<TSWFPlaceObject2*>(&t)) p->SWFVersion = stream.Version();
                           });
  return read;
}

// ---- the families ----------------------------------------------------------------------------

TTags DisplayListTags() {
  TTags tags;
  auto po = std::make_unique<TSWFPlaceObject>();
  po->SetCharacterId(1);
  po->Depth = 1;
  po->Matrix.SetTranslate(200, -40);
  po->HasColorTransform = true;
  po->ColorTransform.SetMultR(128);
  po->ColorTransform.SetMultG(256);
  po->ColorTransform.SetMultB(256);
  tags.push_back(std::move(po));
  // A move of depth 3 to a new matrix: "Depth", "RemoveDepth" and the matrix, nothing else.
  auto move = std::make_unique<TSWFPlaceObject2>();
  move->Depth = 3;
  move->RemoveDepth = true;
  move->Matrix().SetScale(1.5, -0.25);
  tags.push_back(std::move(move));
  auto clip = std::make_unique<TSWFPlaceObject2>();
  clip->SWFVersion = 6;
  clip->SetCharacterId(2);
  clip->Depth = 2;
  clip->SetName("ball");
  clip->SetRatio(7);
  clip->SetClipDepth(9);
  clip->ColorTransform().SetAddR(10);
  clip->ColorTransform().SetAddG(-20);
  auto& rec = clip->ClipActions().AddRecord(kClipEnterFrame | kClipKeyPress, 13);
  rec.Add<TSWFActionPlay>();
  clip->ClipActions().AddRecord(kClipLoad).Add<TSWFActionStop>();
  tags.push_back(std::move(clip));
  auto po3 = std::make_unique<TSWFPlaceObject3>();
  po3->SetCharacterId(4);
  po3->Depth = 5;
  po3->SetBlendMode(kBlendMultiply);
  po3->CacheAsBitmap = true;
  auto& glow = po3->Filters().Create<TSWFGlowFilter>();
  glow.BlurX = glow.BlurY = 4;
  glow.Passes = 2;
  glow.Strength = 1.5f;  // written 150
  glow.Color.SetRGBA(MakeSWFRGBA(255, 0, 0, 128));
  auto& shadow = po3->Filters().Create<TSWFDropShadowFilter>();
  shadow.Angle = static_cast<float>(std::numbers::pi / 4);  // written 45
  shadow.Distance = 4;
  shadow.Strength = 1;
  shadow.Passes = 7;  // no name: the number
  auto& conv = po3->Filters().Create<TSWFConvolutionFilter>();
  conv.MatrixX = 2;
  conv.MatrixY = 1;
  conv.Values = {0.5f, -1};
  conv.Divisor = 1;
  conv.DefaultColor.SetRGBA(MakeSWFRGBA(1, 2, 3, 4));
  auto& grad = po3->Filters().Create<TSWFGradientBevelFilter>();
  grad.GradientColor(1).SetRGBA(MakeSWFRGBA(255, 255, 255, 255));
  grad.GradientRatio(2) = 255;
  po3->Filters().Create<TSWFColorMatrixFilter>().ResetMatrix();
  tags.push_back(std::move(po3));
  auto remove = std::make_unique<TSWFRemoveObject>();
  remove->CharacterId = 1;
  remove->Depth = 1;
  tags.push_back(std::move(remove));
  auto remove2 = std::make_unique<TSWFRemoveObject2>();
  remove2->Depth = 3;
  tags.push_back(std::move(remove2));
  tags.push_back(std::make_unique<TSWFShowFrame>());
  return tags;
}

TTags ActionTags() {
  TTags tags;
  auto doAction = std::make_unique<TSWFDoAction>();
  TSWFActionList& a = doAction->Actions();
  auto& pool = a.Add<TSWFActionConstantPool>();
  pool.Constants = {"a\nb\rc", "x"};
  auto& push = a.Add<TSWFActionPush>();
  push.AddValue("str");
  push.AddValue(TPushVariant(0.1 + 0.2));
  push.AddValue(TPushVariant(1.5f));
  push.AddValue(std::int64_t{-7});
  push.AddValue(true);
  push.AddValue(TPushVariant(nullptr));
  push.AddValue(TPushVariant(std::monostate{}));
  push.AddValue(TPushVariant(std::int64_t{3}), TSWFValueType::Register);
  push.AddValue(TPushVariant(std::int64_t{1}), TSWFValueType::Constant8);
  auto& jump = a.Add<TSWFActionJump>();
  auto& iff = a.Add<TSWFActionIf>();
  a.Add<TSWFActionTrace>();
  auto end = a.AddMarker("end");
  jump.SetJumpLabel(end);  // two branches to one label
  iff.SetJumpLabel(end);
  auto& f2 = a.Add<TSWFActionDefineFunction2>();
  f2.FunctionName = "f";
  f2.RegisterCount = 3;
  f2.PreloadThis = true;
  f2.AddParam("x", 1);
  a.Add<TSWFActionReturn>();
  f2.SetEndLabel(a.AddMarker("f end"));
  auto& wait = a.Add<TSWFActionWaitForFrame2>();
  wait.SkipCount = 2;
  auto& url = a.Add<TSWFActionGetURL2>();
  url.SendVarsMethod = 3;  // no name: the number
  a.Add<TSWFActionStop>();
  tags.push_back(std::move(doAction));
  auto init = std::make_unique<TSWFDoInitAction>();
  init->SpriteID = 9;
  auto& t = init->Actions().Add<TSWFActionTry>();
  t.CatchName = "1";  // a name that looks like a register stays a name
  t.CatchBlockFlag = true;
  init->Actions().Add<TSWFActionThrow>();
  t.TryLabel();
  init->Actions().Add(std::static_pointer_cast<TSWFAction>(t.TryLabel()));
  init->Actions().Add<TSWFActionPop>();
  init->Actions().Add(std::static_pointer_cast<TSWFAction>(t.CatchLabel()));
  t.TryLabel()->LabelName = "try";
  t.CatchLabel()->LabelName = "catch";
  tags.push_back(std::move(init));
  return tags;
}

TTags BitmapTags() {
  TTags tags;
  auto lossless = std::make_unique<TSWFDefineBitsLossless2>();
  lossless->CharacterId = 1;
  lossless->BitmapWidth = 2;
  lossless->BitmapHeight = 1;
  lossless->BitmapFormat = 4;  // no name in the alpha form: the number
  lossless->Data = {0x78, 0x9C, 0x01};
  tags.push_back(std::move(lossless));
  auto jpeg3 = std::make_unique<TSWFDefineBitsJPEG3>();
  jpeg3->CharacterId = 2;
  jpeg3->AlphaData = {0x78, 0x01};  // only an alpha block: still written
  tags.push_back(std::move(jpeg3));
  auto tables = std::make_unique<TSWFJPEGTables>();
  tables->Data = {0xFF, 0xD8, 0xFF, 0xD9};
  tags.push_back(std::move(tables));
  return tags;
}

struct TFamily {
  const char* Name;
  std::function<TTags()> Make;
  std::uint8_t Version;
};

class TagFamilyXML : public ::testing::TestWithParam<TFamily> {};

// The document of the family equals its fixture; the fixture reads back to the same bodies.
TEST_P(TagFamilyXML, MatchesItsFixtureAndReadsBackToTheSameBytes) {
  const TFamily& family = GetParam();
  TTags tags = family.Make();
  TXMLReadWriteSettings settings;
  settings.ExternalData = 0;
  std::string xml = WriteDocument(tags, family.Version, settings);
  std::string fixture = SourcePath(std::string("tests/xml/fixtures/") + family.Name + ".xml");
  if (!fs::exists(fixture)) {
    std::ofstream(fixture) << xml;
    FAIL() << "wrote the missing fixture " << fixture << "; check it and run again";
  }
  const std::vector<std::uint8_t> bytes = test::ReadFileBytes(fixture);
  const std::string expected(bytes.begin(), bytes.end());
  EXPECT_EQ(xml, expected) << "the XML form of the " << family.Name << " tags changed";
  EXPECT_EQ(xml.find("kept as raw bytes"), std::string::npos) << xml;
  ExpectSchemaValid(expected, family.Name);

  TRead read = ReadDocument(expected, settings);
  ASSERT_TRUE(read.Result.AllRead) << read.Errors();
  ASSERT_EQ(read.Tags.size(), tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i)
    EXPECT_EQ(EncodeTagBody(*read.Tags[i]), EncodeTagBody(*tags[i])) << family.Name << " tag " << i;
}

INSTANTIATE_TEST_SUITE_P(Families, TagFamilyXML,
                         ::testing::Values(TFamily{"displaylist", DisplayListTags, 8}, TFamily{"actions", ActionTags, 8},
                                           TFamily{"bitmaps", BitmapTags, 8}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- shared rules --------------------------------------------------------------------------

TEST(XMLStrings, BytesXMLCannotCarryGoIntoHexAndComeBack) {
  struct TCase {
    std::string Bytes;
    bool Plain;
  } cases[] = {
      {"plain text", true},       {"tab\tline\nreturn\r", true}, {"caf\xC3\xA9 \xE2\x82\xAC", true},
      {std::string("a\0b", 3), false}, {"\x01\x1F", false},         {"latin-1 caf\xE9", false},
      {"\xC0\xAF", false},        {"\xED\xA0\x80", false},       {"\xEF\xBF\xBF", false},
      {"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XMLCanCarry(c.Bytes), c.Plain) << c.Bytes;
    TTags tags;
    tags.push_back(std::make_unique<TSWFFrameLabel>(c.Bytes));
    TXMLReadWriteSettings settings;
    // Version 6: the name's bytes are stored as they are (version 5 would take them as UTF-8 text
    // for the code page).
    std::string xml = WriteDocument(tags, 6, settings);
    EXPECT_EQ(xml.find("NameHex=") == std::string::npos, c.Plain) << xml;
    TRead read = ReadDocument(xml, settings);
    ASSERT_TRUE(read.Result.AllRead) << read.Errors();
    EXPECT_EQ(static_cast<TSWFFrameLabel&>(*read.Tags.at(0)).Name, c.Bytes);
  }
}

// Doubles of a Push come back bit for bit, including values that need 17 digits.
TEST(XMLNumbers, PushDoublesAndSinglesComeBackExactly) {
  std::vector<double> doubles = {0.1 + 0.2, 6.283185307179586, -0.0, 1e-300, 5e-324, 1.7976931348623157e308,
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> dist(-1000, 1000);
  for (int i = 0; i < 2000; ++i) doubles.push_back(dist(rng));
  TTags tags;
  auto doAction = std::make_unique<TSWFDoAction>();
  auto& push = doAction->Actions().Add<TSWFActionPush>();
  for (double d : doubles) {
    push.AddValue(TPushVariant(d));
    push.AddValue(TPushVariant(static_cast<float>(d)));
  }
  push.AddValue(TPushVariant(std::numeric_limits<double>::quiet_NaN()));
  tags.push_back(std::move(doAction));
  TXMLReadWriteSettings settings;
  std::string xml = WriteDocument(tags, 8, settings);
  EXPECT_EQ(xml.find("kept as raw bytes"), std::string::npos);
  EXPECT_NE(xml.find(">0.30000000000000004<"), std::string::npos);
  TRead read = ReadDocument(xml, settings);
  ASSERT_TRUE(read.Result.AllRead) << read.Errors();
  EXPECT_EQ(EncodeTagBody(*read.Tags.at(0)), EncodeTagBody(*tags[0]));
}

// Scaled singles: the shortest text in the shown unit that gives back the stored single.
TEST(XMLNumbers, AnglesAndStrengthsInTheirUnits) {
  TXMLDocument doc;
  TXMLNode node = doc.CreateRoot("F");
  const double degrees = 180 / std::numbers::pi;
  WriteXMLScaled(node, "Angle", static_cast<float>(std::numbers::pi / 4), degrees);
  WriteXMLScaled(node, "Strength", 1.5f, 100);
  EXPECT_EQ(node.Attribute("Angle"), "45");
  EXPECT_EQ(node.Attribute("Strength"), "150");
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    const float angle = static_cast<float>(static_cast<std::int32_t>(rng()) % 411775) / 65536.0f;
    WriteXMLScaled(node, "A", angle, degrees);
    EXPECT_EQ(ReadXMLScaled(node, "A", degrees), angle) << node.Attribute("A");
  }
}

TEST(XMLNumbers, FixedPointMatrixValuesReadBackByRounding) {
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("R");
  for (std::int32_t v : {-327673, 327673, 65535, -1, 1, 98304}) {
    TSWFMatrix m;
    m.HasScale = true;
    m.ScaleX = m.ScaleY = v;
    WriteXMLMatrix(root, m, "M" + std::to_string(v < 0 ? -v : v) + (v < 0 ? "n" : "p"));
    EXPECT_EQ(ReadXMLMatrix(root, "M" + std::to_string(v < 0 ? -v : v) + (v < 0 ? "n" : "p")).ScaleX, v);
  }
  // A hand-written 0.1 is the nearest unit, not the one below.
  TXMLDocument hand;
  hand.LoadFromString(R"(<R><Matrix ScaleX="0.1" ScaleY="-4.99989318847656"/></R>)");
  TSWFMatrix m = ReadXMLMatrix(hand.DocumentElement());
  EXPECT_EQ(m.ScaleX, 6554);
  EXPECT_EQ(m.ScaleY, -327673);
}

// ---- labels and names ------------------------------------------------------------------------

std::string Errors(const std::string& body) {
  TXMLReadWriteSettings settings;
  TRead read = ReadDocument("<SWF XMax=\"10\" YMax=\"10\" Version=\"8\">" + body + "</SWF>", settings);
  return read.Result.AllRead ? "" : read.Errors();
}

TEST(XMLReadErrors, EachNamesThePlaceAndNothingIsGuessed) {
  struct TCase {
    const char* Body;
    const char* Expected;  // part of the message
  } cases[] = {
      {"<DoAction><Jump Label=\"nowhere\"/></DoAction>", "label \"nowhere\" names no \"Offset\""},
      {"<DoAction><Offset Label=\"a\"/><Offset Label=\"a\"/></DoAction>", "label \"a\" is given twice"},
      {"<DoAction><Pusj/></DoAction>", "Element \"Pusj\" (<string>, line 1, column 48): unknown action"},
      {"<DoAction><Stop Extra=\"1\"/></DoAction>", "unknown attribute \"Extra\""},
      {"<DoAction><Push><Variable Type=\"int\">3000000000</Variable></Push></DoAction>", "within -2147483648..2147483647"},
      {"<DoAction><Push><Variable Type=\"reg\">300</Variable></Push></DoAction>", "within 0..255"},
      {"<DoAction><Push><Variable Type=\"text\">a</Variable></Push></DoAction>", "unknown value type \"text\""},
      {"<DoAction><Jump Label=\"a\" BranchOffset=\"3\"/><Offset Label=\"a\"/></DoAction>", "give either"},
      {"<DoAction><GetURL2 Method=\"PUT\" LoadTargetFlag=\"false\" LoadVariablesFlag=\"false\"/></DoAction>", "\"Method\""},
      {"<PlaceObject2 Depth=\"1\"><EventActions><Actions Event=\"EnterFrme\"/></EventActions></PlaceObject2>",
       "unknown event \"EnterFrme\""},
      {"<PlaceObject2 Depth=\"1\"><EventActions><Actions Event=\"\"/></EventActions></PlaceObject2>", "unknown event"},
      {"<PlaceObject3 Depth=\"1\"><Filters><Blur BlurX=\"1\" BlurY=\"1\" Passes=\"Hihg\"/></Filters></PlaceObject3>",
       "\"Passes\""},
      {"<PlaceObject3 Depth=\"1\"><Filters><Blur BlurX=\"1\" BlurY=\"1\" Passes=\"32\"/></Filters></PlaceObject3>",
       "outside 0..31"},
      {"<PlaceObject3 Depth=\"1\"><Filters><Sharpen/></Filters></PlaceObject3>", "unknown filter"},
      {"<PlaceObject3 Depth=\"1\"><Filters><GradientGlow BlurX=\"1\" BlurY=\"1\" Passes=\"1\" Angle=\"0\" Distance=\"0\" "
       "Strength=\"1\" InnerShadow=\"0\" CompositeSource=\"1\" Knockout=\"0\" OnTop=\"0\"/></Filters></PlaceObject3>",
       "1 to 255 \"Color\""},
      {"<PlaceObject2 Depth=\"70000\"/>", "outside 0..65535"},
      {"<PlaceObject2 Depth=\"1\" count=\"1000000000\"/>", "unknown attribute \"count\""},
      {"<PlaceObject2 Depth=\"1\"><Matrx/></PlaceObject2>", "unknown element inside \"PlaceObject2\""},
      {"<PlaceObject2 Depth=\"1\"><ColorTransform Alpha=\"False\" MultR=\"1\"/></PlaceObject2>", "always has alpha"},
      {"<DefineBitsLossless ID=\"1\" Width=\"1\" Height=\"1\" BitmapFormat=\"16bit\"/>", "\"BitmapFormat\""},
      {"<DefineBitsLossless ID=\"1\" Width=\"1\" Height=\"1\" BitmapFormat=\"8bit\"/>", "\"BitmapColorTableSize\""},
      {"<tag88>ABC</tag88>", "Odd number of hexadecimal digits"},
      {"<DefineShape7/>", "unknown tag"},
  };
  for (const auto& c : cases) {
    std::string errors = Errors(c.Body);
    EXPECT_NE(errors.find(c.Expected), std::string::npos) << c.Body << "\n  gave: " << errors;
  }
}

// Labels link to the one marker of their name; both branches to it resolve.
TEST(XMLLabels, TwoBranchesToOneLabelAndNumbersOffTheGrid) {
  std::string xml = "<SWF XMax=\"10\" YMax=\"10\" Version=\"8\"><DoAction>"
                    "<Jump Label=\"end\"/><If Label=\"end\"/><Offset Label=\"start\"/><Stop/><Offset Label=\"end\"/>"
                    "<Jump Label=\"start\"/><Jump BranchOffset=\"-3\"/></DoAction></SWF>";
  TXMLReadWriteSettings settings;
  TRead read = ReadDocument(xml, settings);
  ASSERT_TRUE(read.Result.AllRead) << read.Errors();
  std::vector<std::uint8_t> body = EncodeTagBody(*read.Tags.at(0));
  // Jump +6 (over the If and the Stop), If +1 (over the Stop), Stop, Jump back -6 to the Stop,
  // Jump -3 as written, end byte.
  EXPECT_EQ(body, (std::vector<std::uint8_t>{0x99, 2, 0, 6, 0, 0x9D, 2, 0, 1, 0, 0x07, 0x99, 2, 0, 0xFA, 0xFF, 0x99, 2,
                                             0, 0xFD, 0xFF, 0}));
}

// A tag whose typed form cannot hold its body is written raw, with a comment saying why.
TEST(XMLRawForm, TagsWithoutAFaithfulFormAreRawWithAReason) {
  TTags tags;
  auto shape = std::make_unique<TSWFDefineShape>();
  shape->CharacterId = 1;
  tags.push_back(std::move(shape));
  TXMLReadWriteSettings settings;
  std::string xml = WriteDocument(tags, 8, settings);
  EXPECT_NE(xml.find("<!-- DefineShape kept as raw bytes:"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<tag2>"), std::string::npos) << xml;
  ExpectSchemaValid(xml, "raw");
  TRead read = ReadDocument(xml, settings);
  ASSERT_TRUE(read.Result.AllRead) << read.Errors();
  EXPECT_EQ(EncodeTagBody(*read.Tags.at(0)), EncodeTagBody(*tags[0]));
}

// ---- hostile documents -----------------------------------------------------------------------

TEST(XMLHostile, DTDsDeepNestingAndHugeCountsAreRefused) {
  TXMLDocument doc;
  doc.AcceptDoctype = false;
  EXPECT_THROW(doc.LoadFromString("<!DOCTYPE SWF [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><SWF>&b;</SWF>"), EXMLError);
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<Actions>";
  EXPECT_THROW(doc.LoadFromString("<SWF>" + deep), EXMLError);
  std::string nested = "<SWF XMax=\"1\" YMax=\"1\"><DoAction>";
  for (int i = 0; i < 900; ++i) nested += "<Push>";
  for (int i = 0; i < 900; ++i) nested += "</Push>";
  nested += "</DoAction></SWF>";
  TXMLReadWriteSettings settings;
  TRead read = ReadDocument(nested, settings);
  EXPECT_FALSE(read.Result.AllRead);
  EXPECT_NE(read.Errors().find("unknown element inside \"Push\""), std::string::npos) << read.Errors();
}

}  // namespace
}  // namespace glint
