// XML form of the bitmap tags. JPEG blocks travel whole (a plain JPEG is a viewable file when
// images go to external files) and are split back as the binary reader does, so a tag comes back
// from XML with the bytes it had.
#include <algorithm>
#include <array>

#include "swf/tags/BitmapTags.h"
#include "swf/tags/TagTable.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// Hex text of a child element, or nothing when it is absent.
std::vector<std::uint8_t> ChildHex(const TXMLNode& node, std::string_view name) {
  // An absent child and an empty one both give no bytes, which matches AddChildHex leaving out
  // empty data.
  TXMLNode child = node.FirstChild(name);
  return child.IsNull() ? std::vector<std::uint8_t>{} : HexToBytes(child.Text());
}

void AddChildHex(TXMLNode& node, std::string_view name, std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) node.AddChild(name).SetText(BytesToHex(bytes));
}

// Names of lossless formats 3, 4 and 5, indexed by format minus 3; both the writer and the reader
// depend on this order.
constexpr std::array<const char*, 3> kLosslessFormats = {"8bit", "15bit", "24bit"};

}  // namespace

// ---- DefineBits, DefineBitsJPEG2, JPEGTables

void TSWFDefineBits::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", CharacterId);
  // The JPEG data goes out as one whole block whether it was stored split or not; SplitJPEGBlock
  // on read sets Data and DataIsBlock from that block.
  WriteXMLData(node, settings, TXMLFileKind::Image, JPEGBlockOf(Data, DataIsBlock));
}

void TSWFDefineBits::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  SplitJPEGBlock(ReadXMLData(node, settings), Data, DataIsBlock);
}

void TSWFJPEGTables::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  WriteXMLData(node, settings, TXMLFileKind::Image, JPEGBlockOf(Data, DataIsBlock));
}

void TSWFJPEGTables::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  SplitJPEGBlock(ReadXMLData(node, settings), Data, DataIsBlock);
}

// ---- DefineBitsJPEG3: one file with the JPEG block then the alpha data ("Alpha" is its length),
// or the two blocks as hex children.

void TSWFDefineBitsJPEG3::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", CharacterId);
  std::vector<std::uint8_t> block = JPEGBlockOf(Data, DataIsBlock);
  // The one-file form is used only when images go external and there is a JPEG block; a 1000-byte
  // block with 200 bytes of alpha makes a 1200-byte file with Alpha="200".
  if (settings.IsExternal(TXMLFileKind::Image) && !block.empty()) {
    node.SetAttributeInt("Alpha", static_cast<std::int64_t>(AlphaData.size()));
    block.insert(block.end(), AlphaData.begin(), AlphaData.end());
    WriteExternalFile(node, settings, TXMLFileKind::Image, block);
    return;
  }
  AddChildHex(node, "Data", block);
  AddChildHex(node, "AlphaData", AlphaData);
}

void TSWFDefineBitsJPEG3::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  std::vector<std::uint8_t> block;
  // The element itself chooses the form: a "File" attribute means the combined file, anything else
  // the hex children.
  if (node.HasAttribute("File")) {
    block = ReadXMLData(node, settings);
    // Alpha counts bytes from the end of the file and is 0 when missing, making the whole file the
    // JPEG block; with the 1200-byte file and Alpha="200", the last 200 bytes become AlphaData and
    // the first 1000 stay as the block.
    const auto alpha = static_cast<std::size_t>(ReadXMLIntOr<std::uint32_t>(node, "Alpha", 0));
    if (alpha > block.size()) throw EXMLError("DefineBitsJPEG3: \"Alpha\" is longer than the data file");
    const auto alphaStart = block.end() - static_cast<std::ptrdiff_t>(alpha);
    AlphaData.assign(alphaStart, block.end());
    block.erase(alphaStart, block.end());
  } else {
    block = ChildHex(node, "Data");
    AlphaData = ChildHex(node, "AlphaData");
  }
  SplitJPEGBlock(std::move(block), Data, DataIsBlock);
}

// ---- DefineBitsLossless, DefineBitsLossless2

void TSWFDefineBitsLossless::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  node.SetAttributeInt("ID", CharacterId);
  node.SetAttributeInt("Width", BitmapWidth);
  node.SetAttributeInt("Height", BitmapHeight);
  const bool alpha = TagCode == TTagCode::DefineBitsLossless2;
  std::string format = std::to_string(BitmapFormat);  // formats no player reads keep their number
  // Formats 3 to 5 take a name, with format 5 on DefineBitsLossless2 named "32bit"; any other
  // number, such as 7, is written as "7" and read back as a number.
  if (BitmapFormat >= 3 && BitmapFormat <= 5) format = alpha && BitmapFormat == 5 ? "32bit" : kLosslessFormats[BitmapFormat - 3];
  // Format 4 on DefineBitsLossless2 is written as an empty attribute, which the reader's
  // empty-format branch turns back into BitmapFormatRGB15.
  if (alpha && BitmapFormat == 4) format.clear();
  node.SetAttribute("BitmapFormat", format);
  if (BitmapFormat == BitmapFormatColorMapped) node.SetAttributeInt("BitmapColorTableSize", BitmapColorTableSize);
  // With no pixel data neither a file nor a Data child is written, and the reader then gets empty
  // data from ChildHex.
  if (Data.empty()) return;
  if (settings.IsExternal(TXMLFileKind::Image))
    WriteExternalFile(node, settings, TXMLFileKind::Image, Data);
  else
    AddChildHex(node, "Data", Data);
}

void TSWFDefineBitsLossless::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  BitmapWidth = ReadXMLInt<std::uint16_t>(node, "Width");
  BitmapHeight = ReadXMLInt<std::uint16_t>(node, "Height");
  const std::string format = AttributeOrDefault(node, "BitmapFormat", "");
  if (SameText(format, "32bit")) {
    BitmapFormat = BitmapFormatRGB24;
  } else if (format.empty() && TagCode == TTagCode::DefineBitsLossless2) {
    BitmapFormat = BitmapFormatRGB15;
  } else {
    // Names match in any case; a name outside the table, or an empty one on DefineBitsLossless, is
    // read by ReadXMLInt as a number in 0..255.
    auto known = std::find_if(kLosslessFormats.begin(), kLosslessFormats.end(), [&](const char* f) { return SameText(format, f); });
    BitmapFormat = known != kLosslessFormats.end() ? static_cast<std::uint8_t>(3 + (known - kLosslessFormats.begin()))
                                                   : static_cast<std::uint8_t>(ReadXMLInt(node, "BitmapFormat", 0, 255));
  }
  // The color table size is read only for color-mapped data, defaulting to 0, and is 0 for other
  // formats, as the writer leaves it out for them.
  BitmapColorTableSize = BitmapFormat == BitmapFormatColorMapped ? ReadXMLIntOr<std::uint8_t>(node, "BitmapColorTableSize", 0) : 0;
  Data = node.HasAttribute("File") ? ReadXMLData(node, settings) : ChildHex(node, "Data");
}

}  // namespace glint
