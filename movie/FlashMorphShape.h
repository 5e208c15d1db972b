// The morph shape a program builds: a start and an end shape drawn with two edge builders, morph
// fills and lines whose start and end halves are set together, and bounds set by the caller. A
// placement's ratio (0..65535) picks the blend a player draws.
//
// A player pairs the start and end edges one by one, contour by contour. When the two shapes have
// the same contours but different numbers of edges in one (a square of 4 lines and a circle of 8
// curves), writing splits the longest edges of the shorter side in halves until the counts match.
// Shapes whose contours cannot be paired (a different number of contours) are refused with an
// error naming the difference.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "movie/FlashEdges.h"
#include "movie/FlashVisualObject.h"
#include "swf/tags/MorphShapeTags.h"

namespace glint {

class TFlashImage;

class TFlashMorphShape : public TFlashVisualObject {
 public:
  static constexpr int kMaxGradientColors = 8;
  enum TImageFillMode : std::uint8_t { kImageClip = 0, kImageFit = 1, kImageTile = 2 };

  explicit TFlashMorphShape(TFlashMovie* owner = nullptr);
  ~TFlashMorphShape() override;

  void Assign(const TBasedSWFObject& source) override;
  // The tag's version; 8 with ExtendedLines.
  std::uint8_t MinVersion() const override;
  // Pairs the edges (see above), then writes DefineMorphShape, or DefineMorphShape2 with
  // ExtendedLines.
  void WriteToStream(TBitsEngine& be) override;
  void ChangeOwner() override;
  void SetCharacterId(std::uint16_t id) override;

  TSWFDefineMorphShape& MorphTag() { return *tag_; }
  TFlashEdges& StartEdges() { return *startEdges_; }
  TFlashEdges& EndEdges() { return *endEdges_; }

  // Bounds in the caller's units, with a margin of 10 twips on every side.
  void SetStartBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  void SetEndBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  std::int32_t GetStartWidth() const { return tag_->StartBounds.XMax() - tag_->StartBounds.XMin(); }
  std::int32_t GetStartHeight() const { return tag_->StartBounds.YMax() - tag_->StartBounds.YMin(); }
  std::int32_t GetEndWidth() const { return tag_->EndBounds.XMax() - tag_->EndBounds.XMin(); }
  std::int32_t GetEndHeight() const { return tag_->EndBounds.YMax() - tag_->EndBounds.YMin(); }

  // ---- styles: each added style is selected (fills as fill 0) on the first style change record
  // when there is one fill, else on the last one.
  TSWFMorphFillStyle& AddFillStyle(std::unique_ptr<TSWFMorphFillStyle> fill);
  TSWFMorphLineStyle& AddLineStyle(std::unique_ptr<TSWFMorphLineStyle> line = nullptr);
  void SetFill0Index(std::uint16_t index);
  void SetLineIndex(std::uint16_t index);
  std::uint16_t Fill0Index() const { return fill0Index_; }
  std::uint16_t LineIndex() const { return lineIndex_; }

  TSWFMorphFillStyle& SetSolidColor(TSWFRGBAValue start, TSWFRGBAValue end);
  // Colour i of n at ratio round((i - 1) / (n - 1) * 255) (one colour: ratio 0); at most 8 colours
  // are kept; there must be as many end colours as start colours (std::invalid_argument otherwise,
  // and for no colours). The gradient spans each shape's bounds, turned by its angle in degrees.
  TSWFMorphFillStyle& SetLinearGradient(const std::vector<TSWFRGBAValue>& start, const std::vector<TSWFRGBAValue>& end,
                                        float startAngle, float endAngle);
  // Centred at (x %, y %) of each shape's bounds.
  TSWFMorphFillStyle& SetRadialGradient(const std::vector<TSWFRGBAValue>& start, const std::vector<TSWFRGBAValue>& end,
                                        std::uint8_t startX, std::uint8_t startY, std::uint8_t endX, std::uint8_t endY);
  // Bitmap fill of an image of the movie: clip or tile at the scales, or fit to each shape's
  // bounds. The image is moved ahead of the morph shape in the timeline when it stands after it.
  TSWFMorphFillStyle& SetImageFill(TFlashImage& image, TImageFillMode mode, double startScaleX = 1,
                                   double startScaleY = 1, double endScaleX = 1, double endScaleY = 1);
  // Widths in the caller's units.
  TSWFMorphLineStyle& SetLineStyle(std::uint16_t startWidth, std::uint16_t endWidth, TSWFRGBAValue startColor,
                                   TSWFRGBAValue endColor);

  // Makes the start and end edges pairable (see above); throws ESWFRangeError when they cannot be.
  void PairEdges();

  // Written as DefineMorphShape2 (line caps, joins and scaling flags; SWF 8).
  bool ExtendedLines = false;

 private:
  TSWFStyleChangeRecord* StyleTarget();
  void Bounds(TSWFRect& rect, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) const;

  std::unique_ptr<TSWFDefineMorphShape> tag_;
  std::unique_ptr<TFlashEdges> startEdges_, endEdges_;
  std::uint16_t fill0Index_ = 0, lineIndex_ = 0;
};

}  // namespace glint
