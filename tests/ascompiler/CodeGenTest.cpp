// Code generation tables: source text and the action listing it compiles to.
#include <gtest/gtest.h>

#include <string>

#include "ActionScript_Compiler/ActionListing.h"
#include "ActionScript_Compiler/Compiler.h"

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
  std::string listing = ListActions(list);
  if (listing.rfind("ConstantPool", 0) == 0) listing.erase(0, listing.find('\n') + 1);
  return listing;
}

TEST(CodeGenTest, ExpressionsAndAssignments) {
  const GenCase cases[] = {
      {"trace(\"hi\");", 8, "Push 'hi'\nTrace\n"},
      {"x = a + 1;", 8, "Push 'x' 'a'\nGetVariable\nPush 1\nAdd2\nSetVariable\n"},
      // ">" keeps the left operand first from SWF 6 on; SWF 5 swaps the operands on the stack.
      {"x = f() > g();", 8, "Push 'x' 0 'f'\nCallFunction\nPush 0 'g'\nCallFunction\nGreater\nSetVariable\n"},
      {"x = a > b;", 5, "Push 'x' 'a'\nGetVariable\nPush 'b'\nGetVariable\nStackSwap\nLess2\nSetVariable\n"},
      {"x = a <= b;", 6, "Push 'x' 'a'\nGetVariable\nPush 'b'\nGetVariable\nGreater\nNot\nSetVariable\n"},
      {"o.p += f();", 8,
       "Push 'o'\nGetVariable\nPush 'p' 'o'\nGetVariable\nPush 'p'\nGetMember\nPush 0 'f'\nCallFunction\nAdd2\nSetMember\n"},
      // The object of a compound assignment is evaluated once.
      {"f().p += 1;", 8,
       "Push 0 'f'\nCallFunction\nPushDuplicate\nPush 'p'\nGetMember\nPush 1\nAdd2\nPush 'p'\nStackSwap\nSetMember\n"},
      {"i++;", 8, "Push 'i' 'i'\nGetVariable\nIncrement\nSetVariable\n"},
      {"x = y = 2;", 8, "Push 'x' 'y' 2\nStoreRegister 0\nSetVariable\nPush r:0\nSetVariable\n"},
      {"x = a && b;", 8, "Push 'x' 'a'\nGetVariable\nPushDuplicate\nNot\nIf L1\nPop\nPush 'b'\nGetVariable\nL1:\nSetVariable\n"},
      {"x = {a: f(), b: g()};", 8,
       "Push 'x' 'a' 0 'f'\nCallFunction\nPush 'b' 0 'g'\nCallFunction\nPush 2\nInitObject\nSetVariable\n"},
      {"x = [1, , 3];", 8, "Push 'x' 3 undefined 1 3\nInitArray\nSetVariable\n"},
      // new Array(n) goes through the Array constructor, which makes n empty slots.
      {"a = new Array(5);", 8, "Push 'a' 5 1 'Array'\nNewObject\nSetVariable\n"},
      {"a = new p.C();", 8, "Push 'a' 0 'p'\nGetVariable\nPush 'C'\nNewMethod\nSetVariable\n"},
      {"delete o.p;", 8, "Push 'o'\nGetVariable\nPush 'p'\nDelete\nPop\n"},
      {"x = typeof y;", 8, "Push 'x' 'y'\nGetVariable\nTypeOf\nSetVariable\n"},
      {"x = ~y;", 8, "Push 'x' 'y'\nGetVariable\nPush -1\nBitXor\nSetVariable\n"},
      {"x = -5;", 8, "Push 'x' -5\nSetVariable\n"},
      {"x = 2147483648;", 8, "Push 'x' 2147483648\nSetVariable\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.Source, c.Version), c.Listing) << c.Source;
}

TEST(CodeGenTest, BuiltInFunctions) {
  const GenCase cases[] = {
      {"gotoAndPlay(3);", 8, "GotoFrame 2\nPlay\n"},
      {"gotoAndStop(\"end\");", 8, "GoToLabel \"end\"\n"},
      {"gotoAndStop(\"Scene 2\", 4);", 8, "GotoFrame 3\n"},
      {"gotoAndPlay(n);", 8, "Push 'n'\nGetVariable\nGotoFrame2 play\n"},
      {"getURL(\"http://a/\", \"_blank\");", 8, "GetURL \"http://a/\" \"_blank\"\n"},
      {"getURL(u, \"_self\", \"POST\");", 8, "Push 'u'\nGetVariable\nPush '_self'\nGetURL2 2\n"},
      // Clones go above the timeline's depths, where removeMovieClip can remove them.
      {"duplicateMovieClip(\"a\", \"b\", 1);", 8, "Push 'a' 'b' 1 16384\nAdd2\nCloneSprite\n"},
      {"x = getProperty(mc, _x);", 8, "Push 'x' 'mc'\nGetVariable\nPush 0\nGetProperty\nSetVariable\n"},
      {"setProperty(mc, _alpha, 50);", 8, "Push 'mc'\nGetVariable\nPush 6 50\nSetProperty\n"},
      {"startDrag(\"mc\", true, 1, 2, 3, 4);", 8, "Push 1 2 3 4 true true 'mc'\nStartDrag\n"},
      {"loadMovieNum(\"a.swf\", 1);", 8, "Push 'a.swf' '_level' 1\nAdd2\nGetURL2 0\n"},
      {"x = random(10) + int(y) + getTimer();", 8,
       "Push 'x' 10\nRandomNumber\nPush 'y'\nGetVariable\nToInteger\nAdd2\nGetTime\nAdd2\nSetVariable\n"},
      {"fscommand(\"quit\");", 8, "GetURL \"FSCommand:quit\" \"\"\n"},
      // A script function named like a built-in is called, not replaced.
      {"function trace(s) { } trace(1);", 8,
       "DefineFunction2 trace (s:r1) regs=2 end L1\nL1:\nPush 1 1 'trace'\nCallFunction\nPop\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.Source, c.Version), c.Listing) << c.Source;
}

TEST(CodeGenTest, StatementsKeepTheStackBalancedOnEveryExit) {
  const GenCase cases[] = {
      // return inside a switch pops the switch value first.
      {"function f(x) { switch (x) { case 1: return 2; } }", 8,
       "DefineFunction2 f (x:r1) regs=2 end L1\nPush r:1\nPushDuplicate\nPush 1\nStrictEquals\nIf L2\nJump L3\nL2:\n"
       "Pop\nPush 2\nReturn\nL3:\nPop\nL1:\n"},
      // return inside for..in drops the names left to enumerate.
      {"function f(o) { for (var k in o) return k; }", 8,
       "DefineFunction2 f (o:r1) regs=3 end L1\nPush r:1\nEnumerate2\nL2:\nPushDuplicate\nPush null\nEquals2\nIf L3\n"
       "StoreRegister 2\nPop\nL4:\nPush null\nEquals2\nNot\nIf L4\nPush r:2\nReturn\nJump L2\nL3:\nPop\nL5:\nL1:\n"},
      // continue inside a switch inside a loop pops the switch value and goes to the loop.
      {"while (a) { switch (b) { case 1: continue; } }", 8,
       "L1:\nL2:\nPush 'a'\nGetVariable\nNot\nIf L3\nPush 'b'\nGetVariable\nPushDuplicate\nPush 1\nStrictEquals\nIf L4\n"
       "Jump L5\nL4:\nPop\nJump L2\nL5:\nPop\nJump L1\nL3:\n"},
      // An empty switch leaves nothing.
      {"switch (x) { }", 8, "Push 'x'\nGetVariable\nPop\n"},
      // Bodies keep their source order; only the dispatch sends unmatched values to default.
      {"switch (x) { case 1: a(); default: b(); case 2: c(); }", 8,
       "Push 'x'\nGetVariable\nPushDuplicate\nPush 1\nStrictEquals\nIf L1\nPushDuplicate\nPush 2\nStrictEquals\nIf L2\n"
       "Jump L3\nL1:\nPush 0 'a'\nCallFunction\nPop\nL3:\nPush 0 'b'\nCallFunction\nPop\nL2:\nPush 0 'c'\n"
       "CallFunction\nPop\nL4:\nPop\n"},
      {"switch (x) { case 1: a(); }", 5,
       "Push 'x'\nGetVariable\nPushDuplicate\nPush 1\nEquals2\nIf L1\nJump L2\nL1:\nPush 0 'a'\nCallFunction\nPop\nL2:\nPop\n"},
      // A try block that ends normally skips the catch block (L1 and L5 end the parts, where
      // jumps out of the block would wait).
      {"try { a(); } catch (e) { b(); }", 8,
       "Try e catch\nPush 0 'a'\nCallFunction\nPop\nL1:\nJump L2\nL3:\nPush 0 'b'\nCallFunction\nPop\nJump L4\nL5:\n"
       "L6:\nL4:\nL2:\n"},
      // break out of a try inside a loop goes to the end of the try block with a code, and
      // continues to the loop's exit after the whole statement.
      {"while (a) { try { break; } finally { f(); } }", 8,
       "L1:\nL2:\nPush 'a'\nGetVariable\nNot\nIf L3\nTry - finally\nPush '$jump' 1\nSetVariable\nJump L4\nL4:\nL5:\n"
       "Push 0 'f'\nCallFunction\nPop\nL6:\nL7:\nPush '$jump'\nGetVariable\nPush 1\nEquals2\nNot\nIf L8\n"
       "Push '$jump' 0\nSetVariable\nJump L3\nL8:\nJump L1\nL3:\n"},
      // ifFrameLoaded skips one Jump, so nothing inside the body can move its target.
      {"ifFrameLoaded (10) { gotoAndPlay(3); }", 8, "WaitForFrame 9 skip 1\nJump L1\nJump L2\nL1:\nGotoFrame 2\nPlay\nL2:\n"},
      {"var a = 1; var b;", 8, "Push 'a' 1\nDefineLocal\nPush 'b'\nDefineLocal2\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.Source, c.Version), c.Listing) << c.Source;
}

TEST(CodeGenTest, FunctionsRegistersAndHoisting) {
  const GenCase cases[] = {
      // Function declarations are defined before the other statements.
      {"init(); function init() { }", 8, "DefineFunction2 init () regs=1 end L1\nL1:\nPush 0 'init'\nCallFunction\nPop\n"},
      // A local captured by a nested function stays named; the nested function declared after a
      // later `var` sees it.
      {"function o() { function i() { return v; } var v = 1; return i(); }", 8,
       "DefineFunction2 o () regs=1 end L1\nDefineFunction2 i () regs=1 end L2\nPush 'v'\nGetVariable\nReturn\nL2:\n"
       "Push 'v' 1\nDefineLocal\nPush 0 'i'\nCallFunction\nReturn\nL1:\n"},
      {"function f(a) { var t = a * 2; delete t; return this.x + arguments.length; }", 8,
       "DefineFunction2 f (a:r3) regs=5 this arguments end L1\nPush r:3 2\nMultiply\nStoreRegister 4\nPop\nPush false\n"
       "Pop\nPush r:1 'x'\nGetMember\nPush r:2 'length'\nGetMember\nAdd2\nReturn\nL1:\n"},
      {"function f(a) { return a; }", 6, "DefineFunction f (a) end L1\nPush 'a'\nGetVariable\nReturn\nL1:\n"},
      {"f = function (n) { return n + _root.k; };", 8,
       "Push 'f'\nDefineFunction2 - (n:r2) regs=3 _root end L1\nPush r:2 r:1 'k'\nGetMember\nAdd2\nReturn\nL1:\nSetVariable\n"},
      {"function f() { eval(\"x\"); }", 8,
       "DefineFunction2 f () regs=4 this arguments super end L1\nPush 'x'\nGetVariable\nPop\nL1:\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Compile(c.Source, c.Version), c.Listing) << c.Source;
}

}  // namespace
}  // namespace glint::as
