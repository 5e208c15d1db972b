/*
 * Checks the bitmap tags (DefineBits, JPEGTables, DefineBitsJPEG2/3, DefineBitsLossless/2) byte
 * for byte. A shared case table gives each tag's builder, minimum version and exact written bytes.
 * One test writes, reads back, rewrites and copies each case, and the XML tests push the same
 * cases through XML text, with image data inline as hex or in external files. Other tests cover
 * blocks from files that must be kept verbatim, bodies too short for their fields, write callbacks
 * that take the place of stored data, and the tag-code table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "images/ImageTestSupport.h"
#include "platform/XMLDocument.h"
#include "swf/core/SWFTools.h"
#include "swf/tags/SWFObjects.h"
#include "swf/xml/SWFDocumentXML.h"

namespace glint {
namespace {

using namespace test;




// Twelve bytes: SOI, a two-byte-length DQT segment, the SOS marker, two bytes, EOI. That length is
// the offset written for it in the DefineBitsJPEG3 case.
const Bytes kJpeg{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xDA, 0x11, 0x22, 0xFF, 0xD9};  // SOI ... EOI
// Wrapped in SOI and EOI these four bytes become eight, the offset in the no-alpha JPEG3 case.
const Bytes kInner{0xFF, 0xDB, 0x00, 0x02};                                                 // between SOI and EOI

// ---------------------------------------------------------------------------------------------
// Written bytes, and what reading them back and writing again gives.

struct TagCase {
  const char* name;
  std::uint8_t minVersion;
  // Builds a fresh tag on each call, so every test and both XML modes start from an unused object.
  std::function<std::unique_ptr<TSWFObject>()> make;
  Bytes bytes;  // whole tag
};

std::vector<TagCase> TagCases() {
  // Every JPEG case uses ID 0x0102, which starts each expected body as 0x02, 0x01.
  auto defineBits = [](auto tag, Bytes data, bool isBlock = false) {
    tag->CharacterId = 0x0102;
    tag->Data = std::move(data);
    tag->DataIsBlock = isBlock;
    return tag;
  };
  auto lossless = [](auto tag, std::uint8_t format, std::uint8_t tableSize) {
    tag->CharacterId = 7;
    tag->BitmapFormat = format;
    // Width 0x0203 and height 0x0405 show up little-endian as 0x03, 0x02, 0x05, 0x04 in the
    // expected bodies.
    tag->BitmapWidth = 0x0203;
    tag->BitmapHeight = 0x0405;
    tag->BitmapColorTableSize = tableSize;
    tag->Data = {0x78, 0x9C, 0x03, 0x00};
    return tag;
  };
  return {
      // A whole JPEG is written as it is.
      {"DefineBits whole JPEG", 1, [=] { return defineBits(std::make_unique<TSWFDefineBits>(), kJpeg); },
       Tag(6, Concat({{0x02, 0x01}, kJpeg}))},
      // Anything else goes between start-of-image and end-of-image markers.
      {"DefineBits inner bytes", 1, [=] { return defineBits(std::make_unique<TSWFDefineBits>(), kInner); },
       Tag(6, Concat({{0x02, 0x01, 0xFF, 0xD8}, kInner, {0xFF, 0xD9}}))},
      {"DefineBitsJPEG2 stored block", 2,
       [=] { return defineBits(std::make_unique<TSWFDefineBitsJPEG2>(), {0x89, 'P', 'N', 'G'}, true); },
       Tag(21, {0x02, 0x01, 0x89, 'P', 'N', 'G'})},
      {"DefineBitsJPEG2 whole JPEG", 2, [=] { return defineBits(std::make_unique<TSWFDefineBitsJPEG2>(), kJpeg); },
       Tag(21, Concat({{0x02, 0x01}, kJpeg}))},
      {"DefineBitsJPEG2 stored header", 2,
       [=] { return defineBits(std::make_unique<TSWFDefineBitsJPEG2>(), Concat({{0xFF, 0xD9, 0xFF, 0xD8}, kJpeg}), true); },
       Tag(21, Concat({{0x02, 0x01, 0xFF, 0xD9, 0xFF, 0xD8}, kJpeg}))},
      {"JPEGTables", 1,
       [=] {
         auto t = std::make_unique<TSWFJPEGTables>();
         // JPEGTables holds the tables without SOI and EOI; the writer adds both.
         t->Data = kInner;
         return t;
       },
       Tag(8, Concat({{0xFF, 0xD8}, kInner, {0xFF, 0xD9}}))},
      {"JPEGTables empty block", 1,
       [] {
         auto t = std::make_unique<TSWFJPEGTables>();
         // An empty block flagged as a block writes an empty body rather than a bare SOI and EOI.
         t->DataIsBlock = true;
         return t;
       },
       Tag(8, {})},
      // The offset counts the bytes of the JPEG block.
      {"DefineBitsJPEG3", 3,
       [=] {
         // The offset written is kJpeg's 12 bytes; the alpha bytes follow the JPEG and are not
         // counted.
         auto t = defineBits(std::make_unique<TSWFDefineBitsJPEG3>(), kJpeg);
         t->AlphaData = {0x78, 0x9C, 0xAA};
         return t;
       },
       Tag(35, Concat({{0x02, 0x01, 12, 0, 0, 0}, kJpeg, {0x78, 0x9C, 0xAA}}))},
      {"DefineBitsJPEG3 no alpha", 3, [=] { return defineBits(std::make_unique<TSWFDefineBitsJPEG3>(), kInner); },
       Tag(35, Concat({{0x02, 0x01, 8, 0, 0, 0, 0xFF, 0xD8}, kInner, {0xFF, 0xD9}}))},
      // Lossless tags always carry the long header; the table size only for colour-mapped data.
      {"DefineBitsLossless colour-mapped", 2, [=] { return lossless(std::make_unique<TSWFDefineBitsLossless>(), 3, 0x0F); },
       Tag(20, {7, 0, 3, 0x03, 0x02, 0x05, 0x04, 0x0F, 0x78, 0x9C, 0x03, 0x00}, true)},
      {"DefineBitsLossless 15-bit", 2, [=] { return lossless(std::make_unique<TSWFDefineBitsLossless>(), 4, 0x0F); },
       Tag(20, {7, 0, 4, 0x03, 0x02, 0x05, 0x04, 0x78, 0x9C, 0x03, 0x00}, true)},
      {"DefineBitsLossless2 ARGB", 3, [=] { return lossless(std::make_unique<TSWFDefineBitsLossless2>(), 5, 0); },
       Tag(36, {7, 0, 5, 0x03, 0x02, 0x05, 0x04, 0x78, 0x9C, 0x03, 0x00}, true)},
      {"DefineBitsLossless2 colour-mapped", 3, [=] { return lossless(std::make_unique<TSWFDefineBitsLossless2>(), 3, 0xFF); },
       Tag(36, {7, 0, 3, 0x03, 0x02, 0x05, 0x04, 0xFF, 0x78, 0x9C, 0x03, 0x00}, true)},
  };
}

TEST(BitmapTags, WriteReadWriteGivesTheSameBytes) {
  for (const TagCase& c : TagCases()) {
    SCOPED_TRACE(c.name);
    auto tag = c.make();
    // Expected versions come from the table: 1 for DefineBits and JPEGTables, 2 for JPEG2 and
    // Lossless, 3 for JPEG3 and Lossless2.
    EXPECT_EQ(tag->MinVersion(), c.minVersion);
    Bytes written = tag->ToBytes();
    EXPECT_EQ(written, c.bytes);
    auto read = ReadTags(written);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->TagCode, tag->TagCode);
    const TSWFObject &got = *read[0], &made = *tag;
    // typeid on references compares dynamic types, so the tag table must build the same class that
    // was written.
    EXPECT_EQ(typeid(got), typeid(made));
    EXPECT_EQ(read[0]->ToBytes(), written);
    // A copy writes the same bytes.
    auto copy = CreateTagObject(tag->TagCode);
    // Assigned from the read tag, not the built one, so reading must keep everything that writing
    // needs.
    copy->Assign(*read[0]);
    EXPECT_EQ(copy->ToBytes(), written);
  }
}

// ---------------------------------------------------------------------------------------------
// Blocks found in files: each is kept in the form that writes it back unchanged.

TEST(BitmapTags, StoredBlocksAreWrittenBackByteForByte) {
  // block is what the file holds, data is what Data holds after reading, and isBlock tells whether
  // the block was kept whole. Only the plain JPEG is split, losing its SOI and EOI; every other
  // shape stays whole.
  struct Case {
    const char* name;
    Bytes block;
    Bytes data;
    bool isBlock;
  } cases[] = {
      {"header then JPEG", Concat({{0xFF, 0xD9, 0xFF, 0xD8}, kJpeg}), Concat({{0xFF, 0xD9, 0xFF, 0xD8}, kJpeg}), true},
      {"plain JPEG", kJpeg, {0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xDA, 0x11, 0x22}, false},
      {"bytes after the end marker", Concat({kJpeg, {0, 0}}), Concat({kJpeg, {0, 0}}), true},
      {"header without a JPEG after it", {0xFF, 0xD9, 0xFF, 0xD8, 0x12, 0x34}, {0xFF, 0xD9, 0xFF, 0xD8, 0x12, 0x34}, true},
      {"start marker twice", Concat({{0xFF, 0xD8}, kJpeg}), Concat({{0xFF, 0xD8}, kJpeg}), true},
      {"PNG", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, true},
      {"three bytes", {0xFF, 0xD8, 0xFF}, {0xFF, 0xD8, 0xFF}, true},
      {"empty", {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same block goes into DefineBits, JPEGTables and DefineBitsJPEG3 bodies, each with ID 9.
    Bytes bits = Tag(6, Concat({{9, 0}, c.block}));
    Bytes tables = Tag(8, c.block);
    // The offset is the block length in the low byte of a four-byte little-endian field (every
    // block here is under 256 bytes), followed by two alpha bytes.
    Bytes jpeg3 = Tag(35, Concat({{9, 0, static_cast<std::uint8_t>(c.block.size()), 0, 0, 0}, c.block, {1, 2}}));
    for (const Bytes& file : {bits, tables, jpeg3}) {
      auto tags = ReadTags(file);
      ASSERT_EQ(tags.size(), 1u);
      // The Data checks run only for tags that cast to one of these classes; the byte-for-byte
      // check below runs for all three files.
      if (auto* t = dynamic_cast<TSWFDefineBits*>(tags[0].get())) {
        EXPECT_EQ(t->Data, c.data);
        EXPECT_EQ(t->DataIsBlock, c.isBlock);
      } else if (auto* t = dynamic_cast<TSWFJPEGTables*>(tags[0].get())) {
        EXPECT_EQ(t->Data, c.data);
        EXPECT_EQ(t->DataIsBlock, c.isBlock);
      }
      EXPECT_EQ(tags[0]->ToBytes(), file) << TagName(tags[0]->TagCode);
    }
  }
}

TEST(BitmapTags, BodiesShorterThanTheirFieldsAreFormatErrors) {
  struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"DefineBits without an ID", Tag(6, {1})},
      {"JPEG3 offset past the body", Tag(35, {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xD8, 0xFF, 0xD9})},
      {"JPEG3 offset one past the body", Tag(35, {1, 0, 5, 0, 0, 0, 0xFF, 0xD8, 0xFF, 0xD9})},
      {"JPEG3 without an offset", Tag(35, {1, 0, 4, 0})},
      {"Lossless cut in the size", Tag(20, {1, 0, 5, 2, 0, 2}, true)},
      {"Lossless colour-mapped without a table size", Tag(36, {1, 0, 3, 2, 0, 2, 0}, true)},
  };
  // Each case must throw ESWFFormatError. For example, JPEG3 with offset 5 has only four bytes
  // after its six bytes of ID and offset.
  for (const Case& c : cases) EXPECT_THROW(ReadTags(c.file), ESWFFormatError) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Blocks written by callbacks, and copies of tags that use them.

TEST(BitmapTags, CallbacksWriteTheBlocksAndTheOffsetCountsWhatTheyWrote) {
  TSWFDefineBitsJPEG3 tag;
  tag.CharacterId = 3;
  tag.Data = {0xEE};  // ignored while a callback is set
  // While set, the callback replaces Data; it writes nine bytes, so the expected offset field is
  // 9.
  tag.OnDataWrite = [](TSWFObject& sender, TBitsEngine& be) {
    EXPECT_EQ(sender.TagCode, 35);
    be.WriteBytes("\xFF\xD9\xFF\xD8\xFF\xD8\x01\xFF\xD9", 9);
  };
  // The alpha callback's bytes come after the counted block and add nothing to the offset.
  tag.OnAlphaDataWrite = [](TSWFObject&, TBitsEngine& be) { be.WriteBytes("\x78\x01", 2); };
  Bytes expected = Tag(35, {3, 0, 9, 0, 0, 0, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8, 0x01, 0xFF, 0xD9, 0x78, 0x01});
  EXPECT_EQ(tag.ToBytes(), expected);

  // A copy of a tag with callbacks takes the callbacks, not the bytes.
  TSWFDefineBitsJPEG3 copy;
  // The copy takes the callbacks and leaves Data empty, yet writes the same bytes because the
  // callbacks run again.
  copy.Assign(tag);
  EXPECT_TRUE(copy.Data.empty());
  EXPECT_EQ(copy.ToBytes(), expected);

  // A default tag gives ID, width and height zero; format 5 writes no table-size byte, so the
  // callback's 0x42 follows the seven header bytes.
  TSWFDefineBitsLossless lossless;
  lossless.BitmapFormat = 5;
  lossless.OnDataWrite = [](TSWFObject&, TBitsEngine& be) { be.WriteByte(0x42); };
  EXPECT_EQ(lossless.ToBytes(), Tag(20, {0, 0, 5, 0, 0, 0, 0, 0x42}, true));
}

// Codes 6, 8, 20, 21, 35 and 36 must each build their own modelled class.
TEST(BitmapTags, TheTagTableMakesTheModelledClasses) {
  EXPECT_NE(dynamic_cast<TSWFDefineBits*>(CreateTagObject(6).get()), nullptr);
  EXPECT_NE(dynamic_cast<TSWFJPEGTables*>(CreateTagObject(8).get()), nullptr);
  EXPECT_NE(dynamic_cast<TSWFDefineBitsLossless*>(CreateTagObject(20).get()), nullptr);
  EXPECT_NE(dynamic_cast<TSWFDefineBitsJPEG2*>(CreateTagObject(21).get()), nullptr);
  EXPECT_NE(dynamic_cast<TSWFDefineBitsJPEG3*>(CreateTagObject(35).get()), nullptr);
  EXPECT_NE(dynamic_cast<TSWFDefineBitsLossless2*>(CreateTagObject(36).get()), nullptr);
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

using namespace test;

// Writes a tag as XML (images inside as hex, or in external files), reads it back from the text.
Bytes ThroughXML(TSWFObject& tag, bool external, std::string* xml = nullptr) {
  TXMLReadWriteSettings settings;
  auto dir = std::filesystem::temp_directory_path() / "glint-image-tests" / "xml";
  std::filesystem::create_directories(dir);
  settings.BaseFolder = dir.string();
  // Clearing kImages keeps image data inline as hex; with it set, the data goes to files under
  // BaseFolder.
  if (!external) settings.ExternalData &= ~std::uint32_t{TXMLReadWriteSettings::kImages};
  TXMLDocument doc;
  TXMLNode root = doc.CreateRoot("SWF");
  TXMLNode node = WriteTagXML(root, tag, settings);
  if (xml) *xml = node.XMLText();
  TXMLDocument again;
  // Saving and reloading the whole document makes the read go through text, not through the nodes
  // in memory.
  again.LoadFromString(doc.SaveToString());
  TXMLNode read = again.DocumentElement().Children().at(0);
  // The element name picks the class; when none is found the test fails and empty bytes are
  // returned.
  auto copy = CreateTagFromXMLName(read.Name());
  EXPECT_NE(copy, nullptr) << read.Name();
  if (!copy) return {};
  copy->ReadFromXML(read, settings);
  // Comparing written bytes checks that the XML keeps byte-level details such as DataIsBlock.
  return copy->ToBytes();
}

// Both modes run every case against the same expected bytes as the binary test.
TEST(BitmapTagsXML, EveryTagComesBackWithItsBytes) {
  for (bool external : {false, true})
    for (const TagCase& c : TagCases()) {
      SCOPED_TRACE(std::string(c.name) + (external ? ", external" : ", inside"));
      auto tag = c.make();
      EXPECT_EQ(ThroughXML(*tag, external), c.bytes);
    }
  // Blocks found in files, kept whole, come back unchanged too.
  for (const Bytes& block : {Concat({{0xFF, 0xD9, 0xFF, 0xD8}, kJpeg}), Bytes{0x89, 'P', 'N', 'G'}, Concat({kJpeg, {0}})}) {
    // Blocks kept whole from a file, including a trailing byte after EOI, must survive XML in both
    // modes.
    auto tags = ReadTags(Tag(35, Concat({{9, 0, static_cast<std::uint8_t>(block.size()), 0, 0, 0}, block, {1, 2}})));
    for (bool external : {false, true}) EXPECT_EQ(ThroughXML(*tags[0], external), tags[0]->ToBytes());
  }
}

TEST(BitmapTagsXML, AttributesNameTheFormats) {
  std::string xml;
  TSWFDefineBitsLossless2 argb;
  argb.CharacterId = 3;
  argb.BitmapWidth = 4;
  argb.BitmapHeight = 5;
  argb.Data = {0x78, 0x01};
  ThroughXML(argb, false, &xml);
  // argb never sets BitmapFormat, yet the attribute reads 32bit.
  EXPECT_EQ(xml, R"(<DefineBitsLossless2 ID="3" Width="4" Height="5" BitmapFormat="32bit"><Data>7801</Data></DefineBitsLossless2>)");
  TSWFDefineBitsLossless mapped;
  mapped.BitmapFormat = 3;
  mapped.BitmapColorTableSize = 7;
  ThroughXML(mapped, false, &xml);
  // Format 3 is named 8bit and brings the table size; with empty Data the element has no Data
  // child and closes itself.
  EXPECT_EQ(xml, R"(<DefineBitsLossless ID="0" Width="0" Height="0" BitmapFormat="8bit" BitmapColorTableSize="7"/>)");
  TSWFDefineBitsJPEG2 jpeg;
  jpeg.CharacterId = 1;
  jpeg.Data = {0xAB};
  ThroughXML(jpeg, false, &xml);
  // Data holds only 0xAB, but the text shows it wrapped in SOI and EOI, as the writer stores it.
  EXPECT_EQ(xml, R"(<DefineBitsJPEG2 ID="1">FFD8ABFFD9</DefineBitsJPEG2>)");
}

}  // namespace
}  // namespace glint
