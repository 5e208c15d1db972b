/*
 * Checks the settings that name and place external data files and resolve "File" attributes, plus
 * the readers and writers that move element data to and from those files. Names come from one
 * counter shared by all kinds; folders come from BaseFolder with DataFolder or a per-kind folder
 * on top. The path tests build a scratch tree with symbolic links pointing inside and outside the
 * document folder and check that ResolveFileName and ReadXMLData accept only names that stay
 * within the configured folders. The external data tests drive one settings object through images,
 * raw tags, inline hex, font markup and byte code, and check how its counter advances.
 */
#include "swf/xml/XMLSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"
#include "XMLTestSupport.h"

namespace glint {
namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
  // The string's characters are passed as raw bytes, so the file holds exactly the text.
  WriteWholeFile(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string ReadText(const std::string& path) {
  // Reads the whole file back as text for comparing exact contents.
  auto bytes = ReadWholeFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// ---- names and folders ----

TEST(XMLSettings, FileNamesCountAcrossKinds) {
  TXMLReadWriteSettings s;
  s.FilePrefix = "m";
  // A name is prefix, kind word, counter and extension; since the counter is shared, the sound
  // file after image0 is sound1.
  EXPECT_EQ(s.NextFileName(TXMLFileKind::Image), "mimage0.dat");
  EXPECT_EQ(s.NextFileName(TXMLFileKind::Sound), "msound1.dat");
  s.FileExt = ".bin";
  // Raw tags use the word "notident", and the extension change applies from the next name.
  EXPECT_EQ(s.NextFileName(TXMLFileKind::RawTag), "mnotident2.bin");
  EXPECT_EQ(s.FileCounter, 3);
  // The counter does not start again (that would overwrite image0 with the next file).
  s.FileCounter = 0xFFFF;
  EXPECT_THROW(s.NextFileName(TXMLFileKind::Video), EXMLError);
}

TEST(XMLSettings, KindFoldersAndTheirRelativeForms) {
  struct Case {
    std::string base, data, image;
    bool useData;
    std::string kindFolder, relative;
  };
  // Kind folders always end in "/"; a relative DataFolder is joined to BaseFolder; the relative
  // form is the part below BaseFolder only when BaseFolder is a whole-component prefix, so
  // "/work/doc2" stays absolute; with UseDataFolder false, ImageFolder is used instead.
  const Case cases[] = {
      {"", "", "", true, "", ""},
      {"/work/doc", "", "", true, "/work/doc/", ""},
      {"/work/doc", "/work/doc/data", "", true, "/work/doc/data/", "data/"},
      {"/work/doc/", "data", "", true, "/work/doc/data/", "data/"},
      {"/work/doc", "/work/doc2/data", "", true, "/work/doc2/data/", "/work/doc2/data/"},  // not a prefix
      {"/work/doc", "/elsewhere", "", true, "/elsewhere/", "/elsewhere/"},
      {"/work/doc", "/work/doc/data", "img", false, "/work/doc/img/", "img/"},
      {"/work/doc", "", "/media/img", false, "/media/img/", "/media/img/"},
      {"", "out", "", true, "out/", "out/"},
  };
  for (const auto& c : cases) {
    TXMLReadWriteSettings s;
    s.BaseFolder = c.base, s.DataFolder = c.data, s.ImageFolder = c.image, s.UseDataFolder = c.useData;
    EXPECT_EQ(s.KindFolder(TXMLFileKind::Image), c.kindFolder) << c.base << " | " << c.data << " | " << c.image;
    EXPECT_EQ(s.RelativeKindFolder(TXMLFileKind::Image), c.relative) << c.base << " | " << c.data;
  }
  TXMLReadWriteSettings s;
  s.BaseFolder = "/b", s.UseDataFolder = false, s.SoundFolder = "snd";
  EXPECT_EQ(s.KindFolder(TXMLFileKind::Sound), "/b/snd/");
  EXPECT_EQ(s.KindFolder(TXMLFileKind::RawTag), "/b/");  // raw tags have no folder of their own
}

// ---- where a "File" value may point ----

class XMLFilePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tree under root: doc with data/sub, outside and extra beside it; escape links out to
    // outside, data/secret.dat links to a file above doc, and alias links to doc/data.
    root = test::FreshScratchDir("paths");
    base = root + "/doc";
    fs::create_directories(base + "/data/sub");
    fs::create_directories(root + "/outside");
    fs::create_directories(root + "/extra");
    WriteText(base + "/data/image0.dat", "IMG");
    WriteText(base + "/x.dat", "X");
    WriteText(root + "/secret.txt", "SECRET");
    WriteText(root + "/outside/y.dat", "Y");
    WriteText(root + "/extra/z.dat", "Z");
    fs::create_directory_symlink(root + "/outside", base + "/escape");
    fs::create_symlink(root + "/secret.txt", base + "/data/secret.dat");
    fs::create_directory_symlink(base + "/data", base + "/alias");
    settings.BaseFolder = base;
  }
  std::string root, base;
  TXMLReadWriteSettings settings;
};

TEST_F(XMLFilePaths, NamesInsideTheFoldersAreResolved) {
  struct Case {
    const char* value;
    std::string expected;
  };
  // ".." and "." are folded, a backslash counts as a separator, a link resolving inside is
  // followed, a name that does not exist yet is allowed, and an empty value stays empty.
  const Case cases[] = {
      {"x.dat", base + "/x.dat"},
      {"data/image0.dat", base + "/data/image0.dat"},
      {"./data/sub/../image0.dat", base + "/data/image0.dat"},
      {"data\\image0.dat", base + "/data/image0.dat"},         // relative name written on Windows
      {"alias/image0.dat", base + "/data/image0.dat"},         // a link that stays inside
      {"missing.dat", base + "/missing.dat"},                  // may not exist yet
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(settings.ResolveFileName(c.value), c.expected) << c.value;
  // An absolute path is accepted inside the folders, as the library writes for a DataFolder
  // outside BaseFolder.
  EXPECT_EQ(settings.ResolveFileName(base + "/x.dat"), base + "/x.dat");
  // An absolute path is accepted when it lies in DataFolder, even outside BaseFolder.
  settings.DataFolder = root + "/extra";
  EXPECT_EQ(settings.ResolveFileName(root + "/extra/z.dat"), root + "/extra/z.dat");
  settings.DataFolder.clear();
  settings.UseDataFolder = false;
  settings.SoundFolder = "../extra";  // a configured kind folder may lie beside the document
  // The allowed set includes configured kind folders, so "../extra" becomes reachable only once
  // SoundFolder names it.
  EXPECT_EQ(settings.ResolveFileName("../extra/z.dat"), root + "/extra/z.dat");
}

TEST_F(XMLFilePaths, NamesLeavingTheFoldersAreRejected) {
  // Links are judged by their targets, drive and UNC names are refused, and "." and "data/.." are
  // refused too although they resolve to the base folder itself.
  const std::string cases[] = {
      root + "/secret.txt",  // absolute, elsewhere
      "/etc/passwd",
      "../secret.txt",
      "data/../../secret.txt",
      "nothere/../../secret.txt",  // ".." through a folder that does not exist
      "..\\secret.txt",
      "escape/y.dat",              // a folder link pointing out
      "data/secret.dat",           // a file link pointing out
      "C:\\Windows\\win.ini",
      "c:/boot.ini",
      "\\\\server\\share\\f.dat",
      ".",
      "data/..",
  };
  for (const auto& value : cases) {
    EXPECT_THROW(settings.ResolveFileName(value), EXMLError) << value;
    TXMLDocument doc;
    doc.LoadFromString("<DefineBits/>");
    TXMLNode node = doc.DocumentElement();
    node.SetAttribute("File", value);
    // ReadXMLData applies the same check to the "File" attribute before reading anything.
    EXPECT_THROW(ReadXMLData(node, settings), EXMLError) << value;
  }
}

TEST_F(XMLFilePaths, EmptyBaseFolderMeansTheCurrentFolder) {
  TXMLReadWriteSettings s;
  fs::path previous = fs::current_path();
  fs::current_path(base);
  std::string inside = s.ResolveFileName("data/image0.dat");
  bool outsideRejected = false;
  try {
    s.ResolveFileName("../secret.txt");
  } catch (const EXMLError&) {
    outsideRejected = true;
  }
  fs::current_path(previous);
  EXPECT_EQ(inside, base + "/data/image0.dat");
  EXPECT_TRUE(outsideRejected);
}

// ---- external data files ----

TEST(XMLExternalData, WrittenFilesAndTheirAttributes) {
  std::string base = test::FreshScratchDir("external");
  fs::create_directories(base + "/data");
  TXMLReadWriteSettings s;
  s.BaseFolder = base;
  s.DataFolder = base + "/data";
  s.FilePrefix = "m";
  // ExternalData is a bit mask; adding kRawTags sends raw tag data to files as well.
  s.ExternalData |= TXMLReadWriteSettings::kRawTags;
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("SWF");
  const std::vector<std::uint8_t> bytes = {1, 2, 0xFE};

  WriteText(base + "/data/mimage0.dat", "stale and longer than the new data");
  TXMLNode image = root.AddChild("DefineBits");
  WriteXMLData(image, s, TXMLFileKind::Image, bytes);
  // The attribute is written relative to BaseFolder.
  EXPECT_EQ(image.Attribute("File"), "data/mimage0.dat");
  EXPECT_EQ(ReadWholeFile(base + "/data/mimage0.dat"), bytes);
  EXPECT_EQ(ReadXMLData(image, s), bytes);

  TXMLNode raw = root.AddChild("tag88");
  // The tag number 88 is appended to the name as "_88".
  WriteXMLData(raw, s, TXMLFileKind::RawTag, bytes, 88);
  EXPECT_EQ(raw.Attribute("File"), "data/mnotident1_88.dat");
  EXPECT_EQ(ReadXMLData(raw, s), bytes);

  TXMLNode empty = root.AddChild("DefineSound");
  WriteXMLData(empty, s, TXMLFileKind::Sound, {});
  // Empty data writes no file, no attribute and uses no counter value.
  EXPECT_EQ(empty.XMLText(), "<DefineSound/>");  // no data, no file
  s.ExternalData = 0;
  TXMLNode inside = root.AddChild("VideoFrame");
  WriteXMLData(inside, s, TXMLFileKind::Video, bytes);
  // With ExternalData 0 the bytes go inline as hex text.
  EXPECT_EQ(inside.XMLText(), "<VideoFrame>0102FE</VideoFrame>");
  EXPECT_EQ(ReadXMLData(inside, s), bytes);
  // Only the image and the raw tag used the counter, so it stands at 2 and the font file below is
  // named font2.
  EXPECT_EQ(s.FileCounter, 2);

  // Font and action data in XML form: the element's markup goes to the file, the element keeps its
  // attributes.
  TXMLNode font = root.AddChild("DefineFont2");
  font.SetAttributeInt("ID", 3);
  font.AddChild("Glyph").SetAttributeInt("Code", 65);
  WriteExternalXML(font, s, TXMLFileKind::Font);
  // The child markup moves to the file; the element keeps its own attributes and gains File and
  // FileType "AC".
  EXPECT_EQ(font.XMLText(), R"(<DefineFont2 ID="3" File="data/mfont2.dat" FileType="AC"/>)");
  EXPECT_EQ(ReadText(base + "/data/mfont2.dat"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DefineFont2 ID=\"3\"><Glyph Code=\"65\"/></DefineFont2>");
  // Returns an empty result when the element has no "File"; otherwise it parses the file, or reads
  // raw bytes when FileType is "bytecode".
  auto form = ReadExternalForm(font, s);
  ASSERT_TRUE(form);
  EXPECT_FALSE(form->ByteCode);
  EXPECT_EQ(form->Root().FirstChild("Glyph").Attribute("Code"), "65");

  TXMLNode actions = root.AddChild("DoAction");
  WriteExternalByteCode(actions, s, TXMLFileKind::Actions, bytes);
  EXPECT_EQ(actions.Attribute("FileType"), "bytecode");
  auto code = ReadExternalForm(actions, s);
  ASSERT_TRUE(code);
  EXPECT_TRUE(code->ByteCode);
  EXPECT_EQ(code->Bytes, bytes);
  EXPECT_FALSE(ReadExternalForm(inside, s));  // no "File"
}

TEST(XMLExternalData, MissingFilesAndOtherNodes) {
  std::string base = test::FreshScratchDir("missing");
  fs::create_directories(base + "/folder");
  TXMLReadWriteSettings s;
  s.BaseFolder = base;
  TXMLDocument doc;
  doc.LoadFromString(R"(<SWF><DefineBits File="gone.dat"/><DefineFont2 File="gone.dat"/>)"
                     R"(<DefineSound File="folder"/><DefineFont3 File="bad.xml"/></SWF>)");
  WriteText(base + "/bad.xml", "<DefineFont3><unclosed></DefineFont3>");
  std::vector<TXMLNode> n = doc.DocumentElement().Children();
  // An image whose file is gone is an error naming the element and the path, never an empty tag.
  try {
    // The message must name both the element and the resolved path.
    ReadXMLData(n[0], s);
    ADD_FAILURE() << "a missing data file was read as no data";
  } catch (const EXMLError& e) {
    EXPECT_NE(std::string(e.what()).find("Element \"DefineBits\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(base + "/gone.dat"), std::string::npos) << e.what();
  }
  EXPECT_THROW(ReadExternalForm(n[1], s), EXMLError);    // a font without its file is an error
  EXPECT_THROW(ReadXMLData(n[2], s), EXMLError);         // a folder is not data
  EXPECT_THROW(ReadExternalForm(n[3], s), EXMLError);    // not well-formed
  // A FIFO inside the folder must not block the reader.
  std::string fifo = base + "/pipe.dat";
  // If the FIFO cannot be created, the check is skipped.
  if (::mkfifo(fifo.c_str(), 0600) == 0) {
    TXMLDocument d;
    d.LoadFromString(R"(<DefineBits File="pipe.dat"/>)");
    // Reading it must throw rather than wait for a writer.
    EXPECT_THROW(ReadXMLData(d.DocumentElement(), s), EXMLError);
  }
}

}  // namespace
}  // namespace glint
