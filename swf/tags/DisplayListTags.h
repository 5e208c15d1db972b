// Display-list tags: placing, moving and removing characters, and frames. PlaceObject2 carries the
// event handlers of sprite instances (clip actions); PlaceObject3 adds blend mode, bitmap caching
// and bitmap filters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/tags/SWFActions.h"
#include "swf/tags/SWFFilters.h"
#include "swf/tags/SWFObject.h"

namespace glint {

// Closes a frame; it has no body.
class TSWFShowFrame : public TSWFObject {
 public:
  TSWFShowFrame() : TSWFObject(1) {}
};

// The part shared by the placement tags: which character, at which depth.
class TSWFBasedPlaceObject : public TSWFObject {
 public:
  void Assign(const TBasedSWFObject& source) override;
  virtual void SetCharacterId(std::uint16_t id) { CharacterId = id; }
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    if (PlacesCharacter()) ids.push_back({&CharacterId, false});
    return true;
  }

  std::uint16_t CharacterId = 0;
  std::uint16_t Depth = 0;

 protected:
  explicit TSWFBasedPlaceObject(std::uint16_t code) : TSWFObject(code) {}
  // Whether the body holds CharacterId.
  virtual bool PlacesCharacter() const { return true; }
};

// PlaceObject (4): character, depth, matrix, and an optional colour transform without alpha.
class TSWFPlaceObject : public TSWFBasedPlaceObject {
 public:
  TSWFPlaceObject() : TSWFBasedPlaceObject(4) {}
  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  // The transform is written when HasColorTransform is set or it has add or multiply terms.
  bool ColorTransformPresent() const;

  TSWFColorTransform ColorTransform;
  bool HasColorTransform = false;
  TSWFMatrix Matrix;
};

// ---- clip events

// Event bits of clip action records (bit n = 1 << n).
enum TSWFClipEvent : std::uint32_t {
  kClipKeyUp = 1u << 0,
  kClipKeyDown = 1u << 1,
  kClipMouseUp = 1u << 2,
  kClipMouseDown = 1u << 3,
  kClipMouseMove = 1u << 4,
  kClipUnload = 1u << 5,
  kClipEnterFrame = 1u << 6,
  kClipLoad = 1u << 7,
  kClipDragOver = 1u << 8,
  kClipRollOut = 1u << 9,
  kClipRollOver = 1u << 10,
  kClipReleaseOutside = 1u << 11,
  kClipRelease = 1u << 12,
  kClipPress = 1u << 13,
  kClipInitialize = 1u << 14,
  kClipData = 1u << 15,
  kClipConstruct = 1u << 16,  // SWF 6 and later: the events from here on need 32-bit flags
  kClipKeyPress = 1u << 17,
  kClipDragOut = 1u << 18,
};
constexpr int kClipEventCount = 19;
// "KeyUp" ... "DragOut" for the bits 0..18; "" otherwise.
std::string ClipEventName(int bit);

// Event flags as stored: 16 bits before SWF 6, 32 bits from SWF 6 on.
void WriteClipEventFlags(TBitsEngine& be, std::uint32_t events, std::uint8_t swfVersion);
std::uint32_t ReadClipEventFlags(TBitsEngine& be, std::uint8_t swfVersion);

// One event handler: the events it answers, the key of a KeyPress handler, and its actions.
class TSWFClipActionRecord : public TSWFActionList {
 public:
  TSWFClipActionRecord() = default;
  explicit TSWFClipActionRecord(std::uint32_t events) : EventFlags(events) {}
  // A non-zero key code adds KeyPress to the events, zero removes it.
  void SetKeyCode(std::uint8_t code);

  std::uint32_t EventFlags = 0;
  std::uint8_t KeyCode = 0;
};

class TSWFClipActions {
 public:
  TSWFClipActions() = default;
  TSWFClipActions(const TSWFClipActions&) = delete;
  TSWFClipActions& operator=(const TSWFClipActions&) = delete;

  // Appends a handler for the events; a non-zero key code makes it a KeyPress handler for that
  // key. The record's events are added to AllEventFlags. Records without events are not written.
  TSWFClipActionRecord& AddRecord(std::uint32_t events, std::uint8_t keyCode = 0);
  std::size_t Count() const { return Records.size(); }
  TSWFClipActionRecord& Record(std::size_t index) const { return *Records.at(index); }
  // Replaces the records by copies of the source's (actions copied with their labels).
  void Assign(const TSWFClipActions& source);

  std::vector<std::unique_ptr<TSWFClipActionRecord>> Records;
  std::uint32_t AllEventFlags = 0;
};

// ---- PlaceObject2 (26)

// Places a new character, or changes the one at a depth. The matrix, colour transform and clip
// actions are created on first access, and that access sets their presence flag.
class TSWFPlaceObject2 : public TSWFBasedPlaceObject {
 public:
  TSWFPlaceObject2() : TSWFPlaceObject2(26) {}
  ~TSWFPlaceObject2() override;

  void Assign(const TBasedSWFObject& source) override;
  // 3; with clip actions the larger of 5 and SWFVersion.
  std::uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  // Stores the ID and sets HasCharacter.
  void SetCharacterId(std::uint16_t id) override;
  void SetSWFVersion(std::uint8_t version) override { SWFVersion = version; }

  TSWFClipActions& ClipActions();
  TSWFColorTransform& ColorTransform();  // created with HasAlpha set
  TSWFMatrix& Matrix();
  // The sub-objects if they were created, without creating them or touching the flags.
  const TSWFClipActions* FindClipActions() const { return clipActions_.get(); }
  const TSWFColorTransform* FindColorTransform() const { return colorTransform_.get(); }
  const TSWFMatrix* FindMatrix() const { return matrix_.get(); }

  void SetClipDepth(std::uint16_t depth) { ClipDepth = depth; HasClipDepth = true; }
  void SetRatio(std::uint16_t ratio) { Ratio = ratio; HasRatio = true; }
  // Stores the name; HasName tells whether it is non-empty.
  void SetName(std::string name) { Name = std::move(name); HasName = !Name.empty(); }

  std::uint16_t ClipDepth = 0;
  std::string Name;
  // When reading: parse clip action bytes into action objects (true) or keep each handler as one
  // raw record (false). The SWF reader sets it.
  bool ParseActions = false;
  bool HasCharacter = false, HasClipActions = false, HasClipDepth = false, HasColorTransform = false,
       HasMatrix = false, HasName = false, HasRatio = false;
  // Changes the character already at Depth instead of placing a new one (PlaceFlagMove).
  bool RemoveDepth = false;
  std::uint16_t Ratio = 0;
  // The version of the file the tag goes into (set by the writer of the movie, and by the
  // reader). From 6 on, clip event flags are 32 bits wide.
  std::uint8_t SWFVersion = 3;

 protected:
  explicit TSWFPlaceObject2(std::uint16_t code);
  // The XML of PlaceObject2 without the closing children, for PlaceObject3 to add to.
  void WritePlaceXML(TXMLNode& node, TXMLReadWriteSettings& settings, bool withClipActions);
  void ReadPlaceXML(TXMLNode& node, TXMLReadWriteSettings& settings);
  bool PlacesCharacter() const override { return HasCharacter; }
  // Hooks of PlaceObject3, in the order the body uses them.
  virtual void ReadExtraFlags(TBitsEngine& /*be*/) {}
  virtual void ReadExtraFields(TBitsEngine& /*be*/) {}
  virtual void WriteExtraFlags(TBitsEngine& /*be*/) {}
  virtual void WriteExtraFields(TBitsEngine& /*be*/) {}

 private:
  bool WithClip() const;
  void WriteClipActions(TBitsEngine& be);
  void ReadClipActions(TBitsEngine& be);

  std::unique_ptr<TSWFClipActions> clipActions_;
  std::unique_ptr<TSWFColorTransform> colorTransform_;
  std::unique_ptr<TSWFMatrix> matrix_;
};

// ---- PlaceObject3 (70)

enum TSWFBlendMode : std::uint8_t {
  kBlendNormal = 0,  // 0 and 1 both mean normal
  kBlendLayer = 2,
  kBlendMultiply = 3,
  kBlendScreen = 4,
  kBlendLighten = 5,
  kBlendDarken = 6,
  kBlendDifference = 7,
  kBlendAdd = 8,
  kBlendSubtract = 9,
  kBlendInvert = 10,
  kBlendAlpha = 11,
  kBlendErase = 12,
  kBlendOverlay = 13,
  kBlendHardlight = 14,
};

// PlaceObject2 with a second flag byte, bitmap filters, blend mode and bitmap caching (SWF 8).
// The fields follow those of PlaceObject2 in the order: filter list, blend mode, bitmap cache
// byte. The cache byte is present whenever CacheAsBitmap is set, since players read it then.
class TSWFPlaceObject3 : public TSWFPlaceObject2 {
 public:
  TSWFPlaceObject3();
  ~TSWFPlaceObject3() override;

  void Assign(const TBasedSWFObject& source) override;
  // 8; written as a PlaceObject2 body, what that body needs.
  std::uint8_t MinVersion() const override { return WriteAsPlaceObject2 ? TSWFPlaceObject2::MinVersion() : 8; }

  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  // Created on first access, which sets HasFilterList. An empty list is not written.
  TSWFFilterList& Filters();
  const TSWFFilterList* FindFilters() const { return filters_.get(); }
  void SetBlendMode(std::uint8_t mode) { BlendMode = mode; HasBlendMode = true; }

  std::uint8_t BlendMode = 0;
  // The cache byte written after the blend mode when CacheAsBitmap is set (0 turns caching off).
  std::uint8_t BitmapCache = 1;
  bool CacheAsBitmap = false;
  bool HasBlendMode = false;
  bool HasFilterList = false;
  // Writes the tag exactly as a PlaceObject2 body (the placement builder also sets TagCode 26).
  bool WriteAsPlaceObject2 = false;

 protected:
  void ReadExtraFlags(TBitsEngine& be) override;
  void ReadExtraFields(TBitsEngine& be) override;
  void WriteExtraFlags(TBitsEngine& be) override;
  void WriteExtraFields(TBitsEngine& be) override;

 private:
  bool WithFilters() const { return HasFilterList && filters_ && !filters_->Empty(); }
  std::unique_ptr<TSWFFilterList> filters_;
};

// ---- removal

class TSWFRemoveObject : public TSWFObject {
 public:
  TSWFRemoveObject() : TSWFObject(5) {}
  void Assign(const TBasedSWFObject& source) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&CharacterId, false});
    return true;
  }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

  std::uint16_t CharacterId = 0;
  std::uint16_t Depth = 0;
};

class TSWFRemoveObject2 : public TSWFObject {
 public:
  TSWFRemoveObject2() : TSWFObject(28) {}
  void Assign(const TBasedSWFObject& source) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  std::uint8_t MinVersion() const override { return 3; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

  std::uint16_t Depth = 0;
};

}  // namespace glint
