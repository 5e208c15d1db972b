/*
 * Keeps the authored timeline in objects_ and writes it as the SWF body. InsertObject places every
 * object, appending or inserting as AddObjectMode says, and AdoptCharacter numbers characters on
 * the way in. ShowFrame closes frames with the pending label and script, while MoveResource and
 * MoveAhead reorder definitions that are already there. MakeStream settles the version first and
 * tells it to every object. It then writes the leading control tags and refuses more than one
 * stream sound. Last it walks the timeline, putting each video frame and background sound block
 * ahead of every ShowFrame, its own or an imported movie's.
 */
#include "movie/FlashMovie.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "movie/FlashCanvas.h"
#include "movie/FlashExternalMovie.h"
#include "movie/FlashPlaceObject.h"
#include "movie/FlashImage.h"
#include "movie/FlashSound.h"
#include "movie/FlashVideo.h"
#include "swf/tags/SWFObjects.h"
#include "swf/tags/TagTable.h"

namespace glint {

namespace {

// Only objects at library level 0 count as raw tags; any other object gives null, so every
// tag-code test on it fails.
const TSWFObject* AsTag(const TBasedSWFObject& object) {
  return object.LibraryLevel() == 0 ? dynamic_cast<const TSWFObject*>(&object) : nullptr;
}

bool IsTagCode(const TBasedSWFObject& object, std::uint16_t code) {
  const TSWFObject* tag = AsTag(object);
  return tag && tag->TagCode == code;
}

bool IsShowFrame(const TBasedSWFObject& object) { return IsTagCode(object, Code(TTagCode::ShowFrame)); }

// Definitions MoveResource gathers at the start of a frame: bitmaps, JPEG tables, fonts, sounds.
bool IsResource(const TBasedSWFObject& object) {
  // Builder objects decide for themselves; only raw tags are judged by their tag code.
  if (auto* built = dynamic_cast<const TFlashObject*>(&object)) return built->IsResource();
  const TSWFObject* tag = AsTag(object);
  return tag && IsResourceTag(tag->TagCode);
}

bool IsPlacement(const TBasedSWFObject& object) {
  if (dynamic_cast<const TFlashPlaceObject*>(&object)) return true;
  const TSWFObject* tag = AsTag(object);
  return tag && (tag->TagCode == TTagCode::PlaceObject || tag->TagCode == TTagCode::PlaceObject2 ||
                 tag->TagCode == TTagCode::PlaceObject3);
}

// A RemoveObject or RemoveObject2 tag. Tags that keep their body as bytes get it encoded here.
template <class Tag>
std::unique_ptr<Tag> MakeRemoveTag(std::uint16_t depth, std::uint16_t characterId) {
  auto tag = std::make_unique<Tag>();
  // Tags with typed fields are filled directly; the others get a body encoded here: RemoveObject
  // as character ID then depth, RemoveObject2 as depth alone.
  if constexpr (requires(Tag& t) { t.Depth; }) {
    tag->Depth = depth;
    if constexpr (requires(Tag& t) { t.CharacterId; }) tag->CharacterId = characterId;
  } else {
    TMemoryStream body;
    TBitsEngine be(body);
    if (tag->TagCode == TTagCode::RemoveObject) be.WriteWord(characterId);
    be.WriteWord(depth);
    tag->Data = std::move(body.Bytes());
  }
  return tag;
}

}  // namespace

TFlashMovie::TFlashMovie(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax, double fps,
                         TSystemCoord coord)
    : TBasedSWFStream(xmin, ymin, xmax, ymax, fps, coord) {}

TFlashMovie::~TFlashMovie() = default;

void TFlashMovie::Changed() {
  TBasedSWFStream::Changed();
  if (Version() >= 8) correctImageFill_ = false;
}

TSWFRGB& TFlashMovie::BackgroundColor() {
  backgroundColorSet_ = true;
  return Lazy(backgroundColor_);
}

TSWFFileAttributes& TFlashMovie::FileAttributes() { return Lazy(fileAttributes_); }

TMemoryStream& TFlashMovie::MessageStream() { return Lazy(messageStream_); }

int TFlashMovie::FindIDByName(const std::string& name) const {
  if (!idNames_) return -1;
  auto it = idNames_->find(name);
  return it == idNames_->end() ? -1 : static_cast<int>(it->second & 0xFFFF);
}

void TFlashMovie::AdoptCharacter(std::unique_ptr<TFlashIDObject> character) {
  if (!character) throw std::invalid_argument("AddCharacter: no character given");
  // The counter is 32-bit so that 65536 can mark the IDs as used up; the check comes before any ID
  // is given.
  if (nextCharacterId_ > 0xFFFF)
    throw ESWFRangeError("character IDs used up: a movie holds at most 65535 characters");
  character->SetOwner(this);
  character->SetCharacterId(static_cast<std::uint16_t>(nextCharacterId_));
  InsertObject(std::move(character));
  // Counted only after the insert, so a throw never uses up an ID.
  ++nextCharacterId_;
}

void TFlashMovie::InsertObject(std::unique_ptr<TBasedSWFObject> object) {
  if (!object) throw std::invalid_argument("AddObject: no object given");
  // On an empty timeline last is -1, so a negative CurrentObjectIndex also becomes -1 and the
  // object is appended at index 0.
  const std::int64_t last = static_cast<std::int64_t>(objects_.size()) - 1;
  if (CurrentObjectIndex < 0) CurrentObjectIndex = static_cast<std::int32_t>(last);
  if (AddObjectMode == kAppend || CurrentObjectIndex >= last) {
    objects_.push_back(std::move(object));
    CurrentObjectIndex = static_cast<std::int32_t>(objects_.size() - 1);
    return;
  }
  std::int64_t i = CurrentObjectIndex;
  if (AddObjectMode == kInsertBeforeFrame)
    while (i > 0 && !IsShowFrame(*objects_[static_cast<std::size_t>(i)])) --i;
  objects_.insert(objects_.begin() + i, std::move(object));
  // The insert pushes the current object one place down; the increment keeps the index on it.
  ++CurrentObjectIndex;
}

void TFlashMovie::ShowFrame(std::uint16_t count) {
  if (count == 0) count = 1;
  // Checked before anything is added, so a refused call leaves the timeline as it was. Example:
  // 65534 frames plus 2 gives 65536 and throws.
  if (FrameCount() + static_cast<std::uint32_t>(count) > 0xFFFF)
    throw ESWFRangeError("a movie holds at most 65535 frames");
  if (!FrameLabel.empty()) {
    objects_.push_back(std::make_unique<TSWFFrameLabel>(FrameLabel));
    FrameLabel.clear();
  }
  // Moving the script out leaves frameActions_ empty for the next frame.
  if (frameActions_) objects_.push_back(std::move(frameActions_));
  for (std::uint16_t i = 0; i < count; ++i) {
    SetFrameCount(static_cast<std::uint16_t>(FrameCount() + 1));
    objects_.push_back(std::make_unique<TSWFShowFrame>());
  }
  currentFrame_ = FrameCount() - 1;
}

TSWFObject& TFlashMovie::RemoveObject(std::uint16_t depth, const TFlashIDObject* character) {
  if (character) return *AddObject(MakeRemoveTag<TSWFRemoveObject>(depth, character->GetCharacterId()));
  return *AddObject(MakeRemoveTag<TSWFRemoveObject2>(depth, 0));
}

int TFlashMovie::FrameIndex(int frame) {
  if (frame <= 0 || objects_.empty()) return 0;
  int found = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (IsShowFrame(*objects_[i]) && ++found == frame) return static_cast<int>(i);
  return static_cast<int>(objects_.size()) - 1;
}

void TFlashMovie::MoveResource(int toFrame, int startFrom, int endFrom) {
  if (objects_.empty()) return;
  // Resources only move to an earlier or the same frame.
  toFrame = std::min(toFrame, startFrom);
  if (endFrom == -1) endFrom = FrameCount();
  else if (endFrom < startFrom) endFrom = startFrom;
  const int size = static_cast<int>(objects_.size());
  auto showFrameAt = [&](int i) { return i >= 0 && i < size && IsShowFrame(*objects_[static_cast<std::size_t>(i)]); };

  int p = FrameIndex(toFrame);
  // FrameIndex(toFrame) is the ShowFrame that ends the frame before, so p becomes the first slot
  // of frame toFrame. For frame 0 it stays 0 unless index 0 is itself a ShowFrame.
  if (showFrameAt(p)) ++p;
  // Within one frame the scan starts at the insertion point itself, so that a resource standing
  // there stays ahead of the ones moved up behind it.
  int s = startFrom == toFrame ? p : FrameIndex(startFrom) + 1;
  // This is the ShowFrame that ends frame endFrom; stepping back over it keeps it out of the
  // range.
  int e = FrameIndex(endFrom + 1);
  if (showFrameAt(e)) --e;
  e = std::min(e, size - 1);
  // A range of one object is moved too: a frame may define a single font or bitmap.
  if (e < s) return;
  int moved = 0;
  for (int i = s; i <= e; ++i) {
    if (!IsResource(*objects_[static_cast<std::size_t>(i)])) continue;
    // Moved resources land one after another from p, keeping their order. Erasing at i and
    // inserting at a lower index leaves the next object at i + 1, so the scan goes on unchanged.
    const int to = p + moved++;
    if (to == i) continue;
    auto object = std::move(objects_[static_cast<std::size_t>(i)]);
    objects_.erase(objects_.begin() + i);
    objects_.insert(objects_.begin() + to, std::move(object));
  }
}

bool TFlashMovie::MoveAhead(const TBasedSWFObject& object, const TBasedSWFObject& before) {
  auto at = [this](const TBasedSWFObject& o) {
    return std::find_if(objects_.begin(), objects_.end(), [&o](const auto& p) { return p.get() == &o; });
  };
  const auto from = at(object), to = at(before);
  // Pointer identity is used, so the same object passed twice gives from == to and false.
  if (from == objects_.end() || to == objects_.end() || from <= to) return false;
  // Rotating [to, from] brings the object to `to` and shifts the rest one place down, keeping
  // their order.
  std::rotate(to, from, from + 1);
  return true;
}

TFlashObject& TFlashMovie::AddPlacedVideo(std::unique_ptr<TFlashObject> placement) {
  // Video placements stay outside objects_; MakeStream asks them for content at each ShowFrame.
  placement->SetOwner(this);
  placedVideos_.push_back(std::move(placement));
  return *placedVideos_.back();
}

void TFlashMovie::Clear() {
  // The per-kind lists and the video placements point into the timeline: drop them first.
  placedVideos_.clear();
  backgroundSound_.reset();
  buttons_.reset();
  fonts_.reset();
  images_.reset();
  morphShapes_.reset();
  shapes_.reset();
  sounds_.reset();
  sprites_.reset();
  texts_.reset();
  videos_.reset();
  idNames_.reset();
  frameActions_.reset();
  objects_.clear();
  FrameLabel.clear();
  backgroundColor_.reset();
  backgroundColorSet_ = false;
  Protect = false;
  CurrentObjectIndex = -1;
  nextCharacterId_ = 1;
  maxDepth_ = 0;
  currentFrame_ = 0;
  SetFrameCount(0);
  // The written body goes too, so a later MakeStream starts from nothing.
  GetBodyStream().Clear();
}

std::uint8_t TFlashMovie::RequiredVersion() const {
  std::uint8_t version = Version();
  // Compression sets the version to at least 6.
  if (Compressed()) version = std::max<std::uint8_t>(version, 6);
  if (Protect) {
    // A temporary Protect tag with the password is asked for its version, since that can depend on
    // the password.
    TSWFProtect tag;
    tag.Password = Password;
    version = std::max(version, tag.MinVersion());
  }
  for (auto& object : objects_) version = std::max(version, object->MinVersion());
  for (auto& video : placedVideos_) version = std::max(version, video->MinVersion());
  if (backgroundSound_) {
    // The head carries the sound's output format, so its MinVersion reflects that compression.
    TSWFSoundStreamHead2 head;
    head.StreamSoundCompression = backgroundSound_->OutputFormat();
    version = std::max({version, backgroundSound_->MinVersion(), head.MinVersion()});
  }
  return version;
}

void TFlashMovie::MakeStream() {
  CheckPlacements(*this);
  // First settle the version, so that every object is written for the version the header states
  // (an object late in the timeline may need more than those before it).
  const std::uint8_t required = RequiredVersion();
  // The version is only raised, never lowered.
  if (Version() < required) SetVersion(required);
  const std::uint8_t version = Version();
  for (auto& object : objects_) object->SetSWFVersion(version);
  for (auto& video : placedVideos_) video->SetSWFVersion(version);

  TMemoryStream& body = GetBodyStream();
  // Cleared so that a repeated MakeStream does not append to an earlier body.
  body.Clear();
  TBitsEngine be(body);

  if (UseFileAttributes) {
    TSWFFileAttributes& attributes = FileAttributes();
    attributes.WriteToStream(be);
    if (attributes.HasMetadata) {
      TSWFMetadata tag;
      tag.Metadata = Metadata;
      tag.WriteToStream(be);
    }
  }
  if (backgroundColorSet_) {
    TSWFSetBackgroundColor tag;
    // backgroundColor_ exists here: only BackgroundColor() sets the flag, and it creates the
    // colour first; Clear resets both.
    tag.Color.Assign(*backgroundColor_);
    tag.WriteToStream(be);
  }
  // A timeline plays one stream sound: players keep one head and one block per frame.
  std::vector<TFlashObject*> videos;
  int streams = backgroundSound_ ? 1 : 0;
  for (auto& object : placedVideos_) {
    auto* video = dynamic_cast<TFlashPlaceVideo*>(object.get());
    // A sprite writes the videos placed on its own timeline.
    if (video && video->Sprite) continue;
    if (video && video->StreamsSound()) ++streams;
    videos.push_back(object.get());
  }
  // Frames imported from another movie continue this timeline, with their own stream sound.
  std::vector<TFlashExternalMovie*> rootImports;
  for (auto& object : objects_)
    if (auto* external = dynamic_cast<TFlashExternalMovie*>(object.get());
        external && external->ImportType == TFlashExternalMovie::kRoot) {
      rootImports.push_back(external);
      if (external->HasStreamSound()) ++streams;
    }
  // Example: a background sound and one video with sound make 2 and throw before the timeline is
  // written.
  if (streams > 1)
    throw std::logic_error("the main timeline has " + std::to_string(streams) +
                           " stream sounds (background sound, videos with sound, movies imported with theirs); it "
                           "can play one");
  if (backgroundSound_) {
    backgroundSound_->SetSWFVersion(version);
    TSWFSoundStreamHead2 head;
    backgroundSound_->MakeStreamHead(head, FrameRate());
    head.WriteToStream(be);
  }
  if (Protect) {
    TSWFProtect tag;
    tag.Password = Password;
    tag.WriteToStream(be);
  }

  TSWFShowFrame showFrame;
  std::uint32_t frames = 0;
  bool hasPlacement = false;
  // What the timeline writes ahead of each ShowFrame, its own or an imported one.
  auto frameContent = [&](TBitsEngine& out) {
    // frames counts ShowFrames written so far, imported ones included; it is held to 16 bits for
    // the videos.
    const auto frame = static_cast<std::uint16_t>(std::min<std::uint32_t>(frames, 0xFFFF));
    for (auto* video : videos) video->WriteFrame(out, frame);
    // Sound blocks start at the sound's StartFrame; earlier frames carry none.
    if (backgroundSound_ && frames >= backgroundSound_->StartFrame) backgroundSound_->WriteStreamBlock(out);
    ++frames;
  };
  struct TFrameHooks {
    std::vector<TFlashExternalMovie*>& movies;
    // Clears the hooks on every exit, a throw included, because frameContent refers to locals of
    // this call.
    ~TFrameHooks() {
      for (auto* m : movies) m->OnShowFrame = nullptr;
    }
  } hooks{rootImports};
  // Each imported root movie calls frameContent at its own ShowFrames, so videos and the sound
  // continue through its frames.
  for (auto* external : rootImports) external->OnShowFrame = frameContent;
  const std::size_t count = objects_.size();
  for (std::size_t i = 0; i < count; ++i) {
    TBasedSWFObject& object = *objects_[i];
    if (OnProgress)
      OnProgress(*this, static_cast<int>(std::nearbyint(static_cast<double>(i + 1) * 100.0 / static_cast<double>(count))), 1);
    if (IsShowFrame(object)) {
      // Written before the ShowFrame tag itself, so each frame's video data and sound block belong
      // to that frame.
      frameContent(be);
    } else if (IsPlacement(object)) {
      hasPlacement = true;
    } else if (i + 1 == count && IsTagCode(object, Code(TTagCode::End)) && frames == 0 && hasPlacement) {
      // The frame that shows the placements must close before the End tag, not after it.
      showFrame.WriteToStream(be);
      frames = 1;
    }
    object.WriteToStream(be);
  }
  // A timeline with placements but no ShowFrame and no trailing End still gets one frame.
  if (frames == 0 && hasPlacement) {
    showFrame.WriteToStream(be);
    frames = 1;
  }
  // End is added only when the timeline does not already end with one.
  if (objects_.empty() || !IsTagCode(*objects_.back(), Code(TTagCode::End))) {
    TSWFEnd end;
    end.WriteToStream(be);
  }
  if (frames > 0xFFFF) throw ESWFRangeError("a movie holds at most 65535 frames");
  // The header counts the frames really written, imported ones included, not the count ShowFrame
  // kept.
  SetFrameCount(static_cast<std::uint16_t>(frames));
}

}  // namespace glint
