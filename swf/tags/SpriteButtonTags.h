// Sprite and button tags: DefineButton, DefineButton2 with its condition actions,
// DefineButtonCxform, DefineButtonSound and DefineSprite with its own list of control tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "swf/tags/SWFActions.h"
#include "swf/tags/SWFFilters.h"
#include "swf/tags/SWFObject.h"

namespace glint {

// ---- buttons --------------------------------------------------------------------------------

// The states a button record is shown in (bits of the record's flag byte).
enum : std::uint8_t { kButtonUp = 1, kButtonOver = 2, kButtonDown = 4, kButtonHitTest = 8 };

// One character of a button: which states show it, at which depth, moved by a matrix. DefineButton2
// records also carry a colour transform (always written, identity when none was set), and from
// SWF 8 on a filter list and a blend mode; DefineButton records carry none of these.
class TSWFButtonRecord {
 public:
  explicit TSWFButtonRecord(std::uint16_t characterId = 0, std::uint8_t states = 0, std::uint16_t depth = 0)
      : States(states), CharacterId(characterId), Depth(depth) {}
  TSWFButtonRecord(const TSWFButtonRecord&) = delete;
  TSWFButtonRecord& operator=(const TSWFButtonRecord&) = delete;

  void Assign(const TSWFButtonRecord& source);
  // Created on first access.
  TSWFColorTransform& ColorTransform();
  TSWFFilterList& Filters();
  const TSWFColorTransform* FindColorTransform() const { return colorTransform_.get(); }
  const TSWFFilterList* FindFilters() const { return filters_.get(); }
  void SetBlendMode(std::uint8_t mode) { BlendMode = mode; HasBlendMode = true; }
  // Uses a filter list or blend mode (SWF 8).
  bool IsAdvanced() const { return HasBlendMode || (filters_ && !filters_->Empty()); }

  // `advanced` is DefineButton2's layout. A record without states would read as the end of the
  // list: writing one throws ESWFRangeError.
  void WriteToStream(TBitsEngine& be, bool advanced);
  // Reads the record after its flag byte (already read and non-zero).
  void ReadFromStream(TBitsEngine& be, std::uint8_t flags, bool advanced);

  std::uint8_t States;  // kButtonUp | kButtonOver | kButtonDown | kButtonHitTest
  std::uint16_t CharacterId;
  std::uint16_t Depth;
  TSWFMatrix Matrix;
  bool HasBlendMode = false;
  std::uint8_t BlendMode = 0;

 private:
  std::unique_ptr<TSWFColorTransform> colorTransform_;
  std::unique_ptr<TSWFFilterList> filters_;
};

using TSWFButtonRecordList = std::vector<std::unique_ptr<TSWFButtonRecord>>;

// The transitions a DefineButton2 condition reacts to (bits of TSWFButtonCondAction::Conditions).
enum : std::uint16_t {
  kCondIdleToOverUp = 1 << 0,       // roll over
  kCondOverUpToIdle = 1 << 1,       // roll out
  kCondOverUpToOverDown = 1 << 2,   // press
  kCondOverDownToOverUp = 1 << 3,   // release
  kCondOverDownToOutDown = 1 << 4,  // drag out
  kCondOutDownToOverDown = 1 << 5,  // drag over
  kCondOutDownToIdle = 1 << 6,      // release outside
  kCondIdleToOverDown = 1 << 7,     // drag over (menu)
  kCondOverDownToIdle = 1 << 8,     // drag out (menu)
};

// The actions of one DefineButton2 condition: run on any of the transitions in Conditions, or on
// the key KeyCode (1..127; 0 for none).
class TSWFButtonCondAction : public TSWFActionList {
 public:
  explicit TSWFButtonCondAction(std::uint16_t conditions = 0, std::uint8_t keyCode = 0)
      : Conditions(conditions), KeyCode(keyCode) {}

  std::uint16_t Conditions;
  std::uint8_t KeyCode;
};

class TSWFBasedButton : public TSWFObject {
 public:
  void Assign(const TBasedSWFObject& source) override;

  // XML: "ID", one "ButtonRecord" per record ("State" names its states), then "EventActions":
  // DefineButton's actions, or one "Actions" per DefineButton2 condition ("Event", "KeyCode").
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;

  // The button's own ID and the characters of its records.
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override;

  TSWFButtonRecord& AddRecord(std::uint16_t characterId, std::uint8_t states, std::uint16_t depth);
  TSWFButtonRecord& ButtonRecord(std::size_t index) { return *ButtonRecords.at(index); }

  std::uint16_t ButtonId = 0;
  TSWFButtonRecordList ButtonRecords;
  // Decode action records when read; otherwise each script is kept as one raw record.
  bool ParseActions = true;
  void SetSWFVersion(std::uint8_t version) override { SWFVersion = version; }
  std::uint8_t SWFVersion = 0;  // 1..5: strings inside the actions are in the 8-bit code page

 protected:
  explicit TSWFBasedButton(std::uint16_t code) : TSWFObject(code) {}
  void WriteRecords(TBitsEngine& be, bool advanced);
  void ReadRecords(TBitsEngine& be, bool advanced);
  // One script running to `end` (absolute position) or to its end code, whichever comes first;
  // the end code is consumed.
  void ReadScript(TBitsEngine& be, TSWFActionList& list, std::uint64_t end);
};

// DefineButton (7): records, then one script run when the button is released.
class TSWFDefineButton : public TSWFBasedButton {
 public:
  TSWFDefineButton() : TSWFBasedButton(7) {}
  void Assign(const TBasedSWFObject& source) override;
  // The larger of 3 and what the actions need.
  std::uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

  TSWFActionList Actions;
};

// DefineButton2 (34): records with colour transforms, then scripts by condition.
class TSWFDefineButton2 : public TSWFBasedButton {
 public:
  TSWFDefineButton2() : TSWFBasedButton(34) {}
  void Assign(const TBasedSWFObject& source) override;
  // The largest of 3, what the actions need, and 8 for records with filters or a blend mode.
  std::uint8_t MinVersion() const override;
  // Each condition spans its declared size (the last one the rest of the tag).
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

  TSWFButtonCondAction& AddCondAction(std::uint16_t conditions, std::uint8_t keyCode = 0);
  TSWFButtonCondAction& CondAction(std::size_t index) { return *CondActions.at(index); }

  bool TrackAsMenu = false;
  std::vector<std::unique_ptr<TSWFButtonCondAction>> CondActions;
};

// DefineButtonCxform (23): colour transforms (without alpha) of a DefineButton's characters, one
// per button record in order.
class TSWFDefineButtonCxform : public TSWFObject {
 public:
  TSWFDefineButtonCxform() : TSWFObject(23) {}
  // XML: "ID" and one "ColorTransform" child (without alpha) per transform.
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 2; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override {
    ids.push_back({&ButtonId, false});
    return true;
  }

  std::uint16_t ButtonId = 0;
  // HasAlpha is ignored: the tag holds no alpha terms.
  std::vector<TSWFColorTransformRec> ColorTransforms;
};

// A sound started by a button transition: the sound character and its SOUNDINFO record as bytes.
struct TSWFButtonSoundInfo {
  std::uint16_t SoundId = 0;  // 0: no sound
  std::vector<std::uint8_t> SoundInfo;  // flags byte, in/out points, loops, envelope
};

// DefineButtonSound (17): the sounds of four transitions of a button.
class TSWFDefineButtonSound : public TSWFObject {
 public:
  enum : int { kOverUpToIdle = 0, kIdleToOverUp = 1, kOverUpToOverDown = 2, kOverDownToOverUp = 3 };

  TSWFDefineButtonSound() : TSWFObject(17) {}
  // XML: "ID" and a child per transition that has a sound, named after it, in the StartSound form.
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override { return 2; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
  // The button and the sounds.
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override;
  // A sound with a plain SOUNDINFO (no options) for the transition.
  void SetSound(int transition, std::uint16_t soundId);
  bool HasSounds() const;

  std::uint16_t ButtonId = 0;
  TSWFButtonSoundInfo Sounds[4];
};

// ---- sprites --------------------------------------------------------------------------------

// DefineSprite (39): a character with its own timeline, held as the list of its control tags.
class TSWFDefineSprite : public TSWFObject {
 public:
  TSWFDefineSprite() : TSWFObject(39) {}
  // XML: "ID", "FrameCount" as stored, and one child element per nested tag (with "Header" "Long"
  // for one read with a long header for a short body).
  void WriteToXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void ReadFromXML(TXMLNode& node, TXMLReadWriteSettings& settings) override;
  void Assign(const TBasedSWFObject& source) override;
  std::uint8_t MinVersion() const override;
  // Frames the nested tags: each is read within exactly its own length. A nested tag that its
  // class cannot parse (or would write back differently) is kept as its bytes and noted in
  // Problems; a DefineSprite inside a sprite is kept as bytes too. A header that runs past the
  // sprite ends the list (the bytes are kept raw).
  void ReadFromStream(TBitsEngine& be) override;
  // The ID, FrameCount as stored, each nested tag (in the header form it was read with), and an
  // end tag unless the list ends with one.
  void WriteTagBody(TBitsEngine& be) override;
  void SetSWFVersion(std::uint8_t version) override;
  // The sprite's ID and the IDs of its nested tags; false when a nested tag that holds IDs is kept
  // as bytes.
  bool CharacterIds(std::vector<TCharacterIdSlot>& ids) override;

  TSWFObject& ControlTag(std::size_t index) { return *ControlTags.at(index); }
  // Appends a tag and returns it.
  TSWFObject& AddTag(std::unique_ptr<TSWFObject> tag);
  // Number of ShowFrame tags in the list.
  std::uint16_t CountFrames() const;

  std::uint16_t SpriteId = 0;
  std::uint16_t FrameCount = 0;
  std::vector<std::unique_ptr<TSWFObject>> ControlTags;
  bool ParseActions = true;
  std::uint8_t SWFVersion = 8;
  // What was kept as bytes while reading, one line each.
  std::vector<std::string> Problems;

 private:
  // Nested tags read with a long header for a short body (written back the same way).
  std::unordered_set<const TSWFObject*> longHeaders_;
};

// The label of a tag kept as bytes starts with this, followed by the reason.
inline constexpr const char* kKeptRawPrefix = "kept as raw bytes: ";
// The reason when the class reads the body but would write it differently.
inline constexpr const char* kReencodeDiffers = "writing the tag back would change it";

// Reads a tag body into a new object of its code's class, told the file's version and whether to
// decode actions. A body the class cannot parse, or that it would write back differently, becomes
// a TSWFByteCodeTag of the same code holding the bytes; `problem` then says why (empty otherwise).
std::unique_ptr<TSWFObject> ReadTagObjectFromBytes(std::uint16_t code, const std::uint8_t* body, std::uint32_t length,
                                                   std::uint8_t version, bool parseActions, std::string& problem);

}  // namespace glint
