// Character IDs reported by the tag classes, found again in the bytes those classes write; the
// tag table's properties against the classes it makes; the file's version reaching every tag.
#include <gtest/gtest.h>

#include <functional>

#include "reader/SwfBytes.h"
#include "support/TestSupport.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"
#include "swf/tags/TagTable.h"

namespace glint {
namespace {

using test::Bytes;

// One row of the character-ID table: a factory for a fresh tag object and, for each ID the class
// reports through CharacterIds, whether that ID is a definition, in report order; the vector's
// length is the number of slots expected, so an empty vector means the class reports no IDs at
// all.
struct IdCase {
  const char* name;
  std::function<std::unique_ptr<TSWFObject>()> make;
  std::vector<bool> definitions;  // of the IDs the class reports, in order
};

std::unique_ptr<TSWFImageFill> BitmapFill() { return std::make_unique<TSWFImageFill>(); }

// Builds a DefineShape4 that holds a bitmap fill in three places: the second fill style, the line
// style's own fill and the new fill styles of the second style-change record. Its expected list is
// the shape's own ID as a definition, then three references. RenumberingPatchesTheClassFields
// relies on this same count of four slots.
std::unique_ptr<TSWFObject> ShapeWithBitmaps() {
  auto shape = std::make_unique<TSWFDefineShape4>();
  shape->FillStyles.push_back(std::make_unique<TSWFColorFill>());
  shape->FillStyles.push_back(BitmapFill());
  auto line = std::make_unique<TSWFLineStyle2>();
  line->Width = 20;
  // The line carries its own fill, set up through GetFillStyle and switched on by HasFillFlag; the
  // expected list counts a reference for it.
  line->GetFillStyle(0x41);
  line->HasFillFlag = true;
  shape->LineStyles.push_back(std::move(line));
  auto first = std::make_unique<TSWFStyleChangeRecord>();
  // SetFill1(2) picks the second fill style, the bitmap, since style indices count from 1;
  // SetLine(1) picks the only line style.
  first->SetFill1(2);
  first->SetLine(1);
  first->SetMoveTo(100, 100);
  shape->Edges.push_back(std::move(first));
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(200, 0));
  auto change = std::make_unique<TSWFStyleChangeRecord>();
  // A style change with new fill styles opens a fresh list, so SetFill0(1) names the bitmap in
  // that new list rather than the shape's first fill.
  change->NewFillStyles().push_back(BitmapFill());
  change->SetFill0(1);
  shape->Edges.push_back(std::move(change));
  shape->Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 200));
  return shape;
}

// Rows whose list starts with true are definitions with their own ID first; rows of only false
// refer to characters; the PlaceObject2 row reports none.
std::vector<IdCase> IdCases() {
  return {
      {"DefineBitsLossless", [] { return std::make_unique<TSWFDefineBitsLossless>(); }, {true}},
      {"DefineBitsJPEG2", [] { return std::make_unique<TSWFDefineBitsJPEG2>(); }, {true}},
      {"DefineShape4 with bitmap fills in styles, line fill and new styles", ShapeWithBitmaps,
       {true, false, false, false}},
      {"DefineFont2",
       [] {
         auto font = std::make_unique<TSWFDefineFont2>();
         font->FontName = "F";
         return font;
       },
       {true}},
      {"DefineFontInfo2", [] { return std::make_unique<TSWFDefineFontInfo2>(); }, {false}},
      {"DefineFontAlignZones", [] { return std::make_unique<TSWFDefineFontAlignZones>(); }, {false}},
      {"CSMTextSettings", [] { return std::make_unique<TSWFCSMTextSettings>(); }, {false}},
      {"DefineText2 with two fonts",
       [] {
         // Each of the first two records sets a font, so each reports one font reference. The
         // third record has no font set and reports nothing, which gives three slots: {true,
         // false, false}.
         auto text = std::make_unique<TSWFDefineText2>();
         for (int i = 0; i < 2; ++i) {
           auto& record = text->AddTextRecord();
           record.SetFontID(1);
           record.SetTextHeight(240);
           record.GlyphEntries.push_back({1, 100});
         }
         text->AddTextRecord().GlyphEntries.push_back({2, 100});  // no font
         return text;
       },
       {true, false, false}},
      {"DefineEditText with a font",
       [] {
         // With HasFont set, the edit field reports the font after its own ID.
         auto edit = std::make_unique<TSWFDefineEditText>();
         edit->HasFont = true;
         edit->FontHeight = 240;
         return edit;
       },
       {true, false}},
      {"PlaceObject", [] { return std::make_unique<TSWFPlaceObject>(); }, {false}},
      {"PlaceObject2 that moves", [] { return std::make_unique<TSWFPlaceObject2>(); }, {}},
      {"PlaceObject3 with a name and a character",
       [] {
         auto place = std::make_unique<TSWFPlaceObject3>();
         place->SetName("n");
         place->SetCharacterId(1);
         return place;
       },
       {false}},
      {"RemoveObject", [] { return std::make_unique<TSWFRemoveObject>(); }, {false}},
      {"ExportAssets",
       [] {
         // Each exported asset carries its own ID, so two assets give two references.
         auto exports = std::make_unique<TSWFExportAssets>();
         exports->AddAsset("a", 1);
         exports->AddAsset("b", 2);
         return exports;
       },
       {false, false}},
      {"ImportAssets2",
       [] {
         // The imported asset's ID counts as a definition, matching the imports exception in the
         // tag-table test.
         auto imports = std::make_unique<TSWFImportAssets2>();
         imports->URL = "u.swf";
         imports->AddAsset("a", 1);
         return imports;
       },
       {true}},
      {"DefineScalingGrid", [] { return std::make_unique<TSWFDefineScalingGrid>(); }, {false}},
      {"DoInitAction", [] { return std::make_unique<TSWFDoInitAction>(); }, {false}},
      {"DefineSound", [] { return std::make_unique<TSWFDefineSound>(); }, {true}},
      {"StartSound", [] { return std::make_unique<TSWFStartSound>(); }, {false}},
      {"DefineVideoStream", [] { return std::make_unique<TSWFDefineVideoStream>(); }, {true}},
      {"VideoFrame", [] { return std::make_unique<TSWFVideoFrame>(); }, {false}},
  };
}

// For each row, writes a distinct ID into every slot, encodes the body and checks that
// FindCharacterIds, working from the tag code and the bytes alone, finds the same IDs in the same
// order, with the same definition flags, at offsets that hold them.
TEST(CharacterIds, EveryModelledTagIsFoundWhereItsClassWritesIt) {
  for (const IdCase& c : IdCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TSWFObject> tag = c.make();
    std::vector<TCharacterIdSlot> slots;
    ASSERT_TRUE(tag->CharacterIds(slots));
    ASSERT_EQ(slots.size(), c.definitions.size());
    // Slot i gets 0x1234 + 0x101·i, so the slots get 0x1234, 0x1335, 0x1436…; no two values share
    // a low or a high byte, so a swapped or misplaced field cannot match by chance.
    for (std::size_t i = 0; i < slots.size(); ++i) *slots[i].Id = static_cast<std::uint16_t>(0x1234 + 0x101 * i);
    const Bytes body = EncodeTagBody(*tag);
    std::string error;
    // The scan must succeed without an error for every row.
    const auto fields = FindCharacterIds(tag->TagCode, body.data(), body.size(), &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(fields.size(), slots.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].Id, 0x1234 + 0x101 * i) << i;
      EXPECT_EQ(fields[i].IsDefinition, c.definitions[i]) << i;
      // Bounds the offset before two bytes are read from it.
      ASSERT_LE(fields[i].Offset + 2, body.size());
      // IDs are stored little-endian: for 0x1234, body[Offset] is 0x34 and body[Offset + 1] is
      // 0x12.
      EXPECT_EQ(body[fields[i].Offset] | body[fields[i].Offset + 1] << 8, fields[i].Id) << i;
    }
    // The table agrees with the class about what it defines.
    EXPECT_EQ(DefinesCharacter(tag->TagCode), !c.definitions.empty() && c.definitions[0]);
  }
}

// Gives the shape ID 3 and points all three bitmap fills at 7, then puts a bitmap defined as 7 in
// the file ahead of the shape.
TEST(CharacterIds, RenumberingPatchesTheClassFields) {
  auto shape = ShapeWithBitmaps();
  std::vector<TCharacterIdSlot> slots;
  shape->CharacterIds(slots);
  *slots[0].Id = 3;
  // Slot 0 is the shape's own ID; every later slot is a bitmap reference.
  for (std::size_t i = 1; i < slots.size(); ++i) *slots[i].Id = 7;
  auto bitmap = std::make_unique<TSWFDefineBitsLossless>();
  bitmap->CharacterId = 7;
  // The bitmap is written with the long header flag, and its definition comes first in the file.
  const Bytes file = test::Swf(test::Cat({test::Tag(20, EncodeTagBody(*bitmap), true),
                                          test::Tag(83, EncodeTagBody(*shape)), test::End()}));
  TMemoryStream in(file);
  TSWFStreamReader reader(in);
  reader.ReadTags();
  ASSERT_TRUE(reader.Problems().empty());
  // Renumbering from 40 gives the bitmap 40 and the shape 41, then returns the next free ID, 42.
  EXPECT_EQ(reader.RenumberCharacters(40), 42);
  auto* read = dynamic_cast<TSWFDefineShape*>(reader.TagList[1]->SWFObject());
  ASSERT_NE(read, nullptr);
  std::vector<TCharacterIdSlot> after;
  read->CharacterIds(after);
  ASSERT_EQ(after.size(), 4u);
  // The shape's ID and all three fill references come back renumbered through the class fields,
  // not just the bytes.
  EXPECT_EQ(*after[0].Id, 41);
  for (std::size_t i = 1; i < after.size(); ++i) EXPECT_EQ(*after[i].Id, 40) << i;
}

// Walks codes 0 to 1023 and checks every named row. Its object must report the row's own code, its
// name must map back to the code, and its traits must be consistent.
TEST(TagTable, EveryRowMakesItsOwnCode) {
  int rows = 0;
  for (int code = 0; code < 1024; ++code) {
    // rfind with position 0 tests for the "Unknown" prefix; those names and ErrorTag are not table
    // rows.
    if (TagName(code).rfind("Unknown", 0) == 0 || code == Code(TTagCode::ErrorTag)) continue;
    ++rows;
    auto tag = CreateTagObject(static_cast<std::uint16_t>(code));
    EXPECT_EQ(tag->TagCode, code) << TagName(code);
    EXPECT_EQ(TagCodeByName(TagName(code)), code);
    const TTagTraits traits = TagTraits(static_cast<std::uint16_t>(code));
    // Every definition and every resource has its ID in front, except the imports, which define
    // the characters they list.
    if (traits.IsResource && code != Code(TTagCode::JPEGTables)) {
      // JPEGTables is the one resource that is allowed not to define a character.
      EXPECT_TRUE(traits.DefinesCharacter) << code;
    }
    // Imports are excluded because their IDs sit inside the asset list, not at the front.
    if (traits.DefinesCharacter && code != Code(TTagCode::ImportAssets) && code != Code(TTagCode::ImportAssets2)) {
      EXPECT_EQ(traits.IdAt, TIdAt::Front) << code;
    }
  }
  // Guards against a table that yields almost no rows, which would let every check above pass
  // vacuously.
  EXPECT_GT(rows, 50);
  // A code beyond the table must not count as a definition.
  EXPECT_FALSE(TagTraits(1000).DefinesCharacter);
}

// DefineFontInfo: font 1, name "Caf\xE9" in the 8-bit code page (or UTF-8), flags, one code.
// DefineEditText: ID 2, empty RECT, flags HasText, font height, variable "v", text.
struct VersionCase {
  // The SWF version written into the file header.
  std::uint8_t version;
  // In version 5 the é is the single byte 0xE9; from version 6 it is the UTF-8 pair 0xC3 0xA9, so
  // the stored name is four or five bytes long.
  Bytes name;  // as stored
};

// The same two bodies are read under versions 5 and 6. Both must decode to UTF-8 "Café", which
// shows each tag was given the header's version, and both must write back unchanged.
TEST(TagVersion, TheReaderGivesEveryTagTheFileVersion) {
  const VersionCase cases[] = {{5, {'C', 'a', 'f', 0xE9}}, {6, {'C', 'a', 'f', 0xC3, 0xA9}}};
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(int(c.version));
    // The length byte is taken from the stored name, so it is 4 in version 5 and 5 in version 6.
    const Bytes info = test::Cat({test::Word(1), {static_cast<std::uint8_t>(c.name.size())}, c.name, {0x00}, {'A'}});
    Bytes edit = test::Cat({test::Word(2), {0x00}, {0x80, 0x00}, {'v', 0}, c.name, {0}});
    // The case's version goes into the file header, the only place the tags can learn it from.
    const Bytes file = test::Swf(test::Cat({test::Tag(13, info), test::Tag(37, edit), test::End()}), false, -1,
                                 c.version);
    TMemoryStream in(file);
    TSWFStreamReader reader(in);
    reader.ReadTags();
    ASSERT_TRUE(reader.Problems().empty());
    auto* fontInfo = dynamic_cast<TSWFDefineFontInfo*>(reader.TagList[0]->SWFObject());
    auto* field = dynamic_cast<TSWFDefineEditText*>(reader.TagList[1]->SWFObject());
    ASSERT_NE(fontInfo, nullptr);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(fontInfo->FontName, "Caf\xC3\xA9");
    EXPECT_EQ(field->InitialText, "Caf\xC3\xA9");
    // Written back for the same version, byte for byte.
    reader.MakeStream();
    TMemoryStream out;
    reader.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), file);
  }
}

// Labels, asset names, the import URL, instance names and the strings inside actions: stored in
// the 8-bit code page in a version-5 file and in UTF-8 from version 6, read as UTF-8 "Café", and
// written back to the same bytes.
TEST(TagVersion, StringsOfLabelsAssetsNamesAndActionsFollowTheVersion) {
  using test::Cat;
  using test::Word;
  // Builds one action record: its code, a 16-bit length of the data, the data, and then a 0 that
  // ends the action list.
  auto action = [](std::uint8_t code, const Bytes& data) {
    return Cat({{code}, Word(static_cast<std::uint16_t>(data.size())), data, {0}});
  };
  // The first action of a DoAction tag, cast to the row's action class by the reader lambdas.
  auto first = [](TSWFObject& o) -> TSWFAction& { return dynamic_cast<TSWFDoAction&>(o).Actions()[0]; };
  struct Row {
    const char* What;
    std::uint16_t Code;
    std::function<Bytes(const Bytes&)> Body;  // around the stored string
    std::function<std::string(TSWFObject&)> Read;
  };
  // Each row wraps the stored string in a minimal body for its tag code and reads the decoded
  // string back out of the object.
  const Row rows[] = {
      {"frame label", 43, [](const Bytes& s) { return Cat({s, {0}}); },
       [](TSWFObject& o) { return dynamic_cast<TSWFFrameLabel&>(o).Name; }},
      {"exported name", 56, [](const Bytes& s) { return Cat({Word(1), Word(1), s, {0}}); },
       [](TSWFObject& o) { return dynamic_cast<TSWFExportAssets&>(o).Assets.at(0).Name; }},
      {"import URL", 57, [](const Bytes& s) { return Cat({s, {0}, Word(1), Word(1), {'a', 0}}); },
       [](TSWFObject& o) { return dynamic_cast<TSWFImportAssets&>(o).URL; }},
      {"imported name", 57, [](const Bytes& s) { return Cat({{'u', 0}, Word(1), Word(1), s, {0}}); },
       [](TSWFObject& o) { return dynamic_cast<TSWFImportAssets&>(o).Assets.at(0).Name; }},
      {"instance name", 26, [](const Bytes& s) { return Cat({{0x22}, Word(1), Word(1), s, {0}}); },
       [](TSWFObject& o) { return dynamic_cast<TSWFPlaceObject2&>(o).Name; }},
      {"GotoLabel", 12, [&](const Bytes& s) { return action(0x8C, Cat({s, {0}})); },
       [&](TSWFObject& o) { return dynamic_cast<TSWFActionGoToLabel&>(first(o)).Label; }},
      {"SetTarget", 12, [&](const Bytes& s) { return action(0x8B, Cat({s, {0}})); },
       [&](TSWFObject& o) { return dynamic_cast<TSWFActionSetTarget&>(first(o)).TargetName; }},
      {"GetURL", 12, [&](const Bytes& s) { return action(0x83, Cat({s, {0}, {'_', 't', 'o', 'p', 0}})); },
       [&](TSWFObject& o) { return dynamic_cast<TSWFActionGetUrl&>(first(o)).URL; }},
      {"ConstantPool", 12, [&](const Bytes& s) { return action(0x88, Cat({Word(1), s, {0}})); },
       [&](TSWFObject& o) { return dynamic_cast<TSWFActionConstantPool&>(first(o)).Constants.at(0); }},
      {"Push", 12, [&](const Bytes& s) { return action(0x96, Cat({{0}, s, {0}})); },
       [&](TSWFObject& o) { return dynamic_cast<TSWFActionPush&>(first(o)).ValueInfo(0).AsString(); }},
  };
  const VersionCase cases[] = {{5, {'C', 'a', 'f', 0xE9}}, {6, {'C', 'a', 'f', 0xC3, 0xA9}}};
  // Each row runs under both versions, for 20 runs in all.
  for (const Row& row : rows) {
    for (const VersionCase& c : cases) {
      SCOPED_TRACE(std::string(row.What) + ", version " + std::to_string(c.version));
      const Bytes file = test::Swf(Cat({test::Tag(row.Code, row.Body(c.name)), test::End()}), false, -1, c.version);
      TMemoryStream in(file);
      TSWFStreamReader reader(in);
      reader.ReadTags();
      // The streamed front() is evaluated only when the assertion fails, and the list is then
      // non-empty.
      ASSERT_TRUE(reader.Problems().empty()) << reader.Problems().front();
      auto* tag = reader.TagList[0]->SWFObject();
      ASSERT_NE(tag, nullptr);
      // An empty reason means the tag became an object rather than raw bytes, so the rewrite below
      // really goes through its encoder.
      ASSERT_EQ(TSWFStreamReader::KeptRawReason(*reader.TagList[0]), "");
      EXPECT_EQ(row.Read(*tag), "Caf\xC3\xA9");
      reader.MakeStream();
      TMemoryStream out;
      reader.SaveToStream(out);
      EXPECT_EQ(out.Bytes(), file);
    }
  }
}

// A character the 8-bit code page cannot hold is an error naming the string, not a '?'.
TEST(TagVersion, CharactersOutsideTheCodePageAreErrorsInVersion5) {
  // The first character cannot be held by the 8-bit code page.
  TSWFFrameLabel label("\xD0\x96uk");  // "Жuk"
  label.SetSWFVersion(5);
  try {
    EncodeTagBody(label);
    ADD_FAILURE() << "no error";
  } catch (const ESWFRangeError& e) {
    // The message must name the field and quote the string, as well as give the code point.
    EXPECT_NE(std::string(e.what()).find("frame label \"\xD0\x96uk\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("U+0416"), std::string::npos) << e.what();
  }
  TSWFDoAction script;
  script.SetSWFVersion(5);
  script.Actions().Add<TSWFActionPush>().AddValue("\xE2\x82\xAC and \xE2\x86\x92");  // the euro sign is in CP1252, the arrow is not
  EXPECT_THROW(EncodeTagBody(script), ESWFRangeError);
  // The same script encodes in version 6, where strings are UTF-8 and any character fits.
  script.SetSWFVersion(6);
  EXPECT_NO_THROW(EncodeTagBody(script));
}

}  // namespace
}  // namespace glint
