// Sprites and buttons a program builds.
//
// A sprite is a character with its own timeline: placements, removals, frame scripts and labels,
// closed frame by frame with ShowFrame, and an initialisation script. It is written as one
// DefineSprite (and a DoInitAction after it). Only control tags and placements belong in a sprite:
// characters are defined in the movie, ahead of the sprite that places them.
//
// A button shows characters in its up, over, down and hit states and runs scripts on mouse
// transitions and key presses: DefineButton2 (condition actions) or the first DefineButton (one
// script on release), followed by a DefineButtonSound when a transition has a sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movie/FlashVisualObject.h"
#include "swf/tags/ActionTags.h"
#include "swf/tags/SpriteButtonTags.h"

namespace glint {

class TFlashPlaceObject;
class TFlashPlaceVideo;
class TFlashSound;
class TFlashVideo;

class TFlashSprite : public TFlashVisualObject {
 public:
  explicit TFlashSprite(TFlashMovie* owner = nullptr);
  ~TFlashSprite() override;

  // The visual fields, the timeline (deep copies), the scripts, the stream sound and copies of the
  // video placements (given to the movie's placed videos, which own them).
  void Assign(const TBasedSWFObject& source) override;
  // The largest version of the timeline's objects, at least 3; 6 with an initialisation script;
  // what the stream sound and the videos need.
  std::uint8_t MinVersion() const override;
  // A sprite without frames gets one first. Then DefineSprite and, with an initialisation
  // script, DoInitAction.
  void WriteToStream(TBitsEngine& be) override;
  void SetSWFVersion(std::uint8_t version) override;
  void SetCharacterId(std::uint16_t id) override;
  bool IsSprite() const override { return true; }

  // ---- the timeline
  // Appends a control tag (ShowFrame, placements and removals, StartSound, FrameLabel, sound
  // stream tags, DoAction, VideoFrame) or a placement builder; anything else (a character
  // definition) throws std::invalid_argument. Returns the object.
  TBasedSWFObject& AddTag(std::unique_ptr<TBasedSWFObject> object);
  // A placement of the character at the depth; the character is moved ahead of the sprite in the
  // movie when it stands after it. Without character: a placement that changes the depth.
  TFlashPlaceObject& PlaceObject(TFlashVisualObject& visual, std::uint16_t depth);
  TFlashPlaceObject& PlaceObject(std::uint16_t depth);
  // RemoveObject with the character's ID when one is given, else RemoveObject2.
  TSWFObject& RemoveObject(std::uint16_t depth, const TFlashIDObject* character = nullptr);
  // Ends the frame: the pending label and script, then `count` ShowFrame tags (0 counts as 1).
  void ShowFrame(std::uint16_t count = 1);
  // Script of the frame being built (created on first access); ShowFrame moves it into the
  // timeline.
  TSWFActionList& FrameActions();
  // Label of the frame being built.
  std::string FrameLabel;
  // Run once before the sprite is first used; written as DoInitAction after the DefineSprite.
  TSWFActionList& InitActions();
  bool HasInitActions() const { return initActions_ != nullptr; }

  // Empties the timeline (frame count 0, no pending label or script); the initialisation script
  // stays.
  void ClearTimeline();

  // ---- sound and video
  // The sprite's stream sound, made on first use (load a file into it); written only while
  // HasStreamSound is set: its head at the start of the sprite, a block before every ShowFrame from
  // its StartFrame on. LoadStreamSound loads a file and sets HasStreamSound.
  TFlashSound& StreamSound();
  TFlashSound& LoadStreamSound(const std::string& fileName);
  bool HasStreamSound = false;
  // Shows the video at the depth in this sprite from its current frame on, one video frame per
  // sprite frame. The placement belongs to the movie's placed videos; the sprite writes its
  // placements and sound into its own timeline, and the video frames just ahead of itself. Throws
  // std::logic_error for a video without frames or a sprite without a movie.
  TFlashPlaceVideo& PlaceVideo(TFlashVideo& video, std::uint16_t depth);
  const std::vector<TFlashPlaceVideo*>& VideoPlacements() const { return videos_; }

  std::uint16_t FrameCount() const { return frameCount_; }
  void SetFrameCount(std::uint16_t n) { frameCount_ = n; }
  std::uint16_t MaxDepth() const { return maxDepth_; }
  const std::vector<std::unique_ptr<TBasedSWFObject>>& Timeline() const { return timeline_; }

 private:
  std::vector<std::unique_ptr<TBasedSWFObject>> timeline_;
  std::unique_ptr<TSWFDoAction> frameActions_;
  std::unique_ptr<TSWFActionList> initActions_;
  std::unique_ptr<TFlashSound> streamSound_;
  std::vector<TFlashPlaceVideo*> videos_;  // owned by the movie's placed videos
  std::uint16_t frameCount_ = 0;
  std::uint16_t maxDepth_ = 0;
  std::uint8_t version_ = 8;
};

class TFlashButton : public TFlashVisualObject {
 public:
  // Advanced: DefineButton2 (condition scripts, colour transforms); otherwise DefineButton.
  explicit TFlashButton(TFlashMovie* owner = nullptr, bool advanced = true, bool trackAsMenu = false);
  ~TFlashButton() override;

  void Assign(const TBasedSWFObject& source) override;
  // The button tag's version: its scripts, and 8 for records with filters or blend modes.
  std::uint8_t MinVersion() const override;
  void WriteToStream(TBitsEngine& be) override;
  void SetCharacterId(std::uint16_t id) override;
  void SetSWFVersion(std::uint8_t version) override { tag_->SetSWFVersion(version); }

  bool Advanced() const { return advanced_; }
  TSWFBasedButton& ButtonTag() { return *tag_; }
  TSWFDefineButtonSound& ButtonSound() { return sound_; }

  // Shows the character in the states (kButtonUp | kButtonOver | kButtonDown | kButtonHitTest)
  // at the depth; the character is moved ahead of the button in the movie when it stands after it.
  TSWFButtonRecord& AddRecord(TFlashVisualObject& character, std::uint8_t states, std::uint16_t depth);

  // DefineButton2 only (std::logic_error otherwise): a new script for the transitions (kCond...)
  // or the key (1..127: the character code, or 1 left, 2 right, 3 home, 4 end, 5 insert,
  // 6 delete, 8 backspace, 13 enter, 14 up, 15 down, 16 page up, 17 page down, 18 tab, 19 escape).
  TSWFButtonCondAction& AddCondAction(std::uint16_t conditions, std::uint8_t keyCode = 0);
  // The first script whose transitions include `condition` (a bit number 0..8); with create, a new
  // one for that transition alone when there is none. Null otherwise.
  TSWFButtonCondAction* FindCondAction(int condition, bool create);
  // DefineButton's script, run on release (std::logic_error for an advanced button).
  TSWFActionList& Actions();

  // Sounds of transitions, by sound character ID.
  void SetPressSound(std::uint16_t soundId) { sound_.SetSound(TSWFDefineButtonSound::kOverUpToOverDown, soundId); }
  void SetReleaseSound(std::uint16_t soundId) { sound_.SetSound(TSWFDefineButtonSound::kOverDownToOverUp, soundId); }
  void SetRollOutSound(std::uint16_t soundId) { sound_.SetSound(TSWFDefineButtonSound::kOverUpToIdle, soundId); }
  void SetRollOverSound(std::uint16_t soundId) { sound_.SetSound(TSWFDefineButtonSound::kIdleToOverUp, soundId); }

 private:
  bool advanced_;
  std::unique_ptr<TSWFBasedButton> tag_;
  TSWFDefineButtonSound sound_;
};

}  // namespace glint
