// The shape a program builds: records drawn through an edge builder, fill and line styles set by a
// few colour and gradient setters, bounds, and an optionally dashed outline. It writes itself as one
// DefineShape2, DefineShape3 or DefineShape4 tag, the smallest that holds its colours and lines.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "movie/FlashEdges.h"
#include "movie/FlashVisualObject.h"
#include "swf/tags/ShapeTags.h"

namespace glint {

// A dash pattern: dash and gap lengths in pixels taken in turn (each entry is 20 twips per unit,
// whatever the movie's coordinate system). An empty pattern, or one of zeros only, draws a solid line.
class TFlashLineStyle {
 public:
  std::size_t Count() const { return items_.size(); }
  // Appends zero entries or drops entries from the end.
  void SetCount(std::size_t n) { items_.resize(n, 0); }
  std::uint8_t& Items(std::size_t index) { return items_.at(index); }
  std::uint8_t Items(std::size_t index) const { return items_.at(index); }
  void Assign(std::vector<std::uint8_t> pattern) { items_ = std::move(pattern); }
  // True when the pattern draws anything but a solid line.
  bool IsDashed() const;

 private:
  std::vector<std::uint8_t> items_;
};

class TFlashShape : public TFlashVisualObject {
 public:
  static constexpr int kMaxLinearColors = TSWFBaseGradientFill::kMaxGradients;  // 15
  static constexpr int kMaxRadialColors = 8;
  enum TImageFillMode : std::uint8_t { kImageClip = 0, kImageFit = 1, kImageTile = 2 };

  explicit TFlashShape(TFlashMovie* owner = nullptr);
  ~TFlashShape() override;

  // Copies the visual fields, the three selected style indexes and HasAlpha.
  void Assign(const TBasedSWFObject& source) override;
  // 8 with ExtendedLines, else 2, or 3 when some colour has alpha.
  std::uint8_t MinVersion() const override;
  void WriteToStream(TBitsEngine& be) override;
  void ChangeOwner() override;

  // ---- geometry
  TSWFShapeRecordList& ListEdges() { return listEdges_; }
  TFlashEdges& Edges() { return *edges_; }
  // Twips. Bounds left at (0, 0, 0, 0) are computed (CalcBounds) when the shape is written.
  TSWFRect Bounds;
  // Bounds := the box of every point of the records (control points included, line widths not).
  void CalcBounds();
  bool BoundsEmpty() const { return Bounds.XMin() == 0 && Bounds.YMin() == 0 && Bounds.XMax() == 0 && Bounds.YMax() == 0; }
  // Bounds from the caller's units.
  void SetShapeBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
  // Bounds in the caller's units (integer division).
  std::int32_t XMin() const { return Bounds.XMin() / UnitFactor(); }
  std::int32_t XMax() const { return Bounds.XMax() / UnitFactor(); }
  std::int32_t YMin() const { return Bounds.YMin() / UnitFactor(); }
  std::int32_t YMax() const { return Bounds.YMax() / UnitFactor(); }
  // In the caller's units, or twips when scaled.
  std::int32_t GetWidth(bool scaled = true) const { return (XMax() - XMin()) * (scaled ? UnitFactor() : 1); }
  std::int32_t GetHeight(bool scaled = true) const { return (YMax() - YMin()) * (scaled ? UnitFactor() : 1); }

  // ---- style selection. The target is the first record (when it is a style change) or, with
  // StylesToLastRecord, the last style change record; without a target the index reads 0 until
  // the shape is written, when the target then drawn gets it (unless it selects a style itself).
  void SetFill0Index(std::uint16_t index);
  void SetFill1Index(std::uint16_t index);
  void SetLineIndex(std::uint16_t index);
  std::uint16_t Fill0Index() const { return fill0Index_; }
  std::uint16_t Fill1Index() const { return fill1Index_; }
  std::uint16_t LineIndex() const { return lineIndex_; }
  // Appends the style and selects it as fill 1 / as the line.
  TSWFFillStyle& AddFillStyle(std::unique_ptr<TSWFFillStyle> fill);
  // No style given: a new plain line style.
  TSWFLineStyle& AddLineStyle(std::unique_ptr<TSWFLineStyle> line = nullptr);
  TSWFFillStyleList& FillStyles() { return fillStyles_; }
  TSWFLineStyleList& LineStyles() { return lineStyles_; }

  // ---- fills and lines: each adds a new style and selects it; earlier styles stay.
  TSWFColorFill& SetSolidColor(TSWFRGBAValue rgba);
  TSWFColorFill& SetSolidColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
  // Colour i at ratio round((i - 1) / (n - 1) * 255); one colour gives one record at ratio 0. At
  // most 15 colours are kept. The gradient square is turned by `angle` degrees and spans the bounds
  // (set before the bounds are, it is fitted to them when the shape is written).
  TSWFGradientFill& SetLinearGradient(const std::vector<TSWFRGBAValue>& colors, float angle);
  TSWFGradientFill& SetLinearGradient(TSWFRGBAValue color1, TSWFRGBAValue color2, float angle);
  // As the linear gradient, at most 8 colours; the circle spans the bounds and is centred at
  // (xCenter %, yCenter %) of them.
  TSWFGradientFill& SetRadialGradient(const std::vector<TSWFRGBAValue>& colors, std::uint8_t xCenter,
                                      std::uint8_t yCenter);
  TSWFGradientFill& SetRadialGradient(TSWFRGBAValue color1, TSWFRGBAValue color2, std::uint8_t xCenter,
                                      std::uint8_t yCenter);
  // Bitmap fill of the character `bitmapId` whose image is imageWidth x imageHeight pixels: clip
  // (scaled by the factors), fit (stretched over the bounds) or tile. The image side (moving the
  // image ahead of the shape in the timeline) belongs to the image builder.
  TSWFImageFill& SetImageFill(std::uint16_t bitmapId, std::int32_t imageWidth, std::int32_t imageHeight,
                              TImageFillMode mode, double scaleX = 1, double scaleY = 1);
  // Bitmap fill of an image character of the movie. When the image was added after this shape,
  // it is moved ahead of the shape in the timeline, so that the bitmap is defined before it is used.
  TSWFImageFill& SetImageFill(TFlashImage& image, TImageFillMode mode, double scaleX = 1, double scaleY = 1);
  // Width in the caller's units; ESWFRangeError when it exceeds 65535 twips.
  TSWFLineStyle& SetLineStyle(std::uint16_t width, TSWFRGBAValue rgba);

  // ---- dashes
  // The dash pattern (created on first access); sets DashedLine.
  TFlashLineStyle& GetLineDash();
  // The gap colour (created on first access, with alpha); gaps are then drawn in it.
  TSWFRGBA& GetGapColor();
  bool DashedLine = false;
  bool TransparentGaps = true;

  bool StylesToLastRecord = false;
  // Some colour of the shape has alpha below 255: written as DefineShape3.
  bool HasAlpha = false;
  // Written as DefineShape4 with LINESTYLE2 records.
  bool ExtendedLines = false;

 private:
  TSWFStyleChangeRecord* StyleTarget();
  void NoteAlpha(TSWFRGBAValue rgba) {
    if ((rgba >> 24) != 0xFF) HasAlpha = true;
  }
  std::unique_ptr<TSWFGradientFill> MakeGradient(std::uint8_t type, const std::vector<TSWFRGBAValue>& colors,
                                                 int maxColors);
  bool GapsNeedAlpha() const;
  void FitLinear(TSWFGradientFill& fill, float angle) const;
  void FitRadial(TSWFGradientFill& fill, std::uint8_t xCenter, std::uint8_t yCenter) const;
  // What the caller asked for that needs the finished drawing: bounds, gradient fits, style indexes.
  void FinishDrawing();
  // The dashed outline (with the fill drawn first without lines when the path is closed);
  // `gapLine` is the line index of coloured gaps, 0 for transparent ones.
  void MakeDashedEdges(TSWFShapeRecordList& out, std::uint16_t gapLine) const;

  TSWFShapeRecordList listEdges_;
  std::unique_ptr<TFlashEdges> edges_;
  std::unique_ptr<TFlashLineStyle> lineDash_;
  std::unique_ptr<TSWFRGBA> gapColor_;
  TSWFFillStyleList fillStyles_;
  TSWFLineStyleList lineStyles_;
  std::uint16_t fill0Index_ = 0, fill1Index_ = 0, lineIndex_ = 0;
  // Style indexes asked for while there was no record to take them.
  std::uint16_t wantedFill0_ = 0, wantedFill1_ = 0, wantedLine_ = 0;
  // Gradients set while the bounds were empty, fitted at write time.
  struct TPendingFit {
    std::size_t Index;  // in fillStyles_
    const TSWFFillStyle* Fill;
    bool Radial;
    float Angle;
    std::uint8_t XCenter, YCenter;
  };
  std::vector<TPendingFit> pendingFits_;
};

}  // namespace glint
