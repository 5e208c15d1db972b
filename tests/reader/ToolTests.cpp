// The glint command-line program: exit codes and messages (skipped when the program is not built).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "reader/SwfBytes.h"
#include "support/TestSupport.h"
#include "swf/read/SWFStreams.h"

namespace fs = std::filesystem;

namespace {

// Result of one run of the program: exit code (-1 when the process did not exit normally, e.g.
// killed by a signal), then everything written to stdout and to stderr.
struct ToolRun {
  int code;
  std::string out, err;
};

// The program is looked for next to the test output directory's parent, so tests skip rather than
// fail when that file is absent.
fs::path Tool() { return fs::path(GLINT_TEST_OUTPUT_DIR).parent_path() / "glint"; }

// Reads a whole file as text; a file that cannot be opened yields an empty string, because reading
// from a failed stream inserts nothing.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs the program through the shell with stdout and stderr sent to two files in a per-process
// temp directory, then reads and deletes them. Arguments are pasted into the command line as
// given. The directory name depends only on the process ID, so calls in one test reuse it, and
// each call removes it before returning.
ToolRun Glint(const std::string& args) {
  fs::path dir = fs::temp_directory_path() / ("glint-tool-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string cmd = Tool().string() + " " + args + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  int status = std::system(cmd.c_str());
  // std::system returns a wait status; WIFEXITED/WEXITSTATUS turn it into the exit code, and any
  // other ending maps to -1.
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
  // A text file with no SWF signature, used for every failure case below.
  std::ofstream(junk) << "not a movie at all";

  EXPECT_EQ(Glint("sample " + sample).code, 0);
  ToolRun dump = Glint("dump " + sample);
  EXPECT_EQ(dump.code, 0);
  EXPECT_NE(dump.out.find("SetBackgroundColor"), std::string::npos) << dump.out;
  // --compress must produce a CWS file, whose first byte is 'C'.
  EXPECT_EQ(Glint("rewrite " + sample + " " + packed + " --compress").code, 0);
  EXPECT_EQ(glint::test::ReadFileBytes(packed).at(0), 'C');
  EXPECT_EQ(Glint("rewrite --help").code, 0);

  // Each failure must exit with code 1 and write exactly one stderr line that starts with "glint:
  // ". rfind(..., 0) == 0 is a starts-with test.
  for (const std::string& bad : {"dump " + junk, "dump " + (dir / "missing.swf").string(),
                                 "rewrite " + junk + " " + (dir / "out.swf").string()}) {
    ToolRun r = Glint(bad);
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_EQ(r.err.rfind("glint: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_NE(Glint("dump " + junk).err.find("not a SWF file"), std::string::npos);
  // A failed rewrite must not leave an output file behind.
  EXPECT_FALSE(fs::exists(dir / "out.swf"));
  fs::remove_all(dir);
}

// swf2xml and xml2swf: a movie with bitmap data goes to XML (data in files with --data-dir) and
// back to the same bytes; a bad document names the file, line, column and element and writes
// nothing.
TEST(GlintTool, SwfToXmlAndBack) {
  if (!fs::exists(Tool())) GTEST_SKIP() << "the glint program is not built";
  fs::path dir = fs::temp_directory_path() / ("glint-tool-xml-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string swf = (dir / "big.swf").string(), xml = (dir / "big.xml").string();
  const std::string back = (dir / "back.swf").string(), again = (dir / "again.swf").string();
  // --large-mb 0.3 makes a sample with enough bitmap data that swf2xml writes it to a separate
  // file under --data-dir.
  ASSERT_EQ(Glint("sample " + swf + " --large-mb 0.3").code, 0);
  ToolRun toXml = Glint("swf2xml " + swf + " " + xml + " --data-dir data");
  ASSERT_EQ(toXml.code, 0) << toXml.err;
  // The relative data directory ends up beside the XML output, not in the working directory.
  EXPECT_TRUE(fs::exists(dir / "data" / "image0.dat"));
  ToolRun toSwf = Glint("xml2swf " + xml + " " + back + " --data-dir data");
  ASSERT_EQ(toSwf.code, 0) << toSwf.err;
  // The round trip must reproduce the original file byte for byte.
  EXPECT_EQ(glint::test::ReadFileBytes(back), glint::test::ReadFileBytes(swf));
  // Without --data-dir every byte is inside the document.
  ASSERT_EQ(Glint("swf2xml " + swf + " " + (dir / "inline.xml").string()).code, 0);
  ASSERT_EQ(Glint("xml2swf " + (dir / "inline.xml").string() + " " + again).code, 0);
  EXPECT_EQ(glint::test::ReadFileBytes(again), glint::test::ReadFileBytes(swf));
  EXPECT_EQ(Glint("swf2xml --help").code, 0);
  EXPECT_NE(Glint("xml2swf --help").out.find("--data-dir"), std::string::npos);

  // Each case pairs a document with a substring expected on stderr. "BAD" marks where the path of
  // the bad document must appear.
  struct {
    const char* Text;
    const char* Message;
  } bad[] = {
      {"<SWF XMax=\"10\" YMax=\"10\">\n  <ShowFrame/>\n  <PlaceObject2 Depth=\"1\" Bogus=\"2\"/>\n</SWF>\n",
       "Element \"PlaceObject2\" (\"" "BAD" "\", line 3, column 3): unknown attribute \"Bogus\""},
      {"<!DOCTYPE SWF [<!ENTITY a \"x\">]>\n<SWF XMax=\"10\" YMax=\"10\">&a;</SWF>", "DTDs and entities are not accepted"},
      {"<SWF XMax=\"10\" YMax=\"10\"><ShowFrame>", "is not well-formed at line 1"},
      {"<SWF XMax=\"10\" YMax=\"10\"><DefineBits ID=\"1\" File=\"../../etc/passwd\"/></SWF>", "outside"},
      {"<SWF XMax=\"10\" YMax=\"10\"><DefineBits ID=\"1\" File=\"gone.jpg\"/></SWF>", "does not exist"},
  };
  const std::string badXml = (dir / "bad.xml").string(), badSwf = (dir / "bad.swf").string();
  for (const auto& c : bad) {
    std::ofstream(badXml) << c.Text;
    ToolRun r = Glint("xml2swf " + badXml + " " + badSwf);
    EXPECT_EQ(r.code, 1) << c.Text;
    std::string message = c.Message;
    if (auto at = message.find("BAD"); at != std::string::npos) message.replace(at, 3, badXml);
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(badSwf)) << c.Text;
    // The ".part" name is checked too: no partly written output may remain after a failed
    // conversion.
    EXPECT_FALSE(fs::exists(badSwf + ".part")) << c.Text;
  }
  fs::remove_all(dir);
}

// `glint rewrite` of a file with nothing edited gives the same file.
TEST(GlintTool, RewriteKeepsVersionCompressionAndHeaderAsRead) {
  if (!fs::exists(Tool())) GTEST_SKIP() << "the glint program is not built";
  fs::path dir = fs::temp_directory_path() / ("glint-tool-rewrite-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Version 5, compressed, with 20-bit rectangle fields; the rewrite must keep all three.
  const glint::test::Bytes file = glint::test::CompressedVersion5WideRect();
  const std::string in = (dir / "in.swf").string(), out = (dir / "out.swf").string();
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                             static_cast<std::streamsize>(file.size()));
  ASSERT_EQ(Glint("rewrite " + in + " " + out).code, 0);
  const glint::test::Bytes again = glint::test::ReadFileBytes(out);
  ASSERT_GE(again.size(), 8u);
  EXPECT_EQ(again[0], 'C');
  // The compressed bytes may differ between writers, so the files are compared after inflating
  // both. Equality shows that the version byte, the wide rectangle and every tag came through
  // unchanged.
  EXPECT_EQ(glint::test::Uncompressed(again), glint::test::Uncompressed(file));
  fs::remove_all(dir);
}

}  // namespace
