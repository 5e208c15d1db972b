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

// Files are found in the source tree through GLINT_SOURCE_DIR, not through the working folder.
std::string SourcePath(const std::string& relative) { return std::string(GLINT_SOURCE_DIR) + "/" + relative; }

// Probes for xmllint by running it; exit status 0 means it is there.
bool HaveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Runs xmllint with the schema over the files; "" when all validate, else its output.
std::string SchemaErrors(const std::vector<std::string>& files) {
  // Unlike the corpus version, all files go on one command line and success is judged by the exit
  // status, so on failure the whole output is returned, "validates" lines included.
  if (files.empty()) return "";
  std::string cmd = "xmllint --noout --schema '" + SourcePath("swf/xml/glint.xsd") + "'";
  for (const auto& f : files) cmd += " '" + f + "'";
  cmd += " 2>&1";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  // A failed popen comes back as a message, which fails the caller's EXPECT_EQ.
  if (!p) return "xmllint could not be started";
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int rc = ::pclose(p);
  return rc == 0 ? "" : out;
}

// GTEST_SKIP returns only from this helper, so the calling test's later read-back checks still
// run.
void ExpectSchemaValid(const std::string& xml, const std::string& name) {
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  // Each name gets its own scratch folder; the document is written there and validated as a file.
  std::string file = test::FreshScratchDir("schema-" + name) + "/" + name + ".xml";
  std::ofstream(file) << xml;
  // On failure only the first 2000 characters of the document are printed.
  EXPECT_EQ(SchemaErrors({file}), "") << xml.substr(0, 2000);
}

std::vector<TSWFObject*> Pointers(const TTags& tags) {
  std::vector<TSWFObject*> out;
  for (const auto& t : tags) out.push_back(t.get());
  return out;
}

// The header is fixed: 2000 x 1000 twips, 24 frames a second, one frame and the given version.
// Every fixture holds these values, so changing any of them changes every fixture file.
std::string WriteDocument(const TTags& tags, std::uint8_t version, TXMLReadWriteSettings& settings) {
  test::THeaderStream movie;
  movie.SetMovieRectTwips({0, 0, 2000, 1000});
  movie.SetFrameRate(24);
  movie.SetVersion(version);
  movie.SetFrameCount(1);
  TXMLDocument doc;
  // WriteSWFDocument builds the whole document, root included, where WriteSWFXML adds an SWF
  // element under a given node.
  WriteSWFDocument(doc, movie, Pointers(tags), settings);
  return doc.SaveToString();
}

struct TRead {
  TSWFXMLReadResult Result;
  TTags Tags;
  // Joins all reasons, one per line, for failure messages and for the substring checks of
  // XMLReadErrors.
  std::string Errors() const {
    std::string out;
    for (const auto& r : Result.Reasons) out += r + "\n";
    return out;
  }
};

TRead ReadDocument(const std::string& xml, TXMLReadWriteSettings& settings) {
  TXMLDocument doc;
  // With AcceptDoctype false, a document carrying a DOCTYPE throws at LoadFromString (see
  // XMLHostile).
  doc.AcceptDoctype = false;
  doc.LoadFromString(xml);
  test::THeaderStream stream;
  TRead read;
  // The first callback collects the tags in document order. The second sets each PlaceObject2's
  // SWFVersion from what stream.Version() holds when it runs, since that tag carries a version of
  // its own.
  read.Result = ReadSWFXML(doc.DocumentElement(), stream, true, settings,
                           [&](std::unique_ptr<TSWFObject> t) { read.Tags.push_back(std::move(t)); },
                           [&](TSWFObject& t) {
                             if (auto* p = dynamic_cast<TSWFPlaceObject2*>(&t)) p->SWFVersion = stream.Version();
                           });
  return read;
}

// ---- the families ----------------------------------------------------------------------------

TTags DisplayListTags() {
  // Multipliers of a colour transform are 8.8 fixed point, 256 meaning 1.0, so MultR 128 halves
  // red while green and blue stay unchanged.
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
  // 1.5 and -0.25 are exact in 16.16 fixed point, so no rounding enters this matrix.
  move->Matrix().SetScale(1.5, -0.25);
  tags.push_back(std::move(move));
  auto clip = std::make_unique<TSWFPlaceObject2>();
  // The clip's own version is 6 while the document is written as version 8.
  clip->SWFVersion = 6;
  clip->SetCharacterId(2);
  clip->Depth = 2;
  clip->SetName("ball");
  clip->SetRatio(7);
  clip->SetClipDepth(9);
  clip->ColorTransform().SetAddR(10);
  clip->ColorTransform().SetAddG(-20);
  // One event record covers EnterFrame and KeyPress together, with key code 13, and holds Play; a
  // second record covers Load and holds Stop.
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
  // Strengths appear as percentages: 1.5 times 100 is 150.
  glow.Strength = 1.5f;  // written 150
  glow.Color.SetRGBA(MakeSWFRGBA(255, 0, 0, 128));
  auto& shadow = po3->Filters().Create<TSWFDropShadowFilter>();
  // Angles appear in degrees: pi/4 radians times 180/pi is 45.
  shadow.Angle = static_cast<float>(std::numbers::pi / 4);  // written 45
  shadow.Distance = 4;
  shadow.Strength = 1;
  shadow.Passes = 7;  // no name: the number
  auto& conv = po3->Filters().Create<TSWFConvolutionFilter>();
  // A 2 x 1 matrix with its two values.
  conv.MatrixX = 2;
  conv.MatrixY = 1;
  conv.Values = {0.5f, -1};
  conv.Divisor = 1;
  conv.DefaultColor.SetRGBA(MakeSWFRGBA(1, 2, 3, 4));
  auto& grad = po3->Filters().Create<TSWFGradientBevelFilter>();
  // Only entry 1's colour and entry 2's ratio are set; the entries left at their defaults must
  // still come back unchanged.
  grad.GradientColor(1).SetRGBA(MakeSWFRGBA(255, 255, 255, 255));
  grad.GradientRatio(2) = 255;
  po3->Filters().Create<TSWFColorMatrixFilter>().ResetMatrix();
  tags.push_back(std::move(po3));
  auto remove = std::make_unique<TSWFRemoveObject>();
  // RemoveObject names both character and depth, RemoveObject2 only the depth.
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
  // Constants with LF and CR check that line breaks survive the normalisation XML applies to text.
  pool.Constants = {"a\nb\rc", "x"};
  auto& push = a.Add<TSWFActionPush>();
  push.AddValue("str");
  // 0.1 + 0.2 is 0.30000000000000004, which needs 17 significant digits to come back exact.
  push.AddValue(TPushVariant(0.1 + 0.2));
  push.AddValue(TPushVariant(1.5f));
  push.AddValue(std::int64_t{-7});
  push.AddValue(true);
  // nullptr and the value-less std::monostate are two separate value kinds.
  push.AddValue(TPushVariant(nullptr));
  push.AddValue(TPushVariant(std::monostate{}));
  // 3 pushed as a register and 1 as an 8-bit constant index carry types that a plain integer does
  // not.
  push.AddValue(TPushVariant(std::int64_t{3}), TSWFValueType::Register);
  push.AddValue(TPushVariant(std::int64_t{1}), TSWFValueType::Constant8);
  // Jump and If are added before the marker exists; their labels are set once AddMarker has made
  // it.
  auto& jump = a.Add<TSWFActionJump>();
  auto& iff = a.Add<TSWFActionIf>();
  a.Add<TSWFActionTrace>();
  auto end = a.AddMarker("end");
  jump.SetJumpLabel(end);  // two branches to one label
  iff.SetJumpLabel(end);
  // RegisterCount 3 with PreloadThis, and the parameter "x" added with 1.
  auto& f2 = a.Add<TSWFActionDefineFunction2>();
  f2.FunctionName = "f";
  f2.RegisterCount = 3;
  f2.PreloadThis = true;
  f2.AddParam("x", 1);
  a.Add<TSWFActionReturn>();
  // The end label placed after Return marks where the function body ends, so the body is that one
  // Return.
  f2.SetEndLabel(a.AddMarker("f end"));
  auto& wait = a.Add<TSWFActionWaitForFrame2>();
  wait.SkipCount = 2;
  auto& url = a.Add<TSWFActionGetURL2>();
  url.SendVarsMethod = 3;  // no name: the number
  a.Add<TSWFActionStop>();
  tags.push_back(std::move(doAction));
  auto init = std::make_unique<TSWFDoInitAction>();
  init->SpriteID = 9;
  // A Try whose catch name is "1".
  auto& t = init->Actions().Add<TSWFActionTry>();
  t.CatchName = "1";  // a name that looks like a register stays a name
  t.CatchBlockFlag = true;
  // Throw lies in the try block. The try label added after it closes that block, the Pop after it
  // is the catch block, and the catch label closes that.
  init->Actions().Add<TSWFActionThrow>();
  t.TryLabel();
  init->Actions().Add(std::static_pointer_cast<TSWFAction>(t.TryLabel()));
  init->Actions().Add<TSWFActionPop>();
  init->Actions().Add(std::static_pointer_cast<TSWFAction>(t.CatchLabel()));
  // The labels are named after they are placed; the document written later shows "try" and
  // "catch".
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

// Every fill type, both line style layouts, every record kind, and the fields that a shorter form
// would lose: spread and interpolation of plain gradients, the DefineShape4 edge bounds, a style
// change with new but empty style lists.
TTags ShapeTags() {
  TTags tags;
  auto shape = std::make_unique<TSWFDefineShape>();
  shape->CharacterId = 1;
  // The bounds reach 20 twips beyond the edges on each side and are kept as given.
  shape->ShapeBounds = TSWFRect(-20, -20, 2020, 1020);
  auto solid = std::make_unique<TSWFColorFill>();
  solid->Color.SetRGBA(MakeSWFRGBA(255, 0, 0, 255));
  shape->FillStyles.push_back(std::move(solid));
  // CreateFillStyle makes the class for type 0x43, and the type is then set on the object too.
  auto bitmap = CreateFillStyle(0x43);
  bitmap->FillStyleType = 0x43;
  auto& image = static_cast<TSWFImageFill&>(*bitmap);
  image.BitmapId = 7;
  // Scale 20 is exact in 16.16 fixed point.
  image.Matrix.SetScale(20, 20);
  shape->FillStyles.push_back(std::move(bitmap));
  auto line = std::make_unique<TSWFLineStyle>();
  line->Width = 40;
  line->Color.SetRGBA(MakeSWFRGBA(0, 0, 255, 255));
  shape->LineStyles.push_back(std::move(line));
  auto move = std::make_unique<TSWFStyleChangeRecord>();
  move->SetMoveTo(0, 0);
  move->SetFill1(1);
  move->SetLine(1);
  shape->Edges.push_back(std::move(move));
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(2000, 0));
  shape->Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(0, 500, -1000, 500));
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(-1000, -1000));
  auto reset = std::make_unique<TSWFStyleChangeRecord>();
  reset->NewFillStyles();  // new, empty lists: the index widths after it drop to 0
  reset->NewLineStyles();
  shape->Edges.push_back(std::move(reset));
  // This edge follows the reset, with both style lists now empty.
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 30));
  // This shape ends with an end record; shape3 below has none, so both forms are covered.
  shape->Edges.push_back(std::make_unique<TSWFEndShapeRecord>());
  tags.push_back(std::move(shape));

  auto shape3 = std::make_unique<TSWFDefineShape3>();
  shape3->CharacterId = 2;
  shape3->ShapeBounds = TSWFRect(0, 0, 100, 100);
  auto linear = std::make_unique<TSWFGradientFill>();
  // Linear gradient type 0x10, with spread and interpolation set so they must appear in the
  // document.
  linear->FillStyleType = 0x10;
  linear->SpreadMode = 1;  // reflect
  linear->InterpolationMode = 1;  // linear RGB
  linear->AddGradient(0, MakeSWFRGBA(255, 255, 255, 128));
  linear->AddGradient(255, MakeSWFRGBA(0, 0, 0, 255));
  // 0.05 is not exact in 16.16 fixed point; what comes back must be the stored fixed value.
  linear->Matrix.SetScale(0.05, 0.05);
  shape3->FillStyles.push_back(std::move(linear));
  auto fill = std::make_unique<TSWFStyleChangeRecord>();
  fill->SetFill0(1);
  shape3->Edges.push_back(std::move(fill));
  shape3->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(100, 100));
  tags.push_back(std::move(shape3));

  auto shape4 = std::make_unique<TSWFDefineShape4>();
  shape4->CharacterId = 3;
  shape4->ShapeBounds = TSWFRect(-50, -50, 1050, 1050);
  // The edge bounds differ from the shape bounds, so neither can be derived from the other.
  shape4->EdgeBounds = TSWFRect(0, 0, 1000, 1000);
  auto focal = std::make_unique<TSWFFocalGradientFill>();
  focal->FillStyleType = 0x13;
  focal->FocalPoint = 256;  // 1.0 as players read it
  focal->SpreadMode = 2;
  focal->AddGradient(0, MakeSWFRGBA(255, 0, 0, 255));
  focal->AddGradient(128, MakeSWFRGBA(0, 255, 0, 255));
  focal->AddGradient(255, MakeSWFRGBA(0, 0, 255, 0));
  shape4->FillStyles.push_back(std::move(focal));
  auto miter = std::make_unique<TSWFLineStyle2>();
  miter->Width = 100;
  miter->JoinStyle = 2;
  // A miter join with limit 2.5; the start and end caps differ (1 and 2), so each is written on
  // its own.
  miter->MiterLimitFactor = 2.5f;
  miter->StartCapStyle = 1;
  miter->EndCapStyle = 2;
  miter->NoHScaleFlag = true;
  miter->Color.SetRGBA(MakeSWFRGBA(10, 20, 30, 40));
  shape4->LineStyles.push_back(std::move(miter));
  auto filled = std::make_unique<TSWFLineStyle2>();
  filled->Width = 20;
  filled->HasFillFlag = true;
  // With HasFillFlag the line has a fill style object, a colour fill here, reached through
  // GetFillStyle(0).
  static_cast<TSWFColorFill*>(filled->GetFillStyle(0))->Color.SetRGBA(MakeSWFRGBA(1, 2, 3, 4));
  shape4->LineStyles.push_back(std::move(filled));
  auto start = std::make_unique<TSWFStyleChangeRecord>();
  start->SetMoveTo(0, 0);
  start->SetFill0(1);
  // Line index 2 picks the filled line style.
  start->SetLine(2);
  shape4->Edges.push_back(std::move(start));
  shape4->Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(1000, 0, 0, 1000));
  shape4->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(-1000, -1000));
  tags.push_back(std::move(shape4));
  return tags;
}

// Glyph fonts with their info, a font with layout and kerning, a font with 8-bit codes in a
// version 6 movie (the flag is written, not guessed), a name with its terminating 0 byte, zones
// and text settings.
TTags FontTags() {
  TTags tags;
  // Every glyph is the same small outline: a move to 0,-700 with fill 1, one straight edge, one
  // curve and an end record.
  auto glyph = [](TSWFShapeRecordList& records) {
    auto move = std::make_unique<TSWFStyleChangeRecord>();
    move->SetMoveTo(0, -700);
    move->SetFill1(1);
    records.push_back(std::move(move));
    records.push_back(std::make_unique<TSWFStraightEdgeRecord>(500, 0));
    records.push_back(std::make_unique<TSWFCurvedEdgeRecord>(0, 350, -500, 350));
    records.push_back(std::make_unique<TSWFEndShapeRecord>());
  };
  auto font = std::make_unique<TSWFDefineFont>();
  font->FontId = 1;
  glyph(font->GlyphShapes.emplace_back());
  // The second glyph is empty: only an end record.
  font->GlyphShapes.emplace_back().push_back(std::make_unique<TSWFEndShapeRecord>());
  tags.push_back(std::move(font));
  auto info = std::make_unique<TSWFDefineFontInfo>();
  info->SWFVersion = 8;
  info->FontId = 1;
  info->FontName = "Sans";
  // ANSI and Bold are set, with 'A' and 'B' in the code table.
  info->ANSI = true;
  info->Bold = true;
  info->CodeTable = {'A', 'B'};
  tags.push_back(std::move(info));
  auto info2 = std::make_unique<TSWFDefineFontInfo2>();
  info2->FontId = 1;
  info2->FontName = "Sans";
  info2->LanguageCode = 1;
  // Code 0x141 is above 255, so this table needs 16-bit codes.
  info2->CodeTable = {0x141, 'B'};
  tags.push_back(std::move(info2));
  auto font2 = std::make_unique<TSWFDefineFont2>();
  font2->SWFVersion = 8;
  font2->FontId = 2;
  font2->FontName = std::string("Arial\0", 6);  // the length counts a 0 byte, as many files have it
  font2->WideCodes = true;                     // wide although every code is below 256
  font2->HasLayout = true;
  font2->Ascent = 900;
  font2->Descent = 200;
  font2->Leading = -20;
  font2->CodeTable = {'a', 'b'};
  glyph(font2->GlyphShapes.emplace_back());
  glyph(font2->GlyphShapes.emplace_back());
  // The advance of -1 checks that negative advances survive.
  font2->AdvanceTable = {600, -1};
  // The second box starts at -10, so the two bounds differ.
  font2->BoundsTable = {TSWFRect(0, -700, 500, 0), TSWFRect(-10, -700, 500, 0)};
  // One kerning pair: 'a' followed by 'b', adjusted by -40.
  font2->KerningTable = {{'a', 'b', -40}};
  tags.push_back(std::move(font2));
  auto narrow = std::make_unique<TSWFDefineFont2>();
  narrow->SWFVersion = 8;
  narrow->FontId = 3;
  narrow->FontName = "Serif";
  // ANSI with 8-bit codes and no layout.
  narrow->ANSI = true;
  narrow->CodeTable = {'x'};
  glyph(narrow->GlyphShapes.emplace_back());
  tags.push_back(std::move(narrow));
  auto font3 = std::make_unique<TSWFDefineFont3>();
  font3->FontId = 4;
  font3->FontName = "Mono";
  font3->Italic = true;
  // A DefineFont3 with a name and the italic flag but no glyphs.
  tags.push_back(std::move(font3));
  auto zones = std::make_unique<TSWFDefineFontAlignZones>();
  zones->FontId = 4;
  zones->CSMTableHint = 1;
  auto& zone = zones->AddZoneRecord();
  // Each zone data entry is two 16-bit values, kept as written, up to 0xFFFF.
  zone.AddZoneData() = {0x1234, 0x3C00};
  zone.AddZoneData() = {0, 0xFFFF};
  zone.MaskY = true;
  // The second zone record has no data, only MaskX.
  zones->AddZoneRecord().MaskX = true;
  tags.push_back(std::move(zones));
  auto csm = std::make_unique<TSWFCSMTextSettings>();
  csm->TextId = 5;
  csm->UseFlashType = 1;
  csm->GridFit = 2;
  // Thickness -0.1 and Sharpness 200 are singles and must read back to the same single values.
  csm->Thickness = -0.1f;
  csm->Sharpness = 200;
  tags.push_back(std::move(csm));
  return tags;
}

// Static texts with fields wider than the entries need, every record part, and text fields with a
// CR in their text, an empty text that still has its flag, negative leading and an alignment
// without a name.
TTags TextTags() {
  TTags tags;
  auto text = std::make_unique<TSWFDefineText>();
  text->CharacterId = 5;
  text->TextBounds = TSWFRect(0, -200, 2000, 100);
  text->TextMatrix.SetTranslate(20, 40);
  text->GlyphBits = 12;  // wider than needed: kept
  // AdvanceBits 10 is also wider than needed: 130, the largest advance, takes 9 signed bits. It is
  // kept.
  text->AdvanceBits = 10;
  auto& r = text->AddTextRecord();
  r.SetFontID(2);
  r.SetTextHeight(240);
  r.TextColor().SetRGBRec({255, 0, 0});
  // The font, height, colour and offsets are set only on the first record; the second carries
  // glyph entries alone.
  r.SetXOffset(-20);
  r.SetYOffset(200);
  r.GlyphEntries = {{0, 120}, {1, -3}};
  text->AddTextRecord().GlyphEntries = {{1, 130}};
  tags.push_back(std::move(text));
  auto text2 = std::make_unique<TSWFDefineText2>();
  text2->CharacterId = 6;
  text2->TextBounds = TSWFRect(0, 0, 100, 100);
  auto& r2 = text2->AddTextRecord();
  r2.TextColor().SetRGBA(MakeSWFRGBA(0, 0, 255, 128));
  // An advance of 70000 is wider than 16 bits.
  r2.GlyphEntries = {{3, 70000}};
  tags.push_back(std::move(text2));
  auto edit = std::make_unique<TSWFDefineEditText>();
  edit->SWFVersion = 8;
  edit->CharacterId = 7;
  edit->Bounds = TSWFRect(-40, -40, 2040, 440);
  edit->HasFont = true;
  edit->FontID = 2;
  edit->FontHeight = 240;
  edit->TextColor().SetRGBA(MakeSWFRGBA(0, 0, 0, 255));
  edit->HasMaxLength = true;
  edit->MaxLength = 40;
  edit->HasLayout = true;
  edit->Align = 2;
  edit->LeftMargin = 40;
  edit->Indent = 20;
  // The cast stores 65534, the 16-bit pattern of -2.
  edit->Leading = static_cast<std::uint16_t>(-2);  // negative line spacing
  edit->Multiline = edit->WordWrap = edit->HTML = edit->Border = edit->UseOutlines = true;
  edit->VariableName = "_root.field";
  edit->HasText = true;
  // The initial text holds a CR and a "]]>", both of which plain XML text or a CDATA section would
  // otherwise alter.
  edit->InitialText = "<p align=\"left\">one\rtwo ]]> three</p>";
  tags.push_back(std::move(edit));
  auto empty = std::make_unique<TSWFDefineEditText>();
  empty->SWFVersion = 8;
  empty->CharacterId = 8;
  empty->Bounds = TSWFRect(0, 0, 100, 100);
  empty->HasText = true;  // the flag with an empty text
  // AutoSize with a layout but no font.
  empty->AutoSize = true;
  empty->HasLayout = true;
  empty->Align = 7;  // no name: the number
  tags.push_back(std::move(empty));
  return tags;
}

// Sound and video tags: an MP3 sound with its seek samples, a start with every SOUNDINFO part
// (a loop count of 0 that the file still flags), stream heads and an MP3 block whose two words
// make it one, video.
TTags MediaTags() {
  TTags tags;
  auto sound = std::make_unique<TSWFDefineSound>();
  sound->SoundId = 1;
  sound->SoundFormat = kSoundFormatMP3;
  sound->SoundRate = 3;
  sound->SoundSize = true;
  sound->SoundType = true;
  sound->SoundSampleCount = 44100;
  // Seek samples belong to MP3 sounds only (see the "for MP3 sounds only" error in XMLReadErrors).
  sound->SeekSamples = 1105;
  sound->Data = {0xFF, 0xFB, 0x90, 0x64};
  tags.push_back(std::move(sound));
  auto start = std::make_unique<TSWFStartSound>();
  start->SoundId = 1;
  start->SyncNoMultiple = true;
  start->HasLoops = true;  // flagged with a count of 0
  // In and out points, and two envelope points whose two levels swap between 32768 and 0.
  start->SetInPoint(100);
  start->SetOutPoint(40000);
  start->AddEnvelope(0, 32768, 0);
  start->AddEnvelope(44100, 0, 32768);
  tags.push_back(std::move(start));
  auto stop = std::make_unique<TSWFStartSound>();
  stop->SoundId = 1;
  // A second StartSound of the same sound with only SyncStop set.
  stop->SyncStop = true;
  tags.push_back(std::move(stop));
  auto head = std::make_unique<TSWFSoundStreamHead2>();
  head->PlaybackSoundRate = 2;
  head->PlaybackSoundSize = true;
  head->StreamSoundCompression = kSoundFormatMP3;
  head->StreamSoundRate = 2;
  head->StreamSoundSize = true;
  head->StreamSoundSampleCount = 1837;
  // LatencySeek -576 checks a negative latency.
  head->LatencySeek = -576;
  tags.push_back(std::move(head));
  auto block = std::make_unique<TSWFSoundStreamBlock>();
  block->StreamSoundCompression = kSoundFormatMP3;  // as the sound builder makes it
  block->SampleCount = 1152;
  // SampleCount with SeekSamples -1, a negative seek.
  block->SeekSamples = -1;
  block->Data = {0xFF, 0xF3};
  tags.push_back(std::move(block));
  auto adpcm = std::make_unique<TSWFSoundStreamHead>();
  adpcm->StreamSoundCompression = kSoundFormatADPCM;
  adpcm->StreamSoundSampleCount = 460;
  tags.push_back(std::move(adpcm));
  auto raw = std::make_unique<TSWFSoundStreamBlock>();
  raw->Data = {1, 2, 3};
  // After an ADPCM head, a block of plain data with no sample words.
  tags.push_back(std::move(raw));
  auto video = std::make_unique<TSWFDefineVideoStream>();
  video->CharacterId = 2;
  video->NumFrames = 30;
  video->Width = 320;
  video->Height = 240;
  video->VideoFlagsDeblocking = 2;
  video->VideoFlagsSmoothing = true;
  // CodecID 3 and deblocking 2 are kept as plain numbers.
  video->CodecID = 3;
  tags.push_back(std::move(video));
  auto frame = std::make_unique<TSWFVideoFrame>();
  frame->StreamID = 2;
  frame->FrameNum = 7;
  // The frame's data bytes pass through unchanged.
  frame->Data = {0x12, 0x34};
  tags.push_back(std::move(frame));
  return tags;
}

// Buttons of both kinds with their sounds and colour transforms, and a sprite holding typed tags,
// a raw tag and a frame count other than its ShowFrame tags.
TTags SpriteTags() {
  TTags tags;
  auto button = std::make_unique<TSWFDefineButton>();
  button->ButtonId = 1;
  // A record for the Up and HitTest states whose matrix moves 20 twips right; the button's actions
  // hold one Play.
  button->AddRecord(3, kButtonUp | kButtonHitTest, 1).Matrix.SetTranslate(20, 0);
  button->Actions.Add<TSWFActionPlay>();
  tags.push_back(std::move(button));
  auto cxform = std::make_unique<TSWFDefineButtonCxform>();
  cxform->ButtonId = 1;
  TSWFColorTransformRec half;
  half.HasMult = true;
  half.RedMult = 128;
  // Two transforms: one with RedMult 128 (half in 8.8 fixed point), one left at its defaults.
  cxform->ColorTransforms = {half, TSWFColorTransformRec{}};
  tags.push_back(std::move(cxform));
  auto sounds = std::make_unique<TSWFDefineButtonSound>();
  sounds->ButtonId = 1;
  // One transition is set with SetSound, another by assigning the sound ID and its info directly.
  sounds->SetSound(TSWFDefineButtonSound::kIdleToOverUp, 5);
  sounds->Sounds[TSWFDefineButtonSound::kOverUpToOverDown] = {5, {0x04, 2, 0}};  // two loops
  tags.push_back(std::move(sounds));
  auto button2 = std::make_unique<TSWFDefineButton2>();
  button2->ButtonId = 2;
  // TrackAsMenu is set, so the flag must survive the document.
  button2->TrackAsMenu = true;
  auto& r = button2->AddRecord(3, kButtonOver | kButtonDown, 2);
  r.ColorTransform().SetAddR(10);
  r.SetBlendMode(kBlendMultiply);
  r.Filters().Create<TSWFBlurFilter>().Passes = 1;
  button2->AddRecord(4, kButtonHitTest, 3);
  // A condition of two transitions holds Stop; the next condition has no transition bits, only key
  // 13, and holds Play.
  button2->AddCondAction(kCondOverUpToOverDown | kCondOverDownToIdle).Add<TSWFActionStop>();
  button2->AddCondAction(0, 13).Add<TSWFActionPlay>();  // a key alone
  tags.push_back(std::move(button2));
  auto sprite = std::make_unique<TSWFDefineSprite>();
  sprite->SpriteId = 6;
  sprite->FrameCount = 3;  // as stored, though two frames follow
  auto place = std::make_unique<TSWFPlaceObject2>();
  place->SetCharacterId(2);
  place->Depth = 1;
  sprite->AddTag(std::move(place));
  sprite->AddTag(std::make_unique<TSWFShowFrame>());
  auto raw = std::make_unique<TSWFByteCodeTag>(88);
  raw->Data = {1, 2};
  // A raw tag inside the sprite must stay raw and in its place between the two frames.
  sprite->AddTag(std::move(raw));
  sprite->AddTag(std::make_unique<TSWFShowFrame>());
  // The sprite's own list ends with its End.
  sprite->AddTag(std::make_unique<TSWFEnd>());
  tags.push_back(std::move(sprite));
  return tags;
}

// Morph shapes of both kinds: every morph fill kind, both line style layouts (one filled), start
// and end edges, the DefineMorphShape2 edge bounds kept apart from the bounds, and the byte
// before the end edges as a file had it.
TTags MorphTags() {
  TTags tags;
  // The start and end edges share one layout and differ only in size (100 and 200), so their
  // record counts match.
  auto edges = [](TSWFShapeRecordList& records, std::int32_t size) {
    auto move = std::make_unique<TSWFStyleChangeRecord>();
    move->SetMoveTo(0, 0);
    move->SetFill0(1);
    move->SetLine(1);
    records.push_back(std::move(move));
    records.push_back(std::make_unique<TSWFStraightEdgeRecord>(size, 0));
    records.push_back(std::make_unique<TSWFCurvedEdgeRecord>(0, size, -size, 0));
    records.push_back(std::make_unique<TSWFEndShapeRecord>());
  };
  auto morph = std::make_unique<TSWFDefineMorphShape>();
  morph->CharacterId = 1;
  morph->StartBounds = TSWFRect(-10, -10, 110, 110);
  morph->EndBounds = TSWFRect(-10, -10, 210, 210);
  auto solid = std::make_unique<TSWFMorphFillStyle>(0x00);
  // The start is opaque red and the end blue at alpha 128; both halves of a morph fill have the
  // same type.
  static_cast<TSWFColorFill&>(*solid->Start).Color.SetRGBA(MakeSWFRGBA(255, 0, 0, 255));
  static_cast<TSWFColorFill&>(*solid->End).Color.SetRGBA(MakeSWFRGBA(0, 0, 255, 128));
  morph->MorphFillStyles.push_back(std::move(solid));
  auto bitmap = std::make_unique<TSWFMorphFillStyle>(0x41);
  static_cast<TSWFImageFill&>(*bitmap->Start).BitmapId = 9;
  static_cast<TSWFImageFill&>(*bitmap->End).BitmapId = 9;
  // Only the end matrix is scaled.
  static_cast<TSWFImageFill&>(*bitmap->End).Matrix.SetScale(2, 2);
  morph->MorphFillStyles.push_back(std::move(bitmap));
  auto line = std::make_unique<TSWFMorphLineStyle>();
  line->Start.Width = 20;
  // The line width grows from 20 to 60.
  line->End.Width = 60;
  line->Start.Color.SetRGBA(MakeSWFRGBA(0, 0, 0, 255));
  line->End.Color.SetRGBA(MakeSWFRGBA(0, 255, 0, 255));
  morph->MorphLineStyles.push_back(std::move(line));
  edges(morph->StartEdges, 100);
  edges(morph->EndEdges, 200);
  morph->EndEdgesBitsByte = 0x21;
  tags.push_back(std::move(morph));

  auto morph2 = std::make_unique<TSWFDefineMorphShape2>();
  morph2->CharacterId = 2;
  morph2->StartBounds = TSWFRect(-20, -20, 120, 120);
  morph2->EndBounds = TSWFRect(-20, -20, 220, 220);
  // The edge bounds differ from the bounds on both halves.
  morph2->StartEdgeBounds = TSWFRect(0, 0, 100, 100);
  morph2->EndEdgeBounds = TSWFRect(0, 0, 200, 200);
  auto focal = std::make_unique<TSWFMorphFillStyle>(0x13);
  for (TSWFFillStyle* half : {focal->Start.get(), focal->End.get()}) {
    auto& g = static_cast<TSWFFocalGradientFill&>(*half);
    g.AddGradient(0, MakeSWFRGBA(255, 255, 255, 255));
    g.AddGradient(255, MakeSWFRGBA(0, 0, 0, 255));
    g.SpreadMode = 1;
    g.InterpolationMode = 1;
  }
  // On the scale where 256 is 1.0, -128 is -0.5.
  static_cast<TSWFFocalGradientFill&>(*focal->Start).FocalPoint = -128;
  static_cast<TSWFFocalGradientFill&>(*focal->End).FocalPoint = 256;
  morph2->MorphFillStyles.push_back(std::move(focal));
  auto filled = std::make_unique<TSWFMorphLineStyle>();
  filled->Start.Width = 40;
  filled->End.Width = 40;
  filled->Start.JoinStyle = 2;
  // Join style, miter limit and NoVScaleFlag are set on the start half only.
  filled->Start.MiterLimitFactor = 3;
  filled->Start.NoVScaleFlag = true;
  // SetFill(0x00) gives both halves a solid fill, coloured below.
  filled->SetFill(0x00);
  static_cast<TSWFColorFill*>(filled->Start.FillStyle())->Color.SetRGBA(MakeSWFRGBA(1, 2, 3, 255));
  static_cast<TSWFColorFill*>(filled->End.FillStyle())->Color.SetRGBA(MakeSWFRGBA(4, 5, 6, 255));
  morph2->MorphLineStyles.push_back(std::move(filled));
  edges(morph2->StartEdges, 100);
  edges(morph2->EndEdges, 200);
  tags.push_back(std::move(morph2));
  return tags;
}

// Name names the fixture file and the test instance, Make builds the tags afresh for each run, and
// Version goes into the written header.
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
  // ExternalData 0 keeps every body inside the document, so a fixture is one self-contained file.
  settings.ExternalData = 0;
  std::string xml = WriteDocument(tags, family.Version, settings);
  std::string fixture = SourcePath(std::string("tests/xml/fixtures/") + family.Name + ".xml");
  // A missing fixture is written from the current output and the test fails, so a new family needs
  // one run to create its file and a check before it passes.
  if (!fs::exists(fixture)) {
    std::ofstream(fixture) << xml;
    FAIL() << "wrote the missing fixture " << fixture << "; check it and run again";
  }
  const std::vector<std::uint8_t> bytes = test::ReadFileBytes(fixture);
  const std::string expected(bytes.begin(), bytes.end());
  // Compares whole texts: any change in attribute order, spelling or number format fails.
  EXPECT_EQ(xml, expected) << "the XML form of the " << family.Name << " tags changed";
  EXPECT_EQ(xml.find("kept as raw bytes"), std::string::npos) << xml;
  // The fixture, not the fresh output, is what gets validated.
  ExpectSchemaValid(expected, family.Name);

  // Reads back from the fixture, so reading is tested on the stored form.
  TRead read = ReadDocument(expected, settings);
  ASSERT_TRUE(read.Result.AllRead) << read.Errors();
  ASSERT_EQ(read.Tags.size(), tags.size());
  // EncodeTagBody compares bodies only; tag headers are not part of this check.
  for (std::size_t i = 0; i < tags.size(); ++i)
    EXPECT_EQ(EncodeTagBody(*read.Tags[i]), EncodeTagBody(*tags[i])) << family.Name << " tag " << i;
}

// The name generator names each instance after its family, so a failure shows, for example,
// ".../shapes".
INSTANTIATE_TEST_SUITE_P(Families, TagFamilyXML,
                         ::testing::Values(TFamily{"displaylist", DisplayListTags, 8}, TFamily{"actions", ActionTags, 8},
                                           TFamily{"bitmaps", BitmapTags, 8},
                                           TFamily{"shapes", ShapeTags, 8},
                                           TFamily{"fonts", FontTags, 8}, TFamily{"texts", TextTags, 8},
                                           TFamily{"media", MediaTags, 8}, TFamily{"sprites", SpriteTags, 8},
                                           TFamily{"morphs", MorphTags, 8}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- shared rules --------------------------------------------------------------------------

TEST(XMLStrings, BytesXMLCannotCarryGoIntoHexAndComeBack) {
  // Plain is what XMLCanCarry must answer. The false cases hold a zero byte, control characters,
  // and byte sequences that are not well-formed UTF-8 or stand for characters XML cannot hold.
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
    // Bytes XML cannot carry go into a NameHex attribute instead of Name.
    EXPECT_EQ(xml.find("NameHex=") == std::string::npos, c.Plain) << xml;
    TRead read = ReadDocument(xml, settings);
    ASSERT_TRUE(read.Result.AllRead) << read.Errors();
    // Whichever attribute was used, the label reads back to exactly the bytes written.
    EXPECT_EQ(static_cast<TSWFFrameLabel&>(*read.Tags.at(0)).Name, c.Bytes);
  }
}

// Doubles of a Push come back bit for bit, including values that need 17 digits.
TEST(XMLNumbers, PushDoublesAndSinglesComeBackExactly) {
  // Edge values: a sum that needs 17 digits, negative zero (equal to 0 under ==, so only the byte
  // comparison tells them apart), the smallest denormal, the largest double and both infinities.
  std::vector<double> doubles = {0.1 + 0.2, 6.283185307179586, -0.0, 1e-300, 5e-324, 1.7976931348623157e308,
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  // A fixed seed gives the same 2000 random values on every run.
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> dist(-1000, 1000);
  for (int i = 0; i < 2000; ++i) doubles.push_back(dist(rng));
  TTags tags;
  auto doAction = std::make_unique<TSWFDoAction>();
  auto& push = doAction->Actions().Add<TSWFActionPush>();
  for (double d : doubles) {
    push.AddValue(TPushVariant(d));
    // Each value also as a single, which must come back as the same single.
    push.AddValue(TPushVariant(static_cast<float>(d)));
  }
  // NaN is unequal to itself, so only the byte comparison below can check it.
  push.AddValue(TPushVariant(std::numeric_limits<double>::quiet_NaN()));
  tags.push_back(std::move(doAction));
  TXMLReadWriteSettings settings;
  std::string xml = WriteDocument(tags, 8, settings);
  EXPECT_EQ(xml.find("kept as raw bytes"), std::string::npos);
  // 0.1 + 0.2 is written with all 17 digits; a shorter text would read back as 0.3.
  EXPECT_NE(xml.find(">0.30000000000000004<"), std::string::npos);
  TRead read = ReadDocument(xml, settings);
  ASSERT_TRUE(read.Result.AllRead) << read.Errors();
  EXPECT_EQ(EncodeTagBody(*read.Tags.at(0)), EncodeTagBody(*tags[0]));
}

// Scaled singles: the shortest text in the shown unit that gives back the stored single.
TEST(XMLNumbers, AnglesAndStrengthsInTheirUnits) {
  TXMLDocument doc;
  TXMLNode node = doc.CreateRoot("F");
  // WriteXMLScaled multiplies by this factor before writing, and ReadXMLScaled must undo it to the
  // same single.
  const double degrees = 180 / std::numbers::pi;
  WriteXMLScaled(node, "Angle", static_cast<float>(std::numbers::pi / 4), degrees);
  WriteXMLScaled(node, "Strength", 1.5f, 100);
  EXPECT_EQ(node.Attribute("Angle"), "45");
  EXPECT_EQ(node.Attribute("Strength"), "150");
  std::mt19937 rng(7);
  for (int i = 0; i < 5000; ++i) {
    // The random integer modulo 411775 lies within ±411774, so the angles fall within about ±6.283
    // radians, in steps of 1/65536.
    const float angle = static_cast<float>(static_cast<std::int32_t>(rng()) % 411775) / 65536.0f;
    WriteXMLScaled(node, "A", angle, degrees);
    EXPECT_EQ(ReadXMLScaled(node, "A", degrees), angle) << node.Attribute("A");
  }
}

TEST(XMLNumbers, FixedPointMatrixValuesReadBackByRounding) {
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("R");
  // 16.16 fixed-point values: 98304 is 1.5, 65535 just under 1, and 327673 about 4.99989. Each is
  // written as a decimal and must read back to the same integer.
  for (std::int32_t v : {-327673, 327673, 65535, -1, 1, 98304}) {
    TSWFMatrix m;
    m.HasScale = true;
    m.ScaleX = m.ScaleY = v;
    // Each matrix gets its own name from sign and size, for example "M327673n" for -327673.
    WriteXMLMatrix(root, m, "M" + std::to_string(v < 0 ? -v : v) + (v < 0 ? "n" : "p"));
    EXPECT_EQ(ReadXMLMatrix(root, "M" + std::to_string(v < 0 ? -v : v) + (v < 0 ? "n" : "p")).ScaleX, v);
  }
  // A hand-written 0.1 is the nearest unit, not the one below.
  TXMLDocument hand;
  hand.LoadFromString(R"(<R><Matrix ScaleX="0.1" ScaleY="-4.99989318847656"/></R>)");
  TSWFMatrix m = ReadXMLMatrix(hand.DocumentElement());
  // 0.1 times 65536 is 6553.6; rounding gives 6554 where truncation would give 6553.
  EXPECT_EQ(m.ScaleX, 6554);
  // 4.99989318847656 times 65536 lies just below 327673, so only rounding lands on -327673 rather
  // than -327672.
  EXPECT_EQ(m.ScaleY, -327673);
}

// ---- labels and names ------------------------------------------------------------------------

std::string Errors(const std::string& body) {
  // Wraps the body in an SWF element with a size and version 8; returns "" when everything read,
  // else every reason, one per line.
  TXMLReadWriteSettings settings;
  TRead read = ReadDocument("<SWF XMax=\"10\" YMax=\"10\" Version=\"8\">" + body + "</SWF>", settings);
  return read.Result.AllRead ? "" : read.Errors();
}

// Each case's errors must contain its fragment; only containment is checked, so other errors from
// the same body do not fail it. Columns count from 1: the SWF start tag here is 37 characters and
// <DoAction> 10, so <Pusj/> starts at column 48. After <DefineShape3 ...> (39) and <FillStyles>
// (12), <Solidd> starts at 89.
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
      {"<DefineShape3 ID=\"1\" XMax=\"1\" YMax=\"1\"><FillStyles><Solidd Color=\"#FF0000\"/></FillStyles></DefineShape3>",
       "Element \"Solidd\" (<string>, line 1, column 89): unknown fill style"},
      {"<DefineShape4 ID=\"1\" XMax=\"1\" YMax=\"1\" UsesNonScalingStrokes=\"0\" UsesScalingStrokes=\"1\"><EdgeBounds "
       "XMax=\"1\" YMax=\"1\"/><LineStyles><Style Width=\"1\" Color=\"#FF0000\"/></LineStyles></DefineShape4>",
       "line styles are \"Style2\" elements"},
      {"<DefineShape2 ID=\"1\" XMax=\"1\" YMax=\"1\"><LineStyles><style Width=\"1\" Color=\"#FF0000\"/></LineStyles></DefineShape2>",
       "line styles are \"Style\" elements"},
      {"<DefineShape ID=\"1\" XMax=\"1\" YMax=\"1\"><Edges><Line X=\"1\" Y=\"0\"/><Curv ControlX=\"1\"/></Edges></DefineShape>",
       "unknown shape record"},
      {"<DefineShape4 ID=\"1\" XMax=\"1\" YMax=\"1\" UsesNonScalingStrokes=\"0\" UsesScalingStrokes=\"1\"/>",
       "needs its \"EdgeBounds\""},
      {"<DefineShape3 ID=\"1\" XMax=\"1\" YMax=\"1\"><FillStyles><LinearGradient><Matrix/></LinearGradient></FillStyles></DefineShape3>",
       "1 to 15 \"Gradient\" records, not 0"},
      {"<DefineShape3 ID=\"1\" XMax=\"1\" YMax=\"1\"><FillStyles><LinearGradient><Gradient Ratio=\"0\" Color=\"#FF0000\"/>"
       "<Matrix/></LinearGradient></FillStyles></DefineShape3>",
       "comes first"},
      {"<DefineShape3 ID=\"1\" XMax=\"1\" YMax=\"1\"><FillStyles><Solid/></FillStyles></DefineShape3>", "\"Color\""},
      {"<DefineShape ID=\"1\" XMax=\"1\" YMax=\"1\"><Edges><MoveTo Y=\"5\"/></Edges></DefineShape>", "\"X\""},
      {"<DefineFont2 Name=\"a\" LanguageCode=\"0\" SmallText=\"0\" ShiftJIS=\"0\" ANSI=\"0\" Italic=\"0\" Bold=\"0\" "
       "WideCodes=\"0\"/>",
       "\"ID\""},
      {"<DefineFont2 ID=\"1\" Name=\"a\" LanguageCode=\"0\" SmallText=\"0\" ShiftJIS=\"0\" ANSI=\"0\" Italic=\"0\" Bold=\"0\" "
       "WideCodes=\"0\" Ascent=\"1\" Descent=\"1\" Leading=\"1\"><Glyph Code=\"65\" XMax=\"1\" YMax=\"1\"/></DefineFont2>",
       "\"Advance\""},
      {"<DefineFont2 ID=\"1\" Name=\"a\" LanguageCode=\"0\" SmallText=\"0\" ShiftJIS=\"0\" ANSI=\"0\" Italic=\"0\" Bold=\"0\" "
       "WideCodes=\"0\"><Glyph Code=\"65\"/><Glyph Code=\"66\" Advance=\"5\"/></DefineFont2>",
       "unknown attribute \"Advance\""},
      {"<DefineFont2 ID=\"1\" Name=\"a\" LanguageCode=\"0\" SmallText=\"0\" ShiftJIS=\"0\" ANSI=\"0\" Italic=\"0\" Bold=\"0\" "
       "WideCodes=\"0\"><Glyph Code=\"321\"/></DefineFont2>",
       "needs \"WideCodes\""},
      {"<DefineText ID=\"1\" XMax=\"1\" YMax=\"1\"><TextRecord FontID=\"1\"/></DefineText>", "\"Height\""},
      {"<DefineText ID=\"1\" XMax=\"1\" YMax=\"1\" GlyphBits=\"1\"><TextRecord><Glyph Index=\"4\" Advance=\"0\"/>"
       "</TextRecord></DefineText>",
       "too narrow"},
      {"<DefineText ID=\"1\" XMax=\"1\" YMax=\"1\"><Record/></DefineText>", "unknown element inside \"DefineText\""},
      {"<DefineEditText ID=\"1\" XMax=\"1\" YMax=\"1\" AutoSize=\"0\" UseOutlines=\"0\"><Layout Align=\"Centre\" "
       "LeftMargin=\"0\" RightMargin=\"0\" Indent=\"0\" Leading=\"0\"/></DefineEditText>",
       "\"Align\""},
      {"<DefineFontAlignZones ID=\"1\" CSMTableHint=\"0\"><ZoneRecord MaskX=\"0\" MaskY=\"0\" Align1=\"1\" Range1=\"1\" "
       "Range2=\"1\"/></DefineFontAlignZones>",
       "unknown attribute \"Range2\""},
      {"<DefineSprite ID=\"1\"><DefineSprite ID=\"2\"/></DefineSprite>", "a DefineSprite inside a DefineSprite"},
      {"<DefineSprite ID=\"1\"><PlaceObjet2 Depth=\"1\"/></DefineSprite>", "unknown tag inside \"DefineSprite\""},
      {"<DefineButton2 ID=\"1\"><ButtonRecord ID=\"2\" Depth=\"1\" State=\"\"/></DefineButton2>", "no state in \"State\""},
      {"<DefineButton2 ID=\"1\"><ButtonRecord ID=\"2\" Depth=\"1\" State=\"Up, Hit\"/></DefineButton2>",
       "unknown state \"Hit\""},
      {"<DefineButton2 ID=\"1\"><ButtonRecord Depth=\"1\" State=\"Up\"/></DefineButton2>", "\"ID\""},
      {"<DefineButton ID=\"1\"><ButtonRecord ID=\"2\" Depth=\"1\" State=\"Up\"><ColorTransform/></ButtonRecord></DefineButton>",
       "unknown element inside \"ButtonRecord\""},
      {"<DefineButton2 ID=\"1\"><EventActions><Actions Event=\"Press\"/></EventActions></DefineButton2>",
       "unknown condition \"Press\""},
      {"<DefineButton2 ID=\"1\"><EventActions><Actions Event=\"\"/></EventActions></DefineButton2>", "no condition"},
      {"<StartSound SyncStop=\"0\" SyncNoMultiple=\"0\"/>", "\"ID\""},
      {"<DefineButtonSound ID=\"1\"><IdleToOverUp ID=\"0\" SyncStop=\"0\" SyncNoMultiple=\"0\"/></DefineButtonSound>",
       "other than 0"},
      {"<SoundStreamBlock SampleCount=\"1152\">00</SoundStreamBlock>", "\"SeekSamples\""},
      {"<DefineSound ID=\"1\" SoundFormat=\"1\" SoundRate=\"0\" SoundSize=\"0\" SoundType=\"0\" SampleCount=\"1\" "
       "SeekSamples=\"0\"/>",
       "for MP3 sounds only"},
      {"<DefineMorphShape ID=\"1\"><StartShape XMax=\"1\" YMax=\"1\"/></DefineMorphShape>", "\"StartShape\" and \"EndShape\""},
      {"<DefineMorphShape2 ID=\"1\"><StartShape XMax=\"1\" YMax=\"1\"/><EndShape XMax=\"1\" YMax=\"1\"/></DefineMorphShape2>",
       "\"StartEdgeBounds\" is missing"},
      {"<DefineMorphShape ID=\"1\"><FillStyles><LinearGradient><Start><Gradient Ratio=\"0\" Color=\"#FF0000\"/></Start><End>"
       "<Gradient Ratio=\"0\" Color=\"#FF0000\"/><Gradient Ratio=\"9\" Color=\"#FF0000\"/></End></LinearGradient></FillStyles>"
       "<StartShape XMax=\"1\" YMax=\"1\"/><EndShape XMax=\"1\" YMax=\"1\"/></DefineMorphShape>",
       "the same number of records (1 and 2 here)"},
  };
  std::string sixteen;
  // Sixteen records with ratios 0 to 15, one over the limit, so the message must name 16.
  for (int i = 0; i < 16; ++i) sixteen += "<Gradient Ratio=\"" + std::to_string(i) + "\" Color=\"#FF0000\"/>";
  EXPECT_NE(Errors("<DefineShape3 ID=\"1\" XMax=\"1\" YMax=\"1\"><FillStyles><RadialGradient>" + sixteen +
                   "</RadialGradient></FillStyles></DefineShape3>")
                .find("1 to 15 \"Gradient\" records, not 16"),
            std::string::npos);
  for (const auto& c : cases) {
    std::string errors = Errors(c.Body);
    // On failure prints the body and every reason it gave.
    EXPECT_NE(errors.find(c.Expected), std::string::npos) << c.Body << "\n  gave: " << errors;
  }
}

// Labels link to the one marker of their name; both branches to it resolve.
TEST(XMLLabels, TwoBranchesToOneLabelAndNumbersOffTheGrid) {
  // Offset elements give no bytes; they only mark the positions that branch labels name.
  std::string xml = "<SWF XMax=\"10\" YMax=\"10\" Version=\"8\"><DoAction>"
                    "<Jump Label=\"end\"/><If Label=\"end\"/><Offset Label=\"start\"/><Stop/><Offset Label=\"end\"/>"
                    "<Jump Label=\"start\"/><Jump BranchOffset=\"-3\"/></DoAction></SWF>";
  TXMLReadWriteSettings settings;
  TRead read = ReadDocument(xml, settings);
  ASSERT_TRUE(read.Result.AllRead) << read.Errors();
  // Each branch is 5 bytes (code, a 2-byte length, a 2-byte offset), and the offset counts from
  // the branch's end. The first Jump ends at byte 5 and the end label sits at 11, so +6; the back
  // Jump ends at 16 and the start label is at 10, so -6.
  std::vector<std::uint8_t> body = EncodeTagBody(*read.Tags.at(0));
  // Jump +6 (over the If and the Stop), If +1 (over the Stop), Stop, Jump back -6 to the Stop,
  // Jump -3 as written, end byte.
  EXPECT_EQ(body, (std::vector<std::uint8_t>{0x99, 2, 0, 6, 0, 0x9D, 2, 0, 1, 0, 0x07, 0x99, 2, 0, 0xFA, 0xFF, 0x99, 2,
                                             0, 0xFD, 0xFF, 0}));
}

// A tag whose typed form cannot hold its body is written raw, with a comment saying why: here a
// shape edge of 30 twips in a document in pixels, where it would read back as 20.
TEST(XMLRawForm, TagsWithoutAFaithfulFormAreRawWithAReason) {
  TTags tags;
  auto shape = std::make_unique<TSWFDefineShape>();
  shape->CharacterId = 1;
  shape->ShapeBounds = TSWFRect(0, 0, 40, 40);
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(30, 0));
  tags.push_back(std::move(shape));
  TXMLReadWriteSettings settings;
  test::THeaderStream movie;
  movie.SetMovieRectTwips({0, 0, 2000, 1000});
  movie.SetVersion(8);
  // The document is written in pixels while the header was set in twips.
  movie.SetSystemCoord(TSystemCoord::Pixels);
  TXMLDocument doc;
  WriteSWFDocument(doc, movie, Pointers(tags), settings);
  std::string xml = doc.SaveToString();
  EXPECT_NE(xml.find("<!-- DefineShape kept as raw bytes: its XML form would not give back the same bytes"),
            std::string::npos) << xml;
  // The raw element is named by DefineShape's code, 2.
  EXPECT_NE(xml.find("<tag2>"), std::string::npos) << xml;
  ExpectSchemaValid(xml, "raw");
  TRead read = ReadDocument(xml, settings);
  ASSERT_TRUE(read.Result.AllRead) << read.Errors();
  // The raw body gives back the original bytes.
  EXPECT_EQ(EncodeTagBody(*read.Tags.at(0)), EncodeTagBody(*tags[0]));
}

// ---- hostile documents -----------------------------------------------------------------------

TEST(XMLHostile, DTDsDeepNestingAndHugeCountsAreRefused) {
  TXMLDocument doc;
  doc.AcceptDoctype = false;
  // With DOCTYPE refused, a document that defines entities throws at load.
  EXPECT_THROW(doc.LoadFromString("<!DOCTYPE SWF [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><SWF>&b;</SWF>"), EXMLError);
  std::string deep;
  // Five thousand nested elements, all left open: LoadFromString throws.
  for (int i = 0; i < 5000; ++i) deep += "<Actions>";
  EXPECT_THROW(doc.LoadFromString("<SWF>" + deep), EXMLError);
  std::string nested = "<SWF XMax=\"1\" YMax=\"1\"><DoAction>";
  // 900 nested Push elements parse, but a Push may not hold another Push, so reading reports an
  // error at the inner one.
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
