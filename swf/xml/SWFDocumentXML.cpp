/*
 * Converts a whole movie between tag objects and an "SWF" XML element. WriteTagXML encodes each
 * typed tag's body, reads the element it just wrote into a fresh object of the same class and
 * compares the bytes; on a mismatch it swaps the element for a comment and a raw "tagNN" element.
 * FillSWFElement writes the header as attributes under a coordinate scope, then the tags with
 * their header forms. ReadSWFXML runs the other way: it checks the SWF element, optionally sets
 * the stream header, then creates, reads and hands over each tag, recording a failure per element
 * instead of stopping.
 */
#include "swf/xml/SWFDocumentXML.h"

#include <charconv>

#include "platform/Streams.h"
#include "swf/tags/DisplayListTags.h"

#include "swf/tags/TagTable.h"
#include "swf/xml/XMLData.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {

// The code of "tagNN" (any case of "tag"), or -1.
int RawTagCode(std::string_view name) {
  // "Tag12" gives 12; "tag" alone, "tag12x", "tag-5" and "tag2000" give -1, the last because a tag
  // code must fit the 10 bits of a record header.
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
  // Only "File" and "Header" may stand on a raw element, and any child element fails it; BodySize
  // follows the length of whatever ReadXMLData yields.
  CheckXMLAttributes(node, {"File", "Header"});
  for (const TXMLNode& child : node.Children())
    if (child.NodeType() == TXMLNodeType::Element) XMLFail(child, "unexpected element inside raw tag bytes");
  Data = ReadXMLData(node, settings);
  BodySize = static_cast<std::uint32_t>(Data.size());
}

std::string XMLTagName(const TSWFObject& tag) {
  // Raw-body tags are always named "tag" plus the code, and so is a typed tag whose table name
  // does not map back to its own code, so that reading the element recreates that same code.
  if (dynamic_cast<const TSWFRawBodyTag*>(&tag) != nullptr) return "tag" + std::to_string(tag.TagCode);
  std::string name = TagName(tag.TagCode);
  if (TagCodeByName(name) != tag.TagCode) return "tag" + std::to_string(tag.TagCode);
  return name;
}

int XMLTagCode(std::string_view name) {
  int raw = RawTagCode(name);
  return raw >= 0 ? raw : TagCodeByName(name);
}

std::unique_ptr<TSWFObject> CreateTagFromXMLName(std::string_view name) {
  // A "tagNN" name always makes a TSWFByteCodeTag, even for a code the table has a class for,
  // which keeps raw elements raw on the way back.
  if (int raw = RawTagCode(name); raw >= 0) return std::make_unique<TSWFByteCodeTag>(static_cast<std::uint16_t>(raw));
  int code = TagCodeByName(name);
  if (code < 0) return nullptr;
  return CreateTagObject(static_cast<std::uint16_t>(code));
}

namespace {

// Reads the element into a new object of the tag's class and compares the bodies; the reason
// when they differ or the element does not read.
std::string CheckRoundTrip(TXMLNode& node, TSWFObject& tag, const std::vector<std::uint8_t>& body,
                           TXMLReadWriteSettings& settings, std::uint8_t version) {
  std::unique_ptr<TSWFObject> copy = CreateTagObject(tag.TagCode);
  // A class that CreateTagObject gives as a raw-body tag has no typed form to check the element
  // against.
  if (!copy || dynamic_cast<TSWFRawBodyTag*>(copy.get())) return "it has no XML form";
  if (version != 0) copy->SetSWFVersion(version);
  // A PlaceObject2 copy also takes the original's own SWFVersion, which may differ from the
  // movie's, since its form depends on it.
  if (auto* place = dynamic_cast<TSWFPlaceObject2*>(&tag))
    if (auto* copied = dynamic_cast<TSWFPlaceObject2*>(copy.get())) copied->SWFVersion = place->SWFVersion;
  try {
    copy->ReadFromXML(node, settings);
  } catch (const std::exception& e) {
    return std::string("its XML form does not read back (") + e.what() + ")";
  }
  if (EncodeTagBody(*copy) != body) return "its XML form would not give back the same bytes";
  return "";
}

std::string CommentText(std::string text) {
  std::string out;
  for (char c : text) {
    // XML comments may not hold "--" nor end with "-": runs of hyphens collapse to one, control
    // characters become spaces and a trailing hyphen is dropped, so "a--b-" becomes " a-b ".
    if (c == '-' && !out.empty() && out.back() == '-') continue;  // "--" may not stand in a comment
    out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  if (!out.empty() && out.back() == '-') out.pop_back();
  return " " + out + " ";
}

TXMLNode WriteRawTagXML(TXMLNode& parent, std::uint16_t code, std::span<const std::uint8_t> body,
                        TXMLReadWriteSettings& settings) {
  TXMLNode node = parent.AddChild("tag" + std::to_string(code));
  WriteXMLData(node, settings, TXMLFileKind::RawTag, body, code);
  return node;
}

}  // namespace

void SetXMLHeaderForm(TXMLNode& node, TXMLHeaderForm form) {
  if (form != TXMLHeaderForm::Usual) node.SetAttribute("Header", form == TXMLHeaderForm::Long ? "Long" : "Short");
}

TXMLHeaderForm TakeXMLHeaderForm(TXMLNode& node) {
  std::optional<std::string> form = node.FindAttribute("Header");
  if (!form) return TXMLHeaderForm::Usual;
  if (*form != "Long" && *form != "Short") XMLFail(node, "\"Header\" is \"" + *form + "\", not \"Long\" or \"Short\"");
  node.Native().remove_attribute("Header");
  return *form == "Long" ? TXMLHeaderForm::Long : TXMLHeaderForm::Short;
}

TXMLNode WriteTagXML(TXMLNode& parent, TSWFObject& tag, TXMLReadWriteSettings& settings, std::uint8_t version) {
  TXMLNode node = parent.AddChild(XMLTagName(tag));
  tag.WriteToXML(node, settings);
  if (dynamic_cast<TSWFRawBodyTag*>(&tag) != nullptr) return node;
  // Every typed element is read back at once: a tag whose XML would not give back its bytes
  // (fields the form does not carry, unused bits, a class without a form yet) is written raw.
  std::vector<std::uint8_t> body = EncodeTagBody(tag);
  std::string why = CheckRoundTrip(node, tag, body, settings, version);
  if (why.empty()) return node;
  // The comment is inserted just before the typed element, which is then removed; the raw element
  // that WriteRawTagXML appends lands right after the comment because the typed element was the
  // parent's last child.
  pugi::xml_node native = node.Native();
  native.parent().insert_child_before(pugi::node_comment, native)
      .set_value(CommentText(TagName(tag.TagCode) + " kept as raw bytes: " + why).c_str());
  native.parent().remove_child(native);
  return WriteRawTagXML(parent, tag.TagCode, body, settings);
}

namespace {

TXMLNode FillSWFElement(TXMLNode swf, TBasedSWFStream& stream, const std::vector<TSWFObject*>& tags,
                        TXMLReadWriteSettings& settings, const std::vector<TXMLHeaderForm>& headers) {
  bool pixels = stream.SystemCoord() == TSystemCoord::Pixels;
  // Pixel coordinates are scaled by 20 twips per pixel while the scope lives, and the factor is
  // restored when it ends.
  TXMLCoordScope scope(pixels ? 20 : 1);
  swf.SetAttribute("SystemCoord", pixels ? "Pix" : "Twips");
  TSWFRect rect;
  rect.SetRect(stream.MovieRect());
  WriteXMLRect(swf, rect);
  // The stored rate is divided by 256, so a stored 6144 is written as FPS="24".
  swf.SetAttributeFloat("FPS", stream.FrameRate() / 256.0);
  swf.SetAttributeInt("Version", stream.Version());
  swf.SetAttributeBool("Compressed", stream.Compressed());
  // As stored: a header may count frames otherwise than the ShowFrame tags do.
  swf.SetAttributeInt("FrameCount", stream.FrameCount());
  // A header whose rectangle fields are wider than its values need keeps its width.
  const TRect& r = stream.MovieRect();
  // RectBits appears only when the stored field width exceeds what the largest absolute coordinate
  // needs; a header at the minimum width leaves it out and reads back with 0.
  if (stream.HeaderRectBits() > GetSignedBitsCount(MaxAbsValue(r.Left, r.Top, r.Right, r.Bottom)))
    swf.SetAttributeInt("RectBits", stream.HeaderRectBits());
  for (std::size_t i = 0; i < tags.size(); ++i) {
    // Progress is reported every 256 tags and at the last one; with 1000 tags the calls get 25,
    // 51, 76 and 100.
    if (stream.OnProgress && (i % 256 == 255 || i + 1 == tags.size()))
      stream.OnProgress(stream, static_cast<int>((i + 1) * 100 / tags.size()), 4);
    // Null entries are skipped but still use their index, so headers stays aligned with tags.
    if (!tags[i]) continue;
    TXMLNode node = WriteTagXML(swf, *tags[i], settings, stream.Version());
    const TXMLHeaderForm header = i < headers.size() ? headers[i] : TXMLHeaderForm::Usual;
    if (header != TXMLHeaderForm::Usual) SetXMLHeaderForm(node, header);
  }
  return swf;
}

}  // namespace

TXMLNode WriteSWFXML(TXMLNode& parent, TBasedSWFStream& stream, const std::vector<TSWFObject*>& tags,
                     TXMLReadWriteSettings& settings, const std::vector<TXMLHeaderForm>& headers) {
  return FillSWFElement(parent.AddChild("SWF"), stream, tags, settings, headers);
}

TXMLNode WriteSWFDocument(TXMLDocument& doc, TBasedSWFStream& stream, const std::vector<TSWFObject*>& tags,
                          TXMLReadWriteSettings& settings, const std::vector<TXMLHeaderForm>& headers) {
  return FillSWFElement(doc.CreateRoot("SWF"), stream, tags, settings, headers);
}

TSWFXMLReadResult ReadSWFXML(const TXMLNode& parent, TBasedSWFStream& stream, bool readHeader,
                             TXMLReadWriteSettings& settings, const TXMLTagEvent& add,
                             const std::function<void(TSWFObject&)>& prepare, std::vector<TXMLHeaderForm>* headers) {
  TSWFXMLReadResult result;
  TXMLNode swf = parent.Name() == "SWF" ? parent : parent.FirstChild("SWF");
  if (!swf) return result;
  result.Found = true;
  result.AllRead = true;
  // SystemCoord is matched in any case and defaults to Twips; any other value stops the read
  // before any tag, with one error entry for the SWF element.
  std::string coord = AttributeOrDefault(swf, "SystemCoord", "Twips");
  if (!SameText(coord, "Pix") && !SameText(coord, "Twips")) {
    result.AllRead = false;
    result.Errors.push_back("Error reading node: SWF");
    result.Reasons.push_back("Element \"SWF\": \"SystemCoord\" is \"" + coord + "\", not \"Twips\" or \"Pix\"");
    return result;
  }
  TXMLCoordScope scope(SameText(coord, "Pix") ? 20 : 1);
  try {
    CheckXMLAttributes(swf, {"SystemCoord", "XMin", "YMin", "XMax", "YMax", "FPS", "Version", "Compressed", "FrameCount",
                             "RectBits"});
  } catch (const std::exception& e) {
    result.AllRead = false;
    result.Errors.push_back("Error reading node: SWF");
    result.Reasons.push_back(e.what());
    return result;
  }
  if (readHeader) {
    stream.SetMovieRectTwips(ReadXMLRect(swf).GetRect());
    stream.SetFrameRate(ReadXMLFloatOr(swf, "FPS", stream.GetFrameRate()));
    // The document describes a file: its version stays as written, compressed or not.
    stream.SetRaisesVersionToCompress(false);
    stream.SetVersion(ReadXMLIntOr<std::uint8_t>(swf, "Version", stream.Version()));
    stream.SetCompressed(ReadXMLBoolOr(swf, "Compressed", false));
    stream.SetHeaderRectBits(ReadXMLIntOr<std::uint8_t>(swf, "RectBits", 0));
    // This check sits outside the per-element try, so a RectBits over 31 throws to the caller
    // instead of landing in Errors.
    if (stream.HeaderRectBits() > 31) XMLFail(swf, "\"RectBits\" is more than 31");
    // The frame count restarts here and each ShowFrame element adds one; a FrameCount attribute
    // overrides that total at the end.
    stream.SetFrameCount(0);
  }
  std::vector<TXMLNode> children = swf.Children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (stream.OnProgress && (i % 256 == 255 || i + 1 == children.size()))
      stream.OnProgress(stream, static_cast<int>((i + 1) * 100 / children.size()), 4);
    TXMLNode& child = children[i];
    try {
      if (child.NodeType() != TXMLNodeType::Element) {
        std::string text = child.Text();
        // Whitespace between elements is skipped; any other text fails and is reported under that
        // node's index.
        if (text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        XMLFail(swf, "unexpected text \"" + text.substr(0, 40) + "\" between tags");
      }
      std::unique_ptr<TSWFObject> tag = CreateTagFromXMLName(child.Name());
      if (!tag) XMLFail(child, "unknown tag");
      if (prepare) prepare(*tag);
      // The Header attribute is taken off after prepare has seen the new tag and put back once the
      // tag has read.
      const TXMLHeaderForm header = TakeXMLHeaderForm(child);
      tag->ReadFromXML(child, settings);
      SetXMLHeaderForm(child, header);  // the document stays as it was
      if (tag->TagCode == TTagCode::ShowFrame) stream.SetFrameCount(static_cast<std::uint16_t>(stream.FrameCount() + 1));
      // Header forms are pushed only for tags that read without error, one per call of add.
      if (headers) headers->push_back(header);
      add(std::move(tag));
    } catch (const std::exception& e) {
      result.AllRead = false;
      std::string text = child.XMLText();
      // The quoted markup is cut at kMaxQuotedXML characters with "..." appended, and the entry
      // holds the child's index.
      if (text.size() > kMaxQuotedXML) text = text.substr(0, kMaxQuotedXML) + "...";
      result.Errors.push_back("Error reading node: " + std::to_string(i) + "\r " + text);
      result.Reasons.push_back(e.what());
    }
  }
  if (readHeader && swf.HasAttribute("FrameCount"))
    stream.SetFrameCount(ReadXMLInt<std::uint16_t>(swf, "FrameCount"));
  return result;
}

}  // namespace glint
