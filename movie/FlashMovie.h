// The movie a program authors: it owns the timeline (builder objects and raw tags in writing
// order), numbers characters, keeps per-kind lists for lookup, and writes the SWF body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "movie/FlashObject.h"
#include "swf/core/SWFStream.h"
#include "swf/tags/ControlTags.h"

namespace glint {

struct TFontRequest;
struct TFontOptions;
struct TEdgePoint;
struct TFlashFilterSettings;
class TFlashCanvas;
class TFlashExternalMovie;
class TFlashPlaceObject;
class TFlashPlaceVideo;
class TFlashVisualObject;
class TSWFStartSound;

class TFlashMovie : public TBasedSWFStream {
 public:
  // Where AddObject puts new objects.
  enum : std::uint8_t { kAppend = 0, kInsertAtCurrent = 1, kInsertBeforeFrame = 2 };

  TFlashMovie(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax, double fps,
              TSystemCoord coord = TSystemCoord::Twips);
  ~TFlashMovie() override;

  // Version 8 or more turns CorrectImageFill off (it is never turned on again by the movie).
  void Changed() override;

  // ---- settings set directly by the user
  std::uint8_t AddObjectMode = kAppend;
  // Position used by the insert modes of AddObject; -1 (or any negative value) means the last object.
  std::int32_t CurrentObjectIndex = -1;
  std::string Password;
  bool Protect = false;
  std::string Metadata;
  // Write FileAttributes (and Metadata, when its flag is set) at the start of the body.
  bool UseFileAttributes = false;
  // Asked before an image file is loaded; setting doContinue to false skips the load.
  std::function<void(TFlashImage& image, const std::string& fileName, bool& doContinue)> OnLoadImage;

  // ---- parts created on first access
  // Every access marks the colour as set, so a SetBackgroundColor tag is written.
  TSWFRGB& BackgroundColor();
  bool BackgroundColorSet() const { return backgroundColorSet_; }
  TSWFFileAttributes& FileAttributes();
  // Collects the text of script compilation errors.
  TMemoryStream& MessageStream();
  TFlashButtonList& Buttons() { return Lazy(buttons_); }
  // The metafile canvas (movie/FlashCanvas.h), made on first use.
  TFlashCanvas& Canvas();
  TFlashFontList& Fonts() { return Lazy(fonts_); }
  TFlashImageList& Images() { return Lazy(images_); }
  TFlashMorphShapeList& MorphShapes() { return Lazy(morphShapes_); }
  TFlashShapeList& Shapes() { return Lazy(shapes_); }
  TFlashSoundList& Sounds() { return Lazy(sounds_); }
  TFlashSpriteList& Sprites() { return Lazy(sprites_); }
  TFlashTextList& Texts() { return Lazy(texts_); }
  TFlashVideoList& Videos() { return Lazy(videos_); }
  // Symbolic character names: the character ID in the low 16 bits (placements read from a movie
  // description keep their depth in the high 16 bits).
  std::map<std::string, std::uint32_t>& IDNames() { return Lazy(idNames_); }
  // The character ID registered under the name, or -1.
  int FindIDByName(const std::string& name) const;

  bool CorrectImageFill() const { return correctImageFill_; }
  TFlashMovie& SetCorrectImageFill(bool value) {
    correctImageFill_ = value;
    return *this;
  }

  // ---- characters
  // The ID the next character gets; 65536 once every ID is given out.
  std::uint32_t NextCharacterId() const { return nextCharacterId_; }
  void SetNextCharacterId(std::uint32_t id) { nextCharacterId_ = id; }
  // Gives the character the movie as owner and the next ID, puts it into the timeline and, when
  // given, into its kind's list. Throws ESWFRangeError when the 16-bit IDs are used up.
  template <class T>
  T& AddCharacter(std::unique_ptr<T> character, TFlashTypedList<T>* kind = nullptr) {
    T* p = character.get();
    AdoptCharacter(std::move(character));
    if (kind) kind->Add(p);
    return *p;
  }

  // ---- fonts and texts (movie/FlashFont.h, movie/FlashText.h)
  // An empty device font; a font from a request (its |Height| is the size in the movie's units);
  // or a font by name, style and size.
  TFlashFont& AddFont();
  TFlashFont& AddFont(const TFontRequest& request, bool asDevice);
  TFlashFont& AddFont(const std::string& name, bool bold, bool italic, std::uint16_t size, bool asDevice);
  // The same with named settings: AddFont("DejaVu Sans", {.Bold = true, .Size = 16}).
  TFlashFont& AddFont(const std::string& name, const TFontOptions& options);
  // An empty text; a static text in a rectangle; a static text at a point with an alignment.
  TFlashText& AddText();
  TFlashText& AddText(const std::string& text, TSWFRGBAValue color, TFlashFont* font, const TRect& rect);
  TFlashText& AddText(const std::u16string& text, TSWFRGBAValue color, TFlashFont* font, const TRect& rect);
  TFlashText& AddText(const std::u16string& text, TSWFRGBAValue color, TFlashFont* font, std::int32_t x,
                      std::int32_t y, std::uint8_t align);
  // The same from UTF-8 (an invalid byte becomes U+FFFD).
  TFlashText& AddText(const std::string& text, TSWFRGBAValue color, TFlashFont* font, std::int32_t x,
                      std::int32_t y, std::uint8_t align);
  // A text field in a rectangle, bound to the variable varName (none when empty).
  TFlashText& AddDynamicText(const std::string& varName, const std::string& text, TSWFRGBAValue color,
                             TFlashFont* font, const TRect& rect);
  TFlashText& AddDynamicText(const std::string& varName, const std::u16string& text, TSWFRGBAValue color,
                             TFlashFont* font, const TRect& rect);

  // ---- shapes (movie/FlashShape.h). Coordinates are in the movie's units; the bounds are the
  // figure's nominal box. Each returns the new shape, numbered and in the timeline and Shapes().
  TFlashShape& AddShape(std::unique_ptr<TFlashShape> shape = nullptr);
  TFlashShape& AddRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  TFlashShape& AddRectangle(const TRect& r) { return AddRectangle(r.Left, r.Top, r.Right, r.Bottom); }
  TFlashShape& AddRoundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                            std::int32_t radius);
  TFlashShape& AddEllipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  TFlashShape& AddEllipse(const TRect& r) { return AddEllipse(r.Left, r.Top, r.Right, r.Bottom); }
  TFlashShape& AddCircle(std::int32_t x, std::int32_t y, std::int32_t radius);
  // An open line (no fill): pen at (x1, y1), a line to (x2, y2).
  TFlashShape& AddLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  // Tips at radius r1, the points between at r2 (control points of the curves when curved).
  TFlashShape& AddStar(std::int32_t x, std::int32_t y, std::int32_t r1, std::int32_t r2, std::uint16_t points,
                       bool curved = false);
  // Cubic curve from p0 through the controls p1, p2 to p3, approximated in 4 parts.
  TFlashShape& AddCubicBezier(const TEdgePoint& p0, const TEdgePoint& p1, const TEdgePoint& p2, const TEdgePoint& p3);

  // ---- morph shapes (movie/FlashMorphShape.h): a new one (owned by the movie when none is given),
  // numbered and in the timeline and MorphShapes().
  TFlashMorphShape& AddMorphShape(std::unique_ptr<TFlashMorphShape> shape = nullptr);

  // ---- sprites and buttons (movie/FlashSprite.h): numbered, in the timeline and in Sprites() or
  // Buttons().
  TFlashSprite& AddSprite(std::unique_ptr<TFlashSprite> sprite = nullptr);
  TFlashButton& AddButton(bool advanced = true, bool trackAsMenu = false);

  // ---- external movies (movie/FlashExternalMovie.h)
  // Imports the characters (and, as importType says, the frames) of a SWF file: 0 root, 1 resource,
  // 2 no-frame root, 3 sprite. The external movie takes the next ID (for a sprite import, the
  // sprite's). With renumber its characters get the IDs after it (after the sprite's), so that
  // none meets a character of this movie; without, they keep theirs and the movie's later
  // characters are numbered above them. A root import adds the file's frames to the frame count.
  // Throws ESWFFormatError for a file that is not a SWF file or is damaged, leaving the movie as
  // it was.
  TFlashExternalMovie& AddExternalMovie(const std::string& fileName, std::uint8_t importType, bool renumber = true);
  TFlashExternalMovie& AddExternalMovie(std::unique_ptr<TFlashExternalMovie> movie, std::uint8_t importType,
                                        bool renumber = true);

  // ---- placements (movie/FlashPlaceObject.h)
  // Defaults of the filters placements add; created on first access.
  TFlashFilterSettings& FilterSettings();
  // A placement of the character at the depth (no character: one that changes what stands there),
  // appended to the timeline; raises MaxDepth.
  TFlashPlaceObject& PlaceObject(TFlashVisualObject* visual, std::uint16_t depth);
  TFlashPlaceObject& PlaceObject(TFlashVisualObject& visual, std::uint16_t depth) { return PlaceObject(&visual, depth); }
  TFlashPlaceObject& PlaceObject(std::uint16_t depth) { return PlaceObject(nullptr, depth); }
  // An image loaded from a JPEG, BMP or PNG file (defined with the image builder).
  TFlashImage& AddImage(const std::string& fileName);
  // A rectangle of the image's size (in the movie's units) filled with the image; fitted by
  // default, so that the whole picture covers the rectangle once.
  TFlashShape& AddShapeImage(TFlashImage& image, std::uint8_t mode = 1, double scaleX = 1, double scaleY = 1);
  // The same for an image loaded from a JPEG, BMP or PNG file (added to the movie first).
  TFlashShape& AddShapeImage(const std::string& fileName, std::uint8_t mode = 1, double scaleX = 1,
                             double scaleY = 1);

  // ---- sound and video (movie/FlashSound.h, movie/FlashVideo.h)
  // A sound loaded from a WAV or MP3 file.
  TFlashSound& AddSound(const std::string& fileName);
  // A StartSound tag for the sound character, added to the timeline, for further settings.
  TSWFStartSound& StartSound(std::uint16_t soundId);
  // The streaming sound of the main timeline, created on first use (looping); load a file into
  // it. Its head is written at the start of the movie and a block before every ShowFrame from
  // its StartFrame on.
  TFlashSound& BackgroundSound();
  bool HasBackgroundSound() const { return backgroundSound_ != nullptr; }
  // A video loaded from an FLV file.
  TFlashVideo& AddVideo(const std::string& fileName);
  // Shows the video at the depth from the current frame on, one video frame per movie frame.
  // Throws std::logic_error for a video without frames.
  TFlashPlaceVideo& PlaceVideo(TFlashVideo& video, std::uint16_t depth);

  // ---- timeline
  // Puts the object into the timeline (appended, or inserted as AddObjectMode says); returns it.
  template <class T>
  T* AddObject(std::unique_ptr<T> object) {
    T* p = object.get();
    InsertObject(std::move(object));
    return p;
  }
  const std::vector<std::unique_ptr<TBasedSWFObject>>& ObjectList() const { return objects_; }

  // Label of the frame being built, written as a FrameLabel tag by ShowFrame.
  std::string FrameLabel;
  // Script of the frame being built; ShowFrame moves it into the timeline.
  TBasedSWFObject* FrameActions() const { return frameActions_.get(); }
  void SetFrameActions(std::unique_ptr<TBasedSWFObject> actions) { frameActions_ = std::move(actions); }

  // Ends the frame: the pending label and script, then `count` ShowFrame tags (0 counts as 1).
  void ShowFrame(std::uint16_t count = 1);
  // Removes what stands at the depth: RemoveObject with the character's ID when one is given,
  // else RemoveObject2.
  TSWFObject& RemoveObject(std::uint16_t depth, const TFlashIDObject* character = nullptr);
  // Highest depth given to a placement so far.
  std::uint16_t MaxDepth() const { return maxDepth_; }
  void RaiseMaxDepth(std::uint16_t depth) {
    if (depth > maxDepth_) maxDepth_ = depth;
  }
  // Header frame count minus 1 after the last ShowFrame.
  std::int32_t CurrentFrame() const { return currentFrame_; }

  // Index in the timeline of the frame-th ShowFrame (from 1); 0 for frame 0 or an empty timeline;
  // the last index when there are fewer ShowFrames.
  int FrameIndex(int frame) override;
  // Moves image, sound and font definitions of frames StartFrom..EndFrom (counted from 0; EndFrom -1
  // means the last frame) to the start of frame ToFrame, keeping their order.
  void MoveResource(int toFrame, int startFrom, int endFrom) override;
  // Moves `object` to the position of `before` when it stands after it in the timeline, so that a
  // definition is written ahead of its first user. False when nothing moved (already ahead, or
  // either object is not in the timeline).
  bool MoveAhead(const TBasedSWFObject& object, const TBasedSWFObject& before);

  // Video placements: kept beside the timeline and asked for their content at every ShowFrame.
  TFlashObject& AddPlacedVideo(std::unique_ptr<TFlashObject> placement);
  std::size_t PlacedVideoCount() const { return placedVideos_.size(); }
  TFlashObject* PlacedVideo(std::size_t index) const {
    return index < placedVideos_.size() ? placedVideos_[index].get() : nullptr;
  }

  // Back to the state after construction: empty timeline, lists and body, next ID 1, no frames,
  // depth 0, no pending label or script, no background colour, no protection. The header values
  // (frame size, rate, version, compression) and file attributes stay.
  void Clear();

  // ---- writing
  // The version MakeStream writes with: the larger of Version and what every object, the Protect
  // tag and compression need.
  std::uint8_t RequiredVersion() const;
  // Writes the body: FileAttributes and Metadata (when asked), SetBackgroundColor (when the colour
  // was touched), Protect (when asked), the timeline in order, End. The version is settled before
  // anything is written and every object is told it, so everything written agrees with the header.
  // Sets the frame count.
  void MakeStream() override;

 private:
  template <class L>
  static L& Lazy(std::unique_ptr<L>& p) {
    if (!p) p = std::make_unique<L>();
    return *p;
  }
  void AdoptCharacter(std::unique_ptr<TFlashIDObject> character);
  void InsertObject(std::unique_ptr<TBasedSWFObject> object);
  void TellVersion(TBasedSWFObject& object, std::uint8_t version);

  // Declared first so that it is destroyed last: every list below points into it.
  std::vector<std::unique_ptr<TBasedSWFObject>> objects_;
  std::vector<std::unique_ptr<TFlashObject>> placedVideos_;
  std::unique_ptr<TFlashSound> backgroundSound_;
  std::unique_ptr<TBasedSWFObject> frameActions_;
  std::unique_ptr<TSWFRGB> backgroundColor_;
  bool backgroundColorSet_ = false;
  std::unique_ptr<TSWFFileAttributes> fileAttributes_;
  std::unique_ptr<TMemoryStream> messageStream_;
  std::unique_ptr<TFlashButtonList> buttons_;
  std::unique_ptr<TFlashCanvas> canvas_;
  std::unique_ptr<TFlashFontList> fonts_;
  std::unique_ptr<TFlashImageList> images_;
  std::unique_ptr<TFlashMorphShapeList> morphShapes_;
  std::unique_ptr<TFlashShapeList> shapes_;
  std::unique_ptr<TFlashSoundList> sounds_;
  std::unique_ptr<TFlashSpriteList> sprites_;
  std::unique_ptr<TFlashTextList> texts_;
  std::unique_ptr<TFlashVideoList> videos_;
  std::unique_ptr<std::map<std::string, std::uint32_t>> idNames_;
  std::unique_ptr<TFlashFilterSettings> filterSettings_;
  bool correctImageFill_ = true;
  std::uint32_t nextCharacterId_ = 1;
  std::uint16_t maxDepth_ = 0;
  std::int32_t currentFrame_ = 0;
};

}  // namespace glint
