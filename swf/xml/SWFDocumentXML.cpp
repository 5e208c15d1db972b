#include "swf/xml/SWFDocumentXML.h"

#include <charconv>

#include "swf/tags/TagTable.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// The code of "tagNN" (any case of "tag"), or -1.
int RawTagCode(std::string_view name) {
  if (name.size() < 4 || !SameText(name.substr(0, 3), "tag")) return -1;
  int code = -1;
  auto digits = name.substr(3);
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
  if (ec != std::errc() || ptr != digits.data() + digits.size() || code < 0 || code > 1023) return -1;
  return code;
}

// Longest part of an element's markup quoted in a read error.
constexpr std::size_t kMaxQuotedXML = 2000;

}  // namespace

void TSWFRawBodyTag::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  WriteXMLData(node, settings, TXMLFileKind::RawTag, Data, TagCode);
}

void TSWFRawBodyTag::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  Data = ReadXMLData(node, settings);
  BodySize = static_cast<std::uint32_t>(Data.size());
}

std::string XMLTagName(const TSWFObject& tag) {
  if (dynamic_cast<const TSWFByteCodeTag*>(&tag) != nullptr) return "tag" + std::to_string(tag.TagCode);
  std::string name = TagName(tag.TagCode);
  if (TagCodeByName(name) != tag.TagCode) return "tag" + std::to_string(tag.TagCode);
  return name;
}

int XMLTagCode(std::string_view name) {
  int raw = RawTagCode(name);
  return raw >= 0 ? raw : TagCodeByName(name);
}

std::unique_ptr<TSWFObject> CreateTagFromXMLName(std::string_view name) {
  if (int raw = RawTagCode(name); raw >= 0) return std::make_unique<TSWFByteCodeTag>(static_cast<std::uint16_t>(raw));
  int code = TagCodeByName(name);
  if (code < 0) return nullptr;
  return CreateTagObject(static_cast<std::uint16_t>(code));
}

TXMLNode WriteTagXML(TXMLNode& parent, TSWFObject& tag, TXMLReadWriteSettings& settings) {
  TXMLNode node = parent.AddChild(XMLTagName(tag));
  tag.WriteToXML(node, settings);
  return node;
}

namespace {

TXMLNode FillSWFElement(TXMLNode swf, TBasedSWFStream& stream, const std::vector<TSWFObject*>& tags,
                        TXMLReadWriteSettings& settings) {
  bool pixels = stream.SystemCoord() == TSystemCoord::Pixels;
  TXMLCoordScope scope(pixels ? 20 : 1);
  swf.SetAttribute("SystemCoord", pixels ? "Pix" : "Twips");
  TSWFRect rect;
  rect.SetRect(stream.MovieRect());
  WriteXMLRect(swf, rect);
  swf.SetAttributeFloat("FPS", stream.FrameRate() / 256.0);
  swf.SetAttributeInt("Version", stream.Version());
  swf.SetAttributeBool("Compressed", stream.Compressed());
  for (TSWFObject* tag : tags)
    if (tag) WriteTagXML(swf, *tag, settings);
  return swf;
}

}  // namespace

TXMLNode WriteSWFXML(TXMLNode& parent, TBasedSWFStream& stream, const std::vector<TSWFObject*>& tags,
                     TXMLReadWriteSettings& settings) {
  return FillSWFElement(parent.AddChild("SWF"), stream, tags, settings);
}

TXMLNode WriteSWFDocument(TXMLDocument& doc, TBasedSWFStream& stream, const std::vector<TSWFObject*>& tags,
                          TXMLReadWriteSettings& settings) {
  return FillSWFElement(doc.CreateRoot("SWF"), stream, tags, settings);
}

TSWFXMLReadResult ReadSWFXML(const TXMLNode& parent, TBasedSWFStream& stream, bool readHeader,
                             TXMLReadWriteSettings& settings, const TXMLTagEvent& add,
                             const std::function<void(TSWFObject&)>& prepare) {
  TSWFXMLReadResult result;
  TXMLNode swf = parent.Name() == "SWF" ? parent : parent.FirstChild("SWF");
  if (!swf) return result;
  result.Found = true;
  result.AllRead = true;
  TXMLCoordScope scope(SameText(swf.Attribute("SystemCoord"), "Pix") ? 20 : 1);
  if (readHeader) {
    stream.SetMovieRectTwips(ReadXMLRect(swf).GetRect());
    stream.SetFrameRate(ReadXMLFloatOr(swf, "FPS", stream.GetFrameRate()));
    stream.SetVersion(ReadXMLIntOr<std::uint8_t>(swf, "Version", stream.Version()));
    stream.SetCompressed(ReadXMLBoolOr(swf, "Compressed", false));
    stream.SetFrameCount(0);
  }
  std::vector<TXMLNode> children = swf.Children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (stream.OnProgress)
      stream.OnProgress(stream, static_cast<int>((i + 1) * 100 / children.size()), 4);
    TXMLNode& child = children[i];
    if (child.NodeType() != TXMLNodeType::Element) continue;
    try {
      std::unique_ptr<TSWFObject> tag = CreateTagFromXMLName(child.Name());
      if (!tag) continue;
      if (prepare) prepare(*tag);
      tag->ReadFromXML(child, settings);
      if (tag->TagCode == TTagCode::ShowFrame) stream.SetFrameCount(static_cast<std::uint16_t>(stream.FrameCount() + 1));
      add(std::move(tag));
    } catch (const std::exception& e) {
      result.AllRead = false;
      std::string text = child.XMLText();
      if (text.size() > kMaxQuotedXML) text = text.substr(0, kMaxQuotedXML) + "...";
      result.Errors.push_back("Error reading node: " + std::to_string(i) + "\r " + text);
      result.Reasons.push_back(e.what());
    }
  }
  return result;
}

}  // namespace glint
