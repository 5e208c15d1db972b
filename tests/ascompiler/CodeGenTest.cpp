// Code generation tables: source text and the action listing it compiles to.
#include <gtest/gtest.h>

#include <string>

#include "ActionScript_Compiler/Compiler.h"
#include "swf/tags/ActionListing.h"

namespace glint::as {
namespace {

struct GenCase {
  const char* Source;
  int Version;
  const char* Listing;  // without the constant pool line
};

std::string Compile(const std::string& text, int version) {
  TCompileOptions options;
  options.SwfVersion = version;
  TActionScriptCompiler compiler(options);
  TSWFActionList list;
  compiler.CompileScript(text, "", list);
  std::string listing = ActionListing(list);
  if (listing.rfind("ConstantPool", 0) == 0) listing.erase(0, listing.find('\n') + 1);
  return listing;
}

TEST(CodeGenTest, ExpressionsAndAssignments) {
  const GenCase cases[] = {
      {"trace(\"hi\");", 8,
       "Push c0:\"hi\"\nTrace\n"},
      {"x = a + 1;", 8,
       "Push c0:\"x\" c1:\"a\"\nGetVariable\nPush 1\nAdd2\nSetVariable\n"},
      // ">" keeps the left operand first from SWF 6 on; SWF 5 swaps the operands on the stack.
      {"x = f() > g();", 8,
       "Push c0:\"x\" 0 c1:\"f\"\nCallFunction\nPush 0 c2:\"g\"\nCallFunction\nGreater\n"
       "SetVariable\n"},
      {"x = a > b;", 5,
       "Push c0:\"x\" c1:\"a\"\nGetVariable\nPush c2:\"b\"\nGetVariable\nStackSwap\nLess2\n"
       "SetVariable\n"},
      {"x = a <= b;", 6,
       "Push c0:\"x\" c1:\"a\"\nGetVariable\nPush c2:\"b\"\nGetVariable\nGreater\nNot\nSetVariable\n"},
      {"o.p += f();", 8,
       "Push c0:\"o\"\nGetVariable\nPush c1:\"p\" c0:\"o\"\nGetVariable\nPush c1:\"p\"\nGetMember\n"
       "Push 0 c2:\"f\"\nCallFunction\nAdd2\nSetMember\n"},
      // The object of a compound assignment is evaluated once.
      {"f().p += 1;", 8,
       "Push 0 c0:\"f\"\nCallFunction\nPushDuplicate\nPush c1:\"p\"\nGetMember\nPush 1\nAdd2\n"
       "Push c1:\"p\"\nStackSwap\nSetMember\n"},
      {"i++;", 8,
       "Push c0:\"i\" c0:\"i\"\nGetVariable\nIncrement\nSetVariable\n"},
      {"x = y = 2;", 8,
       "Push c0:\"x\" c1:\"y\" 2\nStoreRegister r0\nSetVariable\nPush r0\nSetVariable\n"},
      {"x = a && b;", 8,
       "Push c0:\"x\" c1:\"a\"\nGetVariable\nPushDuplicate\nNot\nIf L1\nPop\nPush c2:\"b\"\n"
       "GetVariable\nL1:\nSetVariable\n"},
      {"x = {a: f(), b: g()};", 8,
       "Push c0:\"x\" c1:\"a\" 0 c2:\"f\"\nCallFunction\nPush c3:\"b\" 0 c4:\"g\"\nCallFunction\n"
       "Push 2\nInitObject\nSetVariable\n"},
      {"x = [1, , 3];", 8,
       "Push c0:\"x\" 3 undefined 1 3\nInitArray\nSetVariable\n"},
      // new Array(n) goes through the Array constructor, which makes n empty slots.
      {"a = new Array(5);", 8,
       "Push c0:\"a\" 5 1 c1:\"Array\"\nNewObject\nSetVariable\n"},
      {"a = new p.C();", 8,
       "Push c0:\"a\" 0 c1:\"p\"\nGetVariable\nPush c2:\"C\"\nNewMethod\nSetVariable\n"},
      {"delete o.p;", 8,
       "Push c0:\"o\"\nGetVariable\nPush c1:\"p\"\nDelete\nPop\n"},
      {"x = typeof y;", 8,
       "Push c0:\"x\" c1:\"y\"\nGetVariable\nTypeOf\nSetVariable\n"},
      {"x = ~y;", 8,
       "Push c0:\"x\" c1:\"y\"\nGetVariable\nPush -1\nBitXor\nSetVariable\n"},
      {"x = -5;", 8,
       "Push c0:\"x\" -5\nSetVariable\n"},
      {"x = 2147483648;", 8,
       "Push c0:\"x\" 2147483648.0\nSetVariable\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.Source, c.Version), c.Listing) << c.Source;
}

TEST(CodeGenTest, BuiltInFunctions) {
  const GenCase cases[] = {
      {"gotoAndPlay(3);", 8, "GotoFrame 2\nPlay\n"},
      {"gotoAndStop(\"end\");", 8, "GoToLabel \"end\"\n"},
      {"gotoAndStop(\"Scene 2\", 4);", 8, "GotoFrame 3\n"},
      {"gotoAndPlay(n);", 8,
       "Push c0:\"n\"\nGetVariable\nGotoFrame2 play\n"},
      {"getURL(\"http://a/\", \"_blank\");", 8, "GetURL \"http://a/\" \"_blank\"\n"},
      {"getURL(u, \"_self\", \"POST\");", 8,
       "Push c0:\"u\"\nGetVariable\nPush c1:\"_self\"\nGetURL2 POST\n"},
      // Clones go above the timeline's depths, where removeMovieClip can remove them.
      {"duplicateMovieClip(\"a\", \"b\", 1);", 8,
       "Push c0:\"a\" c1:\"b\" 1 16384\nAdd2\nCloneSprite\n"},
      {"x = getProperty(mc, _x);", 8,
       "Push c0:\"x\" c1:\"mc\"\nGetVariable\nPush 0\nGetProperty\nSetVariable\n"},
      {"setProperty(mc, _alpha, 50);", 8,
       "Push c0:\"mc\"\nGetVariable\nPush 6 50\nSetProperty\n"},
      {"startDrag(\"mc\", true, 1, 2, 3, 4);", 8,
       "Push 1 2 3 4 true true c0:\"mc\"\nStartDrag\n"},
      {"loadMovieNum(\"a.swf\", 1);", 8,
       "Push c0:\"a.swf\" c1:\"_level\" 1\nAdd2\nGetURL2 none\n"},
      {"x = random(10) + int(y) + getTimer();", 8,
       "Push c0:\"x\" 10\nRandomNumber\nPush c1:\"y\"\nGetVariable\nToInteger\nAdd2\nGetTime\nAdd2\n"
       "SetVariable\n"},
      {"fscommand(\"quit\");", 8, "GetURL \"FSCommand:quit\" \"\"\n"},
      // A script function named like a built-in is called, not replaced.
      {"function trace(s) { } trace(1);", 8,
       "DefineFunction2 \"trace\" (s=r1) regs 2 suppress this arguments super, end L1\nL1:\n"
       "Push 1 1 c0:\"trace\"\nCallFunction\nPop\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.Source, c.Version), c.Listing) << c.Source;
}

TEST(CodeGenTest, StatementsKeepTheStackBalancedOnEveryExit) {
  const GenCase cases[] = {
      // return inside a switch pops the switch value first.
      {"function f(x) { switch (x) { case 1: return 2; } }", 8,
       "DefineFunction2 \"f\" (x=r1) regs 2 suppress this arguments super, end L3\n  Push r1\n"
       "  PushDuplicate\n  Push 1\n  StrictEquals\n  If L1\n  Jump L2\n  L1:\n  Pop\n  Push 2\n"
       "  Return\n  L2:\n  Pop\nL3:\n"},
      // return inside for..in drops the names left to enumerate.
      {"function f(o) { for (var k in o) return k; }", 8,
       "DefineFunction2 \"f\" (o=r1) regs 3 suppress this arguments super, end L5\n  Push r1\n"
       "  Enumerate2\n  L1:\n  PushDuplicate\n  Push null\n  Equals2\n  If L3\n  StoreRegister r2\n"
       "  Pop\n  L2:\n  Push null\n  Equals2\n  Not\n  If L2\n  Push r2\n  Return\n  Jump L1\n"
       "  L3:\n  Pop\n  L4:\nL5:\n"},
      // continue inside a switch inside a loop pops the switch value and goes to the loop.
      {"while (a) { switch (b) { case 1: continue; } }", 8,
       "L1:\nL2:\nPush c0:\"a\"\nGetVariable\nNot\nIf L5\nPush c1:\"b\"\nGetVariable\n"
       "PushDuplicate\nPush 1\nStrictEquals\nIf L3\nJump L4\nL3:\nPop\nJump L2\nL4:\nPop\nJump L1\n"
       "L5:\n"},
      // An empty switch leaves nothing.
      {"switch (x) { }", 8,
       "Push c0:\"x\"\nGetVariable\nPop\n"},
      // Bodies keep their source order; only the dispatch sends unmatched values to default.
      {"switch (x) { case 1: a(); default: b(); case 2: c(); }", 8,
       "Push c0:\"x\"\nGetVariable\nPushDuplicate\nPush 1\nStrictEquals\nIf L1\nPushDuplicate\n"
       "Push 2\nStrictEquals\nIf L3\nJump L2\nL1:\nPush 0 c1:\"a\"\nCallFunction\nPop\nL2:\n"
       "Push 0 c2:\"b\"\nCallFunction\nPop\nL3:\nPush 0 c3:\"c\"\nCallFunction\nPop\nL4:\nPop\n"},
      {"switch (x) { case 1: a(); }", 5,
       "Push c0:\"x\"\nGetVariable\nPushDuplicate\nPush 1\nEquals2\nIf L1\nJump L2\nL1:\n"
       "Push 0 c1:\"a\"\nCallFunction\nPop\nL2:\nPop\n"},
      // A try block that ends normally skips the catch block (L1 and L5 end the parts, where
      // jumps out of the block would wait).
      {"try { a(); } catch (e) { b(); }", 8,
       "Try catch \"e\", try L2 catch L6 finally 0\n  Push 0 c0:\"a\"\n  CallFunction\n  Pop\n"
       "  L1:\n  Jump L6\n  L2:\n  Push 0 c1:\"b\"\n  CallFunction\n  Pop\n  Jump L5\n  L3:\n  L4:\n"
       "  L5:\nL6:\n"},
      // break out of a try inside a loop goes to the end of the try block with a code, and
      // continues to the loop's exit after the whole statement.
      {"while (a) { try { break; } finally { f(); } }", 8,
       "L1:\nL2:\nPush c0:\"a\"\nGetVariable\nNot\nIf L8\nTry finally, try L4 catch 0 finally L6\n"
       "  Push c1:\"$jump\" 1\n  SetVariable\n  Jump L3\n  L3:\n  L4:\n  Push 0 c2:\"f\"\n"
       "  CallFunction\n  Pop\n  L5:\nL6:\nPush c1:\"$jump\"\nGetVariable\nPush 1\nEquals2\nNot\n"
       "If L7\nPush c1:\"$jump\" 0\nSetVariable\nJump L8\nL7:\nJump L1\nL8:\n"},
      // ifFrameLoaded skips one Jump, so nothing inside the body can move its target.
      {"ifFrameLoaded (10) { gotoAndPlay(3); }", 8, "WaitForFrame 9 skip 1\nJump L1\nJump L2\nL1:\nGotoFrame 2\nPlay\nL2:\n"},
      {"var a = 1; var b;", 8,
       "Push c0:\"a\" 1\nDefineLocal\nPush c1:\"b\"\nDefineLocal2\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.Source, c.Version), c.Listing) << c.Source;
}

TEST(CodeGenTest, FunctionsRegistersAndHoisting) {
  const GenCase cases[] = {
      // Function declarations are defined before the other statements.
      {"init(); function init() { }", 8,
       "DefineFunction2 \"init\" () regs 1 suppress this arguments super, end L1\nL1:\n"
       "Push 0 c0:\"init\"\nCallFunction\nPop\n"},
      // A local captured by a nested function stays named; the nested function declared after a
      // later `var` sees it.
      {"function o() { function i() { return v; } var v = 1; return i(); }", 8,
       "DefineFunction2 \"o\" () regs 1 suppress this arguments super, end L2\n"
       "  DefineFunction2 \"i\" () regs 1 suppress this arguments super, end L1\n    Push c0:\"v\"\n"
       "    GetVariable\n    Return\n  L1:\n  Push c0:\"v\" 1\n  DefineLocal\n  Push 0 c1:\"i\"\n"
       "  CallFunction\n  Return\nL2:\n"},
      {"function f(a) { var t = a * 2; delete t; return this.x + arguments.length; }", 8,
       "DefineFunction2 \"f\" (a=r3) regs 5 preload this arguments suppress super, end L1\n"
       "  Push r3 2\n  Multiply\n  StoreRegister r4\n  Pop\n  Push false\n  Pop\n"
       "  Push r1 c0:\"x\"\n  GetMember\n  Push r2 c1:\"length\"\n  GetMember\n  Add2\n  Return\n"
       "L1:\n"},
      {"function f(a) { return a; }", 6,
       "DefineFunction \"f\" (a), end L1\n  Push c0:\"a\"\n  GetVariable\n  Return\nL1:\n"},
      {"f = function (n) { return n + _root.k; };", 8,
       "Push c0:\"f\"\n"
       "DefineFunction2 \"\" (n=r2) regs 3 preload _root suppress this arguments super, end L1\n"
       "  Push r2 r1 c1:\"k\"\n  GetMember\n  Add2\n  Return\nL1:\nSetVariable\n"},
      {"function f() { eval(\"x\"); }", 8,
       "DefineFunction2 \"f\" () regs 4 preload this arguments super, end L1\n  Push c0:\"x\"\n"
       "  GetVariable\n  Pop\nL1:\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.Source, c.Version), c.Listing) << c.Source;
}

}  // namespace
}  // namespace glint::as
