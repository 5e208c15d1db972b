// glint: inspect and rewrite SWF files.
//   glint dump FILE.swf             header, then one line per tag (a sprite's tags indented)
//   glint rewrite IN.swf OUT.swf    read every tag and write the file back
//   glint sample OUT.swf            write a small valid movie
// Exit code 0 on success, 1 with a one-line message for input that cannot be read, 2 for usage errors.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <string>

#include "movie/SampleMovies.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/TagTable.h"

using namespace glint;

namespace {

void PrintTags(const TSWFTagList& list, int indent) {
  for (const auto& rec : list) {
    std::string name = TagName(rec->TagCode);
    std::string reason = TSWFStreamReader::KeptRawReason(*rec);
    std::printf("%*s%5u %5u  %-22s %10u%s%s\n", indent, "", static_cast<unsigned>(rec->FrameNumber),
                static_cast<unsigned>(rec->TagCode), name.c_str(), static_cast<unsigned>(rec->BodySize),
                reason.empty() ? "" : "  [raw: ", reason.empty() ? "" : (reason + "]").c_str());
    if (rec->SubTags && !rec->SubTags->empty()) PrintTags(*rec->SubTags, indent + 4);
  }
}

void PrintProblems(const TSWFStreamReader& reader) {
  for (const auto& p : reader.Problems()) std::cerr << "glint: warning: " << p << "\n";
}

int Dump(const std::string& path) {
  TSWFStreamReader reader(path);
  reader.ReadTags();
  const TRect& r = reader.MovieRect();
  std::printf("%s version %u, file length %u, frame (%d,%d)-(%d,%d) twips, %.2f fps, %u frames\n",
              reader.Signature(), static_cast<unsigned>(reader.Version()), static_cast<unsigned>(reader.FileLength()),
              r.Left, r.Top, r.Right, r.Bottom, reader.GetFrameRate(), static_cast<unsigned>(reader.FrameCount()));
  std::printf("%5s %5s  %-22s %10s\n", "frame", "code", "name", "body size");
  PrintTags(reader.TagList, 0);
  PrintProblems(reader);
  return 0;
}

int Rewrite(const std::string& in, const std::string& out, int compress) {
  TSWFStreamReader reader(in);
  reader.ReadTags();
  if (compress >= 0) reader.SetCompressed(compress > 0);
  reader.MakeStream();
  reader.SaveToFile(out);
  PrintProblems(reader);
  return 0;
}

int Sample(const std::string& out, bool compress, double largeMB) {
  std::vector<std::uint8_t> bytes = largeMB > 0
                                        ? MakeLargeSampleMovie(static_cast<std::uint64_t>(largeMB * 1048576.0), compress)
                                        : MakeSampleMovie(compress);
  WriteWholeFile(out, bytes);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"glint: inspect and rewrite SWF files"};
  app.require_subcommand(1);

  std::string dumpFile;
  auto* dump = app.add_subcommand("dump", "Print the header and one line per tag (frame, code, name, body size)");
  dump->add_option("FILE", dumpFile, "SWF file to read")->required();

  std::string inFile, outFile;
  bool compress = false, noCompress = false;
  auto* rewrite = app.add_subcommand("rewrite", "Read every tag of a SWF file and write the file back");
  rewrite->add_option("IN", inFile, "SWF file to read")->required();
  rewrite->add_option("OUT", outFile, "SWF file to write")->required();
  auto* c1 = rewrite->add_flag("--compress", compress, "Write a zlib-compressed file (CWS)");
  auto* c2 = rewrite->add_flag("--no-compress", noCompress, "Write an uncompressed file (FWS)");
  c1->excludes(c2);

  std::string sampleFile;
  bool sampleCompress = false;
  double largeMB = 0;
  auto* sample = app.add_subcommand("sample", "Write a small valid sample movie");
  sample->add_option("OUT", sampleFile, "SWF file to write")->required();
  sample->add_flag("--compress", sampleCompress, "Write a zlib-compressed file (CWS)");
  sample->add_option("--large-mb", largeMB, "Instead, write a movie of about this many MB of shape and bitmap tags")
      ->check(CLI::Range(0.0, 4000.0));

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "glint: " << e.what() << " (see --help)\n";
    return 2;
  }

  try {
    if (*dump) return Dump(dumpFile);
    if (*rewrite) return Rewrite(inFile, outFile, compress ? 1 : noCompress ? 0 : -1);
    if (*sample) return Sample(sampleFile, sampleCompress, largeMB);
  } catch (const std::bad_alloc&) {
    std::cerr << "glint: out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "glint: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
