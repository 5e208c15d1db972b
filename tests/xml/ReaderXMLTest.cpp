// Whole movies through the reader: SWF -> XML -> SWF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
#include "support/TestSupport.h"
#include "XMLTestSupport.h"

namespace glint {
namespace {

std::vector<std::uint8_t> SaveMovie(TBasedSWFStream& movie) {
  TMemoryStream out;
  movie.SaveToStream(out);
  return std::move(out.Bytes());
}

// Reads a movie, writes it as XML text, reads that into a second reader and writes the SWF again.
struct TXMLRoundTrip {
  TXMLRoundTrip(const std::vector<std::uint8_t>& swf, const std::string& dataFolder, bool externalRaw = false) {
    TMemoryStream in;
    in.Write(swf.data(), swf.size());
    in.SetPosition(0);
    first.LoadFromStream(in);
    first.ReadTags();
    first.XMLSettings().BaseFolder = dataFolder;
    if (externalRaw) first.XMLSettings().ExternalData |= TXMLReadWriteSettings::kRawTags;
    TXMLDocument doc;
    TXMLNode root = doc.CreateRoot("Movie");
    first.SaveToXML(root);
    xml = doc.SaveToString();

    TXMLDocument again;
    again.LoadFromString(xml);
    second.XMLSettings().BaseFolder = dataFolder;
    TXMLNode node = again.DocumentElement();
    loaded = second.LoadFromXML(node, true);
    second.MakeStream();
    result = SaveMovie(second);
  }
  TSWFStreamReader first, second;
  std::string xml;
  bool loaded = false;
  std::vector<std::uint8_t> result;
};

// A movie of control tags and raw tags, in a frame of 550 x 400 pixels.
std::vector<std::uint8_t> ControlMovie(bool compressed) {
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
  TSWFByteCodeTag big(200);
  big.Data.assign(500, 0xA5);
  big.WriteToStream(be);
  TSWFShowFrame().WriteToStream(be);
  TSWFExportAssets exports;
  exports.Assets = {{"a", 1}};
  exports.WriteToStream(be);
  TSWFShowFrame().WriteToStream(be);
  TSWFEnd().WriteToStream(be);
  movie.SetFrameCount(2);
  return SaveMovie(movie);
}

TEST(ReaderXML, MovieOfControlAndRawTagsComesBackByteForByte) {
  struct Case {
    bool compressed, externalRaw;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    std::vector<std::uint8_t> swf = ControlMovie(c.compressed);
    std::string folder = test::FreshScratchDir(c.externalRaw ? "reader-external" : "reader-inline");
    TXMLRoundTrip trip(swf, folder, c.externalRaw);
    EXPECT_TRUE(trip.loaded);
    EXPECT_TRUE(trip.second.XMLErrors().empty());
    EXPECT_EQ(trip.second.FrameCount(), 2);
    EXPECT_EQ(trip.second.Compressed(), c.compressed);
    EXPECT_EQ(trip.result, swf) << trip.xml;
    EXPECT_EQ(trip.second.TagList.size(), trip.first.TagList.size());
    EXPECT_EQ(trip.second.TagInfo(8).FrameNumber, 2);  // the tag after the first ShowFrame
    if (c.externalRaw) {
      EXPECT_NE(trip.xml.find("File=\"notident1_200.dat\""), std::string::npos);
    }
    std::string name = std::string("xml-roundtrip-") + (c.compressed ? "cws" : "fws") + (c.externalRaw ? "-ext" : "") + ".swf";
    test::WriteOutput(name, trip.result);
    test::WriteExpect(name, R"({"allowRaw": [88, 200]})");  // codes no SWF version defines
  }
}

TEST(ReaderXML, PixelDocumentLeavesNoScaleBehind) {
  TSWFStreamReader reader;
  TXMLDocument doc;
  doc.LoadFromString(R"(<SWF SystemCoord="Pix" XMax="550" YMax="400" FPS="12" Version="6"><ShowFrame/><End/></SWF>)");
  TXMLNode root = doc.DocumentElement();
  EXPECT_TRUE(reader.LoadFromXML(root, true));
  EXPECT_EQ(reader.MovieRect(), (TRect{0, 0, 11000, 8000}));
  EXPECT_EQ(XMLCoordFactor, 1);
  // The next document, in twips, is written with the rectangle unscaled.
  TXMLDocument out;
  TXMLNode parent = out.CreateRoot("Out");
  TXMLNode swf = reader.SaveToXML(parent);
  EXPECT_EQ(swf.Attribute("XMax"), "11000");
  EXPECT_EQ(reader.FrameCount(), 1);
}

TEST(ReaderXML, FailedElementsAreListedOnTheReader) {
  TSWFStreamReader reader;
  TXMLDocument doc;
  doc.LoadFromString(R"(<Doc><SWF XMax="10" YMax="10"><FrameLabel/><ShowFrame/><ScriptLimits MaxRecursionDepth="x"/></SWF></Doc>)");
  TXMLNode root = doc.DocumentElement();
  EXPECT_FALSE(reader.LoadFromXML(root, true));
  EXPECT_EQ(reader.XMLErrors(), (std::vector<std::string>{"Error reading node: 0\r <FrameLabel/>",
                                                          "Error reading node: 2\r <ScriptLimits MaxRecursionDepth=\"x\"/>"}));
  ASSERT_EQ(reader.TagList.size(), 1u);
  EXPECT_EQ(reader.TagList[0]->TagCode, 1);
  // A new load starts a new list.
  TXMLDocument ok;
  ok.LoadFromString(R"(<SWF XMax="10" YMax="10"><End/></SWF>)");
  TXMLNode okRoot = ok.DocumentElement();
  EXPECT_TRUE(reader.LoadFromXML(okRoot, true));
  EXPECT_TRUE(reader.XMLErrors().empty());
}

// Tags whose XML form is complete today: raw tags and the control tags.
bool HasXMLForm(const TSWFObject& object) {
  static const std::set<int> kControl = {0, 1, 9, 24, 43, 56, 57, 58, 64, 65, 66, 69, 71, 77, 78};
  return dynamic_cast<const TSWFRawBodyTag*>(&object) != nullptr || kControl.count(object.TagCode) > 0;
}

TEST(ReaderXML, CorpusTagsWithAnXMLFormComeBackUnchanged) {
  std::string corpus = test::CorpusDir();
  if (corpus.empty() && std::getenv("GLINT_CORPUS_DIR")) corpus = std::getenv("GLINT_CORPUS_DIR");
  if (corpus.empty()) GTEST_SKIP() << "no corpus folder beside the repository";
  std::string folder = test::FreshScratchDir("corpus");
  int files = 0, identicalFiles = 0, tags = 0, checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".swf") continue;
    std::vector<std::uint8_t> swf = test::ReadFileBytes(entry.path().string());
    TSWFStreamReader probe;
    TMemoryStream in;
    in.Write(swf.data(), swf.size());
    in.SetPosition(0);
    try {
      probe.LoadFromStream(in);
    } catch (const std::exception&) {
      continue;  // not a readable container: the reader's tests cover those
    }
    ++files;
    TXMLRoundTrip trip(swf, folder);
    EXPECT_TRUE(trip.second.XMLErrors().empty()) << entry.path() << ": " << trip.second.XMLErrorReasons()[0];
    ASSERT_EQ(trip.second.TagList.size(), trip.first.TagList.size()) << entry.path();
    bool all = true;
    for (std::size_t i = 0; i < trip.first.TagList.size(); ++i) {
      TSWFObject* a = trip.first.TagList[i]->SWFObject();
      TSWFObject* b = trip.second.TagList[i]->SWFObject();
      ++tags;
      bool same = a && b && a->TagCode == b->TagCode && EncodeTagBody(*a) == EncodeTagBody(*b);
      all = all && same;
      if (a && HasXMLForm(*a)) {
        ++checked;
        EXPECT_TRUE(same) << entry.path() << " tag " << i << " (" << a->TagCode << ")";
      }
    }
    if (all) ++identicalFiles;
  }
  std::cout << "[ corpus ] " << files << " files: " << identicalFiles << " identical after SWF -> XML -> SWF; "
            << checked << " of " << tags << " tags have a complete XML form today, all checked equal\n";
}

}  // namespace
}  // namespace glint
