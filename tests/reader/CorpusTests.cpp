// The reader over the shared corpus: every SWF file reads and is written back byte for byte; the
// tag fixtures read to the values of their value.json for the tag kinds modelled so far.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "reader/MiniJson.h"
#include "reader/SwfBytes.h"
#include "support/TestSupport.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"

using namespace glint;
using namespace glint::test;
namespace fs = std::filesystem;

namespace {

// The corpus folder: GLINT_CORPUS_DIR when set (a worktree outside the usual layout), else the
// shared corpus beside the repository.
std::string Corpus() {
  if (const char* env = std::getenv("GLINT_CORPUS_DIR"); env && *env && fs::is_directory(env))
    return fs::canonical(env).string();
  return CorpusDir();
}

std::vector<fs::path> Files(const fs::path& root, const std::string& name) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() && (e.path().extension() == name || e.path().filename() == name)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool IsLzma(const Bytes& b) { return b.size() >= 3 && b[0] == 'Z' && b[1] == 'W' && b[2] == 'S'; }

TEST(ReaderCorpus, EveryFileReadsAndIsWrittenBackByteForByte) {
  std::string dir = Corpus();
  if (dir.empty()) GTEST_SKIP() << "shared corpus not found (set GLINT_CORPUS_DIR)";
  int files = 0, exact = 0;
  for (const fs::path& path : Files(dir, ".swf")) {
    SCOPED_TRACE(path.string());
    Bytes original = ReadFileBytes(path.string());
    TSWFStreamReader r;
    TMemoryStream in(original);
    if (IsLzma(original)) {
      // LZMA compression belongs to SWF 13 and later: refused with a clear message.
      EXPECT_THROW(r.LoadFromStream(in), ESWFFormatError);
      continue;
    }
    ++files;
    ASSERT_NO_THROW(r.LoadFromStream(in));
    ASSERT_NO_THROW(r.ReadTags());
    // Tags with fields of SWF versions after 8 are kept as raw bytes on purpose; anything else
    // the reader could not parse is a fault.
    for (const auto& p : r.Problems())
      if (p.find("later SWF version") == std::string::npos) ADD_FAILURE() << p;
    r.MakeStream();
    TMemoryStream out;
    r.SaveToStream(out);
    Bytes rewritten = out.Bytes();
    EXPECT_EQ(rewritten[0], original[0]) << "compression is kept";
    bool same = Uncompressed(rewritten) == Uncompressed(original);
    EXPECT_TRUE(same) << "rewrite differs";
    exact += same;

    std::string rel = fs::relative(path, dir).string();
    for (char& c : rel)
      if (c == '/' || c == ' ') c = '_';
    std::string name = "reader-rewrite-" + rel;
    WriteOutput(name, rewritten);
    WriteExpect(name, "{\"sameAs\": \"" + fs::canonical(path).string() + "\"}");
  }
  std::cout << "[ reader ] " << files << " corpus files read, " << exact << " rewritten byte for byte\n";
}

// ---- open-flash-db tag fixtures ------------------------------------------------------------

std::string Hex(const std::vector<std::uint8_t>& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (auto x : b) {
    s += d[x >> 4];
    s += d[x & 15];
  }
  return s;
}

template <typename T>
T& As(TSWFTagInfo& rec) {
  auto* t = dynamic_cast<T*>(rec.SWFObject());
  if (!t) throw std::runtime_error(std::string("tag is not a ") + typeid(T).name() + ": " +
                                   TSWFStreamReader::KeptRawReason(rec));
  return *t;
}

using FixtureCheck = std::function<void(TSWFTagInfo& rec, const Json& value)>;

// One entry per tag kind (the "type" of value.json) whose reading is modelled. Kinds without an
// entry are counted as skipped.
const std::map<std::string, FixtureCheck>& FixtureChecks() {
  static const std::map<std::string, FixtureCheck> checks = {
      {"ShowFrame", [](TSWFTagInfo& rec, const Json&) { As<TSWFShowFrame>(rec); }},
      {"FrameLabel",
       [](TSWFTagInfo& rec, const Json& v) {
         auto& t = As<TSWFFrameLabel>(rec);
         EXPECT_EQ(t.Name, v["name"].str);
         EXPECT_EQ(t.isAnchor, v["is_anchor"].b);
       }},
      {"Protect",
       [](TSWFTagInfo& rec, const Json& v) { EXPECT_EQ(As<TSWFProtect>(rec).Hash, v["password"].str); }},
      {"ExportAssets",
       [](TSWFTagInfo& rec, const Json& v) {
         auto& t = As<TSWFExportAssets>(rec);
         ASSERT_EQ(t.Assets.size(), v["assets"].items.size());
         for (std::size_t i = 0; i < t.Assets.size(); ++i) {
           EXPECT_EQ(t.Assets[i].CharacterId, v["assets"].items[i]["id"].num);
           EXPECT_EQ(t.Assets[i].Name, v["assets"].items[i]["name"].str);
         }
       }},
      {"DefineSprite",
       [](TSWFTagInfo& rec, const Json& v) {
         auto body = EncodeTagBody(*rec.SWFObject());
         ASSERT_GE(body.size(), 4u);
         EXPECT_EQ(body[0] | (body[1] << 8), v["id"].num);
         EXPECT_EQ(body[2] | (body[3] << 8), v["frame_count"].num);
         ASSERT_TRUE(rec.SubTags);
         // The fixture lists the nested tags without the closing End.
         const auto& tags = v["tags"].items;
         ASSERT_EQ(rec.SubTags->size(), tags.size() + 1);
         EXPECT_EQ(rec.SubTags->back()->TagCode, 0);
         for (std::size_t i = 0; i < tags.size(); ++i)
           EXPECT_EQ((*rec.SubTags)[i]->TagCode == 1, tags[i]["type"].str == "ShowFrame") << "nested tag " << i;
       }},
      {"RawBody",
       [](TSWFTagInfo& rec, const Json& v) {
         EXPECT_EQ(rec.TagCode, v["code"].num);
         if (auto* raw = dynamic_cast<TSWFRawBodyTag*>(rec.SWFObject())) {
           EXPECT_EQ(Hex(raw->Data), v["data"].str);
         }
       }},
  };
  return checks;
}

TEST(ReaderCorpus, TagFixturesReadToTheirValues) {
  std::string dir = Corpus();
  if (dir.empty()) GTEST_SKIP() << "shared corpus not found (set GLINT_CORPUS_DIR)";
  fs::path root = fs::path(dir) / "open-flash-db-tags";
  if (!fs::is_directory(root)) GTEST_SKIP() << "no open-flash-db-tags in the corpus";
  int checked = 0, skipped = 0;
  for (const fs::path& valuePath : Files(root, "value.json")) {
    fs::path caseDir = valuePath.parent_path();
    if (!fs::exists(caseDir / "input.bytes")) continue;
    SCOPED_TRACE(caseDir.string());
    Json value = Json::Parse(ReadText(valuePath));
    auto it = FixtureChecks().find(value["type"].str);
    if (it == FixtureChecks().end()) {
      ++skipped;
      continue;
    }
    ++checked;
    Bytes input = ReadFileBytes((caseDir / "input.bytes").string());
    Bytes file = Swf(input);
    TSWFStreamReader r;
    TMemoryStream in(file);
    r.LoadFromStream(in);
    r.ReadTags();
    ASSERT_FALSE(r.TagList.empty());
    try {
      it->second(*r.TagList[0], value);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
    // Written back, the tag is the fixture's input again.
    r.MakeStream();
    Bytes body = r.GetBodyStream().Bytes();
    EXPECT_EQ(Hex(body), Hex(input));
  }
  std::cout << "[ reader ] " << checked << " tag fixtures checked, " << skipped << " of kinds not modelled yet\n";
  EXPECT_GT(checked, 0);
}

}  // namespace
