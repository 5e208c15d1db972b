/*
 * Reads and writes the bodies of the control tags in binary and XML form, and copies one tag into
 * another. Every Assign here goes through AssignAs, which copies the common TSWFObject part and
 * then the typed fields only when the source has the same type. ReadFromStream takes a tag body up
 * to the engine's read limit, and WriteTagBody writes one back. FrameLabel, ExportAssets and
 * ImportAssets decode and encode their strings by the version held in SWFVersion, so SetSWFVersion
 * must have set the movie's version before they are read or written. ImportAssets and
 * ImportAssets2 reuse ExportAssets' asset list code and its XML form, adding the URL in front.
 */
#include "swf/tags/ControlTags.h"

#include <algorithm>
#include <strings.h>

#include "swf/tags/MD5Crypt.h"
#include "swf/xml/XMLRecords.h"

namespace glint {

namespace {
// Assign helper: copies the common part, then hands the typed source to `copy`.
template <typename T, typename F>
void AssignAs(T& self, const TBasedSWFObject& source, F copy) {
  // The qualified call is not virtual; a plain self.Assign would dispatch back into the override
  // that called AssignAs and recurse.
  self.TSWFObject::Assign(source);
  // A source of another type gives a null cast, so only the common part is copied and the typed
  // fields keep their values.
  if (auto* s = dynamic_cast<const T*>(&source)) copy(*s);
}
}  // namespace

// Stops at a zero byte, which is consumed but not kept, or at the end of the tag; an empty body
// gives an empty string, and bytes after the terminator stay unread.
std::string ReadStringToLimit(TBitsEngine& be) {
  std::string s;
  while (be.BytesLeft() > 0) {
    std::uint8_t b = be.ReadByte();
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

// ---- SetBackgroundColor

void TSWFSetBackgroundColor::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFSetBackgroundColor& s) { Color.Assign(s.Color); });
}
void TSWFSetBackgroundColor::ReadFromStream(TBitsEngine& be) { Color.SetRGBRec(be.ReadRGB()); }
void TSWFSetBackgroundColor::WriteTagBody(TBitsEngine& be) { be.WriteRGB(Color.GetRGBRec()); }

// ---- FrameLabel

void TSWFFrameLabel::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFFrameLabel& s) {
    Name = s.Name;
    isAnchor = s.isAnchor;
    SWFVersion = s.SWFVersion;
  });
}

void TSWFFrameLabel::ReadFromStream(TBitsEngine& be) {
  Name = DecodeSWFString(ReadStringToLimit(be), SWFVersion);
  // The anchor flag is read only when exactly one byte follows the name: the body 'a' 0 1 gives
  // Name "a" and isAnchor true, and no flag is read when no byte or more than one byte is left.
  if (be.BytesLeft() == 1) isAnchor = be.ReadByte() != 0;
}

void TSWFFrameLabel::WriteTagBody(TBitsEngine& be) {
  TStringVersionScope strings(be, SWFVersion);
  be.WriteSWFString(Name, "frame label");
  // A plain label's body is just the terminated name, which the reader takes as no anchor.
  if (isAnchor) be.WriteByte(1);
}

// ---- Protect, EnableDebugger, EnableDebugger2

void TSWFProtect::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFProtect& s) {
    Hash = s.Hash;
    Password = s.Password;
  });
}

void TSWFProtect::ReadFromStream(TBitsEngine& be) {
  // Cleared first, so the early return below and an empty body both leave Hash empty.
  Hash.clear();
  std::uint64_t left = be.BytesLeft();
  if (HasReservedWord()) {
    // A body too short for the reserved word holds no hash.
    if (left < 2) {
      be.Skip(left);
      return;
    }
    be.Skip(2);
  }
  Hash = ReadStringToLimit(be);
}

void TSWFProtect::WriteTagBody(TBitsEngine& be) {
  // With neither field set the body is empty, which the reader reads back as no hash.
  if (Password.empty() && Hash.empty()) return;
  if (HasReservedWord()) be.WriteWord(0);
  // A password takes precedence over Hash and is hashed again at each write, overwriting Hash, so
  // after the call Hash holds what was written.
  if (!Password.empty()) Hash = MD5Crypt(Password);
  be.WriteString(Hash, true);
}

// ---- ExportAssets, ImportAssets, ImportAssets2

void TSWFExportAssets::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFExportAssets& s) {
    Assets = s.Assets;
    SWFVersion = s.SWFVersion;
  });
}

void TSWFExportAssets::AddAsset(const std::string& name, std::uint16_t id) {
  for (auto& a : Assets)
    if (strcasecmp(a.Name.c_str(), name.c_str()) == 0) {
      a.CharacterId = id;
      return;
    }
  Assets.push_back({name, id});
}

void TSWFExportAssets::ReadAssets(TBitsEngine& be) {
  std::uint16_t count = be.ReadWord();
  // Each asset needs at least 3 bytes: a count beyond what is left is malformed.
  if (count * 3ull > be.BytesLeft())
    throw ESWFFormatError("asset count " + std::to_string(count) + " exceeds the tag body");
  // Cleared only after the check, so a count that fails leaves the old list.
  Assets.clear();
  Assets.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    TSWFAsset a;
    a.CharacterId = be.ReadWord();
    a.Name = DecodeSWFString(be.ReadString(), SWFVersion);
    Assets.push_back(std::move(a));
  }
}

void TSWFExportAssets::WriteAssets(TBitsEngine& be) {
  // Checked before the cast, since the cast would silently drop the high bits of the count.
  if (Assets.size() > 0xFFFF) throw ESWFRangeError("more than 65535 assets in one tag");
  be.WriteWord(static_cast<std::uint16_t>(Assets.size()));
  TStringVersionScope strings(be, SWFVersion);
  for (auto& a : Assets) {
    be.WriteWord(a.CharacterId);
    // ImportAssets and ImportAssets2 both get "imported name" in messages.
    be.WriteSWFString(a.Name, TagCode == TTagCode::ExportAssets ? "exported name" : "imported name");
  }
}

void TSWFExportAssets::ReadFromStream(TBitsEngine& be) { ReadAssets(be); }
void TSWFExportAssets::WriteTagBody(TBitsEngine& be) { WriteAssets(be); }

void TSWFImportAssets::Assign(const TBasedSWFObject& source) {
  TSWFExportAssets::Assign(source);
  if (auto* s = dynamic_cast<const TSWFImportAssets*>(&source)) URL = s->URL;
}

void TSWFImportAssets::ReadFromStream(TBitsEngine& be) {
  URL = DecodeSWFString(be.ReadString(), SWFVersion);
  ReadAssets(be);
}

void TSWFImportAssets::WriteTagBody(TBitsEngine& be) {
  TStringVersionScope strings(be, SWFVersion);
  be.WriteSWFString(URL, "import URL");
  WriteAssets(be);
}

void TSWFImportAssets2::ReadFromStream(TBitsEngine& be) {
  // Unlike ImportAssets, the URL is taken as raw bytes without DecodeSWFString.
  URL = be.ReadString();
  // Both bytes after the URL are skipped here and written back as 1 then 0, whatever the file
  // held.
  be.Skip(2);
  ReadAssets(be);
}

void TSWFImportAssets2::WriteTagBody(TBitsEngine& be) {
  be.WriteString(URL, true);
  be.WriteByte(1);
  be.WriteByte(0);
  WriteAssets(be);
}

// ---- ScriptLimits, SetTabIndex

void TSWFScriptLimits::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFScriptLimits& s) {
    MaxRecursionDepth = s.MaxRecursionDepth;
    ScriptTimeoutSeconds = s.ScriptTimeoutSeconds;
  });
}
void TSWFScriptLimits::ReadFromStream(TBitsEngine& be) {
  MaxRecursionDepth = be.ReadWord();
  ScriptTimeoutSeconds = be.ReadWord();
}
void TSWFScriptLimits::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(MaxRecursionDepth);
  be.WriteWord(ScriptTimeoutSeconds);
}

void TSWFSetTabIndex::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFSetTabIndex& s) {
    Depth = s.Depth;
    TabIndex = s.TabIndex;
  });
}
void TSWFSetTabIndex::ReadFromStream(TBitsEngine& be) {
  Depth = be.ReadWord();
  TabIndex = be.ReadWord();
}
void TSWFSetTabIndex::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(Depth);
  be.WriteWord(TabIndex);
}

// ---- FileAttributes

void TSWFFileAttributes::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFFileAttributes& s) {
    HasMetadata = s.HasMetadata;
    UseNetwork = s.UseNetwork;
    OtherFlags = s.OtherFlags;
    ReservedBytes = s.ReservedBytes;
  });
}

void TSWFFileAttributes::ReadFromStream(TBitsEngine& be) {
  std::uint8_t flags = be.ReadByte();
  HasMetadata = flags & kHasMetadata;
  UseNetwork = flags & kUseNetwork;
  // Keeps every bit except the two modelled ones, so the three fields together rebuild the first
  // byte.
  OtherFlags = flags & ~(kHasMetadata | kUseNetwork);
  // Up to three bytes are read, fewer when the body is shorter.
  std::uint64_t n = std::min<std::uint64_t>(be.BytesLeft(), 3);
  ReservedBytes = be.ReadUInt(static_cast<int>(n));
}

void TSWFFileAttributes::WriteTagBody(TBitsEngine& be) {
  // Masking OtherFlags keeps a stray 0x10 or 0x01 in it from overriding HasMetadata or UseNetwork.
  be.WriteByte(static_cast<std::uint8_t>((HasMetadata ? kHasMetadata : 0) | (UseNetwork ? kUseNetwork : 0) |
                                         (OtherFlags & ~(kHasMetadata | kUseNetwork))));
  // The writer always gives the full four-byte body, low bytes first: 0x123456 is written as the
  // word 0x3456 and then the byte 0x12.
  be.WriteWord(static_cast<std::uint16_t>(ReservedBytes));
  be.WriteByte(static_cast<std::uint8_t>(ReservedBytes >> 16));
}

// ---- Metadata

void TSWFMetadata::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFMetadata& s) { Metadata = s.Metadata; });
}
void TSWFMetadata::ReadFromStream(TBitsEngine& be) { Metadata = ReadStringToLimit(be); }
void TSWFMetadata::WriteTagBody(TBitsEngine& be) { be.WriteString(Metadata, true, true); }

// ---- DefineScalingGrid

void TSWFDefineScalingGrid::Assign(const TBasedSWFObject& source) {
  AssignAs(*this, source, [this](const TSWFDefineScalingGrid& s) {
    CharacterId = s.CharacterId;
    Splitter.Assign(s.Splitter);
  });
}
void TSWFDefineScalingGrid::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  Splitter.SetRect(be.ReadRect());
}
void TSWFDefineScalingGrid::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteRect(Splitter.GetRect());
}

// ---- XML forms
void TSWFSetBackgroundColor::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  WriteXMLRGB(node, "Color", Color.GetRGBRec());
}

void TSWFSetBackgroundColor::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"Color"});
  Color.SetRGBRec(ReadXMLRGB(node, "Color"));
}

void TSWFFrameLabel::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  WriteXMLString(node, "Name", Name);
  node.SetAttributeBool("isAnchor", isAnchor);
}

void TSWFFrameLabel::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"Name", "isAnchor"});
  Name = ReadXMLString(node, "Name");
  // Optional here, since the reader defaults it to false.
  isAnchor = ReadXMLBoolOr(node, "isAnchor", false);
}

// A plain password is never written: it is hashed into Hash first.
void TSWFProtect::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Hashing here also overwrites Hash, and with neither field set no attribute is written.
  if (!Password.empty()) Hash = MD5Crypt(Password);
  if (!Hash.empty()) WriteXMLString(node, "Hash", Hash);
}

void TSWFProtect::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"Hash", "Password"});
  // A Hash attribute takes precedence and clears Password, so a later write keeps that hash
  // instead of hashing anew.
  if (auto hash = FindXMLString(node, "Hash")) {
    Hash = *hash;
    Password.clear();
  } else {
    Password = ReadXMLStringOr(node, "Password", "");
  }
}

void TSWFExportAssets::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  for (const auto& asset : Assets) {
    TXMLNode child = node.AddChild("Object");
    child.SetAttributeInt("ID", asset.CharacterId);
    WriteXMLString(child, "Name", asset.Name);
  }
}

void TSWFExportAssets::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Tag 56 is ExportAssets; ImportAssets has already checked its own attributes with "URL"
  // allowed, which an empty list here would reject.
  if (TagCode == 56) CheckXMLAttributes(node, {});
  Assets.clear();
  // Assets are taken in document order, and duplicate names are kept, unlike with AddAsset.
  for (const auto& child : XMLChildElements(node, {"Object"})) {
    CheckXMLAttributes(child, {"ID", "Name"});
    TSWFAsset asset;
    asset.CharacterId = ReadXMLInt<std::uint16_t>(child, "ID");
    asset.Name = ReadXMLString(child, "Name");
    Assets.push_back(std::move(asset));
  }
}

void TSWFImportAssets::WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  WriteXMLString(node, "URL", URL);
  TSWFExportAssets::WriteToXML(node, settings);
}

void TSWFImportAssets::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) {
  CheckXMLAttributes(node, {"URL"});
  URL = ReadXMLString(node, "URL");
  TSWFExportAssets::ReadFromXML(node, settings);
}

void TSWFScriptLimits::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("MaxRecursionDepth", MaxRecursionDepth);
  node.SetAttributeInt("ScriptTimeoutSeconds", ScriptTimeoutSeconds);
}

void TSWFScriptLimits::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"MaxRecursionDepth", "ScriptTimeoutSeconds"});
  MaxRecursionDepth = ReadXMLInt<std::uint16_t>(node, "MaxRecursionDepth");
  ScriptTimeoutSeconds = ReadXMLInt<std::uint16_t>(node, "ScriptTimeoutSeconds");
}

void TSWFSetTabIndex::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("Depth", Depth);
  node.SetAttributeInt("TabIndex", TabIndex);
}

void TSWFSetTabIndex::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"Depth", "TabIndex"});
  Depth = ReadXMLInt<std::uint16_t>(node, "Depth");
  TabIndex = ReadXMLInt<std::uint16_t>(node, "TabIndex");
}

// The flag bits this library does not model (0x08 marks an ActionScript 3 movie) and the reserved
// bytes are written only when a file had them set, so that such a movie does not change its kind
// on the way through XML.
void TSWFFileAttributes::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeBool("HasMetadata", HasMetadata);
  node.SetAttributeBool("UseNetwork", UseNetwork);
  // OtherFlags and ReservedBytes appear only when nonzero.
  if (OtherFlags != 0) node.SetAttributeInt("OtherFlags", OtherFlags);
  if (ReservedBytes != 0) node.SetAttributeInt("ReservedBytes", ReservedBytes);
}

void TSWFFileAttributes::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {"HasMetadata", "UseNetwork", "OtherFlags", "ReservedBytes"});
  // These two have no default, unlike OtherFlags and ReservedBytes, which fall back to 0.
  HasMetadata = ReadXMLBool(node, "HasMetadata");
  UseNetwork = ReadXMLBool(node, "UseNetwork");
  // Masked so that an XML value holding 0x10 or 0x01 cannot duplicate the two modelled flags.
  OtherFlags = ReadXMLIntOr<std::uint8_t>(node, "OtherFlags", 0) & ~(kHasMetadata | kUseNetwork);
  // Bounded to 0..0xFFFFFF, the 24 bits the binary writer stores; a missing attribute gives 0.
  ReservedBytes = static_cast<std::uint32_t>(FindXMLInt(node, "ReservedBytes", 0, 0xFFFFFF).value_or(0));
}

// The text goes into a "Value" child as plain text: carriage returns and "]]>" survive there,
// where a CDATA section would lose the one and be split by the other.
void TSWFMetadata::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  TXMLNode value = node.AddChild("Value");
  SetXMLStringText(value, Metadata);
}

void TSWFMetadata::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  CheckXMLAttributes(node, {});
  Metadata.clear();
  std::vector<TXMLNode> children = XMLChildElements(node, {"Value"});
  // At most one Value child is allowed, and none leaves Metadata empty.
  if (children.size() > 1) XMLFail(children[1], "a Metadata tag holds one \"Value\"");
  if (children.empty()) return;
  // Hex is the only attribute the Value child may carry.
  CheckXMLAttributes(children[0], {"Hex"});
  Metadata = XMLStringText(children[0]);  // text and CDATA sections together
}

void TSWFDefineScalingGrid::WriteToXML(TXMLNode& node, TXMLReadWriteSettings&) {
  node.SetAttributeInt("ID", CharacterId);
  WriteXMLRect(node, Splitter);
}

void TSWFDefineScalingGrid::ReadFromXML(TXMLNode& node, TXMLReadWriteSettings&) {
  // Besides ID, the allowed names are the four edges that ReadXMLRect reads.
  CheckXMLAttributes(node, {"ID", "XMin", "YMin", "XMax", "YMax"});
  CharacterId = ReadXMLInt<std::uint16_t>(node, "ID");
  Splitter = ReadXMLRect(node);
}

}  // namespace glint
