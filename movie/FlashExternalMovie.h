// Characters and frames of another SWF file brought into a movie.
//
// The file is read once, when the external movie is made; the movie's AddExternalMovie gives its
// characters new IDs that meet none of the movie's own (references inside sprites, buttons, texts
// and tags kept as bytes follow). Each write emits the imported tags again, in one of four ways:
//   Root        its tags and frames continue the movie's timeline;
//   Resource    definitions and scripts only: no frames, placements, sounds started or streamed,
//               or labels;
//   NoFrameRoot its tags without frames: everything lands in the movie's current frame (stream
//               sound and labels left out, as for Resource);
//   Sprite      definitions stay in the movie, the timeline becomes a sprite (Sprite()) with the
//               external movie's ID, written after them.
// Settings and descriptions of the whole file (background colour, protection, debugger, file
// attributes, metadata, product and debug IDs) and its End tag are never imported.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "movie/FlashObject.h"
#include "swf/read/SWFStreams.h"

namespace glint {

class TFlashSprite;

class TFlashExternalMovie : public TFlashIDObject {
 public:
  enum TImportType : std::uint8_t { kRoot = 0, kResource = 1, kNoFrameRoot = 2, kSprite = 3 };
  using TImportTagEvent = std::function<void(TSWFObject& tag, bool& include)>;

  // Reads the file (or the stream; `name` is used in messages). Throws ESWFFormatError naming it
  // for data that is not a SWF file, a file cut short, an ActionScript 3 movie, and a sprite or
  // button that contains itself.
  TFlashExternalMovie(TFlashMovie* owner, const std::string& fileName);
  TFlashExternalMovie(TFlashMovie* owner, TStream& stream, const std::string& name);
  ~TFlashExternalMovie() override;

  TImportType ImportType = kRoot;
  // Font names get a prefix (the external movie's ID in decimal), so that fonts of two imports
  // never meet under one name. Only fonts with glyphs are renamed: a font without them, or one
  // whose name starts with "_", asks the player for a font of its system by that name.
  bool RenameFonts = true;
  // Asked for every tag that would be imported; setting include to false leaves it out.
  TImportTagEvent OnImportTag;
  // Root import: called before each imported ShowFrame is written, so that the movie writes its
  // own per-frame content (video frames, stream sound blocks) and counts the frame.
  std::function<void(TBitsEngine& be)> OnShowFrame;

  const std::string& Name() const { return name_; }
  TSWFStreamReader& Reader() { return *reader_; }
  // Sprite import: the sprite that plays the external timeline (made on first access).
  TFlashSprite& Sprite();
  bool HasSprite() const { return sprite_ != nullptr; }

  // Character definitions of the file (ImportAssets counting each asset it brings).
  int CharacterCount() const;
  // The largest character ID the file defines (0 when none).
  std::uint16_t MaxCharacterId() const;
  // ShowFrame tags of the file's timeline.
  std::uint16_t ExternalFrameCount() const;
  // True when the file's timeline streams a sound (SoundStreamHead or SoundStreamHead2).
  bool HasStreamSound() const;
  // Gives the file's characters IDs from firstId on; references to characters it never defines get
  // IDs after them (so they stay unresolved). Returns the next free ID. Throws ESWFFormatError when
  // a tag's IDs cannot all be found (a damaged tag, a tag of a code the library does not know).
  int RenumberCharacters(int firstId);
  // The prefix fonts get ("" without RenameFonts).
  std::string FontPrefix() const;

  void SetCharacterId(std::uint16_t id) override;
  // The file's version at least (its tags may need it: scripts, filters, fonts), and what its tags
  // need.
  std::uint8_t MinVersion() const override;
  // Imported tags are written for the movie's version (clip event flags and strings re-encoded).
  void SetSWFVersion(std::uint8_t version) override;
  void WriteToStream(TBitsEngine& be) override;

 private:
  void Load(TStream& stream);
  void CheckContainment() const;
  bool Excluded(std::uint16_t code) const;
  void WriteTag(TBitsEngine& be, TSWFTagInfo& rec, const std::set<std::string>& renamed, const std::string& prefix);

  std::string name_;
  std::unique_ptr<TSWFStreamReader> reader_;
  std::unique_ptr<TFlashSprite> sprite_;
  std::uint8_t version_ = 0;
};

}  // namespace glint
