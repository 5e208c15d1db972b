// XML forms of the control tags.
#include "swf/tags/ControlTags.h"
#include "swf/tags/MD5Crypt.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

void TSWFSetBackgroundColor::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  WriteXMLRGB(node, "Color", Color.GetRGBRec());
}

void TSWFSetBackgroundColor::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  Color.SetRGBRec(ReadXMLRGB(node, "Color"));
}

void TSWFFrameLabel::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttribute("Name", Name);
  // isAnchor is always written, but a missing attribute reads as false, so hand-written labels may
  // leave it out.
  node.SetAttributeBool("isAnchor", isAnchor);
}

void TSWFFrameLabel::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  Name = RequiredAttribute(node, "Name");
  isAnchor = ReadXMLBoolOr(node, "isAnchor", false);
}

// A plain password is never written: it is hashed into Hash first.
void TSWFProtect::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Writing changes the object: a set Password replaces Hash with its MD5Crypt form, and the
  // element then carries only the hash.
  if (!Password.empty()) Hash = MD5Crypt(Password);
  if (!Hash.empty()) node.SetAttribute("Hash", Hash);
}

void TSWFProtect::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // A Hash attribute wins over Password and clears it, so writing this object again keeps the hash
  // as read; with no Hash, the Password attribute or an empty string is taken and Hash is left as
  // it was.
  if (auto hash = node.FindAttribute("Hash")) {
    Hash = *hash;
    Password.clear();
  } else {
    Password = AttributeOrDefault(node, "Password", "");
  }
}

void TSWFExportAssets::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Each asset becomes an "Object" child with its ID and Name, in list order.
  for (const auto& asset : Assets) {
    TXMLNode child = node.AddChild("Object");
    child.SetAttributeInt("ID", asset.CharacterId);
    child.SetAttribute("Name", asset.Name);
  }
}

void TSWFExportAssets::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // The list is cleared first, so reading twice does not duplicate assets; every element child
  // counts whatever its name, while text and comments are passed over.
  Assets.clear();
  for (const auto& child : node.Children()) {
    if (child.NodeType() != TXMLNodeType::Element) continue;
    TSWFAsset asset;
    asset.CharacterId = ReadXMLInt<std::uint16_t>(child, "ID");
    asset.Name = RequiredAttribute(child, "Name");
    Assets.push_back(std::move(asset));
  }
}

void TSWFImportAssets::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  // ImportAssets is ExportAssets plus the source URL; the base class methods write and read the
  // asset list on the same element.
  node.SetAttribute("URL", URL);
  TSWFExportAssets::WriteToXML(node, settings);
}

void TSWFImportAssets::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  URL = RequiredAttribute(node, "URL");
  TSWFExportAssets::ReadFromXML(node, settings);
}

void TSWFScriptLimits::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("MaxRecursionDepth", MaxRecursionDepth);
  node.SetAttributeInt("ScriptTimeoutSeconds", ScriptTimeoutSeconds);
}

void TSWFScriptLimits::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Both limits are required on read, with no default.
  MaxRecursionDepth = ReadXMLInt<std::uint16_t>(node, "MaxRecursionDepth");
  ScriptTimeoutSeconds = ReadXMLInt<std::uint16_t>(node, "ScriptTimeoutSeconds");
}

void TSWFSetTabIndex::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("Depth", Depth);
  node.SetAttributeInt("TabIndex", TabIndex);
}

void TSWFSetTabIndex::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  Depth = ReadXMLInt<std::uint16_t>(node, "Depth");
  TabIndex = ReadXMLInt<std::uint16_t>(node, "TabIndex");
}

// The flag bits this library does not model (0x08 marks an ActionScript 3 movie) and the reserved
// bytes are written only when a file had them set, so that such a movie does not change its kind
// on the way through XML.
void TSWFFileAttributes::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeBool("HasMetadata", HasMetadata);
  node.SetAttributeBool("UseNetwork", UseNetwork);
  if (OtherFlags != 0) node.SetAttributeInt("OtherFlags", OtherFlags);
  if (ReservedBytes != 0) node.SetAttributeInt("ReservedBytes", ReservedBytes);
}

void TSWFFileAttributes::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  HasMetadata = ReadXMLBool(node, "HasMetadata");
  UseNetwork = ReadXMLBool(node, "UseNetwork");
  // The modeled bits are masked out of OtherFlags, so HasMetadata and UseNetwork alone decide them
  // even when a hand-written OtherFlags has those bits set.
  OtherFlags = ReadXMLIntOr<std::uint8_t>(node, "OtherFlags", 0) & ~(kHasMetadata | kUseNetwork);
  // ReservedBytes is limited to 24 bits, 0 to 0xFFFFFF, and is 0 when absent.
  ReservedBytes = static_cast<std::uint32_t>(FindXMLInt(node, "ReservedBytes", 0, 0xFFFFFF).value_or(0));
}

void TSWFMetadata::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Metadata goes as CDATA in a "Value" child, so markup characters in it stay text.
  node.AddChild("Value").AddCDATA(Metadata);
}

void TSWFMetadata::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  Metadata.clear();
  for (const auto& child : node.Children()) {
    // Only the first element child is looked at; the loop returns after it whether or not its
    // content was taken.
    if (child.NodeType() != TXMLNodeType::Element) continue;
    // Text held in CDATA sections and text nodes; a "]]>" inside the text is written as two
    // CDATA sections, which belong together.
    bool allText = true;
    for (const auto& part : child.Children())
      allText = allText && (part.NodeType() == TXMLNodeType::CData || part.NodeType() == TXMLNodeType::Text);
    // If that child holds anything other than text and CDATA, such as a nested element, Metadata
    // stays empty.
    if (allText) Metadata = child.Text();
    return;
  }
}

void TSWFDefineScalingGrid::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", CharacterId);
  WriteXMLRect(node, Splitter);
}

void TSWFDefineScalingGrid::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  Splitter = ReadXMLRect(node);
}

}  // namespace glint
