// Programs compiled for the versions they apply to and played in Ruffle: the trace output must
// equal what the language prints. Each case says which behaviour it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ActionScript_Compiler/ScriptMovie.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace glint::as {
namespace {

// Name goes into the output file name, each number in Versions gives one separate compile, and
// Trace holds the expected output lines in order.
struct Program {
  const char* Name;
  std::vector<int> Versions;
  const char* Source;
  std::vector<const char*> Trace;
};

// Class files on a class path shared by the programs.
const std::pair<const char*, const char*> kClassFiles[] = {
    {"Animal.as", R"AS(
class Animal {
  var name:String;
  static var count:Number = 0;
  function Animal(n:String) { name = n; count++; }
  function speak():String { return name + " makes a sound"; }
  static function total():Number { return count; }
  function get upper():String { return name.toUpperCase(); }
  function set label(v:String) { name = v; }
}
)AS"},
    {"com/ex/Dog.as", R"AS(
import com.ex.IPet;
class com.ex.Dog extends Animal implements IPet {
  private var tricks:Array;
  function Dog(n:String) { super(n); tricks = []; }
  function speak():String { return name + " barks; " + super.speak(); }
  function play():String { return "play " + name; }
}
)AS"},
    {"com/ex/IPet.as", "interface com.ex.IPet { function play():String; }\n"},
};

// Expected lines follow the language's arithmetic: fact(5) is 120, 3 & 5 | 8 is 1 | 8 = 9, -16 >>
// 2 is -4, and -16 >>> 28 shifts the 32-bit 0xFFFFFFF0 down to 15; in "classes", total() is 2
// because Dog's constructor calls Animal's through super.
const Program kPrograms[] = {
    // Operators, literals, loops, switch fall-through, for..in, string methods.
    {"basics", {7, 8}, R"AS(
var s = "a";
s += "b";
trace(s);
var o = {x: 1, y: "two"};
trace(o.x + " " + o.y);
o.x += 5; trace(o.x);
o.x++; trace(o.x);
var arr = new Array(3);
trace(arr.length);
var b = [1, , 3];
trace(b.length + " " + b[1]);
function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); }
trace(fact(5));
var i = 0;
while (i < 3) { i++; if (i == 2) continue; trace("w" + i); }
do { i--; } while (i > 0);
trace(i);
switch (3) { case 1: trace("one"); case 3: trace("three"); case 4: trace("four"); break; default: trace("def"); }
switch ("x") { default: trace("d"); case "y": trace("y"); }
function sw(x) { switch (x) { case 1: return "a"; default: return "b"; } }
var y = sw(1); trace(y); trace(sw(2));
var keys = 0;
var obj = {a:1, b:2, c:3};
for (var k in obj) { keys++; }
trace(keys);
function fin(o) { for (var k in o) { if (k == "b") return k; } return "none"; }
trace(fin(obj));
trace(typeof obj);
trace(typeof fact);
trace(5 > 3);
trace("abc".toUpperCase());
var t = 0x10; trace(t); trace(0xFFFFFFFF);
trace(1 / 0);
trace(7 % 3);
trace(-(-5));
trace(!true);
trace(null == undefined);
trace(1 === 1);
trace(3 & 5 | 8);
trace(1 << 4);
trace(-16 >> 2);
trace(-16 >>> 28);
trace(true ? "yes" : "no");
trace(false || "or");
trace(0 && "and");
)AS",
     {"ab", "1 two", "6", "7", "3", "3 undefined", "120", "w1", "w3", "0", "three", "four", "d", "y", "a", "b", "3", "b", "object", "function", "true", "ABC", "16", "4294967295", "Infinity", "1", "5", "false", "true", "true", "9", "16", "-4", "15", "yes", "or", "0"}},
    // Closures over later vars, hoisted functions, arguments, exceptions, with, updates.
    {"functions", {7, 8}, R"AS(
function outer() { function inner() { return v; } var v = 1; return inner(); }
trace(outer());
function mk(n) { return function() { return n * 2; }; }
var f2 = mk(21); trace(f2());
function counter() { var c = 0; return function() { c++; return c; }; }
var cc = counter(); cc(); trace(cc());
init();
function init() { trace("init"); }
function cnt() { return arguments.length; }
trace(cnt(1,2,3));
var o = {n: 5, get: function() { return this.n; }};
trace(o.get());
try { throw "err"; } catch (e) { trace("caught " + e); } finally { trace("fin"); }
try { trace("t"); } catch (e) { trace("nope"); }
function thrower() { throw new Error("bad"); }
try { thrower(); } catch (e) { trace(e.message); }
var x = 10;
with (o) { trace(n); }
var a = [3, 1, 2]; a.sort(); trace(a.join(","));
var str = "hello";
trace(str.length); trace(str.charAt(1)); trace(str.substr(1, 3));
trace(parseInt("42") + 1);
trace(Math.max(3, 9));
var d = {}; d["k"] = 4; trace(d.k);
delete d.k; trace(d.k);
var u; trace(u);
trace(String(5) + 1);
trace(Number("3") + 1);
i = 5; trace(i++); trace(i); trace(++i); trace(i--); trace(i);
var p = {q: {r: 1}}; p.q.r += 2; trace(p.q.r);
var ar = [0, 1]; ar[1]++; trace(ar[1]); ar[0] += 10; trace(ar[0]);
for (var j = 0; j < 10; j++) { if (j == 2) break; trace("j" + j); }
trace("after");
)AS",
     {"1", "42", "2", "init", "3", "5", "caught err", "fin", "t", "bad", "5", "1,2,3", "5", "e", "ell", "43", "9", "4", "undefined", "undefined", "51", "4", "5", "6", "7", "7", "6", "3", "2", "10", "j0", "j1", "after"}},
    // The same closures and hoisting with DefineFunction (no registers) in SWF 6.
    {"functions6", {6}, R"AS(
function outer() { function inner() { return v; } var v = 1; return inner(); }
trace(outer());
function counter() { var c = 0; return function() { c++; return c; }; }
var cc = counter(); cc(); trace(cc());
init();
function init() { trace("init"); }
function sw(x) { switch (x) { case 1: return "a"; default: return "b"; } }
var y = sw(1); trace(y);
function fin(o) { for (var k in o) { if (k == "b") return k; } return "none"; }
trace(fin({b: 1}));
)AS",
     {"1", "2", "init", "a", "b"}},
    // Undefined in string and number contexts: SWF 6 gives "" and 0, SWF 7 "undefined" and NaN.
    {"undefined6", {6}, R"AS(
var u;
trace("[" + u + "]");
trace(u + 1);
trace(Number(u));
)AS",
     {"[]", "1", "0"}},
    {"undefined7", {7}, R"AS(
var u;
trace("[" + u + "]");
trace(u + 1);
trace(Number(u));
)AS",
     {"[undefined]", "NaN", "NaN"}},
    // break and continue leave with and try blocks and reach their loop; finally still runs.
    {"jumps", {7, 8}, R"AS(
var o = {v: 1};
for (var i = 0; i < 5; i++) {
  try {
    if (i == 1) continue;
    if (i == 3) break;
    trace("try " + i);
  } finally {
    trace("finally " + i);
  }
}
trace("i=" + i);
var n = 0;
while (true) {
  with (o) {
    n++;
    if (n > 2) break;
  }
}
trace("n=" + n);
function f(a) {
  for (var k in a) {
    try {
      switch (a[k]) { case 2: return "found " + k; }
    } catch (e) {
    }
  }
  return "none";
}
var r = f({x: 1, y: 2});
trace(r);
try { throw new Error("boom"); } catch (e:Error) { trace("error " + e.message); } catch (s) { trace("other"); }
try { throw "text"; } catch (e:Error) { trace("error"); } catch (s) { trace("other " + s); }
)AS",
     {"try 0", "finally 0", "finally 1", "try 2", "finally 2", "finally 3", "i=3", "n=3", "found y",
      "error boom", "other text"}},
    // Classes from the class path: constructors, super calls, statics, accessors, interfaces,
    // packages, and methods hidden from for..in.
    {"classes", {7, 8}, R"AS(
import com.ex.Dog;
var a = new Animal("cat");
trace(a.speak());
var d = new Dog("rex");
trace(d.speak());
trace(Animal.total());
trace(Animal.count);
trace(d.upper);
d.label = "max";
trace(d.name);
trace(d instanceof Animal);
trace(d instanceof com.ex.IPet);
trace(d.play());
var n = 0; for (var k in d) n++; trace(n);
)AS",
     {"cat makes a sound", "rex barks; rex makes a sound", "2", "2", "REX", "max", "true", "true", "play max", "2"}},
};

// The class path folder name includes the process id and is removed before and after the test;
// parent folders are created so package files like com/ex/Dog.as land in their folders.
TEST(PlayedProgramsTest, TracesMatchTheLanguage) {
  const fs::path cp = fs::temp_directory_path() / ("glint-as-cp-" + std::to_string(::getpid()));
  fs::remove_all(cp);
  for (const auto& [rel, text] : kClassFiles) {
    fs::create_directories((cp / rel).parent_path());
    std::ofstream(cp / rel) << text;
  }
  for (const Program& p : kPrograms) {
    for (int version : p.Versions) {
      TScriptMovieOptions options;
      options.Compile.SwfVersion = version;
      options.Compile.ClassPaths = {cp.string()};
      std::vector<std::uint8_t> bytes;
      // A compile error becomes a test failure with its line and column, and that version is
      // skipped while the other programs still run.
      try {
        bytes = CompileScriptMovieText(p.Source, std::string(p.Name) + ".as", options);
      } catch (const ECompileError& e) {
        ADD_FAILURE() << p.Name << ":" << e.Line << ":" << e.Column << ": " << e.what();
        continue;
      }
      // For example, "basics" at version 7 is written as as_basics_v7.swf.
      const std::string name = std::string("as_") + p.Name + "_v" + std::to_string(version) + ".swf";
      test::WriteOutput(name, bytes);
      // Builds the JSON by hand: each line is quoted, with a backslash before any quote or
      // backslash, and a comma before every line but the first, giving {"trace": ["ab", "1 two"]}
      // for two lines.
      std::string json = "{\"trace\": [";
      for (std::size_t i = 0; i < p.Trace.size(); ++i) {
        json += i ? ", \"" : "\"";
        for (const char* c = p.Trace[i]; *c; ++c) {
          if (*c == '"' || *c == '\\') json += '\\';
          json += *c;
        }
        json += '"';
      }
      json += "]}";
      test::WriteExpect(name, json);
    }
  }
  // Removes the class files once every program is written.
  fs::remove_all(cp);
}

}  // namespace
}  // namespace glint::as
