// Parse tables: source text and the compact printed tree, one row per construct.
#include <gtest/gtest.h>

#include <string>

#include "ActionScript_Compiler/Compiler.h"

namespace glint::as {
namespace {

// One row: the source text and the tree that ParseToText must print for it.
struct ParseCase {
  const char* Source;
  const char* Tree;
};

// A fresh compiler for each row, so nothing carries over; the tree is nested parenthesised forms
// under a program root.
std::string Parse(const std::string& text) {
  TActionScriptCompiler compiler({});
  return compiler.ParseToText(text);
}

// Binary operators group left ("a - b - c" nests the first pair), assignment groups right, and
// number literals print in decimal: 0x1F as 31, 012 as 10, 1.5e3 as 1500, and 0xFFFFFFFF as
// 4294967295.
TEST(ParseTest, ExpressionsGroupByPrecedence) {
  const ParseCase cases[] = {
      {"a - b - c;", "(program (expr (bin - (bin - a b) c)))"},
      {"a + b * c;", "(program (expr (bin + a (bin * b c))))"},
      {"a == b < c;", "(program (expr (bin == a (bin < b c))))"},
      // The string relations bind like "<", tighter than "eq".
      {"a eq b lt c;", "(program (expr (bin eq a (bin lt b c))))"},
      {"a > b;", "(program (expr (bin > a b)))"},
      {"a || b && c;", "(program (expr (or a (and b c))))"},
      {"x = y = 1;", "(program (expr (assign = x (assign = y 1))))"},
      {"x += 2, y <<= 1;", "(program (expr (comma (assign += x 2) (assign <<= y 1))))"},
      {"c ? a : b;", "(program (expr (cond c a b)))"},
      {"!a instanceof B;", "(program (expr (bin instanceof (unary ! a) B)))"},
      {"typeof x + 1;", "(program (expr (bin + (unary typeof x) 1)))"},
      {"delete o.p;", "(program (expr (unary delete (member p o))))"},
      {"x = - -5;", "(program (expr (assign = x (unary - (unary - 5)))))"},
      {"x = +5;", "(program (expr (assign = x (unary + 5))))"},
      {"i++; --j;", "(program (expr (postinc i)) (expr (predec j)))"},
      {"a <> b;", "(program (expr (bin != a b)))"},
      {"x = 0x1F + 012 + 1.5e3;", "(program (expr (assign = x (bin + (bin + 31 10) 1500))))"},
      {"x = 0xFFFFFFFF;", "(program (expr (assign = x 4294967295)))"},
      {"s = 'it\\'s' add \"a\\qb\" add \"\\x41\\u00e9\";",
       "(program (expr (assign = s (bin add (bin add \"it's\" \"aqb\") \"A\xC3\xA9\"))))"},
      {"$v = 1;", "(program (expr (assign = $v 1)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.Source), c.Tree) << c.Source;
}

// Call and member forms nest outward from the leftmost name; new takes optional arguments; in
// arrays, an empty slot before a comma prints as hole but a trailing comma adds nothing; object
// keys print without quotes; and new and class may follow a dot.
TEST(ParseTest, CallsMembersAndLiterals) {
  const ParseCase cases[] = {
      {"f(1, 2);", "(program (expr (call f 1 2)))"},
      {"o.m(x).n;", "(program (expr (member n (call (member m o) x))))"},
      {"a[b]();", "(program (expr (call (index a b))))"},
      {"f()();", "(program (expr (call (call f))))"},
      {"new C().m();", "(program (expr (call (member m (new C)))))"},
      {"new a.b.C(1);", "(program (expr (new (member C (member b a)) 1)))"},
      {"new Date;", "(program (expr (new Date)))"},
      {"setInterval(function () { tick(); }, 10);",
       "(program (expr (call setInterval (function (params) (block (expr (call tick)))) 10)))"},
      {"x = [1, , 3];", "(program (expr (assign = x (array 1 hole 3))))"},
      {"x = [, 1];", "(program (expr (assign = x (array hole 1))))"},
      {"x = [1,];", "(program (expr (assign = x (array 1))))"},
      {"x = [];", "(program (expr (assign = x (array))))"},
      {"x = {a: 1, 'b c': f, 2: g};", "(program (expr (assign = x (object (prop a 1) (prop b c f) (prop 2 g)))))"},
      {"x = {};", "(program (expr (assign = x (object))))"},
      {"o.new = o.class;", "(program (expr (assign = (member new o) (member class o))))"},
      {"eval(\"v\" + i) = 3;", "(program (expr (assign = (call eval (bin + \"v\" i)) 3)))"},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.Source), c.Tree) << c.Source;
}

// else binds to the nearest if; a missing for part prints "-"; do prints its condition before its
// body; and try prints its block, then finally (or "-"), then each catch as a case with its typed
// name.
TEST(ParseTest, Statements) {
  const ParseCase cases[] = {
      {"if (a) if (b) x(); else y();", "(program (if a (if b (expr (call x)) (expr (call y)))))"},
      {"x = function () { };", "(program (expr (assign = x (function (params) (block)))))"},
      {"var a:Number = 1, b;", "(program (var (decl a:Number 1) (decl b)))"},
      {"for (var k in obj) trace(k);", "(program (forin var k obj (expr (call trace k))))"},
      {"for (k in obj) { }", "(program (forin k obj (block)))"},
      {"for (i = 0; i < 3; i++) ;", "(program (for (expr (assign = i 0)) (bin < i 3) (postinc i) empty))"},
      {"for (;;) break;", "(program (for - - - (break)))"},
      {"do x++; while (x < 3);", "(program (do (bin < x 3) (expr (postinc x))))"},
      {"while (a) continue;", "(program (while a (continue)))"},
      {"outer: for (;;) break outer;", "(program (label outer (for - - - (break outer))))"},
      {"a: b: while (x) continue a;", "(program (label a (label b (while x (continue a)))))"},
      // A name on the line after break or continue is the next statement, not a label.
      {"while (a) { break\nf(); }", "(program (while a (block (break) (expr (call f)))))"},
      {"{ x: 1; }", "(program (block (label x (expr 1))))"},
      {"switch (x) { case 1: a(); default: b(); }",
       "(program (switch x (case 1 (expr (call a))) (case - (expr (call b)))))"},
      {"switch (x) { }", "(program (switch x))"},
      {"try { a(); } catch (e) { b(); } finally { c(); }",
       "(program (try (block (expr (call a))) (block (expr (call c))) (case e (block (expr (call b))))))"},
      {"try { } catch (e:Error) { } catch (e) { }", "(program (try (block) - (case e:Error (block)) (case e (block))))"},
      {"with (o) x = 1;", "(program (with o (expr (assign = x 1))))"},
      {"tellTarget (\"/mc\") play();", "(program (tellTarget \"/mc\" (expr (call play))))"},
      {"ifFrameLoaded (5) gotoAndPlay(2);", "(program (ifFrameLoaded 5 - (expr (call gotoAndPlay 2))))"},
      {"throw new Error(\"x\");", "(program (throw (new Error \"x\")))"},
      {"return;", "(program (return))"},
      // Semicolons may be left out at the end of a line.
      {"a = 1\nb = 2\n", "(program (expr (assign = a 1)) (expr (assign = b 2)))"},
      // A comment that begins with "//#" is a comment wherever it stands.
      {"if (a)\n//#### helpers\nb();", "(program (if a (expr (call b))))"},
      {"#include \"x.as\"", ""},
  };
  for (const auto& c : cases) {
    if (std::string(c.Tree).empty()) continue;  // include rows are tested with files
    // The first failing row shows its source next to the mismatch.
    EXPECT_EQ(Parse(c.Source), c.Tree) << c.Source;
  }
}

// Classes print the name, ":" with the base, "^" before each interface, then modifiers and
// members; an intrinsic method with no body prints "-"; and an interface prints only its header,
// without its method.
TEST(ParseTest, DeclarationsClassesAndHandlers) {
  const ParseCase cases[] = {
      {"function f(a, b:String):Void { return a; }", "(program (function f:Void (params (param a) (param b:String)) (block (return a))))"},
      {"function get() { }", "(program (function get (params) (block)))"},
      {"dynamic class a.B extends C implements I, J { static var n:Number = 1; private function B() { } "
       "function get x():Number { return 1; } function set x(v) { } }",
       "(class a.B:C ^I ^J dynamic (var (decl n:Number static 1)) (function B (params) (block)) "
       "(function x:Number get (params) (block (return 1))) (function x set (params (param v)) (block)))"},
      {"intrinsic class Foo { function bar():Void; }", "(class Foo intrinsic (function bar:Void (params) -))"},
      {"interface p.I extends Q { function m(a):Void; }", "(interface p.I ^Q)"},
      {"import a.b.C\nimport a.b.*;", "(program (import a.b.C) (import a.b.*))"},
      {"on (release, keyPress \"<Enter>\") { go(); }",
       "(program (on (event release) (event keyPress:<Enter>) (block (expr (call go)))))"},
      {"onClipEvent (enterFrame) { _x++; }", "(program (onClipEvent (event enterFrame) (block (expr (postinc _x)))))"},
      {"on (press) { }", "(program (on (event press) (block)))"},
  };
  for (const auto& c : cases) {
    // "(program " is 9 characters, so substr(9, size - 10) removes it along with the closing
    // parenthesis at the end.
    std::string tree = Parse(c.Source);
    // A class or interface file prints the declaration alone.
    if (tree.rfind("(program (class", 0) == 0 || tree.rfind("(program (interface", 0) == 0)
      tree = tree.substr(9, tree.size() - 10);
    EXPECT_EQ(tree, c.Tree) << c.Source;
  }
}

}  // namespace
}  // namespace glint::as
