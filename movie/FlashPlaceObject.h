// A placement: puts a character on the display list at a depth, or changes what stands there, with
// position, scale, rotation, colour transform, blend mode, clip events and bitmap filters. New
// filters start from the movie's filter settings.
#pragma once

#include <cstdint>
#include <memory>

#include "movie/FlashObject.h"
#include "swf/tags/DisplayListTags.h"

namespace glint {

class TFlashVisualObject;

// Starting values of the filters a placement adds, kept once per movie.
struct TFlashFilterSettings {
  TFlashFilterSettings();

  float Angle = 45;  // degrees: drop shadow and bevel angle
  std::int32_t BlurX = 5, BlurY = 5;
  std::int32_t Brightness = 0, Contrast = 0;  // colour matrix inputs, -100..100
  TSWFRGBA ShadowColor{true};                 // drop shadow and bevel shadow; opaque black
  std::int32_t Distance = 5;
  bool Knockout = false;
  std::uint8_t Quality = 0;  // 0 low, 1 medium, 2 high: a new filter makes Quality + 1 passes
  TSWFRGBA HighlightColor{true};  // glow and bevel highlight; opaque white
  bool HideObject = false;        // new filters get CompositeSource = !HideObject
  std::int32_t Hue = 0;           // colour matrix input, -180..180
  bool Inner = false;             // inner glow / inner shadow of new filters
  bool OnTop = true;              // bevel OnTop
  std::int32_t Saturation = 0;    // colour matrix input, -100..100
  std::uint16_t Strength = 100;   // percent: a new filter's Strength is Strength / 100
};

class TFlashPlaceObject : public TFlashObject {
 public:
  // A placement of `visual` (none: a placement that changes what stands at the depth).
  TFlashPlaceObject(TFlashMovie* owner, TFlashVisualObject* visual, std::uint16_t depth);
  ~TFlashPlaceObject() override;

  // Takes the source's owner when this placement has none, and copies the source's tag.
  void Assign(const TBasedSWFObject& source) override;
  // 8 when written as PlaceObject3; otherwise 3, 5 with clip events, 6 with events of SWF 6.
  std::uint8_t MinVersion() const override;
  // PlaceObject2, or PlaceObject3 when a blend mode above 1, a filter list or bitmap caching is set.
  void WriteToStream(TBitsEngine& be) override;
  // The file's version decides the width of clip event flags.
  void SetSWFVersion(std::uint8_t version) override { placeTag_->SWFVersion = version; }
  bool WritesPlaceObject3() const;

  TSWFPlaceObject3& PlaceTag() { return *placeTag_; }
  const TSWFPlaceObject3& PlaceTag() const { return *placeTag_; }
  TFlashVisualObject* Visual() const { return visual_; }

  std::uint16_t GetCharacterId() const { return placeTag_->CharacterId; }
  void SetCharacterId(std::uint16_t id) { placeTag_->SetCharacterId(id); }
  std::uint16_t Depth() const { return placeTag_->Depth; }
  void SetClipDepth(std::uint16_t depth) { placeTag_->SetClipDepth(depth); }
  void SetRatio(std::uint16_t ratio) { placeTag_->SetRatio(ratio); }
  // The move flag: changes the character already at the depth (with a character: replaces it)
  // instead of placing a new one. A placement made without a character starts with it set.
  void SetRemoveDepth(bool value) { placeTag_->RemoveDepth = value; }
  void SetName(std::string name) { placeTag_->SetName(std::move(name)); }
  // Created on first access, with alpha terms.
  TSWFColorTransform& ColorTransform() { return placeTag_->ColorTransform(); }

  // Degrees; positive turns counter-clockwise on screen.
  void SetRotate(float angle) { placeTag_->Matrix().SetRotate(angle); }
  void SetScale(float x, float y) { placeTag_->Matrix().SetScale(x, y); }
  // Translation in movie units. Neither adds a matrix to an untouched placement for (0, 0).
  // SetPosition adds the character's offsets. Both need an owner movie (std::logic_error).
  void SetTranslate(std::int32_t x, std::int32_t y);
  void SetPosition(std::int32_t x, std::int32_t y);
  // Vertical translation in the character's units (the movie's without a character); X stays.
  void SetTranslateY(std::int32_t y);

  // Modes above 1 make the placement a PlaceObject3.
  void SetBlendMode(std::uint8_t mode);
  bool CacheAsBitmap() const { return placeTag_->CacheAsBitmap; }
  void SetCacheAsBitmap(bool value) { placeTag_->CacheAsBitmap = value; }

  // The first filter of that ID, or none. Creates the filter list, so the placement becomes a
  // PlaceObject3 even when no filter is added.
  TSWFFilter* FindFilter(std::uint8_t filterID);
  // Each returns the placement's filter of its kind when there is one, untouched; otherwise a new
  // filter with values from the owner movie's filter settings (class defaults without an owner).
  TSWFDropShadowFilter& AddDropShadow();
  TSWFBlurFilter& AddBlur();
  TSWFGlowFilter& AddGlow();
  TSWFBevelFilter& AddBevel();
  // The adjustment for the settings' brightness, contrast, saturation and hue.
  TSWFColorMatrixFilter& AddColorMatrix();
  // A glow from transparent to the highlight colour.
  TSWFGradientGlowFilter& AddGradientGlow();
  // Highlight, transparent, shadow.
  TSWFGradientBevelFilter& AddGradientBevel();
  // A 3 x 3 identity kernel (divisor 1) to be filled in.
  TSWFConvolutionFilter& AddConvolution();

  // A new clip event handler for the events (a list of actions to fill). Clip events are run by
  // players only for sprite instances.
  TSWFClipActionRecord& AddClipEvent(std::uint32_t events);
  // The first handler of a sprite placement whose events hold bit `event` (0..31); with `create`
  // a new handler for that event when there is none. None for placements of other characters.
  TSWFClipActionRecord* ClipEventRecord(int event, bool create);

 private:
  TFlashFilterSettings* Settings() const;
  // The placement's filter of the class, or a new one given to `copy` with the movie's settings.
  template <class F, class Copy>
  F& AddFilter(std::uint8_t id, Copy copy);
  std::int32_t CoordFactorOrThrow(const char* operation) const;

  TFlashVisualObject* visual_ = nullptr;
  std::unique_ptr<TSWFPlaceObject3> placeTag_;
};

// Checks the movie's placements before it is written, throwing std::logic_error naming the depth,
// frame and character of the first mistake: a placement that neither places a character nor
// moves one, a character placed that belongs to another movie, or two characters placed at one
// depth in one frame (players keep only the first).
void CheckPlacements(const TFlashMovie& movie);

}  // namespace glint
