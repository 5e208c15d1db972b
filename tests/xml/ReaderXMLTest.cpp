// Whole movies through the reader: SWF -> XML -> SWF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "swf/read/SWFStreams.h"
#include "swf/xml/XMLSettings.h"
#include "swf/tags/SWFObjects.h"
#include "swf/xml/XMLRecords.h"
#include "reader/SwfBytes.h"
#include "support/TestSupport.h"
#include "XMLTestSupport.h"

namespace glint {
namespace {

// Saves the movie into a memory stream and moves that stream's bytes out, so each caller gets the
// whole file, header included, as one vector.
std::vector<std::uint8_t> SaveMovie(TBasedSWFStream& movie) {
  TMemoryStream out;
  movie.SaveToStream(out);
  return std::move(out.Bytes());
}

// Reads a movie, writes it as XML text, reads that into a second reader and writes the SWF again.
struct TXMLRoundTrip {
  // The order matters. The first reader must have its tags read before SaveToXMLDocument. Both
  // readers get the same BaseFolder because, with externalRaw, the first writes raw bodies as
  // files there and the second finds them there again. The text passes through SaveToString and
  // LoadFromString, so the serialized document is checked, not just the tree in memory.
  TXMLRoundTrip(const std::vector<std::uint8_t>& swf, const std::string& dataFolder, bool externalRaw = false) {
    TMemoryStream in;
    in.Write(swf.data(), swf.size());
    in.SetPosition(0);
    first.LoadFromStream(in);
    first.ReadTags();
    first.XMLSettings().BaseFolder = dataFolder;
    // kRawTags is OR-ed in so the other external-data bits keep their defaults; only raw tag
    // bodies move into files.
    if (externalRaw) first.XMLSettings().ExternalData |= TXMLReadWriteSettings::kRawTags;
    TXMLDocument doc;
    first.SaveToXMLDocument(doc);
    xml = doc.SaveToString();

    TXMLDocument again;
    again.LoadFromString(xml);
    second.XMLSettings().BaseFolder = dataFolder;
    TXMLNode node = again.DocumentElement();
    // loaded tells whether every element read; the failures stay in second.XMLErrors() for the
    // checks below.
    loaded = second.LoadFromXML(node, true);
    // MakeStream runs before SaveMovie, as in the corpus test after ReadTags, so the saved body is
    // built from the tags that came out of the XML.
    second.MakeStream();
    result = SaveMovie(second);
  }
  // first keeps the tags read from the SWF, second those read from the XML; the tests compare
  // their tag lists and frame numbers.
  TSWFStreamReader first, second;
  std::string xml;
  bool loaded = false;
  std::vector<std::uint8_t> result;
};

// A movie of control tags and raw tags, in a frame of 550 x 400 pixels.
std::vector<std::uint8_t> ControlMovie(bool compressed) {
  // 11000 x 8000 twips is 550 x 400 pixels at 20 twips a pixel. The tags are, in order:
  // FileAttributes, Metadata, SetBackgroundColor, Protect, FrameLabel, raw 88, raw 200, ShowFrame,
  // ExportAssets, ShowFrame, End.
  test::THeaderStream movie;
  movie.SetMovieRectTwips({0, 0, 11000, 8000});
  movie.SetFrameRate(24);
  movie.SetVersion(8);
  movie.SetCompressed(compressed);
  TBitsEngine be(movie.GetBodyStream());
  TSWFFileAttributes attributes;
  attributes.HasMetadata = true;
  attributes.WriteToStream(be);
  TSWFMetadata metadata;
  metadata.Metadata = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>";
  metadata.WriteToStream(be);
  TSWFSetBackgroundColor background;
  background.Color.SetRGBRec({0x33, 0x66, 0x99});
  background.WriteToStream(be);
  TSWFProtect protect;
  protect.Hash = "$1$xy$abcdefghijklmnopqrstuv";
  protect.WriteToStream(be);
  TSWFFrameLabel label("start");
  label.WriteToStream(be);
  TSWFByteCodeTag unknown(88);
  unknown.Data = {1, 2, 3, 4, 5};
  unknown.WriteToStream(be);
  // A 500-byte body is far past what the short header's length field can hold, so this tag takes
  // the long header through the XML.
  TSWFByteCodeTag big(200);
  big.Data.assign(500, 0xA5);
  big.WriteToStream(be);
  TSWFShowFrame().WriteToStream(be);
  TSWFExportAssets exports;
  exports.Assets = {{"a", 1}};
  exports.WriteToStream(be);
  TSWFShowFrame().WriteToStream(be);
  TSWFEnd().WriteToStream(be);
  // Two frames, one for each ShowFrame written above.
  movie.SetFrameCount(2);
  return SaveMovie(movie);
}

TEST(ReaderXML, MovieOfControlAndRawTagsComesBackByteForByte) {
  struct Case {
    bool compressed, externalRaw;
  };
  // Three cases: plain, compressed, and plain with raw bodies in files; each builds a fresh movie.
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    std::vector<std::uint8_t> swf = ControlMovie(c.compressed);
    // A fresh folder for each case keeps the external .dat files of one case from being found by
    // another.
    std::string folder = test::FreshScratchDir(c.externalRaw ? "reader-external" : "reader-inline");
    TXMLRoundTrip trip(swf, folder, c.externalRaw);
    EXPECT_TRUE(trip.loaded);
    EXPECT_TRUE(trip.second.XMLErrors().empty());
    EXPECT_EQ(trip.second.FrameCount(), 2);
    EXPECT_EQ(trip.second.Compressed(), c.compressed);
    // The rewritten file must equal the input byte for byte, CWS compression included; on failure
    // the XML is printed to show where it differs.
    EXPECT_EQ(trip.result, swf) << trip.xml;
    EXPECT_EQ(trip.second.TagList.size(), trip.first.TagList.size());
    // Frames count from 1: tags 0 to 7, up to the first ShowFrame at index 7, are frame 1, so
    // index 8, the ExportAssets, is in frame 2.
    EXPECT_EQ(trip.second.TagInfo(8).FrameNumber, 2);  // the tag after the first ShowFrame
    if (c.externalRaw) {
      // External files take the tag's running number among raw tags, from 0, and its code. Tag 88
      // is number 0, so the 500-byte tag of code 200 is number 1.
      EXPECT_NE(trip.xml.find("File=\"notident1_200.dat\""), std::string::npos);
    }
    // For example the compressed inline case writes "xml-roundtrip-cws.swf" and the external case
    // "xml-roundtrip-fws-ext.swf".
    std::string name = std::string("xml-roundtrip-") + (c.compressed ? "cws" : "fws") + (c.externalRaw ? "-ext" : "") + ".swf";
    test::WriteOutput(name, trip.result);
    test::WriteExpect(name, R"({"allowRaw": [88, 200]})");  // codes no SWF version defines
  }
}

// Tags whose file gave them the long header although their body is short keep their typed form,
// marked "Header" "Long", at the top level and inside a sprite.
TEST(ReaderXML, LongHeadersOfShortBodiesStayTyped) {
  // Builds a tag with the 6-byte header whatever its size. The 16-bit word is code << 6 | 0x3F,
  // where 0x3F says a 32-bit length follows, stored low byte first. For code 43 the word is
  // 0x0AFF, bytes FF 0A; a body {'a', 0} then adds 02 00 00 00 and its two bytes, 8 bytes in all.
  auto longTag = [](std::uint16_t code, std::vector<std::uint8_t> body) {
    const auto n = static_cast<std::uint32_t>(body.size());
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(code << 6 | 0x3F), static_cast<std::uint8_t>(code >> 2),
                                  static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                  static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  // The sprite body starts with its ID 2 and frame count 1 as two little-endian 16-bit words; a
  // long-header FrameLabel "b" follows.
  std::vector<std::uint8_t> sprite{2, 0, 1, 0};
  for (std::uint8_t b : longTag(43, {'b', 0})) sprite.push_back(b);
  // 0x40 0x00 is code 1 with length 0 in a short header; 0x00 0x00 is End.
  for (std::uint8_t b : {0x40, 0x00, 0x00, 0x00}) sprite.push_back(b);  // ShowFrame, End
  test::THeaderStream movie;
  movie.SetMovieRectTwips({0, 0, 2000, 2000});
  movie.SetVersion(8);
  {
    TBitsEngine be(movie.GetBodyStream());
    // Writes a long-header FrameLabel "a" (code 43) and the sprite as a long-header DefineSprite
    // (code 39) straight into the body, so the headers are exactly as built here and not as any
    // tag class would frame them.
    for (const auto& tag : {longTag(43, {'a', 0}), longTag(39, sprite)}) be.WriteBytes(tag.data(), tag.size());
    TSWFShowFrame().WriteToStream(be);
    TSWFEnd().WriteToStream(be);
  }
  movie.SetFrameCount(1);
  std::vector<std::uint8_t> swf = SaveMovie(movie);
  TXMLRoundTrip trip(swf, test::FreshScratchDir("long-headers"));
  EXPECT_TRUE(trip.loaded);
  // Byte equality shows the long headers survive; the finds below show they survive as a
  // Header="Long" attribute on typed elements, both at the top level and inside the sprite.
  EXPECT_EQ(trip.result, swf) << trip.xml;
  EXPECT_NE(trip.xml.find("<FrameLabel Name=\"a\" isAnchor=\"False\" Header=\"Long\""), std::string::npos) << trip.xml;
  EXPECT_NE(trip.xml.find("<DefineSprite ID=\"2\" FrameCount=\"1\" Header=\"Long\""), std::string::npos) << trip.xml;
  EXPECT_NE(trip.xml.find("<FrameLabel Name=\"b\" isAnchor=\"False\" Header=\"Long\""), std::string::npos) << trip.xml;
  // That phrase is part of the comment written beside a tag kept raw (see the raw-form test in
  // TagFormsXMLTest), so its absence means no tag fell back to bytes.
  EXPECT_EQ(trip.xml.find("kept as raw bytes"), std::string::npos) << trip.xml;
}

// The document keeps what the header said: a compressed version-5 file stays version 5 and its
// frame rectangle keeps the width of its fields.
TEST(ReaderXML, HeaderComesBackAsRead) {
  // Comparing after decompression checks header fields and body without depending on the
  // compressed bytes. RectBits="20" shows the rectangle keeps its 20-bit field width in the
  // document.
  const std::vector<std::uint8_t> swf = test::CompressedVersion5WideRect();
  TXMLRoundTrip trip(swf, test::FreshScratchDir("reader-header"));
  EXPECT_TRUE(trip.loaded);
  EXPECT_NE(trip.xml.find("RectBits=\"20\""), std::string::npos) << trip.xml;
  EXPECT_EQ(trip.second.Version(), 5);
  EXPECT_EQ(test::Uncompressed(trip.result), test::Uncompressed(swf));
}

TEST(ReaderXML, PixelDocumentLeavesNoScaleBehind) {
  TSWFStreamReader reader;
  TXMLDocument doc;
  // 550 x 400 pixels read as 11000 x 8000 twips (times 20). XMLCoordFactor is global and must be
  // back to 1 after the load, or later documents would be scaled too.
  doc.LoadFromString(R"(<SWF SystemCoord="Pix" XMax="550" YMax="400" FPS="12" Version="6"><ShowFrame/><End/></SWF>)");
  TXMLNode root = doc.DocumentElement();
  EXPECT_TRUE(reader.LoadFromXML(root, true));
  EXPECT_EQ(reader.MovieRect(), (TRect{0, 0, 11000, 8000}));
  EXPECT_EQ(XMLCoordFactor, 1);
  // The next document, in twips, is written with the rectangle unscaled.
  TXMLDocument out;
  TXMLNode parent = out.CreateRoot("Out");
  TXMLNode swf = reader.SaveToXML(parent);
  // This output is in twips, so XMax is the unscaled 11000, not 550.
  EXPECT_EQ(swf.Attribute("XMax"), "11000");
  EXPECT_EQ(reader.FrameCount(), 1);
}

TEST(ReaderXML, FailedElementsAreListedOnTheReader) {
  TSWFStreamReader reader;
  TXMLDocument doc;
  // Nodes are numbered from 0 among the SWF element's children. FrameLabel without Name fails as
  // node 0, ShowFrame at 1 reads, and ScriptLimits with a non-numeric depth fails as node 2. Each
  // error is "Error reading node: N", a carriage return, a space and the element's text.
  doc.LoadFromString(R"(<Doc><SWF XMax="10" YMax="10"><FrameLabel/><ShowFrame/><ScriptLimits MaxRecursionDepth="x"/></SWF></Doc>)");
  TXMLNode root = doc.DocumentElement();
  EXPECT_FALSE(reader.LoadFromXML(root, true));
  EXPECT_EQ(reader.XMLErrors(), (std::vector<std::string>{"Error reading node: 0\r <FrameLabel/>",
                                                          "Error reading node: 2\r <ScriptLimits MaxRecursionDepth=\"x\"/>"}));
  // Only the ShowFrame (code 1) is kept: failed elements add no tag, and this document has no End.
  ASSERT_EQ(reader.TagList.size(), 1u);
  EXPECT_EQ(reader.TagList[0]->TagCode, 1);
  // A new load starts a new list.
  TXMLDocument ok;
  ok.LoadFromString(R"(<SWF XMax="10" YMax="10"><End/></SWF>)");
  TXMLNode okRoot = ok.DocumentElement();
  EXPECT_TRUE(reader.LoadFromXML(okRoot, true));
  EXPECT_TRUE(reader.XMLErrors().empty());
}

// Runs xmllint with the schema over the files; "" when all validate (or xmllint is missing).
std::string SchemaErrors(const std::vector<std::string>& files) {
  // Without xmllint this returns "", and the caller passes without validating.
  if (files.empty() || std::system("xmllint --version >/dev/null 2>&1") != 0) return "";
  // The names go into a list file fed to xargs, so a corpus of any size need not fit one command
  // line; xargs may start xmllint several times.
  std::string list = test::FreshScratchDir("schema-list") + "/files";
  {
    std::ofstream out(list);
    for (const auto& f : files) out << "'" << f << "' ";
  }
  // grep -v drops the "validates" line printed for each good file and leaves only errors, so ""
  // means every document validated; the exit status is not used.
  std::string cmd = "xargs xmllint --noout --schema '" + std::string(GLINT_SOURCE_DIR) + "/swf/xml/glint.xsd' < '" + list +
                    "' 2>&1 | grep -v ' validates$'";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Every readable SWF of the corpus, and every SWF the tests have written so far, goes SWF -> XML
// -> SWF and comes back as the same file; each XML document is valid by the schema.
TEST(ReaderXML, CorpusAndTestFilesComeBackByteForByte) {
  std::vector<std::string> folders;
  std::string corpus = test::CorpusDir();
  // GLINT_CORPUS_DIR is used only when CorpusDir() finds nothing.
  if (corpus.empty() && std::getenv("GLINT_CORPUS_DIR")) corpus = std::getenv("GLINT_CORPUS_DIR");
  if (!corpus.empty()) folders.push_back(corpus);
  // Test output is included, so SWF files written by earlier tests in the same run are checked
  // too; which ones exist depends on the order the tests ran.
  if (std::filesystem::exists(test::OutputDir())) folders.push_back(test::OutputDir());
  if (folders.empty()) GTEST_SKIP() << "no corpus folder beside the repository and no test output yet";
  // All documents and their external files share this one scratch folder.
  std::string folder = test::FreshScratchDir("corpus");
  int files = 0, identical = 0, tags = 0, typed = 0;
  std::vector<std::string> documents;
  for (const auto& root : folders) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      if (entry.path().extension() != ".swf") continue;
      std::vector<std::uint8_t> swf;
      TSWFStreamReader first;
      // Only reading the file and loading its container are guarded. A file that fails there is
      // skipped and not counted; ReadTags and the later steps run unguarded.
      try {
        swf = test::ReadFileBytes(entry.path().string());
        TMemoryStream in;
        in.Write(swf.data(), swf.size());
        in.SetPosition(0);
        first.LoadFromStream(in);
      } catch (const std::exception&) {
        continue;  // not a readable container (or a test writing it right now): the reader's tests cover those
      }
      first.ReadTags();
      first.MakeStream();
      // The expected bytes are the reader's own rewrite without XML, not the file as found, so the
      // check is that the XML step adds no change beyond what the reader already makes.
      const std::vector<std::uint8_t> rewritten = SaveMovie(first);
      ++files;
      TXMLRoundTrip trip(swf, folder);
      // On failure prints the path and the first reason the second reader gave.
      EXPECT_TRUE(trip.loaded) << entry.path() << ": "
                               << (trip.second.XMLErrorReasons().empty() ? "" : trip.second.XMLErrorReasons()[0]);
      EXPECT_EQ(trip.result, rewritten) << entry.path();
      if (trip.result == rewritten) ++identical;
      TXMLDocument doc;
      doc.LoadFromString(trip.xml);
      // Counts the top-level tag elements. Names that start with "tag", like "tag88", are raw
      // forms; every other name is a typed form.
      for (const auto& child : doc.DocumentElement().Children()) {
        if (child.NodeType() != TXMLNodeType::Element) continue;  // the comments beside raw tags
        ++tags;
        if (child.Name().rfind("tag", 0) != 0) ++typed;
      }
      // Documents are named by the running file count, doc1.xml, doc2.xml and so on, and are
      // validated together after the loop.
      documents.push_back(folder + "/doc" + std::to_string(files) + ".xml");
      std::ofstream(documents.back()) << trip.xml;
    }
  }
  EXPECT_EQ(SchemaErrors(documents), "");
  std::cout << "[ corpus ] " << files << " files (corpus and test output): " << identical
            << " identical after SWF -> XML -> SWF; " << tags << " top-level tags, " << typed
            << " in their typed XML form, the rest raw\n";
}

}  // namespace
}  // namespace glint
