// Frame and initialisation script tags.
#pragma once

#include <memory>

#include "swf/tags/SWFActions.h"
#include "swf/tags/SWFObject.h"

namespace glint {

// DoAction (12): a frame script, the action list followed by the end code 0.
class TSWFDoAction : public TSWFObject {
 public:
  // Creates and owns an empty list.
  TSWFDoAction();
  // Uses the caller's list without owning it; the list must outlive the tag.
  explicit TSWFDoAction(TSWFActionList& actions);

  void Assign(const TBasedSWFObject& source) override;
  // The largest MinVersion of the actions, at least 3.
  std::uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  TSWFActionList& Actions() { return *actions_; }
  const TSWFActionList& Actions() const { return *actions_; }
  bool SelfDestroy() const { return owned_ != nullptr; }
  // Decode the body into actions when read; otherwise the body is kept as one raw record.
  bool ParseActions = true;
  void SetSWFVersion(std::uint8_t version) override { SWFVersion = version; }
  std::uint8_t SWFVersion = 0;  // 1..5: strings inside the actions are in the 8-bit code page

 protected:
  explicit TSWFDoAction(std::uint16_t code);
  void ReadActions(TBitsEngine& be);

 private:
  std::unique_ptr<TSWFActionList> owned_;
  TSWFActionList* actions_;
};

// DoInitAction (59): the initialisation script of a sprite, run once before its first use.
class TSWFDoInitAction : public TSWFDoAction {
 public:
  TSWFDoInitAction() : TSWFDoAction(59) {}
  void Assign(const TBasedSWFObject& source) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&SpriteID, false});
    return true;
  }
  // 6, or more when the actions need it.
  std::uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  std::uint16_t SpriteID = 0;
};

}  // namespace glint
