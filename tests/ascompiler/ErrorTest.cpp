// Compile errors name the file, line and column; hostile input ends in an error, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ActionScript_Compiler/Compiler.h"

namespace fs = std::filesystem;

namespace glint::as {
namespace {

// Line and Column are the 1-based position the error must report; Message only has to appear
// somewhere in what().
struct ErrorCase {
  std::string Source;
  int Line, Column;
  const char* Message;  // a part of the message
};

// Compiles text that must fail: on an ECompileError it also checks that the action list is still
// empty; without an error it records a failure and returns an empty error with line and column 0,
// so the caller's own checks fail as well instead of reading a missing result.
ECompileError CompileError(const std::string& text, TCompileOptions options = {}, const std::string& file = "main.as") {
  TActionScriptCompiler compiler(options);
  TSWFActionList list;
  try {
    compiler.CompileScript(text, file, list);
  } catch (const ECompileError& e) {
    EXPECT_EQ(list.Count(), 0u) << "a failed compile leaves nothing in the list";
    return e;
  }
  ADD_FAILURE() << "no error for: " << text.substr(0, 80);
  return ECompileError("", 0, 0, "");
}

TEST(ErrorTest, PositionsAndMessages) {
  // Columns count characters, a tab as one: in "b = (2;" the ';' is column 7, and in the NUL case
  // the explicit length 15 keeps the embedded zero byte, which sits at column 7 after the tab, "y
  // = " and "a".
  const ErrorCase cases[] = {
      {"a = 1;\nb = (2;\n", 2, 7, "syntax error"},
      {"x = 1;\n  y = 0x;", 2, 7, "malformed number"},
      {"s = \"abc;\n", 1, 5, "unterminated string"},
      {"a();\n/* note *", 2, 1, "unterminated comment"},
      {"break;", 1, 1, "break outside a loop or switch"},
      {"function f() { continue; }", 1, 16, "continue outside a loop"},
      {"a: for (;;) { break b; }", 1, 15, "undefined label \"b\""},
      {"a: { for (;;) { continue a; } }", 1, 17, "the label does not name a loop"},
      {"a: for (;;) { a: while (x) { } }", 1, 15, "label \"a\" is already in use"},
      {"a: for (;;) { f = function () { break a; }; }", 1, 33, "undefined label"},
      {std::string("x = 1;\n\ty = a\0;", 15), 2, 7, "NUL character"},
      {"f() = 2;", 1, 1, "invalid assignment target"},
      {"x = getProperty(mc, _nothing);", 1, 21, "unknown property"},
      {"on (press) { go(); }", 1, 1, "event handlers belong to buttons"},
      {"#include \"../secret.as\"\n", 1, 1, "outside the include folders"},
      {"#include \"/etc/passwd\"\n", 1, 1, "outside the include folders"},
      {"#include \"missing.as\"\n", 1, 1, "not found"},
  };
  // Each case goes through CompileError with its default "main.as", so every error must name that
  // file.
  for (const auto& c : cases) {
    ECompileError e = CompileError(c.Source);
    EXPECT_EQ(e.File, "main.as") << c.Source;
    EXPECT_EQ(e.Line, c.Line) << c.Source;
    EXPECT_EQ(e.Column, c.Column) << c.Source;
    EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Source << " -> " << e.what();
  }
}

TEST(ErrorTest, DeepNestingIsAnErrorNotACrash) {
  // 10,000 parentheses or blocks overflow the parser stack; 100,000 "+" terms do not, and are
  // generated without deep recursion.
  ECompileError e = CompileError("x = " + std::string(10000, '(') + "1" + std::string(10000, ')') + ";");
  // what() is compared whole, so this message carries no position text.
  EXPECT_STREQ(e.what(), "yyparse stack overflow");
  e = CompileError(std::string(10000, '{') + std::string(10000, '}'));
  EXPECT_STREQ(e.what(), "yyparse stack overflow");
  // The chain of 100,000 additions yields at least one Add2 action per "+", which is why the count
  // must pass 100,000.
  std::string chain = "x = 1";
  for (int i = 0; i < 100000; ++i) chain += " + 1";
  TActionScriptCompiler compiler({});
  TSWFActionList list;
  // No try block here: any exception from this compile ends the test as a failure.
  compiler.CompileScript(chain + ";", "", list);
  EXPECT_GT(list.Count(), 100000u);
}

TEST(ErrorTest, SourceBytes) {
  // A byte-order mark is skipped; text that is not UTF-8 is read as Windows-1252.
  EXPECT_EQ(DecodeSource("\xEF\xBB\xBFx=1;", "f"), "x=1;");
  // A byte pair that is not valid UTF-8 makes the whole text Windows-1252, so each byte becomes
  // its UTF-8 form, one of two bytes and one of three.
  EXPECT_EQ(DecodeSource("s=\"\xE9\x80\";", "f"), "s=\"\xC3\xA9\xE2\x82\xAC\";");
  // Text that is already valid UTF-8 comes back unchanged.
  EXPECT_EQ(DecodeSource("s=\"\xC3\xA9\";", "f"), "s=\"\xC3\xA9\";");
  EXPECT_THROW(DecodeSource(std::string("a\0b", 3), "f"), ECompileError);
}

// Each test gets its own folder under the temp directory, named by process id and test name; SetUp
// clears any leftover before creating it.
class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("glint-as-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& rel, const std::string& text) {
    fs::create_directories((dir_ / rel).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // compiler reads it.
    std::ofstream(dir_ / rel, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(FileTest, IncludesAreFoundAndCyclesRefused) {
  Write("inc/lib/util.as", "function twice(x) { return x * 2; }\n");
  Write("main.as", "#include \"lib\\\\util.as\"\nx = twice(2);\n");
  TCompileOptions options;
  options.IncludePaths = {(dir_ / "inc").string()};
  TActionScriptCompiler compiler(options);
  TSWFActionList list;
  compiler.CompileFile((dir_ / "main.as").string(), list);
  // More than 3 actions shows both the included function and the call were compiled.
  EXPECT_GT(list.Count(), 3u);

  Write("a.as", "x = 1;\n#include \"b.as\"\n");
  Write("b.as", "y = 1;\n#include \"a.as\"\n");
  TActionScriptCompiler again(options);
  try {
    again.CompileFile((dir_ / "a.as").string(), list);
    FAIL() << "no error";
  } catch (const ECompileError& e) {
    EXPECT_NE(std::string(e.what()).find("circular #include"), std::string::npos);
    EXPECT_EQ(e.File, "b.as");
    EXPECT_EQ(e.Line, 2);
  }
  // An error inside an included file names that file; an unterminated comment there does not
  // run on into the including file.
  Write("c.as", "/* open\n");
  Write("d.as", "#include \"c.as\"\n*/ x = 1;\n");
  TActionScriptCompiler third(options);
  try {
    third.CompileFile((dir_ / "d.as").string(), list);
    FAIL() << "no error";
  } catch (const ECompileError& e) {
    EXPECT_EQ(e.File, "c.as");
    EXPECT_NE(std::string(e.what()).find("unterminated comment"), std::string::npos);
  }
}

TEST_F(FileTest, ClassPathErrors) {
  Write("cp/A.as", "class A extends B { }\n");
  Write("cp/B.as", "class B extends A { }\n");
  Write("cp/C.as", "class D { }\n");
  TCompileOptions options;
  options.ClassPaths = {(dir_ / "cp").string()};
  // A fresh compiler per source keeps classes loaded by one case out of the other; A and B extend
  // each other, and C.as declares D instead of C.
  for (const auto& [source, message] : {std::pair{"x = new A();", "circular inheritance"},
                                        std::pair{"x = new C();", "must declare class C"}}) {
    TActionScriptCompiler compiler(options);
    TSWFActionList list;
    try {
      compiler.CompileScript(source, "main.as", list);
      ADD_FAILURE() << "no error for " << source;
    } catch (const ECompileError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
  // A symbolic link out of the class path is not followed.
  Write("outside/E.as", "class E { }\n");
  fs::create_directory_symlink(dir_ / "outside", dir_ / "cp" / "out");
  TActionScriptCompiler compiler(options);
  TSWFActionList list;
  // out.E resolves through the link cp/out; the compile succeeds but loads no class, so Classes()
  // stays empty.
  compiler.CompileScript("x = new out.E();", "main.as", list);
  EXPECT_TRUE(compiler.Classes().empty());
}

TEST_F(FileTest, LargeSourceIsRefusedWithBoundedMemory) {
  const fs::path big = dir_ / "big.as";
  {
    std::ofstream out(big, std::ios::binary);
    const std::string line(1023, '/');
    // 100 × 1024 lines of 1024 bytes make 104,857,600 bytes, above the 64 MB limit of 67,108,864
    // bytes.
    for (int i = 0; i < 100 * 1024; ++i) out << line << '\n';  // 100 MB of comment lines
  }
  TActionScriptCompiler compiler({});
  TSWFActionList list;
  try {
    compiler.CompileFile(big.string(), list);
    FAIL() << "no error";
  } catch (const ECompileError& e) {
    EXPECT_NE(std::string(e.what()).find("larger than 64 MB"), std::string::npos);
  }
}

}  // namespace
}  // namespace glint::as
