// glint: inspect and rewrite SWF files.
//   glint dump FILE.swf             header, then one line per tag (a sprite's tags indented)
//   glint rewrite IN.swf OUT.swf    read every tag and write the file back
//   glint sample OUT.swf            write a small valid movie
//   glint compile FILE.as -o OUT.swf  compile an ActionScript file into a one-frame movie
//   glint swf2xml IN.swf OUT.xml    the movie as XML (every tag typed or, failing that, raw bytes)
//   glint xml2swf IN.xml OUT.swf    and back
//   glint build MOVIE.xml -o OUT.swf  build a movie from an XML movie description
// Exit code 0 on success, 1 with a one-line message for input that cannot be read, 2 for usage errors.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "ActionScript_Compiler/DescribedMovie.h"
#include "ActionScript_Compiler/ScriptMovie.h"
#include "movie/SampleMovies.h"
#include "platform/Streams.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/TagTable.h"
#include "swf/xml/XMLRecords.h"

using namespace glint;

namespace {

// Prints one line per tag in list order, then recurses into a tag's sub-tags with the indent
// raised by 4, so a sprite's tags appear under it, four columns further right per level of
// nesting.
void PrintTags(const TSWFTagList& list, int indent) {
  for (const auto& rec : list) {
    std::string name = TagName(rec->TagCode);
    std::string reason = TSWFStreamReader::KeptRawReason(*rec);
    // "%*s" with an empty string prints `indent` spaces. The "  [raw: reason]" suffix appears only
    // when KeptRawReason returned text. The temporary `reason + "]"` lives until the end of this
    // full expression, so its c_str() is still valid while printf runs.
    std::printf("%*s%5u %5u  %-22s %10u%s%s\n", indent, "", static_cast<unsigned>(rec->FrameNumber),
                static_cast<unsigned>(rec->TagCode), name.c_str(), static_cast<unsigned>(rec->BodySize),
                reason.empty() ? "" : "  [raw: ", reason.empty() ? "" : (reason + "]").c_str());
    // Recurses only when the sub-tag list exists and has entries, so ordinary tags add no extra
    // lines.
    if (rec->SubTags && !rec->SubTags->empty()) PrintTags(*rec->SubTags, indent + 4);
  }
}

void PrintProblems(const TSWFStreamReader& reader) {
  // Warnings go to stderr so that the dump on stdout holds only the header and tag lines.
  for (const auto& p : reader.Problems()) std::cerr << "glint: warning: " << p << "\n";
}

// All tags are read before the header is printed. Any exception from reading reaches the handlers
// in main, which turn it into exit code 1.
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

// `compress` has three states: -1 keeps the input's own compression, 0 forces an uncompressed file
// and 1 forces a compressed one; main maps the two flags onto these values.
int Rewrite(const std::string& in, const std::string& out, int compress) {
  TSWFStreamReader reader(in);
  reader.ReadTags();
  if (compress >= 0) reader.SetCompressed(compress > 0);
  // Rebuilds the byte stream from the tag list that was read, then saves it. XmlToSwf and Build
  // follow the same MakeStream-then-save order.
  reader.MakeStream();
  reader.SaveToFile(out);
  PrintProblems(reader);
  return 0;
}

int Sample(const std::string& out, bool compress, double largeMB) {
  // A positive size selects the large movie, converted from MB to bytes by 1048576; for example,
  // 1.5 becomes 1572864. Main limits the value to 0 to 4000.
  std::vector<std::uint8_t> bytes = largeMB > 0
                                        ? MakeLargeSampleMovie(static_cast<std::uint64_t>(largeMB * 1048576.0), compress)
                                        : MakeSampleMovie(compress);
  WriteWholeFile(out, bytes);
  return 0;
}

// Prints "file:line:column: error: message", the source line and a caret under the column.
void PrintCompileError(const as::TActionScriptCompiler& compiler, const as::ECompileError& e) {
  // A compile error that has no file name is reported as "<input>".
  std::cerr << (e.File.empty() ? "<input>" : e.File);
  // Line and column are printed only when the error carries a line number greater than zero.
  if (e.Line > 0) std::cerr << ":" << e.Line << ":" << e.Column;
  std::cerr << ": error: " << e.what() << "\n";
  const std::string line = compiler.SourceLine(e.File, e.Line);
  // Without a source line, the message alone is printed and no caret is drawn.
  if (line.empty()) return;
  std::cerr << line << "\n";
  std::string caret;
  int col = 1;
  // Counts columns in characters, not bytes. UTF-8 continuation bytes (10xxxxxx) are skipped, so a
  // multi-byte character moves one column. Tabs are copied so the caret lines up under a
  // tab-expanded line. For example, with line "é=1" and Column 2, the lead byte adds one space and
  // col becomes 2, giving " ^" under "=".
  for (std::size_t i = 0; i < line.size() && col < e.Column; ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c & 0xC0) == 0x80) continue;
    caret += c == '\t' ? '\t' : ' ';
    ++col;
  }
  std::cerr << caret << "^\n";
}

int Compile(const std::string& in, const std::string& out, const as::TScriptMovieOptions& options) {
  // The compiler is built outside the try block so that it still exists in the catch, where
  // SourceLine reads from it. Only ECompileError is handled here; other exceptions go to main.
  as::TActionScriptCompiler compiler(options.Compile);
  try {
    std::vector<std::uint8_t> bytes = as::CompileScriptMovie(in, options, &compiler);
    WriteWholeFile(out, bytes);
  } catch (const as::ECompileError& e) {
    PrintCompileError(compiler, e);
    return 1;
  }
  return 0;
}

namespace fs = std::filesystem;

// A bar on stderr for big files when stderr is a terminal; nothing otherwise.
class TProgressBar {
 public:
  TProgressBar(const std::string& what, std::uint64_t bytes)
      : what_(what), on_(bytes > (4u << 20) && ::isatty(2) == 1) {}
  ~TProgressBar() {
    // Ends the bar's line with a newline only if the bar was drawn at least once (shown_ starts at
    // -1).
    if (on_ && shown_ >= 0) std::fprintf(stderr, "\n");
  }
  void Show(int percent) {
    // Redraws only when the percentage changes, so repeated calls with the same value cost
    // nothing.
    if (!on_ || percent == shown_) return;
    shown_ = percent;
    // The bar is 30 cells wide. At 50%, filled is 15: "%.*s" takes 15 '#' characters from the
    // 30-character string, and "%*s" pads 15 spaces.
    const int filled = percent * 30 / 100;
    std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", what_.c_str(), filled, "##############################", 30 - filled, "",
                 percent);
    std::fflush(stderr);
  }
  TProgressEvent Event() {
    // The callback captures `this`, so it must not be invoked after this bar has been destroyed.
    return [this](TBasedSWFStream&, int percent, int) { Show(percent); };
  }

 private:
  std::string what_;
  bool on_;
  int shown_ = -1;
};

// Writes through a temporary file beside the target, so that a failure leaves nothing behind and
// an existing file is replaced only by a complete one.
template <typename Write>
void WriteAtomically(const std::string& out, Write write) {
  // The temporary file sits beside the target, for example "movie.swf.part", so the rename stays
  // within one folder.
  const std::string temp = out + ".part";
  try {
    write(temp);
    fs::rename(temp, out);
  } catch (...) {
    // The error_code overload of remove keeps a failed cleanup from throwing over the original
    // exception, which is then rethrown unchanged.
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
}

std::string AbsoluteFolderOf(const std::string& file) {
  // Resolves against the current directory, takes the parent and normalizes it. For example,
  // "a/../b/x.xml" run from /w gives "/w/b".
  fs::path parent = fs::absolute(fs::path(file)).parent_path();
  return parent.lexically_normal().string();
}

// External data files go to DIR (relative to the XML file's folder) when one is given; without it
// every byte stays inside the document.
void SetDataFolder(TXMLReadWriteSettings& settings, const std::string& xmlFile, const std::string& dataDir,
                   bool create) {
  // BaseFolder is always set. ExternalData is reset to 0 and stays 0 unless a data folder is
  // given.
  settings.BaseFolder = AbsoluteFolderOf(xmlFile);
  settings.ExternalData = 0;
  if (dataDir.empty()) return;
  // A relative folder is joined to the XML file's folder, not to the current directory. For
  // example, OUT "/w/m.xml" with --data-dir "d" gives "/w/d".
  fs::path dir = fs::path(dataDir).is_absolute() ? fs::path(dataDir) : fs::path(settings.BaseFolder) / dataDir;
  // Only swf2xml, which writes data files, passes create = true; xml2swf only reads from an
  // existing folder.
  if (create) fs::create_directories(dir);
  settings.DataFolder = dir.lexically_normal().string();
  settings.UseDataFolder = true;
  settings.ExternalData = TXMLReadWriteSettings::kImages | TXMLReadWriteSettings::kSounds | TXMLReadWriteSettings::kVideo;
}

int SwfToXml(const std::string& in, const std::string& out, const std::string& dataDir) {
  TSWFStreamReader reader(in);
  reader.ReadTags();
  // Reader warnings are printed before conversion starts, so they appear even if writing the XML
  // fails.
  PrintProblems(reader);
  SetDataFolder(reader.XMLSettings(), out, dataDir, true);
  // The bar is sized by the input SWF file, and it shows progress while SaveToXMLDocument builds
  // the whole document in memory.
  TProgressBar bar("swf2xml", fs::file_size(in));
  reader.OnProgress = bar.Event();
  TXMLDocument doc;
  reader.SaveToXMLDocument(doc);
  WriteAtomically(out, [&](const std::string& path) { doc.SaveToFile(path); });
  return 0;
}

int XmlToSwf(const std::string& in, const std::string& out, const std::string& dataDir) {
  TXMLDocument doc;
  doc.AcceptDoctype = false;  // nothing of a DTD is used; refusing it keeps entities from passing as text
  doc.LoadFromFile(in);
  TSWFStreamReader reader;
  SetDataFolder(reader.XMLSettings(), in, dataDir, false);
  TProgressBar bar("xml2swf", fs::file_size(in));
  reader.OnProgress = bar.Event();
  TXMLNode root = doc.DocumentElement();
  // A document whose root element is not "SWF" is rejected with exit code 1, and nothing is
  // written.
  if (root.Name() != "SWF") {
    std::cerr << "glint: " << in << ": the document element is \"" << root.Name() << "\", not \"SWF\"\n";
    return 1;
  }
  const bool ok = reader.LoadFromXML(root, true);
  if (!ok) {
    const auto& reasons = reader.XMLErrorReasons();
    // At most 20 reasons are listed. For example, 25 reasons give 20 lines plus "... and 5 more
    // errors".
    for (std::size_t i = 0; i < reasons.size() && i < 20; ++i) std::cerr << "glint: " << in << ": " << reasons[i] << "\n";
    if (reasons.size() > 20) std::cerr << "glint: ... and " << reasons.size() - 20 << " more errors\n";
    std::cerr << "glint: nothing written\n";
    return 1;
  }
  // The callback is cleared once loading is done, so no progress is reported while the stream is
  // built and saved.
  reader.OnProgress = nullptr;
  reader.MakeStream();
  WriteAtomically(out, [&](const std::string& path) { reader.SaveToFile(path); });
  return 0;
}

// Options are taken by value so that DataFolder can be rewritten as an absolute path without
// touching the caller's copy.
int Build(const std::string& in, const std::string& out, as::TDescribedMovieOptions options) {
  if (!options.DataFolder.empty()) {
    fs::path dir(options.DataFolder);
    // A relative data folder is taken relative to MOVIE's folder, matching the --data-dir help
    // text.
    options.DataFolder = (dir.is_absolute() ? dir : fs::path(AbsoluteFolderOf(in)) / dir).lexically_normal().string();
  }
  std::vector<std::string> warnings;
  std::unique_ptr<TFlashMovie> movie;
  try {
    movie = as::BuildDescribedMovie(in, options, &warnings);
  } catch (...) {
    for (const std::string& w : warnings) std::cerr << "glint: " << w << "\n";
    throw;
  }
  for (const std::string& w : warnings) std::cerr << "glint: " << w << "\n";
  movie->MakeStream();
  WriteAtomically(out, [&](const std::string& path) { movie->SaveToFile(path); });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"glint: inspect, rewrite and convert SWF files"};
  // Exactly one subcommand must be given; any other count is a parse error and yields exit code 2.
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
  // Giving both --compress and --no-compress is a parse error.
  c1->excludes(c2);

  std::string sampleFile;
  bool sampleCompress = false;
  double largeMB = 0;
  auto* sample = app.add_subcommand("sample", "Write a small valid sample movie");
  sample->add_option("OUT", sampleFile, "SWF file to write")->required();
  sample->add_flag("--compress", sampleCompress, "Write a zlib-compressed file (CWS)");
  sample->add_option("--large-mb", largeMB, "Instead, write a movie of about this many MB of shape and bitmap tags")
      ->check(CLI::Range(0.0, 4000.0));

  std::string asFile, asOut, asSize;
  as::TScriptMovieOptions asOptions;
  auto* compile = app.add_subcommand("compile", "Compile an ActionScript file into a one-frame movie");
  compile->add_option("FILE", asFile, "ActionScript source (UTF-8, or the 8-bit code page)")->required();
  compile->add_option("-o,--output", asOut, "SWF file to write")->required();
  compile->add_option("--swf-version", asOptions.Compile.SwfVersion, "SWF version, 5 to 8 (default 8)")
      ->check(CLI::Range(5, 8));
  compile->add_option("--include-path", asOptions.Compile.IncludePaths, "Folder searched by #include (repeatable)");
  compile->add_option("--class-path", asOptions.Compile.ClassPaths, "Root folder of class files (repeatable)");
  compile->add_option("--frame-rate", asOptions.FrameRate, "Frames per second (default 12)")->check(CLI::Range(0.01, 255.0));
  compile->add_option("--size", asSize, "Movie size WxH in pixels (default 550x400)");
  std::string x1In, x1Out, x1Data;
  auto* swf2xml = app.add_subcommand("swf2xml", "Write a SWF file as XML: every tag in its typed form, or as raw bytes "
                                                "where that form would not give back the same bytes");
  swf2xml->add_option("IN", x1In, "SWF file to read")->required();
  swf2xml->add_option("OUT", x1Out, "XML file to write")->required();
  swf2xml->add_option("--data-dir", x1Data,
                      "Put image, sound and video data into files in this folder (relative to OUT's folder) "
                      "instead of hex text");
  std::string x2In, x2Out, x2Data;
  auto* xml2swf = app.add_subcommand("xml2swf", "Write the SWF file an XML file describes (as swf2xml writes it)");
  xml2swf->add_option("IN", x2In, "XML file to read")->required();
  xml2swf->add_option("OUT", x2Out, "SWF file to write")->required();
  xml2swf->add_option("--data-dir", x2Data,
                      "Folder of the data files the XML names (relative to IN's folder); files are only read "
                      "from there and from IN's folder");

  std::string bIn, bOut;
  as::TDescribedMovieOptions bOptions;
  auto* build = app.add_subcommand("build", "Build a movie from an XML movie description (shapes, texts, images, "
                                            "sounds, sprites, buttons, placements, frames and scripts)");
  build->add_option("MOVIE", bIn, "XML movie description to read")->required();
  build->add_option("-o,--output", bOut, "SWF file to write")->required();
  build->add_option("--data-dir", bOptions.DataFolder,
                    "Folder of data files besides MOVIE's own folder (relative to MOVIE's folder); files named by "
                    "the description are only read from these two");
  build->add_option("--include-path", bOptions.IncludePaths, "Folder searched by #include in scripts (repeatable)");
  build->add_option("--class-path", bOptions.ClassPaths, "Root folder of class files for scripts (repeatable)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Help requests go through CLI11's exit, which prints the help text and returns its exit code.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Every other parse failure, including out-of-range values from the Range checks, gives exit
    // code 2.
    std::cerr << "glint: " << e.what() << " (see --help)\n";
    return 2;
  }

  try {
    if (*dump) return Dump(dumpFile);
    // Maps the flags to Rewrite's three states: --compress gives 1, --no-compress gives 0, and
    // neither gives -1.
    if (*rewrite) return Rewrite(inFile, outFile, compress ? 1 : noCompress ? 0 : -1);
    if (*sample) return Sample(sampleFile, sampleCompress, largeMB);
    if (*compile) {
      if (!asSize.empty()) {
        int w = 0, h = 0;
        char x = 0;
        std::istringstream in(asSize);
        // "640x480" reads w = 640, x = 'x', h = 480. Because >> skips whitespace, "640 x 480" is
        // also accepted. "640" alone fails because x and h are never read, and each side must be
        // between 1 and 8191.
        if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w < 1 || h < 1 || w > 8191 || h > 8191) {
          std::cerr << "glint: --size must be WxH in pixels, each 1 to 8191 (see --help)\n";
          return 2;
        }
        asOptions.WidthPx = w;
        asOptions.HeightPx = h;
      }
      return Compile(asFile, asOut, asOptions);
    }
    if (*swf2xml) return SwfToXml(x1In, x1Out, x1Data);
    if (*xml2swf) return XmlToSwf(x2In, x2Out, x2Data);
    if (*build) return Build(bIn, bOut, bOptions);
  } catch (const std::bad_alloc&) {
    std::cerr << "glint: out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "glint: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
