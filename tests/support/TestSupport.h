// Helpers shared by the unit tests: where SWF files go for the independent judges, and how a test
// states what the judges should find in them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace glint {
class TSWFStreamReader;
}

namespace glint::test {

// Folder that collects every SWF file the tests write. After the unit tests, the judge stage parses
// each file with swf-parser and plays the ones that carry expectations in Ruffle.
std::string OutputDir();

// Writes bytes to OutputDir()/name and returns the path.
std::string WriteOutput(const std::string& name, const std::vector<std::uint8_t>& bytes);

// Writes the judge expectations of OutputDir()/swfName as swfName + ".expect.json". The JSON object
// may hold (all optional):
//   "play": true                       play it in Ruffle (implied by "trace" or "pixels")
//   "frames": N                        frames to play (default 1)
//   "trace": ["line", ...]             exact trace() output
//   "pixels": [{"x":X,"y":Y,"rgb":[R,G,B],"tol":T}, ...]   screenshot samples, movie pixels
//   "notPixels": [{"x":X,"y":Y,"rgb":[R,G,B],"tol":T}, ...] samples that must differ from that colour
//        (tol: largest difference allowed per channel, default 16)
//   "parser": [{"path":"a.b.0.c","equals":V}, ...]          values swf-parser must report
//        (paths into its JSON movie, e.g. "header.frame_count", "tags.3.type"; a DoAction's bytes are
//        also decoded, as in "tags.4.actions_decoded.0.action")
//   "sameAs": "other.swf"              swf-parser reads both files as the same movie (path relative
//                                      to this file's folder, or absolute)
//   "allowRaw": [CODE, ...]            tag codes swf-parser may keep raw (written on purpose)
//   "score": "NAME"                    print how many pixel samples matched, under NAME
//   "input": [{"after":N,"mouse":"move"|"click","x":X,"y":Y}, {"after":N,"mouse":"down"|"up"},
//             {"after":N,"key":"a"}, ...]  input sent in Ruffle once N frames have played
//        (1 <= N <= frames; movie pixels; key names as the browser knows them: "a", "Enter")
void WriteExpect(const std::string& swfName, const std::string& json);

// Reads a whole file; throws on failure.
std::vector<std::uint8_t> ReadFileBytes(const std::string& path);

// The shared corpus folder beside the repository, or "" when it is absent (a plain clone).
std::string CorpusDir();

// Reads every SWF file of the corpus (LZMA "ZWS" files skipped) with its tags, calls `visit` with the
// reader, then writes the movie again and expects the body it read. Skips nothing when the corpus
// is absent: callers check CorpusDir() first.
void ForEachCorpusMovie(const std::function<void(TSWFStreamReader& reader)>& visit);

// One tag framed in a byte string.
struct TTagBytes {
  std::uint16_t Code = 0;
  std::vector<std::uint8_t> Body;
  bool IsLong = false;  // had the 6-byte header
};
// The tags framed in bytes[pos, end), read with the library's tag header reader. A cut header or a
// body past the end adds a test failure and ends the list, unless `problem` is given: then it
// receives the reason instead.
std::vector<TTagBytes> SplitTags(const std::vector<std::uint8_t>& bytes, std::size_t pos = 0,
                                 std::string* problem = nullptr);
// The codes of the tags, in order.
std::vector<std::uint16_t> Codes(const std::vector<TTagBytes>& tags);

}  // namespace glint::test
