/*
 * Helpers shared by the tests: they write built movies and their expectation JSON into the build's
 * output directory, read whole files, find the shared corpus, and split a body into tags.
 * ForEachCorpusMovie ties these together: it takes each corpus file found through CorpusDir and
 * reads it with ReadFileBytes. It then loads the file, keeps the body as loaded, parses the tags,
 * and hands the reader to the visitor. Finally it rebuilds the stream and expects the same bytes
 * back.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/Streams.h"
#include "swf/core/SWFStream.h"
#include "swf/read/SWFStreams.h"

namespace glint::test {

// Creates the directory on every call, so writers need no setup; an existing directory is left as
// it is.
std::string OutputDir() {
  std::filesystem::path dir = GLINT_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(dir);
  return dir.string();
}

// Returns the full path written. A failed open or write throws.
std::string WriteOutput(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::path path = std::filesystem::path(OutputDir()) / name;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path.string();
}

// The expectation file is named after the movie, so a.swf gives a.swf.expect.json.
void WriteExpect(const std::string& swfName, const std::string& json) {
  std::filesystem::path path = std::filesystem::path(OutputDir()) / (swfName + ".expect.json");
  std::ofstream out(path);
  out << json;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An empty string means no corpus; callers skip on it.
std::string CorpusDir() {
  std::filesystem::path dir = std::filesystem::path(GLINT_SOURCE_DIR) / ".." / "shared" / "corpus";
  return std::filesystem::is_directory(dir) ? std::filesystem::canonical(dir).string() : std::string();
}

// Reads from pos to the end. On a cut header, or a tag running past the end, it stops and reports
// into *problem, or as a non-fatal test failure when problem is null. It then returns the tags
// read so far.
std::vector<TTagBytes> SplitTags(const std::vector<std::uint8_t>& bytes, std::size_t pos, std::string* problem) {
  std::vector<TTagBytes> tags;
  while (pos < bytes.size()) {
    TTagHeader header;
    const TTagHeaderStatus status = ReadTagHeader(bytes.data() + pos, bytes.size() - pos, header);
    if (status != TTagHeaderStatus::Ok) {
      const std::string why = status == TTagHeaderStatus::Cut
                                  ? "tag header cut at offset " + std::to_string(pos)
                                  : "tag " + std::to_string(header.Code) + " of " + std::to_string(header.Length) +
                                        " bytes at offset " + std::to_string(pos) + " runs past the end";
      if (problem) *problem = why;
      else ADD_FAILURE() << why;
      break;
    }
    // Skips the header, in its short or long form, so pos points at the body.
    pos += header.Size();
    tags.push_back({header.Code,
                    std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(pos + header.Length)),
                    header.IsLong});
    pos += header.Length;
  }
  return tags;
}

std::vector<std::uint16_t> Codes(const std::vector<TTagBytes>& tags) {
  std::vector<std::uint16_t> codes;
  for (const auto& t : tags) codes.push_back(t.Code);
  return codes;
}

void ForEachCorpusMovie(const std::function<void(TSWFStreamReader& reader)>& visit) {
  const std::string corpus = CorpusDir();
  if (corpus.empty()) return;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus)) {
    if (e.path().extension() != ".swf") continue;
    const std::vector<std::uint8_t> original = ReadFileBytes(e.path().string());
    // Skips files shorter than three bytes and files whose first byte is 'Z'.
    if (original.size() < 3 || original[0] == 'Z') continue;
    SCOPED_TRACE(e.path().string());
    TSWFStreamReader r;
    TMemoryStream in(original);
    r.LoadFromStream(in);
    // The body is taken before ReadTags, so the check after MakeStream compares the rewrite with
    // the bytes as loaded.
    const std::vector<std::uint8_t> body = r.GetBodyStream().Bytes();
    r.ReadTags();
    visit(r);
    r.MakeStream();
    EXPECT_TRUE(r.GetBodyStream().Bytes() == body);
  }
}

}  // namespace glint::test
