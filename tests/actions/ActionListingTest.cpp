// The listing printer: built lists and lists read back from bytes print as readable text, with
// labels named in list order and block bodies indented.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "swf/tags/ActionListing.h"
#include "swf/tags/ActionTags.h"

namespace glint {
namespace {

using L = TSWFActionList;

// Returns the added Push by reference, so values can be filled in after it sits in the list.
TSWFActionPush& Push(L& l) { return l.Add<TSWFActionPush>(); }

// One table row: a name for SCOPED_TRACE, a builder that fills an empty list, and the complete
// expected listing.
struct TListingCase {
  const char* Name;
  std::function<void(L&)> Build;
  const char* Expected;
};

const TListingCase kCases[] = {
    {"push values of every kind",
     [](L& l) {
       // Integers print bare and doubles with ".0" when whole. Floats get an "f" suffix. Strings
       // are quoted with `"`, `\` and newline escaped. nullptr and monostate print as null and
       // undefined.
       auto& p = Push(l);
       p.AddValue(std::int64_t{5});
       p.AddValue(5.0);
       p.AddValue(0.1);
       p.AddValue(1.5f);
       p.AddValue("a \"q\"\\\n");
       p.AddValue(true);
       p.AddValue(false);
       p.AddValue(TPushVariant(nullptr));
       p.AddValue(std::monostate{});
       // A register value prints as "r" plus its number, and a constant index as "c" plus the
       // index.
       p.AddValue(std::int64_t{3}, TSWFValueType::Register);
       p.AddValue(std::int64_t{0}, TSWFValueType::Constant8);
       p.AddValue(-1e21);
       p.AddValue(std::nan(""));
     },
     "Push 5 5.0 0.1 1.5f \"a \\\"q\\\"\\\\\\n\" true false null undefined r3 c0 -1e+21 NaN\n"},
    {"constants named once a pool precedes them",
     [](L& l) {
       // A constant pushed before any pool prints bare. After the pool, an index inside it gains
       // ":" and the text, so c1 is "b". c7 lies beyond the two constants and stays bare.
       // Constant16 prints like Constant8.
       Push(l).AddValue(std::int64_t{1}, TSWFValueType::Constant8);
       auto& pool = l.Add<TSWFActionConstantPool>();
       pool.Constants = {"a", "b"};
       auto& p = Push(l);
       p.AddValue(std::int64_t{1}, TSWFValueType::Constant8);
       p.AddValue(std::int64_t{0}, TSWFValueType::Constant16);
       p.AddValue(std::int64_t{7}, TSWFValueType::Constant8);
       l.Add<TSWFActionGetVariable>();
     },
     "Push c1\nConstantPool \"a\" \"b\"\nPush c1:\"b\" c0:\"a\" c7\nGetVariable\n"},
    {"branches to labels, forward and backward",
     [](L& l) {
       // Labels are numbered in the order they appear in the list, not the order they were made.
       // The marker comes first and so is L1, and the If target comes later as L2.
       auto top = l.AddMarker();
       auto& iff = l.Add<TSWFActionIf>();
       l.Add<TSWFActionJump>().SetJumpLabel(top);
       // Placing the If's label here makes it the forward branch target.
       l.Add(iff.JumpLabel());
       l.Add<TSWFActionStop>();
     },
     "L1:\nIf L2\nJump L1\nL2:\nStop\n"},
    {"function bodies indented to their end label",
     [](L& l) {
       // g's end label is placed before f's, so g ends at L1 and f at L2. Each open body adds two
       // spaces, and its end label prints at the enclosing depth.
       auto& f = l.Add<TSWFActionDefineFunction2>();
       f.FunctionName = "f";
       // A parameter with register 0 prints as its bare name; one with a nonzero register prints
       // as "x=r2".
       f.AddParam("x", 2);
       f.AddParam("y", 0);
       f.RegisterCount = 3;
       f.PreloadThis = true;
       f.SuppressArguments = f.SuppressSuper = true;
       // An unnamed function prints its name as "".
       auto& g = l.Add<TSWFActionDefineFunction>();
       g.Params = {"a", "b"};
       l.Add<TSWFActionReturn>();
       l.Add(g.EndLabel());
       Push(l).AddValue(std::int64_t{2}, TSWFValueType::Register);
       l.Add<TSWFActionReturn>();
       l.Add(f.EndLabel());
       l.Add<TSWFActionPop>();
     },
     "DefineFunction2 \"f\" (x=r2, y) regs 3 preload this suppress arguments super, end L2\n"
     "  DefineFunction \"\" (a, b), end L1\n"
     "    Return\n"
     "  L1:\n"
     "  Push r2\n"
     "  Return\n"
     "L2:\n"
     "Pop\n"},
    {"with and try blocks",
     [](L& l) {
       // The try's three labels come before the With's end label, so they are L1 to L3 and the
       // With's end is L4.
       auto& w = l.Add<TSWFActionWith>();
       auto& t = l.Add<TSWFActionTry>();
       t.CatchBlockFlag = t.FinallyBlockFlag = true;
       t.CatchName = "e";
       l.Add<TSWFActionThrow>();
       l.Add(t.TryLabel());
       l.Add<TSWFActionPop>();
       l.Add(t.CatchLabel());
       l.Add<TSWFActionStop>();
       l.Add(t.FinallyLabel());
       l.Add(w.EndLabel());
     },
     "With, end L4\n"
     "  Try catch \"e\" finally, try L1 catch L2 finally L3\n"
     "    Throw\n"
     "    L1:\n"
     "    Pop\n"
     "    L2:\n"
     "    Stop\n"
     "  L3:\n"
     "L4:\n"},
    {"actions with fields",
     [](L& l) {
       l.Add<TSWFActionGotoFrame>().Frame = 4;
       auto& u = l.Add<TSWFActionGetUrl>();
       u.URL = "FSCommand:quit";
       // An empty target is still printed, as "".
       u.Target = "";
       auto& w = l.Add<TSWFActionWaitForFrame>();
       w.Frame = 9;
       w.SkipCount = 1;
       l.Add<TSWFActionSetTarget>().TargetName = "/clip";
       l.Add<TSWFActionGoToLabel>().Label = "intro";
       l.Add<TSWFActionWaitForFrame2>().SkipCount = 2;
       auto& g = l.Add<TSWFActionGetURL2>();
       // Per the expected text, method 2 prints as POST, and LoadTargetFlag adds "target".
       g.SendVarsMethod = 2;
       g.LoadTargetFlag = true;
       auto& g2 = l.Add<TSWFActionGotoFrame2>();
       g2.PlayFlag = true;
       g2.SceneBiasFlag = true;
       g2.SceneBias = 3;
       l.Add<TSWFActionStoreRegister>().RegisterNumber = 1;
       auto& raw = l.Add<TSWFActionByteCode>();
       // Raw bytes print as uppercase hex without separators.
       raw.Data = {0xAB, 0x01};
     },
     "GotoFrame 4\nGetURL \"FSCommand:quit\" \"\"\nWaitForFrame 9 skip 1\nSetTarget \"/clip\"\n"
     "GoToLabel \"intro\"\nWaitForFrame2 skip 2\nGetURL2 POST target\nGotoFrame2 play bias 3\n"
     "StoreRegister r1\nBytes AB01\n"},
    {"unlinked branches show their stored offsets and sizes",
     [](L& l) {
       // Actions without labels show their stored numbers. A positive offset gets "+", and a With
       // shows its size after "end".
       l.Add<TSWFActionJump>().SetBranchOffset(-5);
       l.Add<TSWFActionIf>().SetBranchOffset(12);
       l.Add<TSWFActionWith>().SetSize(7);
     },
     "Jump -5\nIf +12\nWith, end 7\n"},
};

TEST(ActionListing, Table) {
  // Each case builds into a fresh list, so label numbering starts again at L1.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    L list;
    c.Build(list);
    EXPECT_EQ(ActionListing(list), c.Expected);
  }
}

TEST(ActionListing, ListReadFromBytesMatchesTheListWritten) {
  // A loop with a function inside: written, read back, listed the same way (the reader names its
  // labels, the listing renames them in list order).
  L list;
  auto& pool = list.Add<TSWFActionConstantPool>();
  pool.Constants = {"i"};
  // The marker's name "loop" does not appear in the listing, which prints it as L1.
  auto top = list.AddMarker("loop");
  auto& p = Push(list);
  p.AddValue(std::int64_t{0}, TSWFValueType::Constant8);
  list.Add<TSWFActionGetVariable>();
  auto& exit = list.Add<TSWFActionIf>();
  auto& f = list.Add<TSWFActionDefineFunction>();
  f.FunctionName = "g";
  list.Add<TSWFActionStop>();
  list.Add(f.EndLabel());
  list.Add<TSWFActionJump>().SetJumpLabel(top);
  list.Add(exit.JumpLabel());
  const std::string expected =
      "ConstantPool \"i\"\nL1:\nPush c0:\"i\"\nGetVariable\nIf L3\nDefineFunction \"g\" (), end L2\n"
      "  Stop\nL2:\nJump L1\nL3:\n";
  EXPECT_EQ(ActionListing(list), expected);

  std::vector<std::uint8_t> bytes = list.ToBytes(false);
  TMemoryStream in(bytes);
  TBitsEngine be(in);
  L read;
  // The reader is limited to the written size and names its own labels. The listing must still
  // match, because numbering follows list order.
  ReadActionList(be, read, bytes.size());
  EXPECT_EQ(ActionListing(read), expected);

  TActionListingOptions bare;
  // Without constant text the push prints as "c0" alone, and IndentWidth 4 indents the function
  // body four spaces.
  bare.ShowConstantText = false;
  bare.IndentWidth = 4;
  EXPECT_NE(ActionListing(read, bare).find("Push c0\n"), std::string::npos);
  EXPECT_NE(ActionListing(read, bare).find("\n    Stop\n"), std::string::npos);
}

TEST(ActionListing, ActionTextWithoutLabels) {
  // A lone action prints without list context: a branch shows its raw offset, and a constant shows
  // no pool text.
  TSWFActionJump j;
  j.SetBranchOffset(3);
  EXPECT_EQ(ActionText(j), "Jump +3");
  TSWFActionAdd2 add;
  EXPECT_EQ(ActionText(add), "Add2");
  TSWFActionPush p;
  p.AddValue(std::int64_t{0}, TSWFValueType::Constant8);
  EXPECT_EQ(ActionText(p), "Push c0");
}

}  // namespace
}  // namespace glint
