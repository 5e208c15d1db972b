// Action records: every record writes and reads back to the same bytes; offsets resolved through
// labels; the reader's handling of unknown, truncated and malformed bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "swf/tags/ActionTags.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes one action into a fresh memory stream and returns exactly what was written. For a long
// code this includes the 16-bit length; KnownByteForms shows Call as 9E 00 00.
Bytes ActionBytes(TSWFAction& a) {
  TMemoryStream out;
  TBitsEngine be(out);
  a.WriteToStream(be);
  return out.Bytes();
}

// Reads exactly bytes.size() bytes as an action list. Reader errors leave as exceptions, which the
// error tables catch and match against their needles.
TSWFActionList ReadList(const Bytes& bytes) {
  TMemoryStream in(bytes);
  TBitsEngine be(in);
  TSWFActionList list;
  ReadActionList(be, list, bytes.size());
  return list;
}

// Bytes of a DoAction body as the tag writes it (actions and end code).
Bytes Body(TSWFActionList& list) { return list.ToBytes(true); }

// ---- one table: every action, write, read, write --------------------------------------------

struct TRoundTripCase {
  // Make builds a new action on each call, so every use of a case starts from its own object
  // rather than one shared across checks.
  const char* Name;
  std::function<std::shared_ptr<TSWFAction>()> Make;
};

// Builds a T, lets setup fill its fields and returns it through the base pointer, so table entries
// of different action types share one signature.
template <typename T, typename F>
std::shared_ptr<TSWFAction> Made(F setup) {
  auto a = std::make_shared<T>();
  setup(*a);
  return a;
}

// Order matters: FieldsSurviveReading takes entry 11 as the Push and entry 16 as DefineFunction2.
// Inserting or moving entries above those shifts which case it decodes.
std::vector<TRoundTripCase> FieldCases() {
  return {
      {"GotoFrame", [] { return Made<TSWFActionGotoFrame>([](auto& a) { a.Frame = 513; }); }},
      {"GetURL", [] { return Made<TSWFActionGetUrl>([](auto& a) { a.URL = "http://x.org/é"; a.Target = "_blank"; }); }},
      {"WaitForFrame", [] { return Made<TSWFActionWaitForFrame>([](auto& a) { a.Frame = 7; a.SkipCount = 3; }); }},
      {"SetTarget", [] { return Made<TSWFActionSetTarget>([](auto& a) { a.TargetName = "/clip"; }); }},
      {"GoToLabel", [] { return Made<TSWFActionGoToLabel>([](auto& a) { a.Label = "intro"; }); }},
      {"WaitForFrame2", [] { return Made<TSWFActionWaitForFrame2>([](auto& a) { a.SkipCount = 9; }); }},
      {"GetURL2", [] { return Made<TSWFActionGetURL2>([](auto& a) { a.SendVarsMethod = 2; a.LoadTargetFlag = true; a.LoadVariablesFlag = true; }); }},
      {"GotoFrame2 plain", [] { return Made<TSWFActionGotoFrame2>([](auto& a) { a.PlayFlag = true; }); }},
      {"GotoFrame2 bias", [] { return Made<TSWFActionGotoFrame2>([](auto& a) { a.SceneBiasFlag = true; a.SceneBias = 300; }); }},
      {"StoreRegister", [] { return Made<TSWFActionStoreRegister>([](auto& a) { a.RegisterNumber = 200; }); }},
      {"ConstantPool", [] { return Made<TSWFActionConstantPool>([](auto& a) { a.Constants = {"a", "", "long name"}; }); }},
      {"Push every type", [] {
         // Ten values, one for each push form, including forced Register and Constant8/Constant16
         // encodings. FieldsSurviveReading checks them by position, for example index 4 as the
         // register and 9 as the Constant16 700.
         return Made<TSWFActionPush>([](TSWFActionPush& p) {
           p.AddValue("text");
           p.AddValue(TPushVariant(1.5f));
           p.AddValue(TPushVariant(nullptr));
           p.AddValue(TPushVariant());
           p.AddValue(3, TSWFValueType::Register);
           p.AddValue(TPushVariant(true));
           p.AddValue(TPushVariant(-0.1));
           p.AddValue(-123456);
           p.AddValue(7, TSWFValueType::Constant8);
           p.AddValue(700, TSWFValueType::Constant16);
         });
       }},
      {"Jump back", [] { return Made<TSWFActionJump>([](auto& a) { a.SetBranchOffset(-20); }); }},
      {"If forward", [] { return Made<TSWFActionIf>([](auto& a) { a.SetBranchOffset(0); }); }},
      {"With", [] { return Made<TSWFActionWith>([](auto& a) { a.SetSize(0); }); }},
      {"DefineFunction", [] { return Made<TSWFActionDefineFunction>([](auto& a) { a.FunctionName = "f"; a.Params = {"a", "b"}; a.SetCodeSize(0); }); }},
      {"DefineFunction2", [] {
         // RegisterCount, both parameter registers (1 and 0) and every preload and suppress flag
         // are set, so the round trip covers every field of the record.
         return Made<TSWFActionDefineFunction2>([](auto& a) {
           a.FunctionName = "g";
           a.AddParam("x", 1);
           a.AddParam("y", 0);
           a.RegisterCount = 4;
           a.PreloadParent = a.PreloadRoot = a.SuppressSuper = a.PreloadSuper = true;
           a.SuppressArguments = a.PreloadArguments = a.SuppressThis = a.PreloadThis = a.PreloadGlobal = true;
           a.SetCodeSize(0);
         });
       }},
      {"Try name", [] { return Made<TSWFActionTry>([](auto& a) { a.CatchBlockFlag = true; a.CatchName = "e"; a.StaticOffset = true; }); }},
      {"Try register", [] { return Made<TSWFActionTry>([](auto& a) { a.CatchInRegisterFlag = a.FinallyBlockFlag = true; a.CatchRegister = 2; a.StaticOffset = true; }); }},
      {"raw unknown record", [] { return Made<TSWFActionByteCode>([](auto& a) { a.Data = {0xC0, 0x02, 0x00, 0xAB, 0xCD}; }); }},
  };
}

// Covers the field table plus a default-constructed instance of every code the factory accepts.
// Each case is written, read, compared as bytes and then copied and written again.
TEST(ActionRoundTrip, EveryActionWritesReadsAndWritesTheSameBytes) {
  std::vector<TRoundTripCase> cases = FieldCases();
  // Every code of the table with its default fields.
  for (int code = 1; code < 0xFE; ++code)
    if (CreateActionByCode(static_cast<std::uint8_t>(code)))
      cases.push_back({"default", [code] { return std::shared_ptr<TSWFAction>(CreateActionByCode(static_cast<std::uint8_t>(code))); }});
  // Counts the cases that reached the end of the loop body. Any ASSERT failure leaves the whole
  // test early, so the final check runs only when every case passed.
  int codes = 0;
  for (const auto& c : cases) {
    auto action = c.Make();
    // Every factory case is named "default", so the action's own Name() is added to tell them
    // apart in the trace.
    const std::string label = std::string(c.Name) + " " + action->Name();
    SCOPED_TRACE(label);
    Bytes first = ActionBytes(*action);
    ASSERT_FALSE(first.empty());
    // The reader must turn one record into one action; a placed label would show up here as an
    // extra marker.
    TSWFActionList read = ReadList(first);
    // A branch with offset 0 and size fields of 0 place no labels: one action comes back.
    ASSERT_EQ(read.Count(), 1u);
    // The raw case stores an unknown code inside its data, so only its bytes are compared, not its
    // code, type or size.
    if (action->ActionCode != kActionByteCode) {
      EXPECT_EQ(read[0].ActionCode, action->ActionCode);
      const TSWFAction& got = read[0];
      const TSWFAction& want = *action;
      // typeid on references gives the dynamic types, so this checks that the reader built the
      // same subclass and not just a record with the same code.
      EXPECT_EQ(typeid(got), typeid(want));
      // GetFullSize must count the code byte, the length field and the body, matching the bytes
      // written.
      EXPECT_EQ(read[0].GetFullSize(), first.size());
    }
    // false leaves out the end code, because first is a single record with no end code.
    EXPECT_EQ(read.ToBytes(false), first);
    // And a copy writes the same bytes.
    TSWFActionList copy;
    // A deep copy must keep every field, which shows up as identical bytes.
    CopyActionList(read, copy);
    EXPECT_EQ(copy.ToBytes(false), first);
    ++codes;
  }
  // Guards against the loop quietly covering only a few codes, for example if the factory stopped
  // recognising most of them.
  EXPECT_GE(codes, 100);
}

// Checks decoded field values, not only re-encoded bytes, since a symmetric bug in reader and
// writer could still round-trip.
TEST(ActionRoundTrip, FieldsSurviveReading) {
  auto push = FieldCases()[11].Make();
  TSWFActionList read = ReadList(ActionBytes(*push));
  auto& p = dynamic_cast<TSWFActionPush&>(read[0]);
  ASSERT_EQ(p.ValueCount(), 10u);
  EXPECT_EQ(std::get<std::string>(p.ValueInfo(0).Value()), "text");
  EXPECT_EQ(std::get<float>(p.ValueInfo(1).Value()), 1.5f);
  EXPECT_EQ(p.ValueInfo(2).ValueType(), TSWFValueType::Null);
  EXPECT_EQ(p.ValueInfo(3).ValueType(), TSWFValueType::Undefined);
  EXPECT_EQ(p.ValueInfo(4).ValueType(), TSWFValueType::Register);
  // -0.1 was pushed as a double and comes back as a double, so exact equality holds and shows no
  // rounding through float.
  EXPECT_EQ(std::get<double>(p.ValueInfo(6).Value()), -0.1);
  EXPECT_EQ(std::get<std::int64_t>(p.ValueInfo(7).Value()), -123456);
  // 700 needs more than one byte, so this confirms the Constant16 index kept its 16-bit form.
  EXPECT_EQ(p.ValueInfo(9).AsInteger(), 700);

  // Entry 16 of FieldCases is the DefineFunction2 case.
  auto f2 = FieldCases()[16].Make();
  TSWFActionList fread = ReadList(ActionBytes(*f2));
  auto& g = dynamic_cast<TSWFActionDefineFunction2&>(fread[0]);
  // Parameters must keep both their order and their register numbers.
  EXPECT_EQ(g.Params, (std::vector<TSWFFunctionParam>{{"x", 1}, {"y", 0}}));
  EXPECT_TRUE(g.PreloadGlobal && g.PreloadThis && g.PreloadParent && g.SuppressThis);
}

// ---- exact encodings ------------------------------------------------------------------------

TEST(ActionEncoding, KnownByteForms) {
  // Call has no fields, but its code is at least 0x80, so it still carries a zero 16-bit length.
  TSWFActionCall call;
  EXPECT_EQ(ActionBytes(call), (Bytes{0x9E, 0x00, 0x00}));

  // The test expects these two special strings to be written as push types 2 and 3 rather than as
  // strings: a 2-byte body with one type byte each, and version 5 as the minimum.
  TSWFActionPush marks;
  marks.AddValue("FlashVar_null");
  marks.AddValue("FlashVar_undefined");
  EXPECT_EQ(ActionBytes(marks), (Bytes{0x96, 0x02, 0x00, 0x02, 0x03}));
  EXPECT_EQ(marks.MinVersion(), 5);

  // A string and a float keep the minimum version at 4; pushing an integer raises it to 5.
  TSWFActionPush strings;
  strings.AddValue("a");
  strings.AddValue(TPushVariant(2.0f));
  EXPECT_EQ(strings.MinVersion(), 4);
  strings.AddValue(1);
  EXPECT_EQ(strings.MinVersion(), 5);

  // Doubles: the upper half of the IEEE value first, each half little-endian.
  TSWFActionPush d;
  d.AddValue(TPushVariant(1.0));
  // 1.0 is 0x3FF0000000000000. Its upper half 0x3FF00000 in little-endian order is 00 00 F0 3F,
  // then the zero lower half follows. Length 9 is the type byte 6 plus 8 value bytes.
  EXPECT_EQ(ActionBytes(d), (Bytes{0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF0, 0x3F, 0, 0, 0, 0}));

  TSWFActionList empty;
  // An empty list written as a tag body is only the end code.
  EXPECT_EQ(Body(empty), (Bytes{0x00}));
}

// 2147483647 still fits in int32 and stays Integer. 3000000000 and -2^40 do not, so they become
// Double. Both are exactly representable as doubles, so equality holds after reading.
TEST(ActionEncoding, IntegersBeyondInt32BecomeDoubles) {
  struct {
    TPushValueInfo info;
    TSWFValueType type;
    double value;
  } cases[3];
  cases[0].info.SetValue(std::int64_t{2147483647});
  cases[0].type = TSWFValueType::Integer;
  cases[0].value = 2147483647.0;
  cases[1].info.SetValue(std::uint64_t{3000000000u});
  cases[1].type = TSWFValueType::Double;
  cases[1].value = 3000000000.0;
  cases[2].info.SetValue(std::int64_t{-(std::int64_t{1} << 40)});
  cases[2].type = TSWFValueType::Double;
  cases[2].value = -1099511627776.0;
  for (auto& c : cases) {
    EXPECT_EQ(c.info.ValueType(), c.type);
    TSWFActionPush p;
    p.Values.push_back(c.info);
    TSWFActionList read = ReadList(ActionBytes(p));
    EXPECT_EQ(dynamic_cast<TSWFActionPush&>(read[0]).ValueInfo(0).AsDouble(), c.value);
  }
  // A forced encoding that cannot hold the value is an error, not a wrapped number.
  TSWFActionPush forced;
  forced.AddValue(300, TSWFValueType::Register);
  EXPECT_THROW(ActionBytes(forced), ESWFRangeError);
}

// ---- labels and offsets ---------------------------------------------------------------------

TSWFActionPush& PushOf(TSWFActionList& list, const char* s) {
  // Appends a one-string Push. Its record is 3 header bytes, a type byte, the string and its
  // terminator, so "ab" takes 7 bytes.
  auto& p = list.Add<TSWFActionPush>();
  p.AddValue(s);
  return p;
}

TEST(ActionLabels, ForwardAndBackwardOffsets) {
  // Forward Jump over a 5-byte Push: 99 02 00 05 00.
  TSWFActionList fwd;
  auto& jump = fwd.Add<TSWFActionJump>();
  jump.JumpLabel()->SizeOffset = 4;  // the Jump's field stays 16-bit whatever the label says
  PushOf(fwd, "ab");  // 96 04 00 00 'a' 'b' 00 = 7 bytes
  fwd.Add(jump.JumpLabel());
  Bytes b = fwd.ToBytes(false);
  // A branch offset counts from the end of the Jump to the label. The label sits just past the
  // 7-byte Push, so the offset is 7 (07 00).
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 5), (Bytes{0x99, 0x02, 0x00, 0x07, 0x00}));

  // Backward: a marker 10 bytes before the Jump gives -(10 + 5) = -15.
  TSWFActionList back;
  auto top = back.AddMarker("top");
  PushOf(back, "abcd");  // 3 + 1 + 5 = 9 bytes; a Stop makes 10
  back.Add<TSWFActionStop>();
  back.Add<TSWFActionJump>().SetJumpLabel(top);
  b = back.ToBytes(false);
  // -15 as a 16-bit two's-complement value is 0xFFF1, stored low byte first as F1 FF.
  EXPECT_EQ(Bytes(b.end() - 5, b.end()), (Bytes{0x99, 0x02, 0x00, 0xF1, 0xFF}));  // -15
  // Writing again gives the same bytes.
  EXPECT_EQ(back.ToBytes(false), b);
}

// Layout: If at 0..4, Stop at 5, Jump at 6..10, Play at 11 and the label at 12. That gives If
// 12-5=7 and Jump 12-11=1, both from the same label.
TEST(ActionLabels, OneForwardLabelServesEveryReferringAction) {
  TSWFActionList list;
  auto end = std::make_shared<TSWFOffsetMarker>("end");
  list.Add<TSWFActionIf>().SetJumpLabel(end);  // 5 bytes, field ends at 5
  list.Add<TSWFActionStop>();
  list.Add<TSWFActionJump>().SetJumpLabel(end);  // bytes 6..10
  list.Add<TSWFActionPlay>();
  list.Add(end);  // at 12
  Bytes b = list.ToBytes(false);
  EXPECT_EQ(b, (Bytes{0x9D, 0x02, 0x00, 0x07, 0x00, 0x07, 0x99, 0x02, 0x00, 0x01, 0x00, 0x06}));
}

// The function's end label after Play and Stop gives CodeSize 2. The Try's three labels measure
// their blocks: Stop is 1, Push "x" is 3+1+2=6, and two Plays are 2.
TEST(ActionLabels, BlockSizesOfFunctionsWithAndTry) {
  TSWFActionList list;
  auto& fn = list.Add<TSWFActionDefineFunction>();
  fn.FunctionName = "f";
  list.Add<TSWFActionPlay>();
  list.Add<TSWFActionStop>();
  list.Add(fn.EndLabel());
  auto& t = list.Add<TSWFActionTry>();
  t.CatchBlockFlag = t.FinallyBlockFlag = true;
  t.CatchName = "e";
  list.Add<TSWFActionStop>();  // try: 1
  list.Add(t.TryLabel());
  PushOf(list, "x");  // catch: 6
  list.Add(t.CatchLabel());
  list.Add<TSWFActionPlay>();
  list.Add<TSWFActionPlay>();  // finally: 2
  list.Add(t.FinallyLabel());
  TSWFActionList read = ReadList(list.ToBytes(true));
  // Read layout: 0 function, 1 Play, 2 Stop, 3 end marker, 4 Try, 5 Stop, 6 Try marker, 7 Push, 8
  // Catch marker, 9 and 10 Plays, then the Finally marker.
  auto& f = dynamic_cast<TSWFActionDefineFunction&>(read[0]);
  EXPECT_EQ(f.CodeSize, 2);
  auto* rt = dynamic_cast<TSWFActionTry*>(&read[4]);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->TrySize, 1);
  EXPECT_EQ(rt->CatchSize, 6);
  EXPECT_EQ(rt->FinallySize, 2);
  // The reader placed the labels at the block ends.
  EXPECT_EQ(dynamic_cast<TSWFOffsetMarker&>(read[3]).LabelName, "label 1");
  EXPECT_EQ(dynamic_cast<TSWFOffsetMarker&>(read[6]).LabelName, "Try 2");
  EXPECT_EQ(dynamic_cast<TSWFOffsetMarker&>(read[8]).LabelName, "Catch 2");
  EXPECT_EQ(dynamic_cast<TSWFOffsetMarker&>(read.Last()).LabelName, "Finally 2");
  // Written back (offsets as read), the bytes are the same.
  EXPECT_EQ(read.ToBytes(true), list.ToBytes(true));
}

// Each layout puts a distance or record size beyond its field: 40000 bytes for a signed 16-bit
// branch, 70000 for a function size or Push length, and more than 9000 constants of about 13 bytes
// each. Writing must throw ESWFRangeError, and its message must name the label or record.
TEST(ActionLabels, DistancesBeyondTheirFieldsAreErrors) {
  auto bigPush = [](TSWFActionList& list, std::size_t bytes) {
    auto& p = list.Add<TSWFActionPush>();
    p.AddValue(std::string(bytes, 'x').c_str());
  };
  struct {
    const char* Name;
    std::function<void(TSWFActionList&)> Build;
    // The message must contain this text, so the error names the label or record at fault.
    const char* Needle;
  } cases[] = {
      {"forward jump over 40000 bytes",
       [&](TSWFActionList& l) {
         auto& j = l.Add<TSWFActionJump>();
         j.JumpLabel()->LabelName = "far";
         bigPush(l, 40000);
         l.Add(j.JumpLabel());
       },
       "far"},
      {"backward jump over 40000 bytes",
       [&](TSWFActionList& l) {
         auto top = l.AddMarker("top");
         bigPush(l, 40000);
         l.Add<TSWFActionJump>().SetJumpLabel(top);
       },
       "top"},
      {"function body over 65535 bytes",
       [&](TSWFActionList& l) {
         auto& f = l.Add<TSWFActionDefineFunction>();
         f.EndLabel()->LabelName = "fend";
         bigPush(l, 40000);
         bigPush(l, 30000);
         l.Add(f.EndLabel());
       },
       "fend"},
      {"block label placed before its With",
       [&](TSWFActionList& l) {
         auto m = l.AddMarker("early");
         l.Add<TSWFActionWith>().SetEndLabel(m);
       },
       "early"},
      {"label never placed",
       [&](TSWFActionList& l) { l.Add<TSWFActionIf>().JumpLabel()->LabelName = "lost"; },
       "lost"},
      {"push record over 65535 bytes", [&](TSWFActionList& l) { bigPush(l, 70000); }, "Push"},
      {"constant pool over 65535 bytes",
       [&](TSWFActionList& l) {
         auto& c = l.Add<TSWFActionConstantPool>();
         for (int i = 0; i < 9000; ++i) c.Constants.push_back("constant" + std::to_string(i));
       },
       "ConstantPool"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSWFActionList list;
    c.Build(list);
    try {
      list.ToBytes();
      // Reached only when nothing was thrown. An exception of another type escapes the catch and
      // fails the test on its own.
      ADD_FAILURE() << "no error";
    } catch (const ESWFRangeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Needle), std::string::npos) << e.what();
    }
  }
}

// If at 0..4 with offset +1 targets byte 6, which lies inside the Push at 5..10. There is no
// record boundary there, so the reader keeps the raw offset and gives the If an unplaced label
// named after the offset.
TEST(ActionLabels, ReaderPlacesLabelsAndKeepsOffsetsOffBoundaries) {
  // If +1 lands inside the following Push: kept with its offset, label outside the list.
  Bytes bytes = {0x9D, 0x02, 0x00, 0x01, 0x00, 0x96, 0x02, 0x00, 0x05, 0x01, 0x00};
  TSWFActionList list = ReadList(bytes);
  ASSERT_EQ(list.Count(), 2u);
  auto& jump = dynamic_cast<TSWFActionIf&>(list[0]);
  EXPECT_EQ(jump.BranchOffset, 1);
  EXPECT_EQ(jump.JumpLabel()->LabelName, "Error Size offset: 1");
  EXPECT_FALSE(jump.JumpLabel()->IsPlaced);
  EXPECT_EQ(list.ToBytes(true), bytes);

  // A backward jump to the start gets a label inserted before the first action.
  Bytes loop = {0x07, 0x99, 0x02, 0x00, 0xFA, 0xFF, 0x00};
  TSWFActionList l2 = ReadList(loop);
  ASSERT_EQ(l2.Count(), 3u);
  EXPECT_EQ(dynamic_cast<TSWFOffsetMarker&>(l2[0]).LabelName, "label 1");
  EXPECT_EQ(l2.ToBytes(true), loop);

  // Copying a read list whose label is outside it keeps the copy's label unplaced, and the copy
  // writes the same bytes.
  TSWFActionList copy;
  CopyActionList(list, copy);
  auto& cj = dynamic_cast<TSWFActionIf&>(copy[0]);
  ASSERT_TRUE(cj.HasJumpLabel());
  EXPECT_NE(cj.JumpLabel().get(), jump.JumpLabel().get());
  EXPECT_FALSE(cj.JumpLabel()->IsPlaced);
  EXPECT_EQ(copy.ToBytes(true), bytes);
}

// Layout: top at 0, If 0..4, Push "body" at 5..13, Jump 14..18, If label at 19. If: 19-5=14. Jump:
// 0-19=-19, whose low byte sits at index 17.
TEST(ActionLabels, CopiedListResolvesItsOwnLabels) {
  TSWFActionList list;
  auto top = list.AddMarker("top");
  auto& iff = list.Add<TSWFActionIf>();  // 5 bytes
  PushOf(list, "body");                  // 9 bytes
  list.Add<TSWFActionJump>().SetJumpLabel(top);
  list.Add(iff.JumpLabel());
  const Bytes original = list.ToBytes();
  EXPECT_EQ(original[3], 14);                       // If skips Push and Jump
  EXPECT_EQ(original[17], static_cast<std::uint8_t>(-19));  // Jump back over itself, Push and If
  TSWFActionList copy;
  CopyActionList(list, copy);
  EXPECT_EQ(copy.ToBytes(), original);
  // The copy's branches follow the copy's labels: growing the copy changes its offsets only.
  copy.Insert(2, std::make_shared<TSWFActionStop>());
  Bytes grown = copy.ToBytes();
  EXPECT_EQ(grown[3], 15);
  EXPECT_EQ(grown[18], static_cast<std::uint8_t>(-20));
  // The original is untouched, so the copy's branches and labels are separate objects from the
  // original's.
  EXPECT_EQ(list.ToBytes(), original);
}

// ---- reading bad and unknown bytes -----------------------------------------------------------

TEST(ActionReading, UnknownCodesKeepTheirBytes) {
  const Bytes cases[] = {
      {0x01, 0x07, 0x00},                          // unknown short code
      {0xC5, 0x03, 0x00, 1, 2, 3, 0x06, 0x00},     // unknown long code with a body
      {0xFF, 0x02, 0x00, 0xAA, 0xBB, 0x07, 0x00},  // the marker pseudo-code found in a file
      {0xFE, 0x00, 0x00, 0x00},                    // the raw pseudo-code found in a file
  };
  for (const auto& bytes : cases) {
    TSWFActionList list = ReadList(bytes);
    ASSERT_GE(list.Count(), 1u);
    auto* raw = dynamic_cast<TSWFActionByteCode*>(&list[0]);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->Data[0], bytes[0]);
    EXPECT_EQ(list.ToBytes(true), bytes);
  }
  // A jump across an unknown record still lands on the same byte.
  Bytes across = {0x99, 0x02, 0x00, 0x05, 0x00, 0xFF, 0x02, 0x00, 0xAA, 0xBB, 0x07, 0x00};
  TSWFActionList list = ReadList(across);
  EXPECT_EQ(list.ToBytes(true), across);
  EXPECT_EQ(list[2].ActionCode, kActionOffsetMarker);
}

// Every case must throw ESWFFormatError whose text names the problem. Examples: a length byte
// missing, a body longer than the bytes left, a string or count running past its record, a Push
// integer with 2 of its 4 bytes, and type byte 11.
TEST(ActionReading, TruncatedAndMalformedBytesGiveClearErrors) {
  struct {
    const char* Name;
    Bytes Data;
    const char* Needle;
  } cases[] = {
      {"length cut short", {0x96, 0x05}, "cut short"},
      {"body longer than the list", {0x96, 0x09, 0x00, 0x00, 'a', 0x00}, "declares 9 bytes"},
      {"string without end in its record", {0x8C, 0x02, 0x00, 'a', 'b', 0x07, 0x00}, "GoToLabel"},
      {"constant count beyond the record", {0x88, 0x02, 0x00, 0xFF, 0xFF, 'a', 0x00, 'b', 0x00, 0x00}, "ConstantPool"},
      {"push value cut short", {0x96, 0x03, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, "Push"},
      {"unknown push type", {0x96, 0x02, 0x00, 0x0B, 0x00, 0x00}, "value type 11"},
      {"function parameter count beyond the record", {0x9B, 0x05, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00}, "DefineFunction"},
      {"try cut short", {0x8F, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00}, "Try"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      ReadList(c.Data);
      ADD_FAILURE() << "no error";
    } catch (const ESWFFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.Needle), std::string::npos) << e.what();
    }
  }
}

// With a size of 3 the reader takes the one-byte records 07, 06 and 04, then stops before 05 and
// leaves the stream at 3.
TEST(ActionReading, ListStaysWithinItsSizeAndRecordsWithinTheirLength) {
  // A size of 3 stops after the first record even though more bytes follow.
  Bytes bytes = {0x07, 0x06, 0x04, 0x05, 0x00};
  TMemoryStream in(bytes);
  TBitsEngine be(in);
  TSWFActionList list;
  ReadActionList(be, list, 3);
  EXPECT_EQ(list.Count(), 3u);
  EXPECT_EQ(be.Position(), 3u);
  // A record with more body than its fields use ends where its length says, and is kept as
  // found: written back it has the same length, so the Jump across it still lands on Stop.
  Bytes padded = {0x99, 0x02, 0x00, 0x07, 0x00, 0x81, 0x04, 0x00, 0x02, 0x00, 0xEE, 0xEE, 0x07, 0x00};
  TSWFActionList l2 = ReadList(padded);
  ASSERT_EQ(l2.Count(), 4u);
  EXPECT_EQ(l2[1].ActionCode, kActionByteCode);
  EXPECT_EQ(l2[3].ActionCode, 0x07);
  EXPECT_EQ(l2.ToBytes(true), padded);
  // FindActionsEnd skips records and restores the position.
  TMemoryStream in2(padded);
  TBitsEngine be2(in2);
  // The result counts every byte through the end code, here all 14, and the stream is left at the
  // start.
  EXPECT_EQ(FindActionsEnd(be2), padded.size());
  EXPECT_EQ(be2.Position(), 0u);
}

// ---- DoAction and DoInitAction --------------------------------------------------------------

template <typename Tag>
std::unique_ptr<Tag> ReadTag(const Bytes& body, bool parse) {
  auto tag = std::make_unique<Tag>();
  tag->ParseActions = parse;
  tag->BodySize = static_cast<std::uint32_t>(body.size());
  TMemoryStream in(body);
  TBitsEngine be(in);
  TReadLimitScope limit(be, body.size());
  tag->ReadFromStream(be);
  return tag;
}

// Writes only the tag body, without any tag header, so results compare directly with the case
// bodies.
Bytes TagBody(TSWFObject& tag) {
  TMemoryStream out;
  TBitsEngine be(out);
  tag.WriteTagBody(be);
  return out.Bytes();
}

// Raw mode keeps one raw action, and an end code is added when missing. An empty body writes only
// the end code. DoInitAction starts with a 2-byte sprite ID; a one-byte body gives ID 0 and writes
// 00 00 00.
TEST(ActionTags, BodiesReadAndWriteBack) {
  struct {
    const char* Name;
    bool Init;
    bool Parse;
    Bytes Body;
    Bytes Written;
    std::size_t Count;
  } cases[] = {
      {"DoAction parsed", false, true, {0x07, 0x06, 0x00}, {0x07, 0x06, 0x00}, 2},
      {"DoAction raw", false, false, {0x07, 0x06, 0x00}, {0x07, 0x06, 0x00}, 1},
      {"DoAction raw, last byte not the end code", false, false, {0x07, 0x06}, {0x07, 0x06, 0x00}, 1},
      {"DoAction empty body", false, true, {}, {0x00}, 0},
      {"DoInitAction sprite ID only", true, false, {0x05, 0x00}, {0x05, 0x00, 0x00}, 0},
      {"DoInitAction one byte", true, true, {0x05}, {0x00, 0x00, 0x00}, 0},
      {"DoInitAction end code only", true, false, {0x05, 0x00, 0x00}, {0x05, 0x00, 0x00}, 0},
      {"DoInitAction parsed", true, true, {0x05, 0x00, 0x07, 0x00}, {0x05, 0x00, 0x07, 0x00}, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TSWFDoAction> tag;
    if (c.Init)
      tag = ReadTag<TSWFDoInitAction>(c.Body, c.Parse);
    else
      tag = ReadTag<TSWFDoAction>(c.Body, c.Parse);
    EXPECT_EQ(tag->Actions().Count(), c.Count);
    EXPECT_EQ(TagBody(*tag), c.Written);
  }
}

// The minimum version rises with the most demanding action: 3 for an empty DoAction, 4 after
// Trace, 7 after Try. DoInitAction starts at 6.
TEST(ActionTags, VersionsOwnershipAndCopies) {
  TSWFDoAction tag;
  EXPECT_EQ(tag.MinVersion(), 3);
  tag.Actions().Add<TSWFActionTrace>();
  EXPECT_EQ(tag.MinVersion(), 4);
  tag.Actions().Add<TSWFActionTry>();
  EXPECT_EQ(tag.MinVersion(), 7);
  // A tag built without a list owns its own list; the borrowing constructor below reports false
  // and must leave the shared list intact.
  EXPECT_TRUE(tag.SelfDestroy());

  TSWFDoInitAction init;
  EXPECT_EQ(init.MinVersion(), 6);
  init.SpriteID = 9;
  auto& iff = init.Actions().Add<TSWFActionIf>();
  init.Actions().Add<TSWFActionStop>();
  init.Actions().Add(iff.JumpLabel());
  TSWFDoInitAction copy;
  copy.Assign(init);
  EXPECT_EQ(copy.SpriteID, 9);
  // Assign must copy the sprite ID and rebuild the If's label within the copy, so both tags write
  // identical bytes.
  EXPECT_EQ(copy.ToBytes(), init.ToBytes());

  TSWFActionList shared;
  shared.Add<TSWFActionPlay>();
  {
    TSWFDoAction borrowing(shared);
    EXPECT_FALSE(borrowing.SelfDestroy());
    EXPECT_EQ(borrowing.ToBytes(), (Bytes{0x02, 0x03, 0x06, 0x00}));
  }
  EXPECT_EQ(shared.Count(), 1u);  // the borrowed list outlives the tag
}

// Passing true selects the long name. Unknown codes read "Unknown N", name lookup ignores case as
// "definefunction2" shows, and a failed lookup returns -1.
TEST(ActionNames, TableAndLookups) {
  EXPECT_EQ(ActionName(0x96), "Push");
  EXPECT_EQ(ActionName(0x9A, true), "ActionGetURL2");
  EXPECT_EQ(ActionName(0xFF, true), "Offset marker (only for work)");
  EXPECT_EQ(ActionName(0x01), "Unknown 1");
  EXPECT_EQ(ActionCodeByName("definefunction2"), 0x8E);
  EXPECT_EQ(ActionCodeByName("Offset"), 0xFF);
  EXPECT_EQ(ActionCodeByName("Nope"), -1);
  int known = 0;
  // Exactly 102 of the 256 byte values produce an action. The round-trip test iterates over those
  // same codes.
  for (int c = 0; c < 256; ++c) known += CreateActionByCode(static_cast<std::uint8_t>(c)) != nullptr;
  EXPECT_EQ(known, 102);

  TSWFActionByteCode raw;
  // Hex input is accepted in either case and written back uppercase. Non-hex text throws
  // std::invalid_argument.
  raw.SetHexString("0aFF10");
  EXPECT_EQ(raw.GetHexString(), "0AFF10");
  EXPECT_THROW(raw.SetHexString("zz"), std::invalid_argument);
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

// Random record soup: the reader either rejects it with a format error or reads actions that
// write back to exactly the bytes read.
TEST(ActionReading, RandomBytesFailCleanlyOrWriteBackUnchanged) {
  // A linear congruential generator with a fixed seed keeps every round reproducible. Only the
  // upper 16 bits are used, since the low bits of such a generator repeat with short periods.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 16; };
  // A mix of known short and long codes, the two pseudo-codes and two unknown codes, so records of
  // every kind meet one another.
  const std::uint8_t codes[] = {0x07, 0x26, 0x81, 0x83, 0x8A, 0x8B, 0x8C, 0x8D, 0x87, 0x88, 0x94, 0x96,
                                0x99, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0x8E, 0x8F, 0xFE, 0xFF, 0x01, 0xC3};
  int read = 0, rejected = 0;
  for (int round = 0; round < 20000; ++round) {
    Bytes bytes;
    const int records = 1 + next() % 6;
    for (int r = 0; r < records; ++r) {
      std::uint8_t code = codes[next() % std::size(codes)];
      bytes.push_back(code);
      // Codes below 0x80 have no length field or body.
      if (code < 0x80) continue;
      std::uint16_t len = next() % 12;
      bytes.push_back(static_cast<std::uint8_t>(len));
      bytes.push_back(0);
      // About a quarter of body bytes are zero so that strings end inside their records often
      // enough for some soups to parse.
      for (int i = 0; i < len; ++i) bytes.push_back(next() % 4 == 0 ? 0 : static_cast<std::uint8_t>(next()));
    }
    // The end code closes each soup, so a successful read must write back with ToBytes(true).
    bytes.push_back(0);
    try {
      TSWFActionList list = ReadList(bytes);
      ++read;
      // ASSERT stops at the first round that does not write back, and reports its number.
      ASSERT_EQ(list.ToBytes(true), bytes) << "round " << round;
    } catch (const ESWFFormatError&) {
      ++rejected;
    }
  }
  // Both counts must be large, so the generator keeps exercising both the accept path and the
  // reject path.
  EXPECT_GT(read, 1000);
  EXPECT_GT(rejected, 1000);
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

// A branch added to a script read from a file, linked to a label the reader placed, gets the
// right distance (not 0).
TEST(ActionLabels, NewBranchToReadLabelResolves) {
  Bytes loop = {0x07, 0x99, 0x02, 0x00, 0xFA, 0xFF, 0x00};  // Stop; Jump back to Stop
  TSWFActionList list = ReadList(loop);
  // Item 0 is the marker the reader inserted for the Jump's backward target.
  auto label = std::dynamic_pointer_cast<TSWFOffsetMarker>(list.Item(0));
  ASSERT_TRUE(label);
  // The label comes back with IsUsing false, yet a new branch linked to it must still get its real
  // distance.
  EXPECT_FALSE(label->IsUsing);
  list.Add<TSWFActionIf>().SetJumpLabel(label);
  Bytes b = list.ToBytes(false);
  // Stop (1) and Jump (5) put the new If at 6..10. Its offset is 0-11=-11, which is 0xFFF5 and
  // stored as F5 FF.
  EXPECT_EQ(Bytes(b.end() - 5, b.end()), (Bytes{0x9D, 0x02, 0x00, 0xF5, 0xFF}));  // -11
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

// A long script with a branch around every statement reads back with all its labels and writes
// the same bytes (and the label placement stays linear: this takes milliseconds).
TEST(ActionReading, LongScriptWithManyBranches) {
  // 20000 If/Push/Pop groups, each with its own forward label. Every thousand groups also get a
  // top marker and a Jump back to it, so each backward Jump spans one thousand groups.
  TSWFActionList list;
  std::shared_ptr<TSWFOffsetMarker> top;
  for (int i = 0; i < 20000; ++i) {
    if (i % 1000 == 0) top = list.AddMarker();
    auto& iff = list.Add<TSWFActionIf>();
    list.Add<TSWFActionPush>().AddValue(i);
    list.Add<TSWFActionPop>();
    list.Add(iff.JumpLabel());
    if (i % 1000 == 999) list.Add<TSWFActionJump>().SetJumpLabel(top);
  }
  const Bytes bytes = list.ToBytes();
  TSWFActionList read = ReadList(bytes);
  // Equal counts mean the reader placed one marker for each label written, no more and no fewer.
  EXPECT_EQ(read.Count(), list.Count());
  EXPECT_EQ(read.ToBytes(), bytes);
}

}  // namespace
}  // namespace glint
