// Control tags: End, background colour, frame labels, protection, asset export and import,
// debugger passwords, script limits, tab order, file attributes, metadata and scaling grids.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "swf/tags/SWFObject.h"
#include "swf/tags/TagTable.h"

namespace glint {

class TSWFEnd : public TSWFObject {
 public:
  TSWFEnd() : TSWFObject(0) {}
};

class TSWFSetBackgroundColor : public TSWFObject {
 public:
  TSWFSetBackgroundColor() : TSWFObject(9) {}
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  TSWFRGB Color;
};

class TSWFFrameLabel : public TSWFObject {
 public:
  TSWFFrameLabel() : TSWFObject(43) {}
  explicit TSWFFrameLabel(std::string name) : TSWFObject(43), Name(std::move(name)) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return isAnchor ? 6 : 3; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  void SetSWFVersion(std::uint8_t version) override { SWFVersion = version; }

  bool isAnchor = false;
  std::string Name;
  std::uint8_t SWFVersion = 0;  // 1..5: the name is stored in the 8-bit code page
};

// Protect (24), and the base of the debugger tags: a password hash in MD5-crypt form. Setting
// Password makes the writer hash it with a fresh salt into Hash.
class TSWFProtect : public TSWFObject {
 public:
  TSWFProtect() : TSWFObject(24) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return (Password.empty() && Hash.empty()) ? 2 : 5; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::string Hash;
  std::string Password;

 protected:
  explicit TSWFProtect(std::uint16_t code) : TSWFObject(code) {}
  // Whether the body starts with two reserved bytes (Protect and EnableDebugger2 do; EnableDebugger
  // holds the hash alone).
  virtual bool HasReservedWord() const { return true; }
};

class TSWFEnableDebugger : public TSWFProtect {
 public:
  TSWFEnableDebugger() : TSWFProtect(58) {}
  std::uint8_t MinVersion() const override { return 5; }

 protected:
  bool HasReservedWord() const override { return false; }
};

class TSWFEnableDebugger2 : public TSWFProtect {
 public:
  TSWFEnableDebugger2() : TSWFProtect(64) {}
  std::uint8_t MinVersion() const override { return 6; }
};

struct TSWFAsset {
  std::string Name;
  std::uint16_t CharacterId = 0;
  bool operator==(const TSWFAsset&) const = default;
};

class TSWFExportAssets : public TSWFObject {
 public:
  TSWFExportAssets() : TSWFObject(56) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 5; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  // Replaces the ID of an asset of the same name (compared without regard to case), else appends.
  void AddAsset(const std::string& name, std::uint16_t id);
  // Exported assets refer to characters; imported ones define them.
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    for (auto& asset : Assets) ids.push_back({&asset.CharacterId, TagCode != TTagCode::ExportAssets});
    return true;
  }

  void SetSWFVersion(std::uint8_t version) override { SWFVersion = version; }

  std::vector<TSWFAsset> Assets;
  std::uint8_t SWFVersion = 0;  // 1..5: names (and the URL) are stored in the 8-bit code page

 protected:
  explicit TSWFExportAssets(std::uint16_t code) : TSWFObject(code) {}
  void ReadAssets(TBitsEngine& be);
  void WriteAssets(TBitsEngine& be);
};

class TSWFImportAssets : public TSWFExportAssets {
 public:
  TSWFImportAssets() : TSWFExportAssets(57) {}
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::string URL;

 protected:
  explicit TSWFImportAssets(std::uint16_t code) : TSWFExportAssets(code) {}
};

// ImportAssets2 belongs to SWF 8: older players ignore it.
class TSWFImportAssets2 : public TSWFImportAssets {
 public:
  TSWFImportAssets2() : TSWFImportAssets(71) {}
  std::uint8_t MinVersion() const override { return 8; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

class TSWFScriptLimits : public TSWFObject {
 public:
  TSWFScriptLimits() : TSWFObject(65) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 7; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t MaxRecursionDepth = 0;
  std::uint16_t ScriptTimeoutSeconds = 0;
};

class TSWFSetTabIndex : public TSWFObject {
 public:
  TSWFSetTabIndex() : TSWFObject(66) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 7; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t Depth = 0;
  std::uint16_t TabIndex = 0;
};

// FileAttributes. HasMetadata is bit 4 (0x10) and UseNetwork bit 0 of the first byte; the bits
// this library does not model (such as 0x08, which marks an ActionScript 3 movie) and the three
// reserved bytes are kept from a file so that they survive a round trip.
class TSWFFileAttributes : public TSWFObject {
 public:
  static constexpr std::uint8_t kHasMetadata = 0x10;
  static constexpr std::uint8_t kUseNetwork = 0x01;

  TSWFFileAttributes() : TSWFObject(69) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 8; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  bool HasMetadata = false;
  bool UseNetwork = false;
  std::uint8_t OtherFlags = 0;        // bits of the first byte other than the two above
  std::uint32_t ReservedBytes = 0;    // the 24 bits that follow, as read
};

class TSWFMetadata : public TSWFObject {
 public:
  TSWFMetadata() : TSWFObject(77) {}
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 8; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::string Metadata;
};

class TSWFDefineScalingGrid : public TSWFObject {
 public:
  TSWFDefineScalingGrid() : TSWFObject(78) {}
  void Assign(const TBasedSWFObject& source) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&CharacterId, false});
    return true;
  }
  std::uint8_t MinVersion() const override { return 8; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t CharacterId = 0;
  TSWFRect Splitter;
};

// Reads a zero-terminated string that may also end at the read limit (the end of the tag).
std::string ReadStringToLimit(TBitsEngine& be);

}  // namespace glint
