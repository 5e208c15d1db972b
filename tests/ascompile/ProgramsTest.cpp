// Compiles every program of the table in tests/ascompile/programs with `glint compile`, once for
// each SWF version the case applies to, and writes the movies with the trace a player prints for
// them: the judge stage plays them all in one Ruffle session and checks that swf-parser decodes
// every action. Here each movie is checked for what can be seen without a player: the compile
// succeeds and the file keeps the version asked for (a raised version changes the language).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "ascompile/ProgramTable.h"
#include "support/TestSupport.h"

extern char** environ;

namespace glint::test {
namespace {

namespace fs = std::filesystem;

fs::path SourceDir() { return fs::path(GLINT_SOURCE_DIR) / "tests" / "ascompile"; }
// The glint tool of this build; GLINT_TOOL names another one (a build of another checkout).
fs::path GlintTool() {
  const char* other = std::getenv("GLINT_TOOL");
  return other && *other ? fs::path(other) : fs::path(GLINT_TEST_OUTPUT_DIR).parent_path() / "glint";
}

// Runs a program with the given arguments (no shell), its output and errors going to `logPath`.
// Returns the exit status, or -1 when it could not run or ended by a signal.
int RunProgram(const std::vector<std::string>& args, const fs::path& logPath) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Json(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

std::string TraceExpect(const std::vector<std::string>& lines) {
  std::string j = "{\"trace\": [";
  for (std::size_t i = 0; i < lines.size(); ++i) j += (i ? ", " : "") + Json(lines[i]);
  return j + "]}\n";
}

// The table, or an empty one when it cannot be read (TableIsWellFormed then reports why).
std::vector<ProgramCase> Table() {
  try {
    return LoadProgramTable((SourceDir() / "programs").string());
  } catch (const std::exception&) {
    return {};
  }
}

// A scratch folder of this process for the source files handed to the compiler.
fs::path Scratch() {
  fs::path dir = fs::temp_directory_path() / ("glint-ascompile-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

TEST(ProgramTable, TableIsWellFormed) {
  std::vector<ProgramCase> all = LoadProgramTable((SourceDir() / "programs").string());
  EXPECT_GE(all.size(), 200u);
  std::set<std::string> ids;
  for (const auto& c : all) EXPECT_TRUE(ids.insert(c.Id()).second) << c.Id() << " appears twice";
}

TEST(ProgramTable, FormatRulesAreEnforced) {
  const char* good =
      "# comment\n"
      "=== one 5..8\n"
      "// checks\n"
      "trace(1);\n"
      "\n"
      "--- trace 5..6\n"
      "a\n"
      "\n"
      "b\n"
      "\n"
      "--- trace 7..8\n"
      "c\n"
      "--- ruffle 8: prints d\n"
      "d\n"
      "--- open 5..6: not mended\n"
      "\n"
      "=== two 7\n"
      "trace(2);\n"
      "--- trace\n"
      "2\n";
  auto cases = ParseProgramCases(good, "dir/sample.cases");
  ASSERT_EQ(cases.size(), 2u);
  EXPECT_EQ(cases[0].Id(), "sample-one");
  EXPECT_EQ(cases[0].Source, "// checks\ntrace(1);\n");
  EXPECT_EQ(cases[0].TraceFor(6), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(cases[0].TraceFor(7), std::vector<std::string>{"c"});
  ASSERT_NE(cases[0].RuffleFor(8), nullptr);
  EXPECT_EQ(cases[0].RuffleFor(8)->Reason, "prints d");
  EXPECT_EQ(cases[0].RuffleFor(7), nullptr);
  ASSERT_NE(cases[0].OpenFaultFor(5), nullptr);
  EXPECT_EQ(cases[0].OpenFaultFor(5)->Reason, "not mended");
  EXPECT_EQ(cases[0].OpenFaultFor(7), nullptr);
  EXPECT_EQ(cases[0].RuffleFor(8)->Trace, std::vector<std::string>{"d"});
  EXPECT_EQ(cases[1].Versions.First, 7);
  EXPECT_EQ(cases[1].TraceFor(7), std::vector<std::string>{"2"});

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad bad[] = {
      {"=== a 5..8\ntrace(1);\n--- trace 5..6\n1\n", "has 0 trace sections for version 7"},
      {"=== a 5..8\ntrace(1);\n--- trace\n1\n--- trace 8\n1\n", "2 trace sections for version 8"},
      {"=== a 4..8\ntrace(1);\n--- trace\n1\n", "outside 5..8"},
      {"=== a 6..x\ntrace(1);\n--- trace\n1\n", "bad version range"},
      {"=== a 6\ntrace(1);\n--- trace\n1\n=== a 7\ntrace(1);\n--- trace\n1\n", "appears twice"},
      {"=== a 6\n--- trace\n1\n", "has no source"},
      {"=== a 6\nx;\n--- traces\n1\n", "unknown section"},
      {"=== a 6\nx;\n--- ruffle 6\n1\n", "VERSIONS: reason"},
      {"trace(1);\n", "text before the first case"},
      {"=== a_b 6\nx;\n--- trace\n1\n", "case names"},
      {"=== a 6\nx;\n--- trace\n1\n--- open 6: fault\n1\n", "holds no lines"},
      {"=== a 6\nx;\n--- trace\n1\n--- open 6:\n", "needs its reason"},
  };
  for (const auto& b : bad) {
    try {
      ParseProgramCases(b.text, "bad.cases");
      ADD_FAILURE() << "accepted: " << b.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind("bad.cases:", 0), 0u) << e.what();
    }
  }
}

// Whether the tool has the compile command (a build from before the compiler has not).
bool ToolCompiles() {
  static const bool compiles = [] {
    fs::path log = Scratch() / "help.log";
    return fs::exists(GlintTool()) && RunProgram({GlintTool().string(), "--help"}, log) == 0 &&
           ReadText(log).find("\n  compile ") != std::string::npos;
  }();
  return compiles;
}

class Programs : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(Programs, CompilesAndExpectsPlayerTrace) {
  const ProgramCase& c = GetParam();
  ASSERT_TRUE(fs::exists(GlintTool())) << "the glint tool is not built: " << GlintTool();
  if (!ToolCompiles()) GTEST_SKIP() << GlintTool() << " has no compile command";
  fs::path dir = Scratch();
  fs::path src = dir / (c.Id() + ".as");
  {
    std::ofstream out(src, std::ios::binary);
    out << c.Source;
  }
  fs::create_directories(fs::path(OutputDir()) / "ascompile");
  for (int v = c.Versions.First; v <= c.Versions.Last; ++v) {
    SCOPED_TRACE(c.File + ".cases:" + std::to_string(c.Line) + " " + c.Name + ", SWF " + std::to_string(v));
    fs::path swf = dir / (c.Id() + "-v" + std::to_string(v) + ".swf");
    fs::path log = dir / (c.Id() + ".log");
    int rc = RunProgram({GlintTool().string(), "compile", src.string(), "-o", swf.string(), "--swf-version",
                  std::to_string(v), "--include-path", (SourceDir() / "include").string(), "--class-path",
                  (SourceDir() / "classpath").string()},
                 log);
    const ProgramCase::OpenFault* open = c.OpenFaultFor(v);
    if (rc != 0) {
      if (open)
        std::printf("open fault, %s SWF %d (%s): glint compile exited with %d\n", c.Id().c_str(), v,
                    open->Reason.c_str(), rc);
      else
        ADD_FAILURE() << "glint compile exited with " << rc << ":\n" << ReadText(log);
      continue;
    }
    std::vector<std::uint8_t> bytes = ReadFileBytes(swf.string());
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes[3], v) << "the movie's version was changed";
    std::string name = "ascompile/" + c.Id() + "-v" + std::to_string(v) + ".swf";
    WriteOutput(name, bytes);
    if (open) {
      std::printf("open fault, %s SWF %d (%s): the movie is only parsed\n", c.Id().c_str(), v, open->Reason.c_str());
    } else if (const auto* r = c.RuffleFor(v)) {
      // Ruffle differs from the player here (see the case); check what it prints, or only parse.
      if (!r->Trace.empty()) WriteExpect(name, TraceExpect(r->Trace));
    } else {
      WriteExpect(name, TraceExpect(c.TraceFor(v)));
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

std::string CaseName(const ::testing::TestParamInfo<ProgramCase>& info) {
  std::string n = info.param.Id();
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Table, Programs, ::testing::ValuesIn(Table()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Programs);

}  // namespace
}  // namespace glint::test
