/*
 * Builds the placement tag that puts a character on the display list and chooses how it is
 * written: PlaceObject2 (code 26), or PlaceObject3 (code 70) when a blend mode above 1, a filter
 * list or bitmap caching is set. Translations are scaled by the owner movie's coordinate factor
 * into 32-bit twips, so the setters that need that factor throw for a placement with no movie.
 * Each filter kind is created once per placement and seeded from the movie's filter settings.
 * TFlashMovie::PlaceObject adds placements to the movie's object list, and CheckPlacements walks
 * that list in order, using ShowFrame and remove tags to track what stands at each depth in each
 * frame.
 */
#include "movie/FlashPlaceObject.h"

#include <climits>
#include <initializer_list>
#include <map>
#include <string>
#include <numbers>
#include <utility>
#include <stdexcept>

#include "movie/FlashMovie.h"
#include "movie/FlashVisualObject.h"
#include "swf/tags/TagTable.h"

namespace glint {

namespace {

constexpr float kDegToRad = static_cast<float>(std::numbers::pi / 180.0);

// The clip events that have no bit in the 16-bit event flags of SWF 5.
constexpr std::uint32_t kClipEventsOfVersion6 = ~0xFFFFu;

// The part every blurring filter takes from the settings.
void CopyBlur(TSWFBlurFilter& f, const TFlashFilterSettings& s) {
  f.BlurX = static_cast<float>(s.BlurX);
  f.BlurY = static_cast<float>(s.BlurY);
  // Quality 0, 1, 2 gives 1, 2, 3 passes.
  f.Passes = static_cast<std::uint8_t>(s.Quality + 1);
}

void CopyShadow(TSWFShadowFilter& f, const TFlashFilterSettings& s) {
  CopyBlur(f, s);
  // The angle is given in degrees and stored in radians, so 45 becomes about 0.785; a Strength of
  // 100 percent becomes 1.0.
  f.Angle = s.Angle * kDegToRad;
  f.Distance = static_cast<float>(s.Distance);
  f.Strength = s.Strength / 100.0f;
  f.InnerShadow = s.Inner;
  f.Knockout = s.Knockout;
  f.CompositeSource = !s.HideObject;
}

// A coordinate times its unit factor (plus an offset), in twips.
std::int32_t Twips(std::int64_t v, std::int64_t factor, std::int64_t offset = 0) {
  // The arithmetic is done in 64 bits so the product cannot overflow before the range check; with
  // a factor of 20, a value of 200000000 gives 4000000000, which is above INT32_MAX and throws.
  const std::int64_t t = v * factor + offset;
  if (t > INT32_MAX || t < INT32_MIN) throw ESWFRangeError("placement translation beyond the 32-bit twips range");
  return static_cast<std::int32_t>(t);
}

}  // namespace

TFlashFilterSettings::TFlashFilterSettings() {
  ShadowColor.SetRGBA(0xFF000000);
  HighlightColor.SetRGBA(0xFFFFFFFF);
}

TFlashPlaceObject::TFlashPlaceObject(TFlashMovie* owner, TFlashVisualObject* visual, std::uint16_t depth)
    : TFlashObject(owner), visual_(visual), placeTag_(std::make_unique<TSWFPlaceObject3>()) {
  placeTag_->Depth = depth;
  // The tag keeps a copy of the visual's ID taken at construction; without a visual, the tag names
  // no character.
  if (visual) placeTag_->SetCharacterId(visual->GetCharacterId());
}

TFlashPlaceObject::~TFlashPlaceObject() = default;

void TFlashPlaceObject::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashPlaceObject*>(&source);
  // Unlike TFlashIDObject::Assign, which ignores a source of the wrong kind, this throws.
  if (!s) throw std::invalid_argument("TFlashPlaceObject::Assign: the source is not a placement");
  if (!Owner()) SetOwner(s->Owner());
  // Only the tag content is copied; this placement keeps its own visual_ pointer.
  placeTag_->Assign(*s->placeTag_);
}

bool TFlashPlaceObject::WritesPlaceObject3() const {
  return placeTag_->BlendMode > 1 || placeTag_->HasFilterList || placeTag_->CacheAsBitmap;
}

std::uint8_t TFlashPlaceObject::MinVersion() const {
  if (WritesPlaceObject3()) return 8;
  // Without clip actions, PlaceObject2 is enough for version 3.
  if (!placeTag_->HasClipActions) return 3;
  std::uint32_t events = 0;
  if (auto* clip = placeTag_->FindClipActions()) {
    events = clip->AllEventFlags;
    // Collects the flags of the whole clip-action block together with every record's flags.
    for (const auto& r : clip->Records) events |= r->EventFlags;
  }
  // Any bit above the low 16 needs SWF 6; for example, events 0x00010000 give 6, while 0x0001
  // gives 5.
  return (events & kClipEventsOfVersion6) ? 6 : 5;
}

void TFlashPlaceObject::WriteToStream(TBitsEngine& be) {
  const bool three = WritesPlaceObject3();
  // The flags are set again on each write, so a blend mode, filter or caching added after an
  // earlier write still picks the right tag.
  placeTag_->WriteAsPlaceObject2 = !three;
  placeTag_->TagCode = three ? 70 : 26;
  placeTag_->WriteToStream(be);
}

std::int32_t TFlashPlaceObject::CoordFactorOrThrow(const char* operation) const {
  if (!Owner())
    throw std::logic_error(std::string(operation) + ": the placement belongs to no movie, so its units are unknown");
  return Owner()->CoordFactor();
}

void TFlashPlaceObject::SetTranslate(std::int32_t x, std::int32_t y) {
  // The factor is fetched first, so a placement with no movie throws even for (0, 0).
  const std::int32_t f = CoordFactorOrThrow("SetTranslate");
  // For a placement with no matrix and no move flag, (0, 0) adds nothing. A move still gets a (0,
  // 0) matrix, because a move without one keeps the character's earlier position.
  if (x == 0 && y == 0 && !placeTag_->HasMatrix && !placeTag_->RemoveDepth) return;
  placeTag_->Matrix().SetTranslate(Twips(x, f), Twips(y, f));
}

void TFlashPlaceObject::SetPosition(std::int32_t x, std::int32_t y) {
  const std::int32_t f = CoordFactorOrThrow("SetPosition");
  if (x == 0 && y == 0 && !placeTag_->HasMatrix && !placeTag_->RemoveDepth) return;
  // The offsets are added after scaling, so they are already in twips; for example, x = 10 with
  // factor 20 and OffsetX = -15 gives 185.
  const std::int32_t dx = visual_ ? visual_->OffsetX : 0, dy = visual_ ? visual_->OffsetY : 0;
  placeTag_->Matrix().SetTranslate(Twips(x, f, dx), Twips(y, f, dy));
}

void TFlashPlaceObject::SetTranslateY(std::int32_t y) {
  // The factor is taken from the visual first, then from the movie, then 1. Unlike the other
  // setters this never throws, and it always creates the matrix, even for 0.
  const std::int32_t f = visual_ ? visual_->UnitFactor() : Owner() ? Owner()->CoordFactor() : 1;
  placeTag_->Matrix().TranslateY = Twips(y, f);
}

void TFlashPlaceObject::SetBlendMode(std::uint8_t mode) {
  placeTag_->BlendMode = mode;
  // A mode of 0 or 1 stores the value without setting HasBlendMode, which keeps the placement a
  // PlaceObject2.
  if (mode > 1) placeTag_->HasBlendMode = true;
}

TSWFFilter* TFlashPlaceObject::FindFilter(std::uint8_t filterID) { return placeTag_->Filters().FindFilter(filterID); }

// The movie creates its settings on first use; a placement with no movie has none.
TFlashFilterSettings* TFlashPlaceObject::Settings() const { return Owner() ? &Owner()->FilterSettings() : nullptr; }

template <class F, class Copy>
F& TFlashPlaceObject::AddFilter(std::uint8_t id, Copy copy) {
  // An existing filter is returned unchanged. The static_cast relies on each filter ID being
  // created only with its own class F here.
  if (TSWFFilter* existing = FindFilter(id)) return static_cast<F&>(*existing);
  auto& f = placeTag_->Filters().Create<F>();
  // Without settings, the new filter keeps its class defaults.
  if (TFlashFilterSettings* s = Settings()) copy(f, *s);
  return f;
}

TSWFDropShadowFilter& TFlashPlaceObject::AddDropShadow() {
  return AddFilter<TSWFDropShadowFilter>(kDropShadowFilter, [](auto& f, const TFlashFilterSettings& s) {
    CopyShadow(f, s);
    f.Color.Assign(s.ShadowColor);
  });
}

TSWFBlurFilter& TFlashPlaceObject::AddBlur() {
  return AddFilter<TSWFBlurFilter>(kBlurFilter, [](auto& f, const TFlashFilterSettings& s) { CopyBlur(f, s); });
}

TSWFGlowFilter& TFlashPlaceObject::AddGlow() {
  return AddFilter<TSWFGlowFilter>(kGlowFilter, [](auto& f, const TFlashFilterSettings& s) {
    CopyBlur(f, s);
    f.Color.Assign(s.HighlightColor);
    // A glow has no angle or distance, so it takes only the blur part and not the shadow part.
    f.Strength = s.Strength / 100.0f;
    f.InnerGlow = s.Inner;
    f.Knockout = s.Knockout;
    f.CompositeSource = !s.HideObject;
  });
}

TSWFBevelFilter& TFlashPlaceObject::AddBevel() {
  return AddFilter<TSWFBevelFilter>(kBevelFilter, [](auto& f, const TFlashFilterSettings& s) {
    CopyShadow(f, s);
    f.ShadowColor.Assign(s.ShadowColor);
    f.HighlightColor.Assign(s.HighlightColor);
    f.OnTop = s.OnTop;
  });
}

TSWFColorMatrixFilter& TFlashPlaceObject::AddColorMatrix() {
  // The check is made before AddFilter, because afterwards the filter always exists. Without it,
  // an existing matrix would be reset below.
  const bool existed = FindFilter(kColorMatrixFilter) != nullptr;
  auto& f = AddFilter<TSWFColorMatrixFilter>(kColorMatrixFilter, [](auto& m, const TFlashFilterSettings& s) {
    m.AdjustColor(s.Brightness, s.Contrast, s.Saturation, s.Hue);
  });
  // Without settings the matrix starts as the identity rather than all zeros (which blanks the
  // placement).
  if (!existed && !Settings()) f.ResetMatrix();
  return f;
}

namespace {

// Gradient filters: the shadow part from the settings, then the colours given as (colour, ratio).
void CopyGradient(TSWFGradientGlowFilter& f, const TFlashFilterSettings& s,
                  std::initializer_list<std::pair<TSWFRGBAValue, std::uint8_t>> colors) {
  CopyShadow(f, s);
  f.OnTop = s.OnTop;
  // GradientColor and GradientRatio are indexed from 1 here; the ratios 0 to 255 place each colour
  // along the gradient.
  f.NumColors = static_cast<std::uint8_t>(colors.size());
  int i = 1;
  for (auto [color, ratio] : colors) {
    f.GradientColor(i).SetRGBA(color);
    f.GradientRatio(i) = ratio;
    ++i;
  }
}

}  // namespace

TSWFGradientGlowFilter& TFlashPlaceObject::AddGradientGlow() {
  return AddFilter<TSWFGradientGlowFilter>(kGradientGlowFilter, [](auto& f, const TFlashFilterSettings& s) {
    const TSWFRGBAValue light = s.HighlightColor.GetRGBA();
    // Masking off the top byte (the alpha, as 0xFF000000 is opaque black) gives the highlight
    // fully transparent at ratio 0 and the full highlight at 255.
    CopyGradient(f, s, {{light & 0x00FFFFFF, 0}, {light, 255}});
  });
}

TSWFGradientBevelFilter& TFlashPlaceObject::AddGradientBevel() {
  return AddFilter<TSWFGradientBevelFilter>(kGradientBevelFilter, [](auto& f, const TFlashFilterSettings& s) {
    const TSWFRGBAValue light = s.HighlightColor.GetRGBA();
    // The gradient runs from the highlight at 0, through a transparent highlight at 128, to the
    // shadow colour at 255.
    CopyGradient(f, s, {{light, 0}, {light & 0x00FFFFFF, 128}, {s.ShadowColor.GetRGBA(), 255}});
  });
}

TSWFConvolutionFilter& TFlashPlaceObject::AddConvolution() {
  // A convolution filter takes nothing from the settings, so it bypasses AddFilter.
  if (TSWFFilter* existing = FindFilter(kConvolutionFilter)) return static_cast<TSWFConvolutionFilter&>(*existing);
  auto& f = placeTag_->Filters().Create<TSWFConvolutionFilter>();
  f.MatrixX = 3;
  f.MatrixY = 3;
  f.Values.assign(9, 0.0f);
  // Element 4 is the centre of the 3 x 3 kernel; a 1 there with divisor 1 leaves every pixel
  // unchanged.
  f.Values[4] = 1.0f;
  f.Divisor = 1.0f;
  return f;
}

TSWFClipActionRecord& TFlashPlaceObject::AddClipEvent(std::uint32_t events) {
  // This always appends, even when a handler for the same events already exists; ClipEventRecord
  // is the call that reuses one.
  return placeTag_->ClipActions().AddRecord(events, 0);
}

TSWFClipActionRecord* TFlashPlaceObject::ClipEventRecord(int event, bool create) {
  if (!visual_ || !visual_->IsSprite()) return nullptr;
  // The check keeps the shift below 32, where 1u << event would be undefined.
  if (event < 0 || event > 31) return nullptr;
  // For example, event 3 gives bit 0x8, so a handler for events 0x9 matches.
  const std::uint32_t bit = 1u << event;
  if (placeTag_->HasClipActions) {
    for (auto& r : placeTag_->ClipActions().Records)
      if (r->EventFlags & bit) return r.get();
  }
  return create ? &AddClipEvent(bit) : nullptr;
}

// ---- the movie's placement entry points ------------------------------------------------------

TFlashFilterSettings& TFlashMovie::FilterSettings() { return Lazy(filterSettings_); }

TFlashPlaceObject& TFlashMovie::PlaceObject(TFlashVisualObject* visual, std::uint16_t depth) {
  // A null visual is accepted; only a character of another movie is refused.
  if (visual && visual->Owner() != this)
    throw std::invalid_argument("PlaceObject: character " + std::to_string(visual->GetCharacterId()) +
                                " at depth " + std::to_string(depth) +
                                " is not a character of this movie (add it to this movie first)");
  auto* placement = AddObject(std::make_unique<TFlashPlaceObject>(this, visual, depth));
  // Without a character the placement can only change what stands at the depth.
  if (!visual) placement->SetRemoveDepth(true);
  RaiseMaxDepth(depth);
  return *placement;
}

void CheckPlacements(const TFlashMovie& movie) {
  std::map<std::uint16_t, std::uint16_t> placedThisFrame;  // depth -> character
  // Frames are counted from 1 in the error messages.
  int frame = 1;
  auto where = [&frame](std::uint16_t depth) {
    return "depth " + std::to_string(depth) + " in frame " + std::to_string(frame);
  };
  for (const auto& object : movie.ObjectList()) {
    if (auto* placement = dynamic_cast<const TFlashPlaceObject*>(object.get())) {
      const TSWFPlaceObject3& tag = placement->PlaceTag();
      if (!tag.HasCharacter && !tag.RemoveDepth)
        throw std::logic_error("the placement at " + where(tag.Depth) +
                               " neither places a character nor moves one (give it a character, or "
                               "SetRemoveDepth(true) to change what stands there)");
      // A move without a character changes only what already stands at the depth, so no further
      // checks apply.
      if (!tag.HasCharacter) continue;
      if (const TFlashVisualObject* visual = placement->Visual(); visual && visual->Owner() != &movie)
        throw std::logic_error("character " + std::to_string(tag.CharacterId) + " placed at " + where(tag.Depth) +
                               " is not a character of this movie");
      // A replacement cannot clash with what it replaces.
      if (tag.RemoveDepth) continue;  // replaces what stands there
      // emplace keeps the first entry. For example, characters 3 and 7 both placed at depth 2 in
      // frame 1 throw with an error naming 3 and 7.
      auto [it, added] = placedThisFrame.emplace(tag.Depth, tag.CharacterId);
      if (!added)
        throw std::logic_error("characters " + std::to_string(it->second) + " and " + std::to_string(tag.CharacterId) +
                               " are both placed at " + where(tag.Depth) +
                               "; players keep only the first (use another depth, or SetRemoveDepth(true) on the "
                               "second to replace the first)");
      continue;
    }
    // Level 0 marks a raw tag (builder objects report 1), so only raw tags are cast to TSWFObject
    // below.
    if (object->LibraryLevel() != 0) continue;
    const auto& tag = static_cast<const TSWFObject&>(*object);
    if (tag.TagCode == TTagCode::ShowFrame) {
      ++frame;
      // Each ShowFrame starts a new frame, so the same depth may be placed again after it.
      placedThisFrame.clear();
    } else if (auto* remove = dynamic_cast<const TSWFRemoveObject*>(&tag)) {
      // A removed depth is free, so placing a character there again in the same frame is allowed.
      placedThisFrame.erase(remove->Depth);
    } else if (auto* remove2 = dynamic_cast<const TSWFRemoveObject2*>(&tag)) {
      placedThisFrame.erase(remove2->Depth);
    }
  }
}

}  // namespace glint
