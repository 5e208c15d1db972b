// Roots of the builder objects (shapes, fonts, texts, images, sounds, placements ...) and the
// per-kind lists through which a movie finds its characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "swf/tags/SWFObject.h"

namespace glint {

class TFlashMovie;

// A builder object: what a program manipulates. When written it produces one or more tags.
class TFlashObject : public TBasedSWFObject {
 public:
  explicit TFlashObject(TFlashMovie* owner = nullptr) : owner_(owner) {}

  int LibraryLevel() const override { return 1; }

  // The movie the object belongs to; none for an object built standalone.
  TFlashMovie* Owner() const { return owner_; }
  void SetOwner(TFlashMovie* owner) {
    owner_ = owner;
    ChangeOwner();
  }
  // Called after SetOwner stored a new owner.
  virtual void ChangeOwner() {}

  // A definition MoveResource gathers at the start of a frame (bitmaps, fonts).
  virtual bool IsResource() const { return false; }

  // For objects kept beside the timeline (video placements): write this object's content for the
  // movie frame `frame` (counted from 0), just before that frame's ShowFrame.
  virtual void WriteFrame(TBitsEngine& /*be*/, std::uint16_t /*frame*/) {}

 private:
  TFlashMovie* owner_ = nullptr;
};

// A builder object that defines a character.
class TFlashIDObject : public TFlashObject {
 public:
  using TFlashObject::TFlashObject;

  // Takes the source's owner when this object has none, and copies the ID.
  void Assign(const TBasedSWFObject& source) override;

  virtual std::uint16_t GetCharacterId() const { return characterId_; }
  virtual void SetCharacterId(std::uint16_t id) { characterId_ = id; }

 private:
  std::uint16_t characterId_ = 0;
};

// A list of characters that does not own them (the movie's timeline does).
class TFlashObjectList {
 public:
  void Add(TFlashIDObject* object) { items_.push_back(object); }
  std::size_t Count() const { return items_.size(); }
  TFlashIDObject* Items(std::size_t index) const { return items_.at(index); }
  // The first item with that character ID, or none.
  TFlashIDObject* FindByID(std::uint16_t id) const;
  // The last item, or none.
  TFlashIDObject* Last() const { return items_.empty() ? nullptr : items_.back(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TFlashIDObject*> items_;
};

// A list of one kind of character. The kind may be an incomplete type until the typed
// operations are used.
template <class T>
class TFlashTypedList : public TFlashObjectList {
 public:
  void Add(T* object) { TFlashObjectList::Add(object); }
  T* Items(std::size_t index) const { return static_cast<T*>(TFlashObjectList::Items(index)); }
  T* FindByID(std::uint16_t id) const { return static_cast<T*>(TFlashObjectList::FindByID(id)); }
  T* Last() const { return static_cast<T*>(TFlashObjectList::Last()); }
};

class TFlashButton;
class TFlashFont;
class TFlashImage;
class TFlashMorphShape;
class TFlashShape;
class TFlashSound;
class TFlashSprite;
class TFlashText;
class TFlashVideo;

using TFlashButtonList = TFlashTypedList<TFlashButton>;
using TFlashImageList = TFlashTypedList<TFlashImage>;
using TFlashMorphShapeList = TFlashTypedList<TFlashMorphShape>;
using TFlashShapeList = TFlashTypedList<TFlashShape>;
using TFlashSoundList = TFlashTypedList<TFlashSound>;
using TFlashSpriteList = TFlashTypedList<TFlashSprite>;
using TFlashTextList = TFlashTypedList<TFlashText>;
using TFlashVideoList = TFlashTypedList<TFlashVideo>;

struct TFontRequest;

// Fonts are also looked up by name and style.
class TFlashFontList : public TFlashTypedList<TFlashFont> {
 public:
  // The first font with the request's face name (letter case counts), bold (weight 600 and above)
  // and italic style and, when checkSize, the size |Height| in the owner's units; or none.
  TFlashFont* FindFont(const TFontRequest& request, bool checkSize) const;
};

}  // namespace glint
