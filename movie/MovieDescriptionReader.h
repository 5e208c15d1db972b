// The reader behind LoadMovieDescription (movie/MovieDescription.h), shared by its source files:
// MovieDescription.cpp (root, names, timelines, placements, scripts, raw tags),
// MovieDescriptionShapes.cpp (shapes and morph shapes) and MovieDescriptionMedia.cpp (images,
// sounds, video, fonts, texts, buttons, metafiles).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <exception>

#include "movie/DescriptionXML.h"
#include "movie/FlashObjects.h"
#include "movie/FlashSound.h"
#include "movie/FlashVideo.h"
#include "swf/tags/SoundTags.h"
#include "movie/MovieDescription.h"

namespace glint {

// Errors that already name their element and place; the element readers around them pass them on.
class EDescriptionError : public EXMLError {
 public:
  using EXMLError::EXMLError;
};

// Runs `read` for the element; any error that does not yet say where it happened gets the element
// and its place.
template <class Read>
inline void Guard(const TXMLNode& node, Read read) {
  try {
    read();
  } catch (const EDescriptionError&) {
    throw;
  } catch (const std::exception& e) {
    std::string what = e.what();
    if (what.starts_with("Element \"") && what.find(", line ") != std::string::npos) throw EDescriptionError(what);
    try {
      XMLFail(node, what);
    } catch (const EXMLError& located) {
      throw EDescriptionError(located.what());
    }
  }
}

class TMovieDescriptionReader {
 public:
  TMovieDescriptionReader(TFlashMovie& movie, const TMovieDescriptionOptions& options, TMovieDescriptionResult& result);

  void ReadRoot(const TXMLNode& root);

 private:
  // A timeline being filled: the movie's or a sprite's.
  struct TTimeline {
    TFlashSprite* Sprite = nullptr;  // null: the movie
  };
  // A character known to the description.
  struct TCharacter {
    std::uint16_t Id = 0;
    TFlashIDObject* Object = nullptr;  // null for characters of raw tags
  };

  // ---- elements
  void ReadElement(const TXMLNode& node, TTimeline timeline);
  void ReadFrame(const TXMLNode& node, TTimeline timeline);
  void ReadPlace(const TXMLNode& node, TTimeline timeline);
  void ReadRemove(const TXMLNode& node, TTimeline timeline);
  void ReadSprite(const TXMLNode& node);
  void ReadRawTag(const TXMLNode& node);
  void ReadStartSound(const TXMLNode& node, TTimeline timeline, std::uint16_t soundId);
  void ReadShape(const TXMLNode& node);
  void ReadMorphShape(const TXMLNode& node);
  void ReadImage(const TXMLNode& node);
  void ReadSound(const TXMLNode& node);
  void ReadBackgroundSound(const TXMLNode& node);
  void ReadVideo(const TXMLNode& node);
  void ReadPlaceVideo(const TXMLNode& node);
  TFlashFont& ReadFont(const TXMLNode& node);
  void ReadText(const TXMLNode& node);
  void ReadButton(const TXMLNode& node);
  void ReadMetafile(const TXMLNode& node);
  void ReadExternalSWF(const TXMLNode& node);
  // Fills of a shape ("SolidColor", gradients, "ImageFill", "LineStyle").
  void ReadShapeFill(const TXMLNode& node, TFlashShape& shape);
  void ReadMorphFill(const TXMLNode& node, TFlashMorphShape& shape);
  TFlashImage& FillImage(const TXMLNode& node);

  // ---- scripts: the list of an "Actions" element by its code kind
  void ReadActions(const TXMLNode& node, TSWFActionList& out);
  // Event handlers in source form ("EventActions" of a placement, "Actions" of a button).
  std::string ScriptSource(const TXMLNode& node, std::string& fileName);

  // ---- names
  // Registers the element's "IDStr" for the new character (builder elements are numbered by the
  // movie, so "ID" is refused).
  void Register(const TXMLNode& node, TFlashIDObject& object);
  // The character named by "IDStr"/"ID" (or the attributes given); error when the element names
  // none or one not defined before it.
  TCharacter Find(const TXMLNode& node, std::string_view strAttr = "IDStr", std::string_view idAttr = "ID");
  bool Names(const TXMLNode& node, std::string_view strAttr = "IDStr", std::string_view idAttr = "ID") const {
    return node.HasAttribute(strAttr) || node.HasAttribute(idAttr);
  }
  template <class T>
  T& FindAs(const TXMLNode& node, const char* what, std::string_view strAttr = "IDStr", std::string_view idAttr = "ID");
  void NoteId(const TXMLNode& node, std::uint16_t id, TFlashIDObject* object);

  // ---- helpers
  void Attributes(const TXMLNode& node, std::initializer_list<std::string_view> known);
  void Warn(const TXMLNode& node, const std::string& what);
  // The data file named by the attribute: inside the document's folders, and existing.
  std::string DataFile(const TXMLNode& node, std::string_view attribute = "File");
  std::uint16_t Depth(const TXMLNode& node, std::string_view name = "Depth");
  TFlashPlaceObject& Place(TTimeline timeline, TFlashVisualObject* visual, std::uint16_t depth);
  // Places the character at the element's "Depth" when it has one.
  void PlaceAtDepth(const TXMLNode& node, TFlashVisualObject& visual);

  TFlashMovie& movie_;
  const TMovieDescriptionOptions& options_;
  TMovieDescriptionResult& result_;
  TXMLUnknownAttribute unknown_;
  std::map<std::string, TCharacter> names_;
  // Depth of the last placement of each name.
  std::map<std::string, std::uint16_t> placedAt_;
  std::map<std::uint16_t, TCharacter> ids_;
  TFlashSprite* openSprite_ = nullptr;
};

template <class T>
T& TMovieDescriptionReader::FindAs(const TXMLNode& node, const char* what, std::string_view strAttr,
                                   std::string_view idAttr) {
  TCharacter c = Find(node, strAttr, idAttr);
  auto* object = dynamic_cast<T*>(c.Object);
  if (!object) XMLFail(node, "character " + std::to_string(c.Id) + " is not " + what + " of this description");
  return *object;
}

}  // namespace glint
