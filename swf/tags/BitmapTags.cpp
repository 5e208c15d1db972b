/*
 * Reads, writes, copies and converts to XML the JPEG and lossless bitmap tags. JPEG data is held
 * either without its outer SOI/EOI markers (DataIsBlock false) or as the whole block (true).
 * SplitJPEGBlock chooses the form on reading from binary or XML, and JPEGBlockOf and
 * WriteJPEGBlock wrap it back. Block lengths are checked against the bytes left before anything is
 * allocated. When a write callback is set, it replaces the stored bytes on write, and Assign
 * copies the callback instead of the bytes. DefineBitsJPEG3 writes a placeholder size and patches
 * it once the JPEG block's length is known.
 */
#include "swf/tags/BitmapTags.h"

#include <algorithm>
#include <array>

#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

constexpr std::uint8_t kSOI[2] = {0xFF, 0xD8};
constexpr std::uint8_t kEOI[2] = {0xFF, 0xD9};

bool HasMarkerAt(const std::vector<std::uint8_t>& bytes, std::size_t at, const std::uint8_t (&marker)[2]) {
  // The size test comes before indexing, so a short or empty buffer simply has no marker.
  return bytes.size() >= at + 2 && bytes[at] == marker[0] && bytes[at + 1] == marker[1];
}

// Reads `length` bytes, checked against what the tag has left before anything is allocated.
std::vector<std::uint8_t> ReadBlock(TBitsEngine& be, std::uint64_t length, const char* what) {
  // A declared length larger than the tag body throws ESWFFormatError before the vector is sized,
  // so a corrupt length cannot cause a huge allocation.
  if (length > be.BytesLeft())
    throw ESWFFormatError(std::string(what) + " of " + std::to_string(length) + " bytes runs past the end of the tag (" +
                          std::to_string(be.BytesLeft()) + " bytes left)");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  be.ReadBytes(bytes.data(), bytes.size());
  return bytes;
}

// Reads a JPEG block into the form described at TSWFDefineBits.
void ReadJPEGBlock(TBitsEngine& be, std::uint64_t length, std::vector<std::uint8_t>& data, bool& dataIsBlock) {
  SplitJPEGBlock(ReadBlock(be, length, "JPEG data"), data, dataIsBlock);
}

void WriteJPEGBlock(TBitsEngine& be, const std::vector<std::uint8_t>& data, bool dataIsBlock) {
  // Data that already begins with SOI is written as is even when the flag is false, as JPEGBlockOf
  // does.
  if (dataIsBlock || HasMarkerAt(data, 0, kSOI)) {
    be.WriteBytes(data.data(), data.size());
  } else {
    be.WriteBytes(kSOI, 2);
    be.WriteBytes(data.data(), data.size());
    be.WriteBytes(kEOI, 2);
  }
}

// Copies a block, or only the callback when the source streams its block.
void AssignBlock(std::vector<std::uint8_t>& data, TSWFDataObject::TDataWriteEvent& event, const std::vector<std::uint8_t>& sourceData,
                 const TSWFDataObject::TDataWriteEvent& sourceEvent) {
  event = sourceEvent;
  // Data is cleared when the source streams its block, so the copy writes only through the
  // callback.
  if (sourceEvent)
    data.clear();
  else
    data = sourceData;
}

}  // namespace

std::vector<std::uint8_t> JPEGBlockOf(const std::vector<std::uint8_t>& data, bool dataIsBlock) {
  if (dataIsBlock || HasMarkerAt(data, 0, kSOI)) return data;
  // For example, data {A, B} gives FF D8 A B FF D9.
  std::vector<std::uint8_t> block(kSOI, kSOI + 2);
  block.insert(block.end(), data.begin(), data.end());
  block.insert(block.end(), kEOI, kEOI + 2);
  return block;
}

void SplitJPEGBlock(std::vector<std::uint8_t> block, std::vector<std::uint8_t>& data, bool& dataIsBlock) {
  const std::size_t n = block.size();
  dataIsBlock = false;
  // Outer markers are stripped only from a block that starts with SOI, ends with EOI and has no
  // second SOI right after the first; FF D8 FF D8 … FF D9 is kept whole. FF D8 FF D9 gives empty
  // data with the flag false, which JPEGBlockOf turns back into those four bytes. An empty block
  // is kept as an empty whole block.
  if (n >= 4 && HasMarkerAt(block, 0, kSOI) && HasMarkerAt(block, n - 2, kEOI) && !HasMarkerAt(block, 2, kSOI)) {
    data.assign(block.begin() + 2, block.end() - 2);
  } else {
    data = std::move(block);
    dataIsBlock = true;
  }
}

// ---- TSWFDataObject, TSWFImageTag

void TSWFDataObject::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDataObject*>(&source)) AssignBlock(Data, OnDataWrite, s->Data, s->OnDataWrite);
}

void TSWFDataObject::WriteData(TBitsEngine& be) {
  if (OnDataWrite)
    OnDataWrite(*this, be);
  else
    be.WriteBytes(Data.data(), Data.size());
}

void TSWFImageTag::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFImageTag*>(&source)) CharacterId = s->CharacterId;
}

// ---- DefineBits, DefineBitsJPEG2

void TSWFDefineBits::Assign(const TBasedSWFObject& source) {
  TSWFImageTag::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineBits*>(&source)) DataIsBlock = s->DataIsBlock;
}

void TSWFDefineBits::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  ReadJPEGBlock(be, be.BytesLeft(), Data, DataIsBlock);
}

void TSWFDefineBits::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  // A callback replaces both the stored data and the added markers.
  if (OnDataWrite)
    WriteData(be);
  else
    WriteJPEGBlock(be, Data, DataIsBlock);
}

// ---- JPEGTables

void TSWFJPEGTables::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFJPEGTables*>(&source)) DataIsBlock = s->DataIsBlock;
}

void TSWFJPEGTables::ReadFromStream(TBitsEngine& be) { ReadJPEGBlock(be, be.BytesLeft(), Data, DataIsBlock); }

void TSWFJPEGTables::WriteTagBody(TBitsEngine& be) {
  if (OnDataWrite)
    WriteData(be);
  else
    WriteJPEGBlock(be, Data, DataIsBlock);
}

// ---- DefineBitsJPEG3

void TSWFDefineBitsJPEG3::Assign(const TBasedSWFObject& source) {
  TSWFDefineBits::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineBitsJPEG3*>(&source))
    AssignBlock(AlphaData, OnAlphaDataWrite, s->AlphaData, s->OnAlphaDataWrite);
}

void TSWFDefineBitsJPEG3::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  std::uint32_t offset = be.ReadDWord();  // bytes of the JPEG block
  // The 32-bit size bounds the JPEG block, and ReadBlock rejects it if it runs past the tag.
  // Whatever follows is the alpha data.
  ReadJPEGBlock(be, offset, Data, DataIsBlock);
  AlphaData = ReadBlock(be, be.BytesLeft(), "alpha data");
}

void TSWFDefineBitsJPEG3::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  TStream& stream = be.Stream();
  const std::uint64_t offsetAt = stream.Position();
  be.WriteDWord(0);  // the JPEG block's size, known once it is written
  if (OnDataWrite)
    WriteData(be);
  else
    WriteJPEGBlock(be, Data, DataIsBlock);
  be.FlushLastByte(true);
  const std::uint64_t end = stream.Position();
  // Subtracts the 4 placeholder bytes: with offsetAt 102 and 1000 JPEG bytes, end is 1106 and size
  // is 1000.
  const std::uint64_t size = end - offsetAt - 4;
  if (size > UINT32_MAX) throw ESWFRangeError("DefineBitsJPEG3 JPEG data does not fit its 32-bit offset");
  stream.SetPosition(offsetAt);
  be.WriteDWord(static_cast<std::uint32_t>(size));
  // Returning to the end puts the alpha data after the JPEG block instead of over it.
  stream.SetPosition(end);
  if (OnAlphaDataWrite)
    OnAlphaDataWrite(*this, be);
  else
    be.WriteBytes(AlphaData.data(), AlphaData.size());
}

// ---- DefineBitsLossless, DefineBitsLossless2

void TSWFDefineBitsLossless::Assign(const TBasedSWFObject& source) {
  TSWFImageTag::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineBitsLossless*>(&source)) {
    BitmapColorTableSize = s->BitmapColorTableSize;
    BitmapFormat = s->BitmapFormat;
    BitmapHeight = s->BitmapHeight;
    BitmapWidth = s->BitmapWidth;
  }
}

void TSWFDefineBitsLossless::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  BitmapFormat = be.ReadByte();
  BitmapWidth = be.ReadWord();
  BitmapHeight = be.ReadWord();
  // Only the color-mapped format has a table-size byte; other formats store 0.
  BitmapColorTableSize = BitmapFormat == BitmapFormatColorMapped ? be.ReadByte() : 0;
  Data = ReadBlock(be, be.BytesLeft(), "bitmap data");
}

void TSWFDefineBitsLossless::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteByte(BitmapFormat);
  be.WriteWord(BitmapWidth);
  be.WriteWord(BitmapHeight);
  if (BitmapFormat == BitmapFormatColorMapped) be.WriteByte(BitmapColorTableSize);
  WriteData(be);
}

// ---- XML forms: JPEG blocks travel whole (a plain JPEG is a viewable file when images go to
// external files) and are split back as the binary reader does.
namespace {

// Hex text of a child element, or nothing when it is absent.
std::vector<std::uint8_t> ChildHex(const TXMLNode& node, std::string_view name) {
  TXMLNode child = node.FirstChild(name);
  return child.IsNull() ? std::vector<std::uint8_t>{} : HexToBytes(child.Text());
}

void AddChildHex(TXMLNode& node, std::string_view name, std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) node.AddChild(name).SetText(BytesToHex(bytes));
}

// Names for formats 3, 4 and 5, in that order.
constexpr std::array<const char*, 3> kLosslessFormats = {"8bit", "15bit", "24bit"};

}  // namespace

// ---- DefineBits, DefineBitsJPEG2, JPEGTables

void TSWFDefineBits::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", CharacterId);
  WriteXMLData(node, settings, TXMLFileKind::Image, JPEGBlockOf(Data, DataIsBlock));
}

void TSWFDefineBits::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "File"});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  SplitJPEGBlock(ReadXMLData(node, settings), Data, DataIsBlock);
}

void TSWFJPEGTables::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  WriteXMLData(node, settings, TXMLFileKind::Image, JPEGBlockOf(Data, DataIsBlock));
}

void TSWFJPEGTables::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"File"});
  SplitJPEGBlock(ReadXMLData(node, settings), Data, DataIsBlock);
}

// ---- DefineBitsJPEG3: one file with the JPEG block then the alpha data ("Alpha" is its length),
// or the two blocks as hex children.

void TSWFDefineBitsJPEG3::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", CharacterId);
  std::vector<std::uint8_t> block = JPEGBlockOf(Data, DataIsBlock);
  // The single-file form is used only for external images when there is something to write;
  // otherwise each block becomes a hex child, which is left out when empty.
  if (settings.IsExternal(TXMLFileKind::Image) && !(block.empty() && AlphaData.empty())) {
    node.SetAttributeInt("Alpha", static_cast<std::int64_t>(AlphaData.size()));
    block.insert(block.end(), AlphaData.begin(), AlphaData.end());
    WriteExternalFile(node, settings, TXMLFileKind::Image, block);
    return;
  }
  AddChildHex(node, "Data", block);
  AddChildHex(node, "AlphaData", AlphaData);
}

void TSWFDefineBitsJPEG3::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "File", "Alpha"});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  std::vector<std::uint8_t> block;
  if (node.HasAttribute("File")) {
    block = ReadXMLData(node, settings);
    const auto alpha = static_cast<std::size_t>(ReadXMLInt<std::uint32_t>(node, "Alpha"));
    if (alpha > block.size()) XMLFail(node, "\"Alpha\" is longer than the data file");
    // The alpha data is taken from the end of the file: a 1200-byte file with Alpha 200 gives 200
    // alpha bytes and a 1000-byte JPEG block.
    AlphaData.assign(block.end() - static_cast<std::ptrdiff_t>(alpha), block.end());
    block.erase(block.end() - static_cast<std::ptrdiff_t>(alpha), block.end());
  } else {
    XMLChildElements(node, {"Data", "AlphaData"});
    block = ChildHex(node, "Data");
    AlphaData = ChildHex(node, "AlphaData");
  }
  // Both XML forms end in the same split that the binary reader uses.
  SplitJPEGBlock(std::move(block), Data, DataIsBlock);
}

// ---- DefineBitsLossless, DefineBitsLossless2

void TSWFDefineBitsLossless::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", CharacterId);
  node.SetAttributeInt("Width", BitmapWidth);
  node.SetAttributeInt("Height", BitmapHeight);
  const bool alpha = TagCode == 36;
  std::string format = std::to_string(BitmapFormat);  // formats no player reads keep their number
  // Tag 36 names format 5 "32bit" and keeps format 4 as the number "4". Tag 20 with format 5 gives
  // "24bit", and tag 36 with format 3 gives "8bit"; any other value is written as its number.
  if (BitmapFormat >= 3 && BitmapFormat <= 5) format = alpha && BitmapFormat == 5 ? "32bit" : kLosslessFormats[BitmapFormat - 3];
  if (alpha && BitmapFormat == 4) format = "4";  // no name for it: the number
  node.SetAttribute("BitmapFormat", format);
  if (BitmapFormat == BitmapFormatColorMapped) node.SetAttributeInt("BitmapColorTableSize", BitmapColorTableSize);
  // A bitmap with no data gets neither a file nor a Data child.
  if (Data.empty()) return;
  if (settings.IsExternal(TXMLFileKind::Image))
    WriteExternalFile(node, settings, TXMLFileKind::Image, Data);
  else
    AddChildHex(node, "Data", Data);
}

void TSWFDefineBitsLossless::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"ID", "Width", "Height", "BitmapFormat", "BitmapColorTableSize", "File"});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  BitmapWidth = ReadXMLInt<std::uint16_t>(node, "Width");
  BitmapHeight = ReadXMLInt<std::uint16_t>(node, "Height");
  const std::string format = RequiredAttribute(node, "BitmapFormat");
  // "32bit" maps to BitmapFormatRGB24, so the 32-bit name written for tag 36 reads back as format
  // 5.
  if (SameText(format, "32bit")) {
    BitmapFormat = BitmapFormatRGB24;
  } else if (format.empty() && TagCode == 36) {
    BitmapFormat = BitmapFormatRGB15;  // what older documents hold for format 4
  } else {
    auto known = std::find_if(kLosslessFormats.begin(), kLosslessFormats.end(), [&](const char* f) { return SameText(format, f); });
    // A known name gives 3 plus its position in the table; anything else must be a number from 0
    // to 255.
    BitmapFormat = known != kLosslessFormats.end() ? static_cast<std::uint8_t>(3 + (known - kLosslessFormats.begin()))
                                                   : static_cast<std::uint8_t>(ReadXMLInt(node, "BitmapFormat", 0, 255));
  }
  BitmapColorTableSize = BitmapFormat == BitmapFormatColorMapped ? ReadXMLInt<std::uint8_t>(node, "BitmapColorTableSize") : 0;
  XMLChildElements(node, {"Data"});
  // With no File attribute and no Data child, Data is left empty.
  Data = node.HasAttribute("File") ? ReadXMLData(node, settings) : ChildHex(node, "Data");
}

}  // namespace glint
