/*
 * Builds sprite timelines, written as a tag of code 39, and buttons for a movie. A TFlashSprite
 * gathers placements and control tags in order through AddTag, PlaceObject and RemoveObject, while
 * pending frame actions and a frame label wait until ShowFrame appends them with the frame tags.
 * WriteToStream serializes the timeline into a memory stream. Before each code 1 tag it inserts
 * the frame of every placed video and one block of the stream sound. It then moves the VideoFrame
 * tags ahead of the sprite and follows the sprite with any init actions. TFlashButton wraps a
 * DefineButton or DefineButton2 tag and a button-sound tag, and SetCharacterId keeps their ids
 * equal.
 */
#include "movie/FlashSprite.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "movie/FlashMovie.h"
#include "movie/FlashPlaceObject.h"
#include "movie/FlashSound.h"
#include "movie/FlashVideo.h"
#include "swf/core/SWFErrors.h"
#include "swf/core/SWFStream.h"
#include "swf/tags/SWFObjects.h"

namespace glint {

namespace {

// Tags that may stand in a sprite's timeline.
bool IsControlTag(std::uint16_t code) {
  // AddTag accepts a tag object only when its code is in this list.
  switch (code) {
    case 0: case 1: case 4: case 5: case 12: case 15: case 18: case 19: case 26: case 28: case 43: case 45:
    case 61: case 70:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<TBasedSWFObject> CopyTimelineObject(const TBasedSWFObject& source, TFlashMovie* owner) {
  // Placements are copied with the same visual and depth, so the copy points at the same character
  // rather than duplicating it. Byte-code tags keep their code, other tags are rebuilt from theirs
  // by CreateTagObject, and Assign then copies the fields.
  if (auto* place = dynamic_cast<const TFlashPlaceObject*>(&source)) {
    auto copy = std::make_unique<TFlashPlaceObject>(owner, place->Visual(), place->PlaceTag().Depth);
    copy->Assign(*place);
    return copy;
  }
  if (auto* raw = dynamic_cast<const TSWFByteCodeTag*>(&source)) {
    auto copy = std::make_unique<TSWFByteCodeTag>(raw->TagCode);
    copy->Assign(*raw);
    return copy;
  }
  if (auto* tag = dynamic_cast<const TSWFObject*>(&source)) {
    auto copy = CreateTagObject(tag->TagCode);
    copy->Assign(*tag);
    return copy;
  }
  throw std::invalid_argument("a sprite's timeline holds only tags and placements");
}

// Copies the tags of `content` to `rest`, and its VideoFrame tags to `frames` instead.
void SplitVideoFrames(const TMemoryStream& content, TMemoryStream& rest, TMemoryStream& frames) {
  const std::uint8_t* d = content.Data();
  const std::size_t size = static_cast<std::size_t>(content.Size());
  std::size_t pos = 0;
  TTagHeader header;
  // Each step reads one header, then moves past its header size plus body length. Parsing stops at
  // a header that is not Ok. Bytes left after that, or a tag running past the end, throw
  // logic_error.
  while (pos < size && ReadTagHeader(d + pos, size - pos, header) == TTagHeaderStatus::Ok) {
    const std::size_t length = header.Size() + static_cast<std::size_t>(header.Length);
    if (length > size - pos) throw std::logic_error("a video placement wrote a tag past its end");
    (header.Code == 61 ? frames : rest).Write(d + pos, length);
    pos += length;
  }
  if (pos != size) throw std::logic_error("a video placement wrote bytes that are not tags");
}

bool IsTag(const TBasedSWFObject& object, std::uint16_t code) {
  // Objects whose LibraryLevel is not 0 never count as tags here.
  auto* tag = object.LibraryLevel() == 0 ? dynamic_cast<const TSWFObject*>(&object) : nullptr;
  return tag && tag->TagCode == code;
}

}  // namespace

// ---- TFlashSprite ---------------------------------------------------------------------------

TFlashSprite::TFlashSprite(TFlashMovie* owner) : TFlashVisualObject(owner) {}
TFlashSprite::~TFlashSprite() = default;

void TFlashSprite::SetCharacterId(std::uint16_t id) { TFlashVisualObject::SetCharacterId(id); }

void TFlashSprite::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  auto* s = dynamic_cast<const TFlashSprite*>(&source);
  if (!s) return;
  timeline_.clear();
  // This is a deep copy. Timeline objects and frame and init actions are copied, and the stream
  // sound is copied through its own Assign, which shares the loaded file.
  for (const auto& o : s->timeline_) timeline_.push_back(CopyTimelineObject(*o, Owner()));
  frameActions_.reset();
  if (s->frameActions_) {
    frameActions_ = std::make_unique<TSWFDoAction>();
    frameActions_->Assign(*s->frameActions_);
  }
  initActions_.reset();
  if (s->initActions_) CopyActionList(*s->initActions_, InitActions());
  FrameLabel = s->FrameLabel;
  HasStreamSound = s->HasStreamSound;
  streamSound_.reset();
  // StreamSound() makes the copy with Loop on, and Assign then takes the source's Loop.
  if (s->streamSound_) StreamSound().Assign(*s->streamSound_);
  videos_.clear();
  // Each video placement is copied into a movie, this sprite's owner or else the source's, and
  // pointed back at this sprite. With neither owner the video is dropped.
  for (TFlashPlaceVideo* v : s->videos_) {
    TFlashMovie* movie = Owner() ? Owner() : v->Owner();
    if (!movie) continue;
    auto copy = std::make_unique<TFlashPlaceVideo>(movie, v->Video(), v->Depth());
    copy->Assign(*v);
    copy->Sprite = this;
    videos_.push_back(&static_cast<TFlashPlaceVideo&>(movie->AddPlacedVideo(std::move(copy))));
  }
  frameCount_ = s->frameCount_;
  maxDepth_ = s->maxDepth_;
  version_ = s->version_;
}

std::uint8_t TFlashSprite::MinVersion() const {
  std::uint8_t v = 3;
  // The version starts at 3 and rises to the highest that any part needs. Init actions need at
  // least 6, the stream sound counts together with a SoundStreamHead2 for its compression, and
  // each video counts too.
  for (const auto& o : timeline_) v = std::max(v, o->MinVersion());
  if (initActions_) v = std::max({v, std::uint8_t{6}, initActions_->MinVersion()});
  if (HasStreamSound && streamSound_) {
    TSWFSoundStreamHead2 head;
    head.StreamSoundCompression = streamSound_->OutputFormat();
    v = std::max({v, streamSound_->MinVersion(), head.MinVersion()});
  }
  for (const TFlashPlaceVideo* video : videos_) v = std::max(v, video->MinVersion());
  return v;
}

void TFlashSprite::SetSWFVersion(std::uint8_t version) {
  // WriteToStream passes this version to the stream sound again before MakeStreamHead.
  version_ = version;
  for (auto& o : timeline_) o->SetSWFVersion(version);
  if (streamSound_) streamSound_->SetSWFVersion(version);
  for (TFlashPlaceVideo* video : videos_) video->SetSWFVersion(version);
}

TBasedSWFObject& TFlashSprite::AddTag(std::unique_ptr<TBasedSWFObject> object) {
  if (!object) throw std::invalid_argument("TFlashSprite::AddTag: no object given");
  const bool placement = dynamic_cast<TFlashPlaceObject*>(object.get()) != nullptr;
  auto* tag = object->LibraryLevel() == 0 ? dynamic_cast<TSWFObject*>(object.get()) : nullptr;
  // Only placements and level-0 tags with a code from IsControlTag are taken. Anything else throws
  // before the timeline changes.
  if (!placement && !(tag && IsControlTag(tag->TagCode)))
    throw std::invalid_argument(
        "a sprite holds only control tags and placements; define characters in the movie, ahead of the sprite");
  timeline_.push_back(std::move(object));
  // The returned reference points to an object the timeline owns.
  return *timeline_.back();
}

TFlashPlaceObject& TFlashSprite::PlaceObject(TFlashVisualObject& visual, std::uint16_t depth) {
  if (&visual == this) throw std::invalid_argument("a sprite cannot place itself");
  auto placement = std::make_unique<TFlashPlaceObject>(Owner(), &visual, depth);
  TFlashPlaceObject& p = *placement;
  AddTag(std::move(placement));
  if (Owner()) Owner()->MoveAhead(visual, *this);
  // maxDepth_ records the deepest depth used by placements and videos.
  maxDepth_ = std::max(maxDepth_, depth);
  return p;
}

TFlashPlaceObject& TFlashSprite::PlaceObject(std::uint16_t depth) {
  // This placement names only a depth, with no visual, so there is no MoveAhead.
  auto placement = std::make_unique<TFlashPlaceObject>(Owner(), nullptr, depth);
  TFlashPlaceObject& p = *placement;
  AddTag(std::move(placement));
  maxDepth_ = std::max(maxDepth_, depth);
  return p;
}

TSWFObject& TFlashSprite::RemoveObject(std::uint16_t depth, const TFlashIDObject* character) {
  // With a character, the form that names its id is written. Without one, TSWFRemoveObject2
  // carries the depth only.
  if (character) {
    auto tag = std::make_unique<TSWFRemoveObject>();
    tag->Depth = depth;
    tag->CharacterId = character->GetCharacterId();
    return static_cast<TSWFObject&>(AddTag(std::move(tag)));
  }
  auto tag = std::make_unique<TSWFRemoveObject2>();
  tag->Depth = depth;
  return static_cast<TSWFObject&>(AddTag(std::move(tag)));
}

TFlashSound& TFlashSprite::StreamSound() {
  // The stream sound is made on first use with Loop on. It is written only when HasStreamSound is
  // also set.
  if (!streamSound_) {
    streamSound_ = std::make_unique<TFlashSound>(Owner());
    streamSound_->Loop = true;
  }
  return *streamSound_;
}

TFlashSound& TFlashSprite::LoadStreamSound(const std::string& fileName) {
  // HasStreamSound is set only after the load succeeds.
  StreamSound().LoadFromFile(fileName);
  HasStreamSound = true;
  return *streamSound_;
}

TFlashPlaceVideo& TFlashSprite::PlaceVideo(TFlashVideo& video, std::uint16_t depth) {
  if (!Owner()) throw std::logic_error("a sprite places videos only as part of a movie");
  if (video.FrameCount() == 0)
    throw std::logic_error("video " + std::to_string(video.GetCharacterId()) + " has no frames to place");
  auto placement = std::make_unique<TFlashPlaceVideo>(Owner(), &video, depth);
  // The placement starts at the frame now being built: after three ShowFrame calls StartFrame is
  // 3, the fourth frame counting from 0.
  placement->StartFrame = frameCount_;
  placement->Sprite = this;
  // The movie owns the placement, and the sprite keeps a pointer for writing and version checks.
  auto& placed = static_cast<TFlashPlaceVideo&>(Owner()->AddPlacedVideo(std::move(placement)));
  videos_.push_back(&placed);
  Owner()->MoveAhead(video, *this);
  maxDepth_ = std::max(maxDepth_, depth);
  return placed;
}

void TFlashSprite::ClearTimeline() {
  // Only frame content is cleared. Init actions, the stream sound, video placements and maxDepth_
  // remain.
  timeline_.clear();
  frameActions_.reset();
  FrameLabel.clear();
  frameCount_ = 0;
}

TSWFActionList& TFlashSprite::FrameActions() {
  // A pending DoAction is made on first use, and the next ShowFrame moves it into the timeline.
  // Actions added after that start a new one for the following frame.
  if (!frameActions_) frameActions_ = std::make_unique<TSWFDoAction>();
  return frameActions_->Actions();
}

TSWFActionList& TFlashSprite::InitActions() {
  if (!initActions_) initActions_ = std::make_unique<TSWFActionList>();
  return *initActions_;
}

void TFlashSprite::ShowFrame(std::uint16_t count) {
  // A count of 0 means one frame. The total must fit 16 bits: 65530 frames plus 6 would be 65536,
  // which throws before anything is added.
  if (count == 0) count = 1;
  if (std::uint32_t{frameCount_} + count > 0xFFFF) throw ESWFRangeError("a sprite holds at most 65535 frames");
  // Pending actions and the label go ahead of the first of the frames shown.
  if (frameActions_) timeline_.push_back(std::move(frameActions_));
  if (!FrameLabel.empty()) {
    timeline_.push_back(std::make_unique<TSWFFrameLabel>(FrameLabel));
    FrameLabel.clear();
  }
  for (std::uint16_t i = 0; i < count; ++i) timeline_.push_back(std::make_unique<TSWFShowFrame>());
  frameCount_ = static_cast<std::uint16_t>(frameCount_ + count);
}

void TFlashSprite::WriteToStream(TBitsEngine& be) {
  // An empty sprite gets one frame, and that frame stays in its timeline.
  if (frameCount_ == 0) ShowFrame(1);
  const bool sound = HasStreamSound && streamSound_;
  // A timeline plays one stream sound: players keep one head and one block per frame.
  int streams = sound ? 1 : 0;
  // Each video that streams sound counts alongside the sprite's own. Two or more throw before
  // anything is written.
  for (const TFlashPlaceVideo* video : videos_) streams += video->StreamsSound() ? 1 : 0;
  if (streams > 1)
    throw std::logic_error("sprite " + std::to_string(GetCharacterId()) + " has " + std::to_string(streams) +
                           " stream sounds (its own and videos with sound); it can play one");
  TMemoryStream body, videoFrames;
  {
    // The body is built separately so its length is known for the tag header. It holds the id, the
    // frame count and then an optional stream head.
    TBitsEngine sub(body);
    sub.WriteWord(GetCharacterId());
    sub.WriteWord(frameCount_);
    if (sound) {
      streamSound_->SetSWFVersion(version_);
      TSWFSoundStreamHead2 head;
      // Without an owner the head assumes 12 fps, which is 12 x 256 in 8.8.
      streamSound_->MakeStreamHead(head, Owner() ? Owner()->FrameRate() : 12 * 256);
      head.WriteToStream(sub);
    }
    std::uint32_t frame = 0;
    for (auto& o : timeline_) {
      // frame counts from 0 the frame that each code 1 tag closes. The video frames and the sound
      // block for that frame go ahead of the tag.
      if (IsTag(*o, 1)) {
        // The videos' placements and sound go into this timeline; their frame data ahead of the
        // sprite, where every parser expects it (players file it by stream and frame number).
        sub.FlushLastByte(true);
        for (TFlashPlaceVideo* video : videos_) {
          TMemoryStream content;
          {
            TBitsEngine out(content);
            // Frame numbers above 65535 are capped.
            video->WriteFrame(out, static_cast<std::uint16_t>(std::min<std::uint32_t>(frame, 0xFFFF)));
            out.FlushLastByte(true);
          }
          SplitVideoFrames(content, body, videoFrames);
        }
        // With StartFrame 2 the first block goes into frame 2, the third frame, and earlier frames
        // carry none.
        if (sound && frame >= streamSound_->StartFrame) streamSound_->WriteStreamBlock(sub);
        ++frame;
      }
      o->WriteToStream(sub);
    }
    // Unless the last timeline tag has code 0, a TSWFEnd closes the body.
    if (timeline_.empty() || !IsTag(*timeline_.back(), 0)) TSWFEnd().WriteToStream(sub);
    sub.FlushLastByte(true);
  }
  // be is flushed before raw bytes go to its stream, for the same reason as sub above.
  be.FlushLastByte(true);
  // The collected video frame tags come before the sprite tag.
  if (videoFrames.Size() > 0) be.Stream().Write(videoFrames.Data(), static_cast<std::size_t>(videoFrames.Size()));
  body.SetPosition(0);
  WriteTag(be.Stream(), 39, body, body.Size());
  if (initActions_) {
    TSWFDoInitAction init;
    init.SpriteID = GetCharacterId();
    // The init actions follow the sprite as a DoInitAction that names its id. The list is copied,
    // so the sprite keeps its own.
    CopyActionList(*initActions_, init.Actions());
    init.WriteToStream(be);
  }
}

// ---- TFlashButton ---------------------------------------------------------------------------

TFlashButton::TFlashButton(TFlashMovie* owner, bool advanced, bool trackAsMenu)
    : TFlashVisualObject(owner), advanced_(advanced) {
  // advanced chooses DefineButton2, which carries TrackAsMenu and the condition scripts.
  if (advanced) {
    auto tag = std::make_unique<TSWFDefineButton2>();
    tag->TrackAsMenu = trackAsMenu;
    tag_ = std::move(tag);
  } else {
    tag_ = std::make_unique<TSWFDefineButton>();
  }
}

TFlashButton::~TFlashButton() = default;

void TFlashButton::SetCharacterId(std::uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  // The button tag and its sound tag take the same id as the character.
  tag_->ButtonId = id;
  sound_.ButtonId = id;
}

void TFlashButton::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  auto* s = dynamic_cast<const TFlashButton*>(&source);
  if (!s) return;
  advanced_ = s->advanced_;
  // The tag is rebuilt as the kind the source uses before copying. SetCharacterId then gives both
  // tags this button's own id.
  if (advanced_) tag_ = std::make_unique<TSWFDefineButton2>();
  else tag_ = std::make_unique<TSWFDefineButton>();
  tag_->Assign(*s->tag_);
  sound_.Assign(s->sound_);
  SetCharacterId(GetCharacterId());
}

std::uint8_t TFlashButton::MinVersion() const { return tag_->MinVersion(); }

TSWFButtonRecord& TFlashButton::AddRecord(TFlashVisualObject& character, std::uint8_t states, std::uint16_t depth) {
  if (&character == this) throw std::invalid_argument("a button cannot show itself");
  // The record stores the character's id as it is at this call.
  TSWFButtonRecord& r = tag_->AddRecord(character.GetCharacterId(), states, depth);
  if (Owner()) Owner()->MoveAhead(character, *this);
  return r;
}

TSWFButtonCondAction& TFlashButton::AddCondAction(std::uint16_t conditions, std::uint8_t keyCode) {
  if (!advanced_) throw std::logic_error("condition scripts need an advanced button (DefineButton2)");
  if (keyCode > 127) throw ESWFRangeError("button key code " + std::to_string(keyCode) + " beyond 127");
  return static_cast<TSWFDefineButton2&>(*tag_).AddCondAction(conditions, keyCode);
}

TSWFButtonCondAction* TFlashButton::FindCondAction(int condition, bool create) {
  if (condition < 0 || condition > 8) throw std::invalid_argument("button condition " + std::to_string(condition));
  if (!advanced_) throw std::logic_error("condition scripts need an advanced button (DefineButton2)");
  // Condition n is bit n of the mask, so 3 gives 0x0008. The first script whose mask has that bit
  // is returned. With create, a new script with only that bit is added; otherwise the result is
  // null.
  const auto bit = static_cast<std::uint16_t>(1u << condition);
  for (auto& c : static_cast<TSWFDefineButton2&>(*tag_).CondActions)
    if (c->Conditions & bit) return c.get();
  return create ? &AddCondAction(bit) : nullptr;
}

TSWFActionList& TFlashButton::Actions() {
  // Only a plain DefineButton has a single script.
  if (advanced_) throw std::logic_error("an advanced button has condition scripts, not one script");
  return static_cast<TSWFDefineButton&>(*tag_).Actions;
}

void TFlashButton::WriteToStream(TBitsEngine& be) {
  // The ids are set again just before writing. The sound tag follows the button, and only when it
  // holds sounds.
  tag_->ButtonId = GetCharacterId();
  tag_->WriteToStream(be);
  if (sound_.HasSounds()) {
    sound_.ButtonId = GetCharacterId();
    sound_.WriteToStream(be);
  }
}

// ---- the movie's factories ------------------------------------------------------------------

TFlashSprite& TFlashMovie::AddSprite(std::unique_ptr<TFlashSprite> sprite) {
  // A null argument gets a new sprite made with this movie as owner.
  if (!sprite) sprite = std::make_unique<TFlashSprite>(this);
  return AddCharacter(std::move(sprite), &Sprites());
}

TFlashButton& TFlashMovie::AddButton(bool advanced, bool trackAsMenu) {
  return AddCharacter(std::make_unique<TFlashButton>(this, advanced, trackAsMenu), &Buttons());
}

}  // namespace glint
