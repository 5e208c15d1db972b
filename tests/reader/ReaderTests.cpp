#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "reader/SwfBytes.h"
#include "support/TestSupport.h"
#include "movie/SampleMovies.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"

using namespace glint;
using namespace glint::test;

namespace {

std::unique_ptr<TSWFStreamReader> Read(const Bytes& file, TReadTagEvent onReadTag = nullptr) {
  auto r = std::make_unique<TSWFStreamReader>();
  TMemoryStream in(file);
  r->LoadFromStream(in);
  r->OnReadTag = std::move(onReadTag);
  r->ReadTags();
  return r;
}

Bytes Rewrite(TSWFStreamReader& r) {
  r.MakeStream();
  TMemoryStream out;
  r.SaveToStream(out);
  return out.Bytes();
}

bool AnyProblemContains(const TSWFStreamReader& r, const std::string& text) {
  for (const auto& p : r.Problems())
    if (p.find(text) != std::string::npos) return true;
  return false;
}

std::string ProblemsText(const TSWFStreamReader& r) {
  std::string s;
  for (const auto& p : r.Problems()) s += p + "\n";
  return s;
}

// A DefineSprite body: ID, frame count, nested tags.
Bytes Sprite(std::uint16_t id, const Bytes& tags, std::uint16_t frames = 1) {
  return Tag(39, Cat({Word(id), Word(frames), tags}));
}

// ---- hostile containers: each one is a clear format error -----------------------------------

struct ContainerCase {
  const char* name;
  Bytes file;
  const char* message;  // part of the error text
};

Bytes TruncatedZlib() {
  Bytes f = Swf(Cat({Tag(9, {1, 2, 3}), ShowFrame(), End()}), true);
  f.resize(f.size() - 6);
  return f;
}

Bytes CorruptZlib() {
  Bytes f = Swf(Cat({Tag(9, {1, 2, 3}), ShowFrame(), End()}), true);
  for (std::size_t i = 10; i < f.size(); ++i) f[i] ^= 0x5A;
  return f;
}

Bytes ShortZlib() {
  // A complete zlib stream holding fewer bytes than the header declares.
  Bytes f = Swf(Cat({ShowFrame(), End()}), true, 5000);
  return f;
}

const ContainerCase kContainerCases[] = {
    {"not a SWF", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "not a SWF file"},
    {"empty input", {}, "not a SWF file"},
    {"LZMA signature", Cat({{'Z', 'W', 'S', 13}, DWord(100), Bytes(30, 0)}), "LZMA"},
    {"8-byte block cut", {'F', 'W', 'S', 8, 20}, "header is truncated"},
    {"file length 4 GB, plain", Swf(Cat({ShowFrame(), End()}), false, 0xFFFFFFFF), "exceeds the limit"},
    {"file length 4 GB, compressed", Swf(Cat({ShowFrame(), End()}), true, 0xFFFFFFFF), "exceeds the limit"},
    {"file length below the header", Swf(Cat({ShowFrame(), End()}), false, 7), "smaller than the header"},
    {"file length below the RECT", Cat({{'F', 'W', 'S', 8}, DWord(13), {0xF8}, Bytes(20, 0)}), "smaller than the header"},
    {"RECT cut off", Cat({{'F', 'W', 'S', 8}, DWord(40), {0xF8, 0, 0}}), "unexpected end of data"},
    {"compressed, truncated zlib", TruncatedZlib(), "truncated"},
    {"compressed, corrupt zlib", CorruptZlib(), "corrupt compressed data"},
    {"compressed, stream shorter than declared", ShortZlib(), "the header declares 4992"},
};

class HostileContainer : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(HostileContainer, IsAClearFormatError) {
  const ContainerCase& c = GetParam();
  TSWFStreamReader r;
  TMemoryStream in(c.file);
  try {
    r.LoadFromStream(in);
    FAIL() << "no error for " << c.name;
  } catch (const ESWFFormatError& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
  EXPECT_TRUE(r.TagList.empty());
}

INSTANTIATE_TEST_SUITE_P(Reader, HostileContainer, ::testing::ValuesIn(kContainerCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(Reader, InflationStopsAtTheDeclaredLengthAndTheCap) {
  // 8 MB of zeros compress to a few KB; a small declared length reads only that much.
  Bytes tags = Cat({Tag(9, {1, 2, 3}), End()});
  Bytes rest = Cat({HeaderRest(), tags, Bytes(8 << 20, 0)});
  Bytes file = Cat({{'C', 'W', 'S', 8}, DWord(static_cast<std::uint32_t>(8 + 5 + tags.size())), Deflate(rest)});
  auto r = Read(file);
  EXPECT_EQ(r->GetBodyStream().Size(), tags.size());
  EXPECT_EQ(r->TagList.size(), 2u);

  // A declared length beyond the configured cap is refused before inflating.
  Bytes big = Cat({{'C', 'W', 'S', 8}, DWord(static_cast<std::uint32_t>(8 + rest.size())), Deflate(rest)});
  TSWFStreamReader capped;
  capped.MaxFileLength = 1 << 20;
  TMemoryStream in(big);
  EXPECT_THROW(capped.LoadFromStream(in), ESWFFormatError);
}

// ---- hostile tags: kept as bytes with a problem noted, never a crash --------------------------

struct TagCase {
  const char* name;
  Bytes tags;
  const char* problem;  // part of a problem line
  bool truncated;
  bool rewritesExactly;  // the rewritten file equals the input
};

const TagCase kTagCases[] = {
    {"tag length past the end", Cat({Tag(9, {1, 2, 3}), Tag(20, Bytes(10, 7), true, 0x7FFFFFF0)}),
     "runs past the end", true, false},
    {"long header cut off", Cat({Tag(9, {1, 2, 3}), {0x3F, 0x05, 0x10}}), "long tag header is cut off", true, false},
    {"stray byte", Cat({Tag(9, {1, 2, 3}), End(), {0x00}}), "stray byte", true, false},
    {"asset count larger than the body", Cat({Tag(56, Cat({Word(0xFFFF), Word(1), {'a', 0}})), End()}),
     "exceeds the tag body", false, true},
    {"import count larger than the body", Cat({Tag(57, Cat({{'u', 0}, Word(40000), Word(1)})), End()}),
     "exceeds the tag body", false, true},
    {"string without end in the last field", Cat({Tag(56, Cat({Word(1), Word(1), {'a', 'b'}})), End()}),
     "no terminating", false, true},
    {"sprite inside a sprite", Cat({Sprite(1, Cat({Sprite(2, Cat({ShowFrame(), End()})), ShowFrame(), End()})), End()}),
     "DefineSprite inside a DefineSprite", false, true},
    {"nested tag past the sprite's end", Cat({Sprite(1, Cat({Tag(26, Bytes(3, 0), false, 40)})), End()}),
     "runs past the end", false, true},
    {"sprite body of 3 bytes", Cat({Tag(39, {1, 0, 1}), End()}), "no room for its ID", false, true},
};

class HostileTags : public ::testing::TestWithParam<TagCase> {};

TEST_P(HostileTags, AreKeptAsBytesWithAProblem) {
  const TagCase& c = GetParam();
  Bytes file = Swf(c.tags);
  auto r = Read(file);
  EXPECT_TRUE(AnyProblemContains(*r, c.problem)) << ProblemsText(*r);
  EXPECT_EQ(r->Truncated(), c.truncated);
  Bytes again = Rewrite(*r);
  if (c.rewritesExactly) {
    EXPECT_EQ(again, file);
  }
  // Whatever was written reads back without problems of the container.
  auto second = Read(again);
  EXPECT_FALSE(second->Truncated()) << ProblemsText(*second);
}

INSTANTIATE_TEST_SUITE_P(Reader, HostileTags, ::testing::ValuesIn(kTagCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n) if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(Reader, ATruncatedTagKeepsItsRemainingBytes) {
  Bytes file = Swf(Cat({Tag(9, {1, 2, 3}), Tag(20, Bytes(10, 7), true, 0x7FFFFFF0)}));
  auto r = Read(file);
  ASSERT_EQ(r->TagList.size(), 2u);
  const TSWFTagInfo& last = *r->TagList[1];
  EXPECT_EQ(last.BodySize, 10u);
  auto* raw = dynamic_cast<TSWFRawBodyTag*>(last.SWFObject());
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->Data, Bytes(10, 7));
  EXPECT_EQ(raw->TagCode, 20);
}

TEST(Reader, ProblemLinesAreBounded) {
  Bytes tags;
  for (int i = 0; i < 3000; ++i) tags = Cat({tags, Tag(56, Word(0xFFFF))});
  auto r = Read(Swf(Cat({tags, End()})));
  EXPECT_EQ(r->TagList.size(), 3001u);
  ASSERT_EQ(r->Problems().size(), 1000u);
  EXPECT_EQ(r->Problems().back(), "... and 2001 more problems");
}

// ---- framing, objects and writing back ------------------------------------------------------

TEST(Reader, ModelledTagsBecomeObjectsAndUnknownCodesStayBytes) {
  Bytes file = Swf(Cat({Tag(9, {0x10, 0x20, 0x30}), Tag(88, {1, 2, 3, 4}), Tag(43, {'a', 0, 1}), ShowFrame(), End()}));
  auto r = Read(file);
  ASSERT_EQ(r->TagList.size(), 5u);
  auto* bg = dynamic_cast<TSWFSetBackgroundColor*>(r->TagList[0]->SWFObject());
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->Color.GetRGBRec(), MakeSWFRGB(0x10, 0x20, 0x30));
  auto* unknown = dynamic_cast<TSWFByteCodeTag*>(r->TagList[1]->SWFObject());
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->TagCode, 88);
  EXPECT_EQ(unknown->Label, "Uniknow tag");
  EXPECT_EQ(TSWFStreamReader::KeptRawReason(*r->TagList[1]), "");
  auto* label = dynamic_cast<TSWFFrameLabel*>(r->TagList[2]->SWFObject());
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isAnchor);
  EXPECT_EQ(r->TagList[3]->FrameNumber, 1);
  EXPECT_EQ(r->TagList[4]->FrameNumber, 2);
  EXPECT_EQ(Rewrite(*r), file);
}

TEST(Reader, HeaderFormsSurviveRewriting) {
  // 62 bytes: short header; 63: long; a long header on a short body stays long, and so does a short
  // one on a code that is normally written long.
  Bytes file = Swf(Cat({Tag(88, Bytes(62, 1)), Tag(88, Bytes(63, 2)), Tag(43, {'x', 0}, true), Tag(36, {1, 0}), End()}));
  auto r = Read(file);
  ASSERT_EQ(r->TagList.size(), 5u);
  EXPECT_EQ(r->TagList[0]->FullSize(), 64u);
  EXPECT_EQ(r->TagList[1]->FullSize(), 69u);
  EXPECT_TRUE(r->TagList[2]->IsLongHeader);
  EXPECT_NE(dynamic_cast<TSWFFrameLabel*>(r->TagList[2]->SWFObject()), nullptr);
  EXPECT_EQ(Rewrite(*r), file);
}

TEST(Reader, BodiesThatWouldBeWrittenDifferentlyAreKeptAsBytes) {
  // A colour with a trailing byte, a scaling grid whose RECT uses more bits than needed, an
  // export list whose name has bytes after its end.
  Bytes grid = Cat({Word(3), {0x78, 0, 0, 0, 0, 0, 0, 0, 0}});  // nbits 15, all zero
  Bytes file = Swf(Cat({Tag(9, {1, 2, 3, 4}), Tag(78, grid), End()}));
  auto r = Read(file);
  ASSERT_EQ(r->TagList.size(), 3u);
  EXPECT_NE(TSWFStreamReader::KeptRawReason(*r->TagList[0]), "");
  EXPECT_NE(TSWFStreamReader::KeptRawReason(*r->TagList[1]), "");
  EXPECT_EQ(r->ReencodedDiffering(), 2);
  EXPECT_TRUE(r->Problems().empty()) << ProblemsText(*r);
  EXPECT_EQ(Rewrite(*r), file);
}

TEST(Reader, ChangedObjectsAreWrittenWithTheirNewBody) {
  Bytes file = Swf(Cat({Tag(43, {'a', 0}), End()}));
  auto r = Read(file);
  auto* label = dynamic_cast<TSWFFrameLabel*>(r->TagList[0]->SWFObject());
  ASSERT_NE(label, nullptr);
  label->Name = "longer";
  Bytes again = Rewrite(*r);
  EXPECT_EQ(again, Swf(Cat({Tag(43, {'l', 'o', 'n', 'g', 'e', 'r', 0}), End()})));
  EXPECT_EQ(r->TagList[0]->BodySize, 7u);
  EXPECT_EQ(r->TagList[1]->Position, 9u);
}

TEST(Reader, CompressedFilesInflateToTheSameBody) {
  Bytes tags = Cat({Tag(9, {1, 2, 3}), ShowFrame(), End()});
  auto r = Read(Swf(tags, true));
  EXPECT_TRUE(r->Compressed());
  EXPECT_EQ(std::string(r->Signature()), "CWS");
  EXPECT_EQ(r->GetBodyStream().Bytes(), tags);
  EXPECT_EQ(r->FrameRate(), 0x0C00);
  EXPECT_EQ(Uncompressed(Rewrite(*r)), Swf(tags));
}

// Reading and writing back keeps the header as read: a compressed version-5 file stays version 5
// (players inflate any version) and a frame rectangle keeps the width of its fields.
TEST(Reader, RewritingKeepsVersionCompressionAndRectangleWidth) {
  const Bytes file = CompressedVersion5WideRect();
  auto r = Read(file);
  EXPECT_EQ(r->Version(), 5);
  EXPECT_EQ(r->HeaderRectBits(), 20);
  const Bytes again = Rewrite(*r);
  EXPECT_EQ(again[0], 'C');
  EXPECT_EQ(Uncompressed(again), Uncompressed(file));
  // Asking for compression again, or for version 5, does not raise a movie read from a file.
  r->SetCompressed(true);
  r->SetVersion(5);
  EXPECT_EQ(r->Version(), 5);
  // A rectangle that needs more bits than the file used gets them.
  r->SetMovieRectTwips({0, 0, 1 << 21, 8000});
  const Bytes wider = Uncompressed(Rewrite(*r));
  EXPECT_EQ(wider[8] >> 3, 23);
}

TEST(Reader, VetoedTagsAreCopiedAsBytes) {
  Bytes file = Swf(Cat({Sprite(1, Cat({ShowFrame(), End()})), Tag(9, {1, 2, 3}), ShowFrame(), End()}));
  auto r = Read(file, [](TSWFStreamReader&, const TSWFTagInfo& info, bool& create) { create = info.TagCode != 39; });
  EXPECT_EQ(r->TagList[0]->SWFObject(), nullptr);
  EXPECT_NE(r->TagList[1]->SWFObject(), nullptr);
  EXPECT_EQ(Rewrite(*r), file);
}

// The sprite's tag object owns its nested tags; the reader's records of them only say where each
// one stands.
TEST(Reader, SpriteTagsAreFramedUnderTheSprite) {
  Bytes nested = Cat({Tag(26, {0x02, 1, 0, 7, 0}), ShowFrame(), Tag(43, {'b', 0}), ShowFrame(), End()});
  Bytes file = Swf(Cat({Sprite(5, nested, 2), End()}));
  auto r = Read(file);
  ASSERT_EQ(r->TagList.size(), 2u);
  const auto& subs = *r->TagList[0]->SubTags;
  ASSERT_EQ(subs.size(), 5u);
  EXPECT_EQ(subs[0]->TagCode, 26);
  EXPECT_EQ(subs[0]->Position, 4u);
  EXPECT_EQ(subs[2]->FrameNumber, 2);
  EXPECT_EQ(subs[2]->SWFObject(), nullptr);
  auto* sprite = dynamic_cast<TSWFDefineSprite*>(r->TagList[0]->SWFObject());
  ASSERT_NE(sprite, nullptr);
  ASSERT_EQ(sprite->ControlTags.size(), 5u);
  EXPECT_NE(dynamic_cast<TSWFFrameLabel*>(&sprite->ControlTag(2)), nullptr);
  EXPECT_EQ(Rewrite(*r), file);
}

TEST(Reader, ProgressRisesToOneHundredPerStage) {
  Bytes file = Swf(Cat({Tag(88, Bytes(500, 1)), Tag(9, {1, 2, 3}), ShowFrame(), Tag(88, Bytes(100, 2)), End()}));
  TSWFStreamReader r;
  TMemoryStream in(file);
  r.LoadFromStream(in);
  std::map<int, std::vector<int>> seen;
  r.OnProgress = [&seen](TBasedSWFStream&, int percent, int stage) { seen[stage].push_back(percent); };
  r.ReadTags();
  r.MakeStream();
  for (int stage : {0, 1}) {
    const auto& p = seen[stage];
    ASSERT_FALSE(p.empty()) << stage;
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end())) << stage;
    EXPECT_GE(p.front(), 0);
    EXPECT_EQ(p.back(), 100);
  }
}

TEST(Reader, FrameIndex) {
  Bytes file = Swf(Cat({Tag(9, {1, 2, 3}), ShowFrame(), Tag(43, {'a', 0}), ShowFrame(), End()}));
  auto r = Read(file);
  EXPECT_EQ(r->FrameIndex(0), 0);
  EXPECT_EQ(r->FrameIndex(1), 1);
  EXPECT_EQ(r->FrameIndex(2), 3);
  EXPECT_EQ(r->FrameIndex(7), 4);
  TSWFStreamReader empty;
  EXPECT_EQ(empty.FrameIndex(1), 0);
}

TEST(Reader, MoveResourceBringsDefinitionsForward) {
  // Frame 1: label; frame 2: a bitmap (6), a label, a sound (14); frame 3: a font (10).
  Bytes file = Swf(Cat({Tag(43, {'a', 0}), ShowFrame(), Tag(6, {1, 0, 9}), Tag(43, {'b', 0}), Tag(14, {2, 0, 9}),
                        ShowFrame(), Tag(10, {3, 0}), ShowFrame(), End()}));
  auto r = Read(file);
  auto codes = [&r] {
    std::vector<int> c;
    for (const auto& rec : r->TagList) c.push_back(rec->TagCode);
    return c;
  };
  r->MoveResource(1, 1, 3);  // frames 2 and 3 to just after the first ShowFrame
  EXPECT_EQ(codes(), (std::vector<int>{43, 1, 6, 14, 10, 43, 1, 1, 0}));
  r->MoveResource(0, 1, 2);  // frame 2 (now holding all three) to the start
  EXPECT_EQ(codes(), (std::vector<int>{6, 14, 10, 43, 1, 43, 1, 1, 0}));
}

// ---- character renumbering -------------------------------------------------------------------

std::uint16_t WordAt(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::vector<std::uint8_t> BodyOf(TSWFTagInfo& rec) { return EncodeTagBody(*rec.SWFObject()); }

TEST(Reader, RenumberCharactersUpdatesDefinitionsAndReferences) {
  // Shapes 1 and 2, bitmap 5; a shape with a bitmap fill of 5; placements of 5 at the top level and
  // inside sprite 7; a scaling grid and an export of 5.
  Bytes shapeWithBitmap = Cat({Word(2), {0x00}, {0x01, 0x41}, Word(5), {0x00}, {0x00}, {0x10}, {0x00}});
  Bytes file = Swf(Cat({
      Tag(2, Cat({Word(1), {0x00, 0x00, 0x00, 0x00, 0x00}})),            // 0 DefineShape 1
      Tag(20, Cat({Word(5), Bytes(7, 0)}), true),                           // 1 DefineBitsLossless 5
      Tag(2, shapeWithBitmap),                                               // 2 DefineShape 2 (bitmap 5)
      Tag(26, Cat({{0x02}, Word(1), Word(5)})),                              // 3 PlaceObject2 of 5
      Sprite(7, Cat({Tag(26, Cat({{0x02}, Word(1), Word(5)})), ShowFrame(), End()})),  // 4 sprite 7
      Tag(78, Cat({Word(5), {0x00}})),                                       // 5 DefineScalingGrid of 5
      Tag(56, Cat({Word(1), Word(5), {'b', 0}})),                            // 6 ExportAssets 5
      Tag(26, Cat({{0x02}, Word(1), Word(99)})),                             // 7 PlaceObject2 of 99 (unknown)
      ShowFrame(), End()}));
  auto r = Read(file);
  ASSERT_TRUE(r->Problems().empty()) << ProblemsText(*r);
  EXPECT_EQ(r->RenumberCharacters(100), 104);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[0]), 0), 100);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[1]), 0), 101);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[2]), 0), 102);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[2]), 5), 101);  // the bitmap fill
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[3]), 3), 101);
  auto sprite = BodyOf(*r->TagList[4]);
  EXPECT_EQ(WordAt(sprite, 0), 103);
  EXPECT_EQ(WordAt(sprite, 4 + 2 + 3), 101);          // the nested placement
  auto& nestedPlace = dynamic_cast<TSWFDefineSprite&>(*r->TagList[4]->SWFObject()).ControlTag(0);
  EXPECT_EQ(WordAt(EncodeTagBody(nestedPlace), 3), 101);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[5]), 0), 101);
  auto* exports = dynamic_cast<TSWFExportAssets*>(r->TagList[6]->SWFObject());
  ASSERT_NE(exports, nullptr);
  EXPECT_EQ(exports->Assets.at(0).CharacterId, 101);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[7]), 3), 99);
  // The renumbered movie still reads to the same structure.
  auto again = Read(Rewrite(*r));
  EXPECT_TRUE(again->Problems().empty()) << ProblemsText(*again);
  EXPECT_EQ(again->TagList.size(), r->TagList.size());
}

TEST(Reader, RenumberingCanMoveReferencesToUndefinedCharactersOutOfTheWay) {
  // Bitmaps 1 and 2; placements of 2, of 101 (never defined) at the top level and in sprite 3, and
  // of 4, whose definition renumbering leaves alone.
  Bytes file = Swf(Cat({Tag(6, Cat({Word(1), {9}})), Tag(6, Cat({Word(2), {9}})), Tag(6, Cat({Word(4), {9}})),
                        Tag(4, Cat({Word(2), Word(1), {0}})), Tag(4, Cat({Word(101), Word(2), {0}})),
                        Sprite(3, Cat({Tag(4, Cat({Word(101), Word(1), {0}})), ShowFrame(), End()})),
                        Tag(4, Cat({Word(4), Word(3), {0}})), End()}));
  auto r = Read(file);
  r->OnRenumber = [](TSWFStreamReader&, TSWFObject& o, bool& include) {
    include = !(o.TagCode == 6 && WordAt(EncodeTagBody(o), 0) == 4);
  };
  // Kept as it is, 101 would name the second bitmap after renumbering from 100.
  r->RenumberDangling = true;
  EXPECT_EQ(r->RenumberCharacters(100), 104);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[3]), 0), 101);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[4]), 0), 103);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[5]), 4 + 2), 103);
  EXPECT_EQ(WordAt(BodyOf(*r->TagList[6]), 0), 4);
}

TEST(Reader, RenumberingReachesVetoedAndExcludedRecords) {
  Bytes file = Swf(Cat({Tag(6, Cat({Word(1), {9, 9}})), Tag(6, Cat({Word(2), {9, 9}})),
                        Tag(4, Cat({Word(1), Word(1), {0}})), Tag(4, Cat({Word(2), Word(1), {0}})), End()}));
  auto r = Read(file, [](TSWFStreamReader&, const TSWFTagInfo& info, bool& create) { create = info.Position != 0; });
  ASSERT_EQ(r->TagList[0]->SWFObject(), nullptr);
  // The second bitmap keeps its ID 2; the vetoed first one is renumbered in the body bytes.
  r->OnRenumber = [](TSWFStreamReader&, TSWFObject& o, bool& include) {
    include = !(o.TagCode == 6 && WordAt(EncodeTagBody(o), 0) == 2);
  };
  EXPECT_EQ(r->RenumberCharacters(10), 11);
  Bytes again = Rewrite(*r);
  EXPECT_EQ(again, Swf(Cat({Tag(6, Cat({Word(10), {9, 9}})), Tag(6, Cat({Word(2), {9, 9}})),
                            Tag(4, Cat({Word(10), Word(1), {0}})), Tag(4, Cat({Word(2), Word(1), {0}})), End()})));
}

TEST(Reader, CharacterIdFieldsOfTagsKeptAsBytes) {
  struct Case {
    const char* name;
    std::uint16_t code;
    Bytes body;
    std::vector<std::pair<std::size_t, bool>> fields;  // offset, is definition
  };
  // DefineButton2: ID, flags, action offset, one record for character 4, end.
  Bytes button = Cat({Word(8), {0x00}, Word(0), {0x01}, Word(4), Word(1), {0x00}, {0x00}, {0x00}});
  // DefineButtonSound: button 8, sound 6 with no options, three empty states.
  Bytes buttonSound = Cat({Word(8), Word(6), {0x00}, Word(0), Word(0), Word(0)});
  const Case cases[] = {
      {"DefineButton2", 34, button, {{0, true}, {6, false}}},
      // Reported by its class: the button and the sounds in use (0 is no sound).
      {"DefineButtonSound", 17, buttonSound, {{0, false}, {2, false}}},
      {"DefineVideoStream", 60, Cat({Word(5), Bytes(8, 0)}), {{0, true}}},
      {"VideoFrame", 61, Cat({Word(5), Word(0)}), {{0, false}}},
  };
  for (const Case& c : cases) {
    std::string error;
    auto fields = FindCharacterIds(c.code, c.body.data(), c.body.size(), &error);
    EXPECT_EQ(error, "") << c.name;
    std::vector<std::pair<std::size_t, bool>> got;
    for (const auto& f : fields) got.emplace_back(f.Offset, f.IsDefinition);
    EXPECT_EQ(got, c.fields) << c.name;
  }
  // A modelled tag whose body its class cannot read gives the ID in front and the reason.
  Bytes badShape = Cat({Word(2), {0x00}, {0x01, 0x11}, Bytes(8, 0)});
  std::string error;
  auto fields = FindCharacterIds(2, badShape.data(), badShape.size(), &error);
  EXPECT_EQ(fields.size(), 1u);
  EXPECT_NE(error.find("fill style type 17"), std::string::npos) << error;
}

TEST(Reader, RenumberingBeyondSixteenBitsIsRefused) {
  Bytes file = Swf(Cat({Tag(6, Cat({Word(1), {9}})), Tag(6, Cat({Word(2), {9}})), End()}));
  auto r = Read(file);
  EXPECT_THROW(r->RenumberCharacters(65535), ESWFRangeError);
  EXPECT_EQ(Rewrite(*r), file);  // nothing changed
  EXPECT_EQ(r->RenumberCharacters(65534), 65536);
}

TEST(Reader, SampleMoviesReadBack) {
  for (bool compressed : {false, true}) {
    Bytes file = MakeSampleMovie(compressed);
    auto r = Read(file);
    EXPECT_TRUE(r->Problems().empty());
    ASSERT_EQ(r->TagList.size(), 3u);
    EXPECT_EQ(r->TagList[0]->TagCode, 9);
    EXPECT_EQ(r->FrameCount(), 1);
    EXPECT_EQ(Rewrite(*r), file);
    std::string name = compressed ? "reader-sample-cws.swf" : "reader-sample.swf";
    WriteOutput(name, file);
  }
  Bytes large = MakeLargeSampleMovie(1 << 20);
  EXPECT_GE(large.size(), 1u << 20);
  auto r = Read(large);
  EXPECT_TRUE(r->Problems().empty());
  EXPECT_EQ(Rewrite(*r), large);
}

}  // namespace
