// The glint command-line program: exit codes and messages (skipped when the program is not built).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TestSupport.h"
#include "swf/read/SWFStreams.h"

namespace fs = std::filesystem;

namespace {

struct ToolRun {
  int code;
  std::string out, err;
};

fs::path Tool() { return fs::path(GLINT_TEST_OUTPUT_DIR).parent_path() / "glint"; }

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

ToolRun Glint(const std::string& args) {
  fs::path dir = fs::temp_directory_path() / ("glint-tool-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string cmd = Tool().string() + " " + args + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  int status = std::system(cmd.c_str());
  ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(dir / "out"), Slurp(dir / "err")};
  fs::remove_all(dir);
  return r;
}

TEST(GlintTool, CommandsAndExitCodes) {
  if (!fs::exists(Tool())) GTEST_SKIP() << "the glint program is not built";
  fs::path dir = fs::temp_directory_path() / ("glint-tool-files-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string sample = (dir / "sample.swf").string(), packed = (dir / "packed.swf").string();
  std::string junk = (dir / "junk.swf").string();
  std::ofstream(junk) << "not a movie at all";

  EXPECT_EQ(Glint("sample " + sample).code, 0);
  ToolRun dump = Glint("dump " + sample);
  EXPECT_EQ(dump.code, 0);
  EXPECT_NE(dump.out.find("SetBackgroundColor"), std::string::npos) << dump.out;
  EXPECT_EQ(Glint("rewrite " + sample + " " + packed + " --compress").code, 0);
  EXPECT_EQ(glint::test::ReadFileBytes(packed).at(0), 'C');
  EXPECT_EQ(Glint("rewrite --help").code, 0);

  for (const std::string& bad : {"dump " + junk, "dump " + (dir / "missing.swf").string(),
                                 "rewrite " + junk + " " + (dir / "out.swf").string()}) {
    ToolRun r = Glint(bad);
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_EQ(r.err.rfind("glint: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_NE(Glint("dump " + junk).err.find("not a SWF file"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out.swf"));
  fs::remove_all(dir);
}

}  // namespace
