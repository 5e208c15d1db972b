// Small programs assembled through the action list API, written as one-frame movies with the
// trace lines a player must print. Each movie is also read back here: its script must decode into
// the same actions and write the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "swf/core/SWFStream.h"
#include "swf/tags/ActionTags.h"
#include "swf/tags/ControlTags.h"
#include "swf/tags/DisplayListTags.h"
#include "swf/tags/SpriteButtonTags.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;
using L = TSWFActionList;

// ---- assembling helpers ---------------------------------------------------------------------

void Push(L& l, std::initializer_list<TPushVariant> values) {
  // All values go into one Push action, in the given order.
  auto& p = l.Add<TSWFActionPush>();
  for (const auto& v : values) p.AddValue(v);
}
// The value is typed as a register, so the player reads that register instead of pushing the
// number.
void PushReg(L& l, int reg) { l.Add<TSWFActionPush>().AddValue(reg, TSWFValueType::Register); }
// Trace pops the top value and prints it, so these helpers are used with one value.
void Trace(L& l, std::initializer_list<TPushVariant> values) {
  Push(l, values);
  l.Add<TSWFActionTrace>();
}
// Pushes the arguments in call order (last argument first on the stack), then calls.
void CallFunction(L& l, const char* name, std::initializer_list<TPushVariant> args) {
  auto& p = l.Add<TSWFActionPush>();
  // Order on the stack: arguments last to first, then the count, then the name on top, which
  // CallFunction pops first. Example: sub(10, 4) pushes 4, 10, 2, "sub".
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) p.AddValue(*it);
  p.AddValue(static_cast<int>(args.size()));
  p.AddValue(name);
  l.Add<TSWFActionCallFunction>();
}

// ---- a one-frame movie ----------------------------------------------------------------------

class TTestMovie : public TBasedSWFStream {
 public:
  explicit TTestMovie(std::uint8_t version) : TBasedSWFStream(0, 0, 200, 100, 12, TSystemCoord::Pixels) {
    // The version is set after construction, 8 for most programs and 4 for swf4_variables.
    SetVersion(version);
  }
  // A one-frame movie needs no frame mapping or resource moves, so these overrides do nothing.
  int FrameIndex(int) override { return 0; }
  void MakeStream() override {}
  void MoveResource(int, int, int) override {}

  // Each tag is written straight into the body stream, so tags appear in the order Add is called.
  void Add(TSWFObject& tag) {
    TBitsEngine be(GetBodyStream());
    tag.WriteToStream(be);
  }
  // ShowFrame closes the single frame holding every tag added so far, and End closes the tag list.
  // The frame count is set before the header is written by SaveToStream.
  Bytes Finish() {
    TSWFShowFrame show;
    TSWFEnd end;
    Add(show);
    Add(end);
    SetFrameCount(1);
    TMemoryStream out;
    SaveToStream(out);
    return out.Bytes();
  }
};

// Only `"` and `\` are escaped; the trace lines used here hold no control characters.
std::string JsonString(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r.push_back('\\');
    r.push_back(c);
  }
  return r + "\"";
}

// Next to the movie goes an expectation such as {"trace": ["6", "-1"]}, the lines a player must
// print in order.
void WriteMovie(const std::string& name, const Bytes& swf, const std::vector<std::string>& trace) {
  test::WriteOutput(name, swf);
  std::string json = "{\"trace\": [";
  for (std::size_t i = 0; i < trace.size(); ++i) json += (i ? ", " : "") + JsonString(trace[i]);
  test::WriteExpect(name, json + "]}");
}

// ---- the programs ---------------------------------------------------------------------------

struct TProgram {
  const char* Name;
  std::function<void(L&)> Build;
  std::vector<std::string> Trace;
  // Programs that use no later actions set 4.
  std::uint8_t Version = 8;
};

const TProgram kPrograms[] = {
    {"trace_values",
     [](L& l) {
       Trace(l, {"hello"});
       Trace(l, {42});
       Trace(l, {-7});
       Trace(l, {3.5});
       Trace(l, {1.5f});
       Trace(l, {true});
       Trace(l, {nullptr});
       Trace(l, {TPushVariant()});
     },
     {"hello", "42", "-7", "3.5", "1.5", "true", "null", "undefined"}},
    {"arithmetic",
     [](L& l) {
       // Binary actions pop the top two values and use the lower one as the left operand. So 6*7 =
       // 42, 10-4 = 6, 7/2 = 3.5 and 7%3 = 1.
       Push(l, {6, 7});
       l.Add<TSWFActionMultiply>();
       l.Add<TSWFActionTrace>();
       Push(l, {10, 4});
       l.Add<TSWFActionSubtract>();
       l.Add<TSWFActionTrace>();
       Push(l, {7, 2});
       l.Add<TSWFActionDivide>();
       l.Add<TSWFActionTrace>();
       Push(l, {7, 3});
       l.Add<TSWFActionModulo>();
       l.Add<TSWFActionTrace>();
       // 3 000 000 000 does not fit the integer field and goes out as a double.
       auto& big = l.Add<TSWFActionPush>();
       big.AddValue(3000000000u);
       big.AddValue(1);
       l.Add<TSWFActionAdd2>();
       l.Add<TSWFActionTrace>();
       // ToInteger turns 2.75 into 2, and Increment makes it 3.
       Push(l, {2.75});
       l.Add<TSWFActionToInteger>();
       l.Add<TSWFActionIncrement>();
       l.Add<TSWFActionTrace>();
     },
     {"42", "6", "3.5", "1", "3000000001", "3"}},
    {"string_ops",
     [](L& l) {
       Push(l, {"foo", "bar"});
       l.Add<TSWFActionStringAdd>();
       l.Add<TSWFActionTrace>();
       Push(l, {"hello"});
       l.Add<TSWFActionStringLength>();
       l.Add<TSWFActionTrace>();
       // The stack holds string, index and count. Per the expected "bcd", index 2 starts at the
       // second character.
       Push(l, {"abcdef", 2, 3});
       l.Add<TSWFActionStringExtract>();
       l.Add<TSWFActionTrace>();
       Push(l, {"A"});
       l.Add<TSWFActionCharToAscii>();
       l.Add<TSWFActionTrace>();
       Push(l, {66});
       l.Add<TSWFActionAsciiToChar>();
       l.Add<TSWFActionTrace>();
       // Add2 with a string operand concatenates into "x1", and TypeOf gives "string".
       Push(l, {"x", 1});
       l.Add<TSWFActionAdd2>();
       l.Add<TSWFActionTypeOf>();
       l.Add<TSWFActionTrace>();
     },
     {"foobar", "5", "bcd", "65", "B", "string"}},
    {"loop_if_jump",
     [](L& l) {
       Push(l, {"i", 0});
       l.Add<TSWFActionSetVariable>();
       auto top = l.AddMarker("loop");
       Push(l, {"i"});
       l.Add<TSWFActionGetVariable>();
       Push(l, {3});
       // i < 3 is negated, so If branches to the exit once i reaches 3. The loop traces 0, 1 and
       // 2, then "done".
       l.Add<TSWFActionLess2>();
       l.Add<TSWFActionNot>();
       auto& exit = l.Add<TSWFActionIf>();
       Push(l, {"i"});
       l.Add<TSWFActionGetVariable>();
       l.Add<TSWFActionTrace>();
       // The lower "i" names the variable SetVariable writes, and the upper one is read,
       // incremented and stored.
       Push(l, {"i", "i"});
       l.Add<TSWFActionGetVariable>();
       l.Add<TSWFActionIncrement>();
       l.Add<TSWFActionSetVariable>();
       l.Add<TSWFActionJump>().SetJumpLabel(top);
       l.Add(exit.JumpLabel());
       Trace(l, {"done"});
     },
     {"0", "1", "2", "done"}},
    {"define_function",
     [](L& l) {
       // The body runs from the DefineFunction to its EndLabel, which marks where the function
       // ends.
       auto& f = l.Add<TSWFActionDefineFunction>();
       f.FunctionName = "sub";
       f.Params = {"a", "b"};
       Push(l, {"a"});
       l.Add<TSWFActionGetVariable>();
       Push(l, {"b"});
       l.Add<TSWFActionGetVariable>();
       l.Add<TSWFActionSubtract>();
       l.Add<TSWFActionReturn>();
       l.Add(f.EndLabel());
       // 10 - 4 = 6 and 1 - 2 = -1, matching the expected trace.
       CallFunction(l, "sub", {10, 4});
       l.Add<TSWFActionTrace>();
       CallFunction(l, "sub", {1, 2});
       l.Add<TSWFActionTrace>();
     },
     {"6", "-1"}},
    {"define_function2_registers",
     [](L& l) {
       // Parameters live in registers 1 and 2. Suppressing this, arguments and super keeps those
       // registers for the parameters.
       auto& f = l.Add<TSWFActionDefineFunction2>();
       f.FunctionName = "mul";
       f.AddParam("x", 1);
       f.AddParam("y", 2);
       f.RegisterCount = 3;
       f.SuppressThis = f.SuppressArguments = f.SuppressSuper = true;
       PushReg(l, 1);
       PushReg(l, 2);
       l.Add<TSWFActionMultiply>();
       l.Add<TSWFActionReturn>();
       l.Add(f.EndLabel());
       // arguments preloaded into register 1, the parameter in register 2.
       auto& g = l.Add<TSWFActionDefineFunction2>();
       g.FunctionName = "count";
       g.AddParam("a", 2);
       g.RegisterCount = 3;
       g.PreloadArguments = true;
       g.SuppressThis = g.SuppressSuper = true;
       PushReg(l, 1);
       Push(l, {"length"});
       l.Add<TSWFActionGetMember>();
       PushReg(l, 2);
       l.Add<TSWFActionAdd2>();
       l.Add<TSWFActionReturn>();
       l.Add(g.EndLabel());
       CallFunction(l, "mul", {6, 7});
       l.Add<TSWFActionTrace>();
       // arguments.length is 3 and a is 10, so the result is 13.
       CallFunction(l, "count", {10, 20, 30});
       l.Add<TSWFActionTrace>();
     },
     {"42", "13"}},
    {"with_block",
     [](L& l) {
       // NewObject pops the class name "Object" and the argument count 0. The new object is stored
       // in obj.
       Push(l, {"obj", 0, "Object"});
       l.Add<TSWFActionNewObject>();
       l.Add<TSWFActionSetVariable>();
       Push(l, {"obj"});
       l.Add<TSWFActionGetVariable>();
       Push(l, {"x", "inside"});
       l.Add<TSWFActionSetMember>();
       Push(l, {"obj"});
       l.Add<TSWFActionGetVariable>();
       // With pops obj and makes it the scope until its end label, so "x" resolves to obj.x, and
       // "after" runs outside it.
       auto& w = l.Add<TSWFActionWith>();
       Push(l, {"x"});
       l.Add<TSWFActionGetVariable>();
       l.Add<TSWFActionTrace>();
       l.Add(w.EndLabel());
       Trace(l, {"after"});
     },
     {"inside", "after"}},
    {"try_catch_finally",
     [](L& l) {
       // TryLabel ends the try body, CatchLabel ends the catch body and FinallyLabel ends the
       // finally body. The thrown "oops" is bound to the variable e.
       auto& t = l.Add<TSWFActionTry>();
       t.CatchBlockFlag = t.FinallyBlockFlag = true;
       t.CatchName = "e";
       Trace(l, {"try"});
       Push(l, {"oops"});
       l.Add<TSWFActionThrow>();
       l.Add(t.TryLabel());
       Push(l, {"caught "});
       Push(l, {"e"});
       l.Add<TSWFActionGetVariable>();
       l.Add<TSWFActionStringAdd>();
       l.Add<TSWFActionTrace>();
       l.Add(t.CatchLabel());
       Trace(l, {"finally"});
       l.Add(t.FinallyLabel());
       Trace(l, {"after"});
     },
     {"try", "caught oops", "finally", "after"}},
    {"try_register_no_throw",
     [](L& l) {
       // The body does not throw, so the catch is skipped but the finally runs. The second try has
       // no finally block, and its thrown 5 lands in register 2.
       auto& t = l.Add<TSWFActionTry>();
       t.CatchBlockFlag = t.FinallyBlockFlag = t.CatchInRegisterFlag = true;
       t.CatchRegister = 1;
       Trace(l, {"body"});
       l.Add(t.TryLabel());
       Trace(l, {"not reached"});
       l.Add(t.CatchLabel());
       Trace(l, {"cleanup"});
       l.Add(t.FinallyLabel());
       auto& t2 = l.Add<TSWFActionTry>();
       t2.CatchBlockFlag = t2.CatchInRegisterFlag = true;
       t2.CatchRegister = 2;
       Push(l, {5});
       l.Add<TSWFActionThrow>();
       l.Add(t2.TryLabel());
       PushReg(l, 2);
       l.Add<TSWFActionTrace>();
       l.Add(t2.CatchLabel());
     },
     {"body", "cleanup", "5"}},
    {"wait_for_frame",
     [](L& l) {
       // Frame 0 is loaded, so the next two actions (the Push and Trace of "loaded") are not
       // skipped. WaitForFrame2 takes its frame, 1, from the stack.
       auto& w = l.Add<TSWFActionWaitForFrame>();
       w.Frame = 0;
       w.SkipCount = 2;
       Trace(l, {"loaded"});
       Push(l, {1});
       l.Add<TSWFActionWaitForFrame2>().SkipCount = 2;
       Trace(l, {"loaded too"});
       Trace(l, {"end"});
     },
     {"loaded", "loaded too", "end"}},
    {"get_url",
     [](L& l) {
       Trace(l, {"before"});
       // GetURL2 pops the target and the URL. The surrounding traces show the script keeps running
       // after both URL actions.
       Push(l, {"fscommand:glintnoop", ""});
       l.Add<TSWFActionGetURL2>();
       auto& g = l.Add<TSWFActionGetUrl>();
       g.URL = "fscommand:glintnoop2";
       Trace(l, {"after"});
     },
     {"before", "after"}},
    {"constant_pool",
     [](L& l) {
       l.Add<TSWFActionConstantPool>().Constants = {"hello", "world", "msg"};
       auto& set = l.Add<TSWFActionPush>();
       // Index 2 is "msg" and index 0 is "hello", so msg = "hello". Then msg is read back, and
       // Constant16 index 1 pushes "world".
       set.AddValue(2, TSWFValueType::Constant8);
       set.AddValue(0, TSWFValueType::Constant8);
       l.Add<TSWFActionSetVariable>();
       l.Add<TSWFActionPush>().AddValue(2, TSWFValueType::Constant8);
       l.Add<TSWFActionGetVariable>();
       l.Add<TSWFActionTrace>();
       l.Add<TSWFActionPush>().AddValue(1, TSWFValueType::Constant16);
       l.Add<TSWFActionTrace>();
     },
     {"hello", "world"}},
    {"objects_and_methods",
     [](L& l) {
       // InitArray pops the count 3 and then the elements, giving [1, 2, 3]. CallMethod pops
       // "join", arr, the count 1 and "-", and yields "1-2-3".
       Push(l, {"arr", 3, 2, 1, 3});
       l.Add<TSWFActionInitArray>();
       l.Add<TSWFActionSetVariable>();
       Push(l, {"-", 1, "arr"});
       l.Add<TSWFActionGetVariable>();
       Push(l, {"join"});
       l.Add<TSWFActionCallMethod>();
       l.Add<TSWFActionTrace>();
       // InitObject pops the count 2 and then value/name pairs, so a = 5 and b = "six".
       // PushDuplicate keeps the object for the second GetMember.
       Push(l, {"a", 5, "b", "six", 2});
       l.Add<TSWFActionInitObject>();
       l.Add<TSWFActionPushDuplicate>();
       Push(l, {"b"});
       l.Add<TSWFActionGetMember>();
       l.Add<TSWFActionTrace>();
       Push(l, {"a"});
       l.Add<TSWFActionGetMember>();
       l.Add<TSWFActionTrace>();
     },
     {"1-2-3", "six", "5"}},
    {"bits_and_comparisons",
     [](L& l) {
       Push(l, {12, 10});
       l.Add<TSWFActionBitAnd>();
       l.Add<TSWFActionTrace>();
       Push(l, {5, 3});
       l.Add<TSWFActionBitXor>();
       l.Add<TSWFActionTrace>();
       Push(l, {1, 4});
       l.Add<TSWFActionBitLShift>();
       l.Add<TSWFActionTrace>();
       // -16 as 32 bits shifted right by 28 without sign fill gives 15. StrictEquals compares
       // types as well, so 1 and "1" are unequal.
       Push(l, {-16, 28});
       l.Add<TSWFActionBitURShift>();
       l.Add<TSWFActionTrace>();
       Push(l, {5, 3});
       l.Add<TSWFActionGreater>();
       l.Add<TSWFActionTrace>();
       Push(l, {1, "1"});
       l.Add<TSWFActionStrictEquals>();
       l.Add<TSWFActionTrace>();
     },
     {"8", "6", "16", "15", "true", "false"}},
    {"registers_and_stack",
     [](L& l) {
       Push(l, {5});
       // StoreRegister copies the top value without popping it, so the Pop that follows clears the
       // stack.
       l.Add<TSWFActionStoreRegister>().RegisterNumber = 0;
       l.Add<TSWFActionPop>();
       PushReg(l, 0);
       l.Add<TSWFActionTrace>();
       Push(l, {"a", "b"});
       // The swap turns "a", "b" into "b", "a", so StringAdd gives "ba".
       l.Add<TSWFActionStackSwap>();
       l.Add<TSWFActionStringAdd>();
       l.Add<TSWFActionTrace>();
       Push(l, {4});
       l.Add<TSWFActionPushDuplicate>();
       l.Add<TSWFActionMultiply>();
       l.Add<TSWFActionTrace>();
     },
     {"5", "ba", "16"}},
    {"swf4_variables",
     [](L& l) {
       Push(l, {"x", "3"});
       l.Add<TSWFActionSetVariable>();
       Push(l, {"x"});
       l.Add<TSWFActionGetVariable>();
       l.Add<TSWFActionTrace>();
     },
     {"3"},
     4},
};

TEST(ActionPrograms, PlayAsMoviesAndReadBack) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.Name);
    TSWFDoAction tag;
    program.Build(tag.Actions());
    // The actions may not need a newer version than the movie declares.
    EXPECT_LE(tag.MinVersion(), program.Version);
    const Bytes tagBytes = tag.ToBytes();

    TTestMovie movie(program.Version);
    movie.Add(tag);
    WriteMovie(std::string("actions_") + program.Name + ".swf", movie.Finish(), program.Trace);

    // Read the body back: every record decodes to a known action, and writes the same bytes.
    const std::size_t header = tagBytes.size() - tag.BodySize;
    TMemoryStream in(Bytes(tagBytes.begin() + static_cast<std::ptrdiff_t>(header), tagBytes.end()));
    TBitsEngine be(in);
    // Reading is limited to the body, so an action that reads too far fails instead of running
    // past the tag.
    TReadLimitScope limit(be, tag.BodySize);
    TSWFDoAction read;
    read.BodySize = tag.BodySize;
    read.ReadFromStream(be);
    for (const auto& a : read.Actions()) EXPECT_NE(a->ActionCode, kActionByteCode) << a->Name();
    // Writing the decoded actions again must give the original bytes exactly.
    EXPECT_EQ(read.ToBytes(), tagBytes);
  }
}

// An initialisation script of a sprite runs before the frame script.
TEST(ActionPrograms, InitActionRunsBeforeFrameScript) {
  TTestMovie movie(8);
  TSWFDefineSprite sprite;
  sprite.SpriteId = 1;  // one empty frame
  sprite.FrameCount = 1;
  sprite.AddTag(std::make_unique<TSWFShowFrame>());
  movie.Add(sprite);
  TSWFDoInitAction init;
  // SpriteID ties the script to sprite 1, and the expected trace shows it running before the
  // frame's DoAction.
  init.SpriteID = 1;
  Trace(init.Actions(), {"init"});
  movie.Add(init);
  TSWFDoAction frame;
  Trace(frame.Actions(), {"frame"});
  movie.Add(frame);
  WriteMovie("actions_init_action.swf", movie.Finish(), {"init", "frame"});
  // After the two-byte short tag header, the body begins with the sprite id, whose low byte must
  // be 1.
  EXPECT_EQ(init.ToBytes()[2], 0x01);
}

}  // namespace
}  // namespace glint
