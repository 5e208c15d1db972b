// Button and sprite tags: the DefineButton2 layout (action offset, condition sizes and bytes,
// record flags), records of the first DefineButton without colour transforms, several colour
// transforms in DefineButtonCxform, button sounds, condition scripts bounded by their size, and
// nested sprite tags each read within their own length.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "reader/SwfBytes.h"
#include "support/TestSupport.h"
#include "swf/core/SWFErrors.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"

namespace glint {
namespace {

using test::Bytes;
using test::Cat;
using test::Word;

Bytes BodyOf(TSWFObject& tag) {
  TMemoryStream ms;
  {
    TBitsEngine be(ms);
    tag.WriteTagBody(be);
    be.FlushLastByte(true);
  }
  return ms.Bytes();
}

template <class T>
std::unique_ptr<T> Read(const Bytes& body, bool parseActions = true) {
  std::string problem;
  auto object = ReadTagObjectFromBytes(T().TagCode, body.data(), static_cast<std::uint32_t>(body.size()), 8,
                                       parseActions, problem);
  EXPECT_EQ(problem, "");
  auto* typed = dynamic_cast<T*>(object.get());
  if (!typed) return nullptr;
  object.release();
  return std::unique_ptr<T>(typed);
}

// A trace("x") script: Push "x", Trace.
void AddTrace(TSWFActionList& list, const std::string& text) {
  list.Add<TSWFActionPush>().AddValue(text.c_str());
  list.Add<TSWFActionTrace>();
}

const Bytes kIdentityMatrix = {0x00};
// CXFORMWITHALPHA with neither adds nor multiplications: two zero flags and a 4-bit zero width.
const Bytes kNoCxform = {0x00};

TEST(ButtonTags, Button2WithoutConditionsHasActionOffsetZero) {
  TSWFDefineButton2 b;
  b.ButtonId = 3;
  b.AddRecord(1, kButtonUp | kButtonHitTest, 1);
  EXPECT_EQ(BodyOf(b), Cat({Word(3), {0}, Word(0), {0x09}, Word(1), Word(1), kIdentityMatrix, kNoCxform, {0}}));
}

TEST(ButtonTags, Button2ConditionLayout) {
  TSWFDefineButton2 b;
  b.ButtonId = 3;
  b.TrackAsMenu = true;
  b.AddRecord(1, kButtonUp, 1);
  AddTrace(b.AddCondAction(kCondOverUpToOverDown), "a");
  AddTrace(b.AddCondAction(kCondOverDownToIdle, 13), "bb");
  const Bytes trace1 = {0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x26, 0x00};
  const Bytes trace2 = {0x96, 0x04, 0x00, 0x00, 'b', 'b', 0x00, 0x26, 0x00};
  const Bytes records = Cat({{0x01}, Word(1), Word(1), kIdentityMatrix, kNoCxform, {0}});
  // The action offset counts from its own first byte: 2 + the records and their end byte.
  const Bytes expected = Cat({Word(3), {1}, Word(static_cast<std::uint16_t>(2 + records.size())), records,
                              Word(static_cast<std::uint16_t>(4 + trace1.size())), {0x04, 0x00}, trace1,
                              Word(0), {0x00, 0x1B}, trace2});
  EXPECT_EQ(BodyOf(b), expected);
  auto again = Read<TSWFDefineButton2>(expected);
  ASSERT_TRUE(again);
  ASSERT_EQ(again->CondActions.size(), 2u);
  EXPECT_EQ(again->CondAction(1).Conditions, kCondOverDownToIdle);
  EXPECT_EQ(again->CondAction(1).KeyCode, 13);
  EXPECT_TRUE(again->TrackAsMenu);
}

TEST(ButtonTags, Button2RecordWithBlendModeAndFilters) {
  TSWFDefineButton2 b;
  auto& r = b.AddRecord(2, kButtonOver, 4);
  r.SetBlendMode(3);
  EXPECT_EQ(b.MinVersion(), 8);
  const Bytes body = BodyOf(b);
  EXPECT_EQ(body[5], 0x20 | kButtonOver);
  EXPECT_EQ(body[body.size() - 2], 3);  // blend byte after the colour transform, then the end byte
  r.Filters().Create<TSWFBlurFilter>();
  auto again = Read<TSWFDefineButton2>(BodyOf(b));
  ASSERT_TRUE(again);
  ASSERT_TRUE(again->ButtonRecord(0).FindFilters());
  EXPECT_EQ(again->ButtonRecord(0).FindFilters()->Count(), 1u);
  EXPECT_EQ(again->ButtonRecord(0).BlendMode, 3);
}

TEST(ButtonTags, Button2VersionFollowsItsActions) {
  TSWFDefineButton2 b;
  b.AddRecord(1, kButtonUp, 1);
  EXPECT_EQ(b.MinVersion(), 3);
  b.AddCondAction(kCondOverDownToOverUp).Add<TSWFActionDefineFunction2>();
  EXPECT_EQ(b.MinVersion(), 7);
}

// The first DefineButton's records end after the matrix: a colour transform, filters or a blend
// mode set on the record are not written (players would read them as the next record).
TEST(ButtonTags, Button1RecordsCarryNoColourTransform) {
  TSWFDefineButton b;
  b.ButtonId = 9;
  auto& r = b.AddRecord(1, kButtonUp | kButtonOver | kButtonDown | kButtonHitTest, 1);
  r.ColorTransform().SetMultR(128);
  r.SetBlendMode(2);
  b.Actions.Add<TSWFActionPlay>();
  const Bytes expected = Cat({Word(9), {0x0F}, Word(1), Word(1), kIdentityMatrix, {0}, {0x06}, {0}});
  EXPECT_EQ(BodyOf(b), expected);
  auto again = Read<TSWFDefineButton>(expected);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ButtonRecords.size(), 1u);
  EXPECT_EQ(again->Actions.Count(), 1u);
}

TEST(ButtonTags, RecordWithoutStatesIsRefused) {
  TSWFDefineButton2 b;
  b.AddRecord(1, 0, 1);
  EXPECT_THROW(BodyOf(b), ESWFRangeError);
}

// Junk after a condition's end code stays inside that condition: the next one is read from where
// the size says.
TEST(ButtonTags, ConditionScriptsAreBoundedByTheirSize) {
  const Bytes records = Cat({{0x01}, Word(1), Word(1), kIdentityMatrix, kNoCxform, {0}});
  const Bytes first = {0x06, 0x00, 0xAA, 0xBB};  // Play, end, two stray bytes
  const Bytes second = {0x07, 0x00};             // Stop, end
  const Bytes body = Cat({Word(3), {0}, Word(static_cast<std::uint16_t>(2 + records.size())), records,
                          Word(static_cast<std::uint16_t>(4 + first.size())), {0x08, 0x00}, first, Word(0),
                          {0x01, 0x00}, second});
  std::string problem;
  auto object = ReadTagObjectFromBytes(34, body.data(), static_cast<std::uint32_t>(body.size()), 8, true, problem);
  // The stray bytes cannot be written back, so the tag is kept as its bytes; the reading itself
  // found both conditions.
  EXPECT_NE(problem, "");
  TSWFDefineButton2 b;
  TMemoryStream ms(body);
  TBitsEngine be(ms);
  TReadLimitScope limit(be, body.size());
  b.ReadFromStream(be);
  ASSERT_EQ(b.CondActions.size(), 2u);
  EXPECT_EQ(b.CondAction(1).Conditions, kCondIdleToOverUp);
  ASSERT_EQ(b.CondAction(1).Count(), 1u);
  EXPECT_EQ(b.CondAction(1)[0].ActionCode, 0x07);
}

TEST(ButtonTags, ConditionSizeBeyondTheTagIsAFormatError) {
  const Bytes records = Cat({{0x01}, Word(1), Word(1), kIdentityMatrix, kNoCxform, {0}});
  const Bytes body = Cat({Word(3), {0}, Word(static_cast<std::uint16_t>(2 + records.size())), records, Word(200),
                          {0x08, 0x00}, {0x06, 0x00}});
  TSWFDefineButton2 b;
  TMemoryStream ms(body);
  TBitsEngine be(ms);
  TReadLimitScope limit(be, body.size());
  EXPECT_THROW(b.ReadFromStream(be), ESWFFormatError);
}

TEST(ButtonTags, CxformHoldsOneTransformPerRecordWithoutAlpha) {
  TSWFDefineButtonCxform c;
  c.ButtonId = 4;
  TSWFColorTransformRec a;
  a.HasMult = true;
  a.RedMult = 128;
  a.GreenMult = a.BlueMult = 256;
  a.HasAlpha = true;  // ignored: the tag has no alpha terms
  a.AlphaMult = 17;
  TSWFColorTransformRec b;
  b.HasAdd = true;
  b.BlueAdd = -20;
  c.ColorTransforms = {a, b};
  const Bytes body = BodyOf(c);
  auto again = Read<TSWFDefineButtonCxform>(body);
  ASSERT_TRUE(again);
  ASSERT_EQ(again->ColorTransforms.size(), 2u);
  EXPECT_EQ(again->ColorTransforms[0].RedMult, 128);
  EXPECT_FALSE(again->ColorTransforms[0].HasAlpha);
  EXPECT_EQ(again->ColorTransforms[1].BlueAdd, -20);
  // 2 ID bytes, then CXFORM (1 + 1 + 3 * 10 bits = 32 bits) and CXFORM (1 + 1 + 4 + 3 * 7 = 27 bits).
  EXPECT_EQ(body.size(), 2u + 4u + 4u);
}

TEST(ButtonTags, ButtonSoundWritesZeroForUnusedTransitions) {
  TSWFDefineButtonSound s;
  s.ButtonId = 5;
  s.SetSound(TSWFDefineButtonSound::kIdleToOverUp, 12);
  EXPECT_EQ(BodyOf(s), Cat({Word(5), Word(0), Word(12), {0x00}, Word(0), Word(0)}));
  // A SOUNDINFO with loops and a two-point envelope is kept whole.
  const Bytes info = {0x0C, 0x03, 0x00, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const Bytes body = Cat({Word(5), Word(7), info, Word(0), Word(0), Word(8), {0x00}});
  auto again = Read<TSWFDefineButtonSound>(body);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Sounds[0].SoundInfo, info);
  EXPECT_EQ(again->Sounds[3].SoundId, 8);
}

TEST(SpriteTags, NestedTagsAreReadWithinTheirOwnLength) {
  // A ShowFrame with a stray body byte cannot be written back as it is: that tag alone stays raw,
  // and the FrameLabel after it is still read as a label.
  const Bytes nested = Cat({test::Tag(1, {0x55}), test::Tag(43, {'a', 0}), test::ShowFrame(), test::End()});
  const Bytes body = Cat({Word(6), Word(2), nested});
  std::string problem;
  auto object = ReadTagObjectFromBytes(39, body.data(), static_cast<std::uint32_t>(body.size()), 8, true, problem);
  EXPECT_EQ(problem, "");
  auto* sprite = dynamic_cast<TSWFDefineSprite*>(object.get());
  ASSERT_NE(sprite, nullptr);
  ASSERT_EQ(sprite->ControlTags.size(), 4u);
  EXPECT_NE(dynamic_cast<TSWFByteCodeTag*>(&sprite->ControlTag(0)), nullptr);
  EXPECT_EQ(sprite->Problems.size(), 1u);
  EXPECT_NE(dynamic_cast<TSWFFrameLabel*>(&sprite->ControlTag(1)), nullptr);
  EXPECT_EQ(BodyOf(*sprite), body);
}

TEST(SpriteTags, EndTagIsWrittenOnce) {
  TSWFDefineSprite s;
  s.SpriteId = 2;
  s.FrameCount = 1;
  s.AddTag(std::make_unique<TSWFShowFrame>());
  EXPECT_EQ(BodyOf(s), Cat({Word(2), Word(1), test::ShowFrame(), test::End()}));
  s.AddTag(std::make_unique<TSWFEnd>());
  EXPECT_EQ(BodyOf(s), Cat({Word(2), Word(1), test::ShowFrame(), test::End()}));
}

TEST(SpriteTags, SpriteInsideASpriteStaysRaw) {
  const Bytes inner = Cat({Word(8), Word(1), test::ShowFrame(), test::End()});
  const Bytes body = Cat({Word(6), Word(1), test::Tag(39, inner), test::ShowFrame(), test::End()});
  TSWFDefineSprite s;
  TMemoryStream ms(body);
  TBitsEngine be(ms);
  TReadLimitScope limit(be, body.size());
  s.ReadFromStream(be);
  ASSERT_EQ(s.ControlTags.size(), 3u);
  EXPECT_NE(dynamic_cast<TSWFByteCodeTag*>(&s.ControlTag(0)), nullptr);
  EXPECT_EQ(s.Problems.size(), 1u);
  // Kept as bytes it writes back as read; we never make a sprite inside a sprite.
  EXPECT_EQ(BodyOf(s), body);
  s.ControlTags[0] = std::make_unique<TSWFDefineSprite>();
  EXPECT_THROW(BodyOf(s), ESWFRangeError);
}

TEST(SpriteTags, DamagedNestedFramingIsAFormatError) {
  const std::vector<Bytes> cases = {
      Cat({Word(6), Word(1), test::Tag(26, {1, 2, 3}, false, 40)}),  // body past the sprite's end
      Cat({Word(6), Word(1), test::ShowFrame(), {0x3F}}),           // a stray byte
      Cat({Word(6), Word(1), {0xFF, 0x0F, 0x01}}),                  // a long header cut off
  };
  for (const auto& body : cases) {
    TSWFDefineSprite s;
    TMemoryStream ms(body);
    TBitsEngine be(ms);
    TReadLimitScope limit(be, body.size());
    EXPECT_THROW(s.ReadFromStream(be), ESWFFormatError);
  }
}

TEST(SpriteTags, LongHeadersOfShortNestedTagsAreKept) {
  const Bytes body = Cat({Word(6), Word(1), test::Tag(43, {'x', 0}, true), test::ShowFrame(), test::End()});
  auto s = Read<TSWFDefineSprite>(body);
  ASSERT_TRUE(s);
  EXPECT_EQ(BodyOf(*s), body);
  TSWFDefineSprite copy;
  copy.Assign(*s);
  EXPECT_EQ(BodyOf(copy), body);
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

// Every button and sprite tag of the corpus (and every tag nested in a sprite) reads into its
// class, not kept raw, and writes back its bytes.
TEST(SpriteTags, CorpusSpritesAndButtonsRewriteThroughTheClasses) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  std::map<int, int> seen;
  test::ForEachCorpusMovie([&](TSWFStreamReader& r) {
    for (const auto& rec : r.TagList) {
      const int code = rec->TagCode;
      if (code != 7 && code != 17 && code != 23 && code != 34 && code != 39) continue;
      ++seen[code];
      EXPECT_EQ(dynamic_cast<TSWFByteCodeTag*>(rec->SWFObject()), nullptr)
          << TagName(code) << " kept raw: " << TSWFStreamReader::KeptRawReason(*rec);
      if (auto* sprite = dynamic_cast<TSWFDefineSprite*>(rec->SWFObject())) {
        EXPECT_TRUE(sprite->Problems.empty()) << sprite->Problems.front();
        EXPECT_GT(sprite->ControlTags.size(), 0u);
      }
    }
  });
  EXPECT_GE(seen[39], 1);
  EXPECT_GE(seen[7], 1);
  EXPECT_GE(seen[34], 1);
  EXPECT_GE(seen[23], 1);
  EXPECT_GE(seen[17], 1);
}

}  // namespace
}  // namespace glint
