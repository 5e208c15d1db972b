// Display-list tags: layouts, write/read/write round trips, clip actions and PlaceObject3 extras,
// malformed bodies.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DisplayTestSupport.h"

namespace glint {
namespace {

using test::Bytes;
using test::BodyOf;
using test::ReadBody;
using test::ReadTag;

// Joins byte pieces in order, so an expected tag can be written field by field with a comment on
// each piece.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A handler body `trace(text)`.
void AddTrace(TSWFActionList& list, const char* text) {
  // Adds two actions, a push of the string and then a trace, so each call grows the handler's
  // action count by two; FieldsComeBackAsWritten counts on that.
  list.Add<TSWFActionPush>().AddValue(text);
  list.Add<TSWFActionTrace>();
}

// ---- round trips, one table for the tag family ------------------------------------------------

struct RoundTripCase {
  const char* name;
  std::uint8_t swfVersion;
  std::function<std::unique_ptr<TSWFObject>()> make;
  Bytes expected;  // the whole tag when the layout is worth stating; empty otherwise
};

// Sets every PlaceObject2 field the writer knows, so round trips and truncation tests touch each
// optional part. The result depends on the version only through the key handler.
std::unique_ptr<TSWFObject> FullPlaceObject2(std::uint8_t version) {
  auto po = std::make_unique<TSWFPlaceObject2>();
  po->SWFVersion = version;
  po->SetCharacterId(7);
  po->Depth = 300;
  po->Matrix().SetScale(1.5, -0.5);
  po->Matrix().SetSkew(0.25, -0.125);
  po->Matrix().SetTranslate(-400, 1200);
  po->ColorTransform().SetMultR(128);
  po->ColorTransform().SetMultA(200);
  po->ColorTransform().SetAddG(-40);
  po->SetRatio(1000);
  po->SetName("clip_é");
  po->SetClipDepth(310);
  // One record can carry several events; this becomes record 0, holding a push and a trace.
  auto& load = po->ClipActions().AddRecord(kClipLoad | kClipEnterFrame);
  AddTrace(load, "load");
  // A handler ending with a label: if (!true) skip the trace.
  auto& press = po->ClipActions().AddRecord(kClipPress);
  press.Add<TSWFActionPush>().AddValue(TPushVariant(true));
  // The If jumps to the label appended last, so the handler ends on a label instead of an action,
  // and its end byte must still follow.
  auto& branch = press.Add<TSWFActionIf>();
  AddTrace(press, "press");
  press.Add(std::static_pointer_cast<TSWFAction>(branch.JumpLabel()));
  // A key handler needs the 32-bit flags of SWF 6.
  if (version >= 6) po->ClipActions().AddRecord(kClipKeyUp, 13);
  return po;
}

// Tag headers in the expected bytes are little-endian 16-bit words of code << 6 | length: 0x0107
// is code 4 with 7 body bytes, and 0x0686 is code 26 with 6.
const RoundTripCase kRoundTrips[] = {
    {"PlaceObjectPlain", 1,
     [] {
       auto po = std::make_unique<TSWFPlaceObject>();
       po->CharacterId = 3;
       po->Depth = 2;
       // The matrix bytes 0x0E 0x51 0x40 are no scale, no rotate, a 5-bit count of 7, then 20 and
       // 40 in seven bits each, padded to the byte.
       po->Matrix.SetTranslate(20, 40);
       return std::unique_ptr<TSWFObject>(std::move(po));
     },
     {0x07, 0x01, 0x03, 0x00, 0x02, 0x00, 0x0E, 0x51, 0x40}},
    {"PlaceObjectWithTransform", 1,
     [] {
       auto po = std::make_unique<TSWFPlaceObject>();
       po->CharacterId = 3;
       po->Depth = 2;
       po->ColorTransform.SetMultR(128);
       po->ColorTransform.SetAddB(-20);
       return std::unique_ptr<TSWFObject>(std::move(po));
     },
     {}},
    {"PlaceObject2Move", 5,
     [] {
       auto po = std::make_unique<TSWFPlaceObject2>();
       // RemoveDepth sets the move flag: the body is flags 0x05 (move and matrix), depth 5, then
       // the same three matrix bytes as above.
       po->RemoveDepth = true;
       po->Depth = 5;
       po->Matrix().SetTranslate(20, 40);
       return std::unique_ptr<TSWFObject>(std::move(po));
     },
     {0x86, 0x06, 0x05, 0x05, 0x00, 0x0E, 0x51, 0x40}},
    {"PlaceObject2ClipActionsV5", 5,
     [] {
       auto po = std::make_unique<TSWFPlaceObject2>();
       // Version 5 writes 16-bit event flags. Flags 0x82 are clip actions and character, and the
       // Load record's size of 2 covers Stop and the end byte.
       po->SWFVersion = 5;
       po->SetCharacterId(1);
       po->Depth = 1;
       po->ClipActions().AddRecord(kClipLoad).Add<TSWFActionStop>();
       return std::unique_ptr<TSWFObject>(std::move(po));
     },
     Cat({{0x93, 0x06},                               // code 26, 19 bytes
          {0x82, 0x01, 0x00, 0x01, 0x00},             // flags, depth, character
          {0x00, 0x00, 0x01, 0x00},                   // reserved, all events: Load
          {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00},  // Load, size 2, Stop, end
          {0x00, 0x00}})},
    {"PlaceObject2ClipActionsV6", 6,
     [] {
       auto po = std::make_unique<TSWFPlaceObject2>();
       po->SWFVersion = 6;
       po->SetCharacterId(1);
       po->Depth = 1;
       po->ClipActions().AddRecord(kClipLoad).Add<TSWFActionStop>();
       // Event flags 0 with key code 13 still give a KeyPress record. In 32-bit flags KeyPress is
       // bit 0x02 of the third byte, and the record size 3 counts the key-code byte.
       po->ClipActions().AddRecord(0, 13).Add<TSWFActionStop>();
       return std::unique_ptr<TSWFObject>(std::move(po));
     },
     Cat({{0xA4, 0x06},                                           // code 26, 36 bytes
          {0x82, 0x01, 0x00, 0x01, 0x00},                         // flags, depth, character
          {0x00, 0x00, 0x01, 0x00, 0x02, 0x00},                   // reserved, all: Load, KeyPress
          {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00},        // Load: Stop
          {0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x0D, 0x07, 0x00},  // KeyPress 13: Stop
          {0x00, 0x00, 0x00, 0x00}})},
    {"PlaceObject2EverythingV5", 5, [] { return FullPlaceObject2(5); }, {}},
    {"PlaceObject2EverythingV8", 8, [] { return FullPlaceObject2(8); }, {}},
    {"PlaceObject3FiltersBlendCache", 8,
     [] {
       // Blur, bevel, blend mode, bitmap caching and a clip handler together exercise every
       // PlaceObject3 extra at once; no layout is stated for them.
       auto po = std::make_unique<TSWFPlaceObject3>();
       po->SetCharacterId(2);
       po->Depth = 4;
       po->Filters().CreateFilter(kBlurFilter);
       auto& bevel = dynamic_cast<TSWFBevelFilter&>(po->Filters().CreateFilter(kBevelFilter));
       bevel.HighlightColor.SetRGBA(MakeSWFRGBA(255, 255, 255, 255));
       po->SetBlendMode(kBlendMultiply);
       po->CacheAsBitmap = true;
       AddTrace(po->ClipActions().AddRecord(kClipEnterFrame), "tick");
       return std::unique_ptr<TSWFObject>(std::move(po));
     },
     {}},
    {"PlaceObject3BlendOnly", 8,
     [] {
       auto po = std::make_unique<TSWFPlaceObject3>();
       po->Depth = 1;
       po->RemoveDepth = true;
       // 0x1185 is code 70 with 5 body bytes: move flag, second flag byte 0x02 for blend mode,
       // depth 1, then blend mode 3.
       po->SetBlendMode(3);
       return std::unique_ptr<TSWFObject>(std::move(po));
     },
     {0x85, 0x11, 0x01, 0x02, 0x01, 0x00, 0x03}},
    {"PlaceObject3CacheOnly", 8,
     [] {
       auto po = std::make_unique<TSWFPlaceObject3>();
       po->Depth = 1;
       po->RemoveDepth = true;
       // Only the cache bit 0x04 is set in the second flag byte, and a cache byte of 1 follows the
       // depth.
       po->CacheAsBitmap = true;
       po->Filters();  // accessed but empty: no list, clear filter bit
       return std::unique_ptr<TSWFObject>(std::move(po));
     },
     {0x85, 0x11, 0x01, 0x04, 0x01, 0x00, 0x01}},
    {"RemoveObject", 1,
     [] {
       // RemoveObject keeps its character id: code 5, length 4, id 9, then depth 4.
       auto r = std::make_unique<TSWFRemoveObject>();
       r->CharacterId = 9;
       r->Depth = 4;
       return std::unique_ptr<TSWFObject>(std::move(r));
     },
     {0x44, 0x01, 0x09, 0x00, 0x04, 0x00}},
    {"RemoveObject2", 3,
     [] {
       auto r = std::make_unique<TSWFRemoveObject2>();
       // RemoveObject2 is code 28 and carries the depth alone.
       r->Depth = 2;
       return std::unique_ptr<TSWFObject>(std::move(r));
     },
     {0x02, 0x07, 0x02, 0x00}},
    {"ShowFrame", 1, [] { return std::unique_ptr<TSWFObject>(std::make_unique<TSWFShowFrame>()); }, {0x40, 0x00}},
};

class DisplayRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Writes the tag and checks the stated layout when there is one. It then reads the tag back with
// actions both parsed and kept raw; each read, and an Assign copy into a fresh object from the tag
// table, must write the first bytes again.
TEST_P(DisplayRoundTrip, WritesReadsAndWritesTheSameBytes) {
  const RoundTripCase& c = GetParam();
  auto tag = c.make();
  const Bytes first = tag->ToBytes();
  if (!c.expected.empty()) {
    EXPECT_EQ(first, c.expected);
  }
  for (bool parse : {true, false}) {
    SCOPED_TRACE(parse ? "actions parsed" : "actions kept raw");
    auto read = ReadTag(first, c.swfVersion, parse);
    EXPECT_EQ(read->TagCode, tag->TagCode);
    EXPECT_EQ(read->ToBytes(), first);
    auto copy = CreateTagObject(tag->TagCode);
    copy->Assign(*read);
    EXPECT_EQ(copy->ToBytes(), first);
  }
}

// Each instance is named after its case's name field, so a failure shows which tag broke.
INSTANTIATE_TEST_SUITE_P(Tags, DisplayRoundTrip, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(PlaceObject2Read, FieldsComeBackAsWritten) {
  // Version 8 includes the key handler, so three records come back.
  auto tag = FullPlaceObject2(8);
  auto read = ReadTag(tag->ToBytes(), 8);
  auto& po = dynamic_cast<TSWFPlaceObject2&>(*read);
  EXPECT_EQ(po.CharacterId, 7);
  EXPECT_EQ(po.Depth, 300);
  EXPECT_EQ(po.Matrix().TranslateY, 1200);
  EXPECT_EQ(po.ColorTransform().MultA(), 200);
  EXPECT_EQ(po.ColorTransform().AddG(), -40);
  EXPECT_EQ(po.Ratio, 1000);
  EXPECT_EQ(po.Name, "clip_é");
  EXPECT_EQ(po.ClipDepth, 310);
  const TSWFClipActions& ca = po.ClipActions();
  ASSERT_EQ(ca.Count(), 3u);
  // AllEventFlags is the union read from the list header, including the KeyPress that the key code
  // added.
  EXPECT_EQ(ca.AllEventFlags, kClipLoad | kClipEnterFrame | kClipPress | kClipKeyUp | kClipKeyPress);
  EXPECT_EQ(ca.Record(2).EventFlags, kClipKeyUp | kClipKeyPress);
  EXPECT_EQ(ca.Record(2).KeyCode, 13);
  // The Load handler holds the push and the trace from AddTrace.
  EXPECT_EQ(ca.Record(0).Count(), 2u);
}

// ---- colour transform -------------------------------------------------------------------------

// Players read PlaceObject2 transforms with alpha terms whatever the record says; one written
// without them would shift the ratio, name and clip depth that follow.
TEST(PlaceObject2Transform, AlwaysWrittenWithAlphaTerms) {
  TSWFPlaceObject2 po;
  po.Depth = 1;
  TSWFColorTransformRec rec;
  rec.HasMult = true;
  rec.RedMult = 128;
  rec.GreenMult = rec.BlueMult = 256;
  rec.HasAdd = true;
  rec.BlueAdd = 30;
  rec.HasAlpha = false;  // as copied from a PlaceObject transform
  // SetRec takes the record as given, with HasAlpha cleared; the writer must still emit alpha
  // terms.
  po.ColorTransform().SetRec(rec);
  po.SetName("after");
  po.SetClipDepth(9);

  // Name and clip depth come after the transform, so reading them back intact shows the transform
  // took as many bits as the reader expected.
  auto read = ReadTag(po.ToBytes(), 8);
  auto& back = dynamic_cast<TSWFPlaceObject2&>(*read);
  EXPECT_EQ(back.Name, "after");
  EXPECT_EQ(back.ClipDepth, 9);
  EXPECT_EQ(back.ColorTransform().MultR(), 128);
  EXPECT_EQ(back.ColorTransform().MultA(), 256);  // neutral alpha
  EXPECT_EQ(back.ColorTransform().AddA(), 0);
  EXPECT_EQ(back.ColorTransform().AddB(), 30);
}

TEST(PlaceObjectTransform, PresentWhenFlaggedOrWhenTermsAreSet) {
  TSWFPlaceObject po;
  EXPECT_EQ(BodyOf(po).size(), 5u);  // id, depth, empty matrix
  po.HasColorTransform = true;
  // Setting the flag alone adds a transform with neither add nor multiply terms, and it is still
  // written and read back as present.
  EXPECT_EQ(BodyOf(po).size(), 6u);  // CXFORM with no terms: one byte
  TSWFPlaceObject read;
  ReadBody(read, BodyOf(po));
  EXPECT_TRUE(read.HasColorTransform);
}

// ---- clip actions -----------------------------------------------------------------------------

TEST(ClipActions, AccessOnlyWritesNoClipDataButNeedsVersion5) {
  // Calling ClipActions() marks the tag as having them. With no records, though, the body is flags
  // 0 and depth 1 with the clip-actions bit clear; only the minimum version rises.
  TSWFPlaceObject2 po;
  po.Depth = 1;
  po.ClipActions();
  EXPECT_TRUE(po.HasClipActions);
  EXPECT_EQ(BodyOf(po), (Bytes{0x00, 0x01, 0x00}));
  EXPECT_EQ(po.MinVersion(), 5);
}

TEST(ClipActions, VersionIsRaisedBeforeWriting) {
  TSWFPlaceObject2 po;
  po.Depth = 1;
  po.ClipActions().AddRecord(kClipLoad).Add<TSWFActionStop>();
  // The version stays at its default of 3 until a body is written, and writing raises it to 5 as
  // clip actions require.
  EXPECT_EQ(po.SWFVersion, 3);
  const Bytes body = BodyOf(po);
  EXPECT_EQ(po.SWFVersion, 5);
  // That is 3 for flags and depth, 2 reserved, 2 list events, 2 record events, 4 for the size, 2
  // for Stop and the end byte, and 2 end flags: 17.
  EXPECT_EQ(body.size(), 3u + 2 + 2 + 2 + 4 + 2 + 2);  // 16-bit flags and end
}

// Construct, KeyPress and DragOut only exist in the 32-bit flags; in 16 bits a record with only
// such events would read as the end of the list.
TEST(ClipActions, EventsOfVersion6NeedWideFlags) {
  // Each event alone on a version 5 tag must lift MinVersion, and SWFVersion when written, to 6,
  // and must come back unchanged.
  for (std::uint32_t ev : {std::uint32_t{kClipConstruct}, std::uint32_t{kClipDragOut}, std::uint32_t{kClipKeyPress}}) {
    TSWFPlaceObject2 po;
    po.SWFVersion = 5;
    po.Depth = 1;
    po.ClipActions().AddRecord(ev).Add<TSWFActionStop>();
    EXPECT_EQ(po.MinVersion(), 6);
    const Bytes bytes = po.ToBytes();
    EXPECT_EQ(po.SWFVersion, 6);
    auto read = ReadTag(bytes, 6);
    EXPECT_EQ(dynamic_cast<TSWFPlaceObject2&>(*read).ClipActions().Record(0).EventFlags, ev);
  }
}

// Empty event flags end the list, so a handler without events must not be written; the list's
// event union covers every handler written.
TEST(ClipActions, HandlersWithoutEventsAreLeftOut) {
  TSWFPlaceObject2 po;
  po.SWFVersion = 6;
  po.Depth = 1;
  po.ClipActions().AddRecord(kClipLoad).Add<TSWFActionStop>();
  po.ClipActions().AddRecord(0).Add<TSWFActionPlay>();
  po.ClipActions().AddRecord(kClipUnload).Add<TSWFActionStop>();
  // The union is recomputed when writing, so a flag added to a record afterwards still shows in
  // AllEventFlags.
  po.ClipActions().Record(2).EventFlags |= kClipData;  // changed after it was added
  auto read = ReadTag(po.ToBytes(), 6);
  const auto& ca = dynamic_cast<TSWFPlaceObject2&>(*read).ClipActions();
  // The record without events is dropped, leaving Load and Unload.
  ASSERT_EQ(ca.Count(), 2u);
  EXPECT_EQ(ca.Record(1).EventFlags, kClipUnload | kClipData);
  EXPECT_EQ(ca.AllEventFlags, kClipLoad | kClipUnload | kClipData);

  TSWFPlaceObject2 none;
  none.Depth = 1;
  none.ClipActions().AddRecord(0).Add<TSWFActionPlay>();
  // With its only record empty, the body matches one with no records: no clip-actions bit and no
  // list.
  EXPECT_EQ(BodyOf(none), (Bytes{0x00, 0x01, 0x00}));
}

TEST(ClipActions, EventFlagBitsInBothWidths) {
  // Bit 0 lands in the top bit of the first byte, bit 8 in the top bit of the second, and the
  // SWF 6 events in the three low bits of the third.
  const struct {
    std::uint32_t events;
    std::uint8_t version;
    Bytes bytes;
  } cases[] = {
      {kClipKeyUp, 5, {0x80, 0x00}},
      {kClipLoad, 5, {0x01, 0x00}},
      {kClipDragOver, 5, {0x00, 0x80}},
      {kClipData, 8, {0x00, 0x01, 0x00, 0x00}},
      {kClipConstruct, 8, {0x00, 0x00, 0x04, 0x00}},
      {kClipKeyPress | kClipDragOut, 8, {0x00, 0x00, 0x03, 0x00}},
      {kClipConstruct, 5, {0x00, 0x00}},
  };
  for (const auto& c : cases) {
    TMemoryStream ms;
    TBitsEngine be(ms);
    WriteClipEventFlags(be, c.events, c.version);
    EXPECT_EQ(ms.Bytes(), c.bytes) << c.events;
    // Version 5 drops events above 16 bits, so Construct at version 5 writes zeros and is not read
    // back. Every other case must read its events back unchanged.
    if (c.version >= 6 || c.events < (1u << 16)) {
      TMemoryStream in(c.bytes);
      TBitsEngine rb(in);
      EXPECT_EQ(ReadClipEventFlags(rb, c.version), c.events);
    }
  }
}

TEST(ClipActions, EndByteRules) {
  struct Case {
    const char* name;
    std::function<void(TSWFClipActionRecord&)> fill;
    Bytes recordBytes;  // what follows the record size
  };
  const Case cases[] = {
      {"NoActions", [](TSWFClipActionRecord&) {}, {0x00}},
      {"OneAction", [](TSWFClipActionRecord& r) { r.Add<TSWFActionStop>(); }, {0x07, 0x00}},
      // A list ending with a label still gets its end byte.
      {"TrailingLabel",
       [](TSWFClipActionRecord& r) {
         // A jump to the label right after it has offset 0: code 0x99, length 2, offset 0, then
         // the end byte.
         auto& jump = r.Add<TSWFActionJump>();
         r.Add(std::static_pointer_cast<TSWFAction>(jump.JumpLabel()));
       },
       {0x99, 0x02, 0x00, 0x00, 0x00, 0x00}},
      // Raw bytes read from a file carry their own end byte.
      {"RawWithEnd",
       [](TSWFClipActionRecord& r) { r.Add<TSWFActionByteCode>().Data = {0x06, 0x00}; },
       {0x06, 0x00}},
      {"RawWithoutEnd",
       [](TSWFClipActionRecord& r) { r.Add<TSWFActionByteCode>().Data = {0x06}; },
       {0x06, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSWFPlaceObject2 po;
    po.SWFVersion = 6;
    po.Depth = 1;
    c.fill(po.ClipActions().AddRecord(kClipLoad));
    const Bytes body = BodyOf(po);
    // flags, depth, reserved, all events, record events, size
    const std::size_t at = 1 + 2 + 2 + 4 + 4;
    // The body must also hold the record bytes and the 4-byte end flags of version 6.
    ASSERT_GE(body.size(), at + 4 + c.recordBytes.size() + 4);
    const std::uint32_t size = body[at] | body[at + 1] << 8 | body[at + 2] << 16 | body[at + 3] << 24;
    EXPECT_EQ(size, c.recordBytes.size());
    // RawWithEnd is written as it is, while RawWithoutEnd gets the end byte appended, so both give
    // 0x06 0x00.
    EXPECT_EQ(Bytes(body.begin() + at + 4, body.end() - 4), c.recordBytes);
  }
}

TEST(ClipActions, RawHandlersKeepTheirBytes) {
  auto tag = FullPlaceObject2(6);
  const Bytes bytes = tag->ToBytes();
  // With parsing off, each handler is kept as one byte-code action holding its bytes, and the key
  // code is still read from the record.
  auto read = ReadTag(bytes, 6, false);
  const auto& ca = dynamic_cast<TSWFPlaceObject2&>(*read).ClipActions();
  ASSERT_EQ(ca.Count(), 3u);
  ASSERT_EQ(ca.Record(0).Count(), 1u);
  EXPECT_EQ(ca.Record(0)[0].ActionCode, kActionByteCode);
  EXPECT_EQ(ca.Record(2).KeyCode, 13);
  EXPECT_EQ(read->ToBytes(), bytes);
}

TEST(ClipActions, AssignCopiesHandlersWithTheirLabels) {
  auto tag = FullPlaceObject2(8);
  TSWFPlaceObject2 copy;
  // The If and its label in the press handler must be copied together. Writing after the source is
  // destroyed shows that nothing in the copy still refers to it.
  copy.Assign(*tag);
  const Bytes original = tag->ToBytes();
  tag.reset();  // the copy must not share anything with the source
  EXPECT_EQ(copy.ToBytes(), original);
}

// ---- PlaceObject3 -----------------------------------------------------------------------------

TEST(PlaceObject3, ExtraFieldsFollowThePlaceObject2Fields) {
  TSWFPlaceObject3 po;
  po.Depth = 1;
  po.SetCharacterId(2);
  po.SetName("n");
  po.Filters().CreateFilter(kBlurFilter);
  po.SetBlendMode(kBlendScreen);
  po.CacheAsBitmap = true;
  // BitmapCache is the byte written after the blend mode when caching is on.
  po.BitmapCache = 1;
  // 0x22 is name 0x20 plus character 0x02, and 0x07 is filters 0x01, blend 0x02 and cache 0x04.
  // The blur has zero radii and one pass, written 0x08.
  const Bytes body = BodyOf(po);
  EXPECT_EQ(body, Cat({{0x22, 0x07},                     // flags: name, character; cache, blend, filters
                       {0x01, 0x00, 0x02, 0x00, 'n', 0},  // depth, character, name
                       {0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x08},  // one blur filter
                       {kBlendScreen, 0x01}}));                    // blend mode, cache byte
}

TEST(PlaceObject3, WrittenAsPlaceObject2) {
  TSWFPlaceObject3 po;
  po.Depth = 1;
  po.SetCharacterId(2);
  po.Filters().CreateFilter(kGlowFilter);
  po.SetBlendMode(kBlendAdd);
  // Written as PlaceObject2, the tag leaves out filters and blend mode: 0x0685 is code 26 with
  // length 5, then flags 0x02, depth 1 and character 2, and a version 8 reader accepts it.
  po.WriteAsPlaceObject2 = true;
  po.TagCode = 26;
  const Bytes bytes = po.ToBytes();
  EXPECT_EQ(bytes, (Bytes{0x85, 0x06, 0x02, 0x01, 0x00, 0x02, 0x00}));
  EXPECT_NO_THROW(ReadTag(bytes, 8));
}

TEST(PlaceObject3, AssignCopiesFiltersBlendAndCache) {
  TSWFPlaceObject3 src;
  src.Depth = 3;
  auto& glow = dynamic_cast<TSWFGlowFilter&>(src.Filters().CreateFilter(kGlowFilter));
  glow.BlurX = 9;
  src.SetBlendMode(kBlendDarken);
  src.CacheAsBitmap = true;
  TSWFPlaceObject3 dst;
  dst.Filters().CreateFilter(kBlurFilter);
  // Assign replaces dst's own blur with a separate copy of the glow, and the copy brings the
  // version 8 requirement with it.
  dst.Assign(src);
  ASSERT_EQ(dst.Filters().Count(), 1u);
  EXPECT_EQ(dynamic_cast<TSWFGlowFilter&>(dst.Filters().Filter(0)).BlurX, 9);
  EXPECT_NE(&dst.Filters().Filter(0), &src.Filters().Filter(0));
  EXPECT_EQ(BodyOf(dst), BodyOf(src));
  EXPECT_EQ(dst.MinVersion(), 8);
}

// ---- malformed bodies -------------------------------------------------------------------------

TEST(DisplayMalformed, EveryTruncationIsAFormatError) {
  std::vector<std::unique_ptr<TSWFObject>> tags;
  tags.push_back(FullPlaceObject2(5));
  tags.push_back(FullPlaceObject2(8));
  auto po3 = std::make_unique<TSWFPlaceObject3>();
  po3->SetCharacterId(1);
  po3->Depth = 1;
  // Putting in one filter of every class brings each filter layout into the truncation check too.
  test::FillEveryFilter(po3->Filters());
  po3->SetBlendMode(kBlendOverlay);
  AddTrace(po3->ClipActions().AddRecord(kClipLoad), "x");
  tags.push_back(std::move(po3));
  auto remove = std::make_unique<TSWFRemoveObject>();
  tags.push_back(std::move(remove));
  tags.push_back(std::make_unique<TSWFRemoveObject2>());

  for (auto& tag : tags) {
    SCOPED_TRACE(TagName(tag->TagCode));
    auto* po2 = dynamic_cast<TSWFPlaceObject2*>(tag.get());
    const Bytes body = BodyOf(*tag);
    // Every prefix, from empty to one byte short, must fail with a format error rather than read
    // past the body or yield a partial tag.
    for (std::size_t n = 0; n < body.size(); ++n) {
      auto fresh = CreateTagObject(tag->TagCode);
      // The fresh object reads with the source's version, so the event-flag width matches, and
      // with actions parsed, so handler bodies are checked as well.
      if (auto* p = dynamic_cast<TSWFPlaceObject2*>(fresh.get())) {
        p->SWFVersion = po2->SWFVersion;
        p->ParseActions = true;
      }
      EXPECT_THROW(ReadBody(*fresh, Bytes(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n))),
                   ESWFFormatError)
          << "cut at " << n << " of " << body.size();
    }
  }
}

TEST(DisplayMalformed, ClipRecordSizeBeyondTheTag) {
  // flags (clip actions), depth, reserved, all events, one record claiming 0xFFFFFFF0 bytes.
  const Bytes body = {0x80, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x07, 0x00};
  // Both reading modes must check the record size against the bytes that are left before taking
  // the handler.
  for (bool parse : {true, false}) {
    TSWFPlaceObject2 po;
    po.SWFVersion = 5;
    po.ParseActions = parse;
    EXPECT_THROW(ReadBody(po, body), ESWFFormatError);
  }
}

TEST(DisplayMalformed, UnknownFilterAndLaterFlags) {
  // PlaceObject3 moving depth 1 with a filter list holding filter ID 9.
  TSWFPlaceObject3 a;
  // The bytes are flags 0x01 and 0x01 for move and filters, depth 1, then a list of one filter
  // with id 9, which no filter class has.
  EXPECT_THROW(ReadBody(a, Bytes{0x01, 0x01, 0x01, 0x00, 0x01, 0x09, 0, 0, 0, 0}), ESWFFormatError);
  // Second flag byte with the class-name bit of later versions.
  TSWFPlaceObject3 b;
  // The second flag byte 0x08 comes before a class name "C", and the reader must refuse it with a
  // format error; the corpus test relies on that to keep such tags raw.
  EXPECT_THROW(ReadBody(b, Bytes{0x01, 0x08, 0x01, 0x00, 'C', 0}), ESWFFormatError);
}

TEST(DisplayMalformed, UnusedBytesAtTheEndAreSkipped) {
  TSWFPlaceObject2 po;
  // The body is flags 0x01 (move), depth 5, then two bytes no flag accounts for. ReadBody does not
  // require the body to be consumed, and the reader must not fail on them.
  ReadBody(po, Bytes{0x01, 0x05, 0x00, 0xAA, 0xBB});
  EXPECT_EQ(po.Depth, 5);
  EXPECT_TRUE(po.RemoveDepth);
}

}  // namespace
}  // namespace glint
