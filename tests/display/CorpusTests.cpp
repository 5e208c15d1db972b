// Placement tags written by other tools read and write back byte for byte: the open-flash tag
// samples (a PlaceObject with a colour transform, PlaceObject2 with clip actions from a version 5
// file, PlaceObject3 with a colour-matrix filter) and every placement in the movies of the corpus
// (clip actions in versions 5 and 11). PlaceObject3 tags that use fields of later versions are
// refused with a format error, which makes the reader keep them raw.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

#include "DisplayTestSupport.h"
#include "support/TestSupport.h"

namespace glint {
namespace {

using test::Bytes;

std::filesystem::path CorpusPath(const char* sub) {
  const std::string corpus = test::CorpusDir();
  return corpus.empty() ? std::filesystem::path() : std::filesystem::path(corpus) / sub;
}

TEST(DisplayCorpus, OpenFlashPlacementTags) {
  const auto dir = CorpusPath("open-flash-db-tags");
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "place-object")) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const Bytes input = test::ReadFileBytes((entry.path() / "input.bytes").string());
    const std::uint8_t version = name.find("swf5") != std::string::npos ? 5 : 8;
    EXPECT_EQ(test::ReadTag(input, version)->ToBytes(), input);
    ++seen;
  }
  EXPECT_EQ(seen, 4);
}

// The uncompressed file (header included); version from the header.
Bytes LoadMovie(const std::filesystem::path& path, std::uint8_t& version) {
  Bytes file = test::ReadFileBytes(path.string());
  if (file.size() < 8) return {};
  version = file[3];
  if (file[0] == 'F') return file;
  if (file[0] != 'C') return {};
  uLongf size = file[4] | file[5] << 8 | file[6] << 16 | static_cast<uLongf>(file[7]) << 24;
  if (size < 8 || size > (64u << 20)) return {};
  Bytes out(size);
  std::copy(file.begin(), file.begin() + 8, out.begin());
  size -= 8;
  if (uncompress(out.data() + 8, &size, file.data() + 8, file.size() - 8) != Z_OK) return {};
  out.resize(size + 8);
  return out;
}

// Calls `visit` with the code and body of every tag from `start` to End, inside sprites too.
void WalkTags(const Bytes& bytes, std::size_t start, const std::function<void(std::uint16_t, const Bytes&)>& visit) {
  std::string problem;  // a cut last tag ends the walk
  for (const test::TTagBytes& tag : test::SplitTags(bytes, start, &problem)) {
    if (tag.Code == TTagCode::DefineSprite) {
      if (tag.Body.size() >= 4) WalkTags(tag.Body, 4, visit);
    } else {
      visit(tag.Code, tag.Body);
    }
    if (tag.Code == TTagCode::End) return;
  }
}

TEST(DisplayCorpus, PlacementsInMovies) {
  const auto dir = CorpusPath("ruffle-swf-tests-swfs");
  if (dir.empty()) GTEST_SKIP() << "no corpus";
  int placements = 0, clipActions = 0, later = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".swf") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::uint8_t version = 0;
    const Bytes movie = LoadMovie(entry.path(), version);
    if (movie.empty()) continue;  // LZMA and deliberately broken files
    TMemoryStream ms(movie);
    TBitsEngine be(ms);
    be.Skip(8);
    be.ReadRect();
    be.Skip(4);
    WalkTags(movie, static_cast<std::size_t>(be.Position()), [&](std::uint16_t code, const Bytes& body) {
      if (code != 4 && code != 5 && code != 26 && code != 28 && code != 70) return;
      auto tag = CreateTagObject(code);
      tag->SetSWFVersion(version);
      auto* po = dynamic_cast<TSWFPlaceObject2*>(tag.get());
      if (po) po->ParseActions = true;
      try {
        test::ReadBody(*tag, body);
      } catch (const ESWFFormatError& e) {
        // Only fields of versions after 8 may stop the reader (the tag is then kept raw).
        EXPECT_EQ(code, 70) << e.what();
        ++later;
        return;
      }
      ++placements;
      if (po && po->HasClipActions) ++clipActions;
      EXPECT_EQ(test::BodyOf(*tag), body) << TagName(code);
    });
  }
  EXPECT_GT(placements, 100);
  EXPECT_EQ(clipActions, 2);  // one file of version 5, one of version 11
  EXPECT_LE(later, 2);        // PlaceObject3 with an image class name, and with visibility and background
}

}  // namespace
}  // namespace glint
