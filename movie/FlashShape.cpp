/*
 * Implements the shape: the style setters append fill and line styles and select them on a style
 * change record, or hold the index and the gradient fit back until the drawing and its bounds
 * exist. WriteToStream first runs FinishDrawing to apply what was held back. It then picks the tag
 * kind, builds the dashed outline when one is asked for, and lends the shape's own style and
 * record lists to the tag only while the tag writes. The movie factories at the end create a
 * shape, set its bounds in the caller's units and draw its outline through the edge builder.
 */
#include "movie/FlashShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "movie/FlashImage.h"
#include "movie/FlashMovie.h"

namespace glint {

namespace {


// Lends a style or record list to a temporary tag and takes it back when the tag is done, also when
// writing throws. Entries the tag appended to the borrowed list are dropped on return.
template <class List>
class TLend {
 public:
  // size_ is taken before the swap, so it is the owner's length; after the swap borrower_ holds
  // the owner's entries.
  TLend(List& owner, List& borrower) : owner_(owner), borrower_(borrower), size_(owner.size()) {
    std::swap(owner_, borrower_);
  }
  ~TLend() {
    // Cutting back before swapping returns the owner's list at its lent length; e.g. 2 line styles
    // plus an appended gap style (3) are cut to 2, which destroys the gap style.
    borrower_.resize(size_);
    std::swap(owner_, borrower_);
  }
  TLend(const TLend&) = delete;
  TLend& operator=(const TLend&) = delete;

 private:
  List& owner_;
  List& borrower_;
  std::size_t size_;
};

}  // namespace

// ---- TFlashLineStyle ------------------------------------------------------------------------

bool TFlashLineStyle::IsDashed() const {
  // Any nonzero entry makes the line dashed; an empty pattern or one of zeros only gives false.
  return std::any_of(items_.begin(), items_.end(), [](std::uint8_t v) { return v != 0; });
}

// ---- TFlashShape ----------------------------------------------------------------------------

TFlashShape::TFlashShape(TFlashMovie* owner) : TFlashVisualObject(owner) {
  // The builder appends to listEdges_, so drawing through Edges() fills the shape's own record
  // list.
  edges_ = std::make_unique<TFlashEdges>(listEdges_);
  edges_->Owner = owner;
}

TFlashShape::~TFlashShape() = default;

// Keeps the edge builder's owner in step with the shape's.
void TFlashShape::ChangeOwner() {
  if (edges_) edges_->Owner = Owner();
}

// Only the selected indexes and HasAlpha are copied; styles, records, held-back indexes and
// pending fits stay as they are.
void TFlashShape::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  if (auto* s = dynamic_cast<const TFlashShape*>(&source)) {
    fill0Index_ = s->fill0Index_;
    fill1Index_ = s->fill1Index_;
    lineIndex_ = s->lineIndex_;
    HasAlpha = s->HasAlpha;
  }
}

// The gap colour matters only for opaque gaps of a dashed line; the default opaque black needs no
// alpha.
bool TFlashShape::GapsNeedAlpha() const {
  return DashedLine && !TransparentGaps && gapColor_ && gapColor_->A() < 255;
}

// ExtendedLines wins over alpha, since DefineShape4 always carries alpha.
std::uint8_t TFlashShape::MinVersion() const {
  if (ExtendedLines) return 8;
  return (HasAlpha || GapsNeedAlpha()) ? 3 : 2;
}

void TFlashShape::CalcBounds() { Bounds.SetRect(edges_->GetBounds()); }

void TFlashShape::SetShapeBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  // f is 64-bit, so v * f is computed without overflow before the range check; e.g. v = 200000000
  // with f = 20 gives 4000000000 twips and throws.
  const std::int64_t f = UnitFactor();
  auto twips = [f](std::int32_t v) {
    std::int64_t t = v * f;
    if (t > INT32_MAX || t < INT32_MIN) throw ESWFRangeError("shape bounds beyond the 32-bit twips range");
    return static_cast<std::int32_t>(t);
  };
  Bounds.SetRect({twips(left), twips(top), twips(right), twips(bottom)});
}

// With StylesToLastRecord the list is searched from the end; otherwise only a style change record
// in first place counts, and anything else yields nullptr.
TSWFStyleChangeRecord* TFlashShape::StyleTarget() {
  if (StylesToLastRecord) {
    for (auto it = listEdges_.rbegin(); it != listEdges_.rend(); ++it)
      if ((*it)->ShapeRecType == kStyleChangeRecord) return static_cast<TSWFStyleChangeRecord*>(it->get());
    return nullptr;
  }
  if (!listEdges_.empty() && listEdges_.front()->ShapeRecType == kStyleChangeRecord)
    return static_cast<TSWFStyleChangeRecord*>(listEdges_.front().get());
  return nullptr;
}

// With a target the index is stored and written to the record at once; without one it reads 0 and
// is remembered for FinishDrawing. The same scheme holds for the two setters below.
void TFlashShape::SetFill0Index(std::uint16_t index) {
  auto* r = StyleTarget();
  fill0Index_ = r ? index : 0;
  wantedFill0_ = r ? 0 : index;
  if (r) r->SetFill0(index);
}

void TFlashShape::SetFill1Index(std::uint16_t index) {
  auto* r = StyleTarget();
  fill1Index_ = r ? index : 0;
  wantedFill1_ = r ? 0 : index;
  if (r) r->SetFill1(index);
}

void TFlashShape::SetLineIndex(std::uint16_t index) {
  auto* r = StyleTarget();
  lineIndex_ = r ? index : 0;
  wantedLine_ = r ? 0 : index;
  if (r) r->SetLine(index);
}

void TFlashShape::FinishDrawing() {
  // Bounds the caller set are kept; computed bounds need at least one record.
  if (BoundsEmpty() && !listEdges_.empty()) CalcBounds();
  for (const TPendingFit& p : pendingFits_) {
    // A style the caller removed or replaced meanwhile is left alone.
    if (p.Index >= fillStyles_.size() || fillStyles_[p.Index].get() != p.Fill) continue;
    // The index and pointer both matched, so this is the gradient MakeGradient built for the
    // pending fit.
    auto& fill = static_cast<TSWFGradientFill&>(*fillStyles_[p.Index]);
    if (p.Radial) FitRadial(fill, p.XCenter, p.YCenter);
    else FitLinear(fill, p.Angle);
  }
  // Held-back indexes are cleared only once a target exists; with no records yet they survive to
  // the next write. A record that already selects the style keeps its own.
  if (TSWFStyleChangeRecord* r = StyleTarget()) {
    if (wantedFill0_ && !r->StateFillStyle0) SetFill0Index(wantedFill0_);
    if (wantedFill1_ && !r->StateFillStyle1) SetFill1Index(wantedFill1_);
    if (wantedLine_ && !r->StateLineStyle) SetLineIndex(wantedLine_);
    wantedFill0_ = wantedFill1_ = wantedLine_ = 0;
  }
}

TSWFFillStyle& TFlashShape::AddFillStyle(std::unique_ptr<TSWFFillStyle> fill) {
  // Indexes are 1-based with 0 meaning no style, so the new style's index is the list size after
  // the push: the first style gets 1. The cap keeps that index inside 16 bits.
  if (!fill) throw std::invalid_argument("AddFillStyle: no fill style given");
  if (fillStyles_.size() >= 0xFFFF) throw ESWFRangeError("a shape holds at most 65535 fill styles");
  fillStyles_.push_back(std::move(fill));
  SetFill1Index(static_cast<std::uint16_t>(fillStyles_.size()));
  return *fillStyles_.back();
}

TSWFLineStyle& TFlashShape::AddLineStyle(std::unique_ptr<TSWFLineStyle> line) {
  // A null argument gets a default line style rather than throwing.
  if (!line) line = std::make_unique<TSWFLineStyle>();
  if (lineStyles_.size() >= 0xFFFF) throw ESWFRangeError("a shape holds at most 65535 line styles");
  lineStyles_.push_back(std::move(line));
  SetLineIndex(static_cast<std::uint16_t>(lineStyles_.size()));
  return *lineStyles_.back();
}

TSWFColorFill& TFlashShape::SetSolidColor(TSWFRGBAValue rgba) {
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.SetRGBA(rgba);
  // Alpha is tested on the colour as given, so any value whose top byte is not 0xFF switches the
  // shape to an alpha-capable tag.
  NoteAlpha(rgba);
  return static_cast<TSWFColorFill&>(AddFillStyle(std::move(fill)));
}

TSWFColorFill& TFlashShape::SetSolidColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return SetSolidColor(MakeSWFRGBA(r, g, b, a));
}

std::unique_ptr<TSWFGradientFill> TFlashShape::MakeGradient(std::uint8_t type, const std::vector<TSWFRGBAValue>& colors,
                                                            int maxColors) {
  if (colors.empty()) throw std::invalid_argument("a gradient needs at least one colour");
  auto fill = std::make_unique<TSWFGradientFill>();
  fill->FillStyleType = type;
  // The record count is a 4-bit field (and radial gradients keep 8 colours): extra colours are
  // left out. One colour gives a single record at ratio 0, which players draw as a plain colour.
  const int n = std::min<int>(static_cast<int>(colors.size()), maxColors);
  for (int i = 0; i < n; ++i) {
    // Ratios are spread evenly over 0..255; for 3 colours they are 0, 127.5 and 255 before
    // RoundToTwips.
    const double ratio = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1) * 255.0;
    const TSWFRGBAValue c = colors[static_cast<std::size_t>(i)];
    fill->AddGradient(static_cast<std::uint8_t>(RoundToTwips(ratio)), c);
    NoteAlpha(c);
  }
  return fill;
}

void TFlashShape::FitLinear(TSWFGradientFill& fill, float angle) const {
  const double w = GetWidth(true), h = GetHeight(true);
  // The gradient square is 32768 twips wide, so w / 32768 stretches it over the bounds. At angle 0
  // the skews are 0; at 90 degrees the scales become 0 and the skews carry the size, turning the
  // square.
  const double a = angle * std::numbers::pi / 180.0;
  fill.Matrix.SetScale(std::cos(a) * w / 32768.0, std::cos(a) * h / 32768.0);
  fill.Matrix.SetSkew(std::sin(a) * w / 32768.0, -std::sin(a) * h / 32768.0);
  // The gradient is centred on the middle of the bounds.
  fill.Matrix.SetTranslate(Bounds.XMin() + GetWidth(true) / 2, Bounds.YMin() + GetHeight(true) / 2);
}

void TFlashShape::FitRadial(TSWFGradientFill& fill, std::uint8_t xCenter, std::uint8_t yCenter) const {
  const double w = GetWidth(true), h = GetHeight(true);
  fill.Matrix.SetScale(w / 32768.0, h / 32768.0);
  // The centre lies xCenter percent across the bounds; e.g. w = 2000 twips and xCenter = 50 put it
  // at XMin + 1000.
  fill.Matrix.SetTranslate(Bounds.XMin() + RoundToTwips(w / 100.0 * xCenter), Bounds.YMin() + RoundToTwips(h / 100.0 * yCenter));
}

TSWFGradientFill& TFlashShape::SetLinearGradient(const std::vector<TSWFRGBAValue>& colors, float angle) {
  auto fill = MakeGradient(0x10, colors, kMaxLinearColors);
  // The recorded index is the size before AddFillStyle, which is the position the style takes in
  // the list.
  if (BoundsEmpty()) pendingFits_.push_back({fillStyles_.size(), fill.get(), false, angle, 0, 0});
  else FitLinear(*fill, angle);
  return static_cast<TSWFGradientFill&>(AddFillStyle(std::move(fill)));
}

TSWFGradientFill& TFlashShape::SetLinearGradient(TSWFRGBAValue color1, TSWFRGBAValue color2, float angle) {
  return SetLinearGradient(std::vector<TSWFRGBAValue>{color1, color2}, angle);
}

TSWFGradientFill& TFlashShape::SetRadialGradient(const std::vector<TSWFRGBAValue>& colors, std::uint8_t xCenter,
                                                 std::uint8_t yCenter) {
  auto fill = MakeGradient(0x12, colors, kMaxRadialColors);
  if (BoundsEmpty()) pendingFits_.push_back({fillStyles_.size(), fill.get(), true, 0, xCenter, yCenter});
  else FitRadial(*fill, xCenter, yCenter);
  return static_cast<TSWFGradientFill&>(AddFillStyle(std::move(fill)));
}

TSWFGradientFill& TFlashShape::SetRadialGradient(TSWFRGBAValue color1, TSWFRGBAValue color2, std::uint8_t xCenter,
                                                 std::uint8_t yCenter) {
  return SetRadialGradient(std::vector<TSWFRGBAValue>{color1, color2}, xCenter, yCenter);
}

TSWFImageFill& TFlashShape::SetImageFill(std::uint16_t bitmapId, std::int32_t imageWidth, std::int32_t imageHeight,
                                         TImageFillMode mode, double scaleX, double scaleY) {
  auto fill = std::make_unique<TSWFImageFill>();
  fill->BitmapId = bitmapId;
  // Movies made for players before version 8 shift bitmap fills by a few twips and stretch them a
  // little, so that the image edges meet the shape edges there.
  const bool correct = Owner() && Owner()->CorrectImageFill();
  // c shifts the fill up and left by 5 twips and d adds a small stretch to the fit scale, only
  // when the movie asks for the correction.
  const std::int32_t c = correct ? 5 : 0;
  const double d = correct ? 15.0 / 4096.0 : 0.0;
  switch (mode) {
    case kImageFit: {
      if (imageWidth <= 0 || imageHeight <= 0)
        throw std::invalid_argument("SetImageFill: fitting needs the image size");
      fill->FillStyleType = 0x41;
      // Fit maps the image's pixels onto the bounds in twips; e.g. bounds 4000 twips wide and an
      // image 200 pixels wide give a scale of 20, plus d. The scale is capped at 16383.
      const double sx = std::min(16383.0, GetWidth(true) / static_cast<double>(imageWidth) + d);
      const double sy = std::min(16383.0, GetHeight(true) / static_cast<double>(imageHeight) + d);
      fill->Matrix.SetScale(sx, sy);
      break;
    }
    case kImageTile:
      fill->FillStyleType = 0x40;
      // A bitmap pixel spans 20 twips, so the caller's factors are multiplied by 20. Type 0x40
      // repeats the image, while 0x41 clips it.
      fill->Matrix.SetScale(scaleX * 20, scaleY * 20);
      break;
    case kImageClip:
    default:
      fill->FillStyleType = 0x41;
      fill->Matrix.SetScale(scaleX * 20, scaleY * 20);
      break;
  }
  fill->Matrix.SetTranslate(Bounds.XMin() - c, Bounds.YMin() - c);
  return static_cast<TSWFImageFill&>(AddFillStyle(std::move(fill)));
}

TSWFImageFill& TFlashShape::SetImageFill(TFlashImage& image, TImageFillMode mode, double scaleX, double scaleY) {
  TSWFImageFill& fill = SetImageFill(image.GetCharacterId(), image.Width(), image.Height(), mode, scaleX, scaleY);
  // The fill is made first; the movie then reorders the image ahead of this shape when needed.
  if (Owner()) Owner()->MoveAhead(image, *this);
  return fill;
}

TSWFLineStyle& TFlashShape::SetLineStyle(std::uint16_t width, TSWFRGBAValue rgba) {
  // Widened to 64 bits before the check; e.g. 4000 units at a factor of 20 give 80000 twips and
  // throw.
  const std::int64_t twips = std::int64_t{width} * UnitFactor();
  if (twips > 0xFFFF) throw ESWFRangeError("line width beyond 65535 twips");
  auto line = std::make_unique<TSWFLineStyle>();
  line->Width = static_cast<std::uint16_t>(twips);
  line->Color.SetRGBA(rgba);
  NoteAlpha(rgba);
  return AddLineStyle(std::move(line));
}

TFlashLineStyle& TFlashShape::GetLineDash() {
  // Even a read through this call turns DashedLine on.
  DashedLine = true;
  if (!lineDash_) lineDash_ = std::make_unique<TFlashLineStyle>();
  return *lineDash_;
}

TSWFRGBA& TFlashShape::GetGapColor() {
  // Any access, even a read, switches gaps to coloured.
  TransparentGaps = false;
  if (!gapColor_) {
    gapColor_ = std::make_unique<TSWFRGBA>(true);
    gapColor_->SetRGBA(0xFF000000);  // opaque black until set
  }
  return *gapColor_;
}

// ---- writing --------------------------------------------------------------------------------

void TFlashShape::WriteToStream(TBitsEngine& be) {
  // Bounds, gradient fits and held-back indexes must be final before the tag copies the bounds and
  // lends the lists.
  FinishDrawing();
  std::uint16_t widest = 0;
  for (const auto& l : lineStyles_) widest = std::max(widest, l->Width);

  std::unique_ptr<TSWFDefineShape> tag;
  if (ExtendedLines) {
    auto shape4 = std::make_unique<TSWFDefineShape4>();
    // DefineShape4 needs LINESTYLE2 records, so its line styles are converted copies with alpha
    // forced on; these copies are why the shape's line list is not lent.
    for (const auto& l : lineStyles_) {
      auto l2 = std::make_unique<TSWFLineStyle2>();
      l2->Assign(*l);
      l2->Color.SetHasAlpha(true);
      l2->Color.SetRGBA(l->Color.GetRGBA());
      shape4->LineStyles.push_back(std::move(l2));
    }
    shape4->EdgeBounds.Assign(Bounds);
    tag = std::move(shape4);
  } else {
    tag = std::make_unique<TSWFDefineShape3>();
    tag->HasAlpha = HasAlpha || GapsNeedAlpha();
    // Tag code 22 is DefineShape2 and 32 is DefineShape3, so alpha alone picks the larger tag.
    tag->TagCode = tag->HasAlpha ? 32 : 22;
  }
  tag->CharacterId = GetCharacterId();
  // Shape bounds grow by half the widest line on each side; e.g. a widest line of 40 twips adds
  // 20. The EdgeBounds of DefineShape4 stay unexpanded.
  const std::int32_t grow = widest / 2;
  tag->ShapeBounds.SetRect({Bounds.XMin() - grow, Bounds.YMin() - grow, Bounds.XMax() + grow, Bounds.YMax() + grow});

  // The dashed outline is made first, while the shape's own lists are in place.
  const bool dashed = DashedLine && !lineStyles_.empty() && lineDash_ && lineDash_->IsDashed();
  std::unique_ptr<TSWFLineStyle> gap;
  if (dashed) {
    std::uint16_t gapLine = 0;
    if (!TransparentGaps) {
      // The gap style goes to the tag only, so that writing leaves the shape as it was.
      if (ExtendedLines) gap = std::make_unique<TSWFLineStyle2>();
      else gap = std::make_unique<TSWFLineStyle>();
      gap->Width = lineStyles_.front()->Width;
      gap->Color.SetHasAlpha(true);
      gap->Color.SetRGBA(GetGapColor().GetRGBA());
      // The gap style is appended after the shape's styles, so its 1-based index is one past the
      // last; with 2 line styles it is 3.
      gapLine = static_cast<std::uint16_t>(lineStyles_.size() + 1);
    }
    // Dashed records go straight into the tag's own list, which is why listEdges_ is then not
    // lent.
    MakeDashedEdges(tag->Edges, gapLine);
  }

  // The tag borrows the shape's lists for the time of writing (extended lines are copies).
  TLend<TSWFFillStyleList> fills(fillStyles_, tag->FillStyles);
  std::optional<TLend<TSWFLineStyleList>> lines;
  if (!ExtendedLines) lines.emplace(lineStyles_, tag->LineStyles);
  // The gap is pushed after lending, so it lands after the lent styles at index size + 1 and TLend
  // drops it on return.
  if (gap) tag->LineStyles.push_back(std::move(gap));
  std::optional<TLend<TSWFShapeRecordList>> edges;
  if (!dashed) edges.emplace(listEdges_, tag->Edges);
  // The lends are declared after tag and so end before it, returning the lists to the shape before
  // the tag is destroyed, also when writing throws.
  tag->WriteToStream(be);
}

}  // namespace glint

// ---- the movie's shape factories ------------------------------------------------------------

namespace glint {

TFlashShape& TFlashMovie::AddShape(std::unique_ptr<TFlashShape> shape) {
  // A null argument gets a new shape owned by this movie.
  if (!shape) shape = std::make_unique<TFlashShape>(this);
  return AddCharacter(std::move(shape), &Shapes());
}

namespace {

// A shape whose bounds are the box, drawn from its top-left corner by `draw` (width, height).
template <class Draw>
TFlashShape& BoxShape(TFlashMovie& movie, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                      Draw draw) {
  TFlashShape& s = movie.AddShape();
  // Bounds are set before drawing, so gradients set later are fitted at once instead of waiting
  // for the write.
  s.SetShapeBounds(left, top, right, bottom);
  s.Edges().MoveTo(left, top);
  draw(s.Edges(), right - left, bottom - top);
  s.Edges().EndShape();
  return s;
}

}  // namespace

TFlashShape& TFlashMovie::AddRectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return BoxShape(*this, left, top, right, bottom, [](TFlashEdges& e, std::int32_t w, std::int32_t h) { e.Rectangle(w, h); });
}

TFlashShape& TFlashMovie::AddShapeImage(TFlashImage& image, std::uint8_t mode, double scaleX, double scaleY) {
  // Valid modes are 0 to 2: clip, fit and tile.
  if (mode > TFlashShape::kImageTile) throw std::invalid_argument("AddShapeImage: unknown image fill mode");
  // The rectangle has the image's pixel size in the caller's units.
  TFlashShape& s = AddRectangle(0, 0, image.Width(), image.Height());
  s.SetImageFill(image, static_cast<TFlashShape::TImageFillMode>(mode), scaleX, scaleY);
  return s;
}

TFlashShape& TFlashMovie::AddShapeImage(const std::string& fileName, std::uint8_t mode, double scaleX, double scaleY) {
  return AddShapeImage(AddImage(fileName), mode, scaleX, scaleY);
}

TFlashShape& TFlashMovie::AddRoundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                       std::int32_t radius) {
  return BoxShape(*this, left, top, right, bottom,
                  [radius](TFlashEdges& e, std::int32_t w, std::int32_t h) { e.RoundRect(w, h, radius); });
}

TFlashShape& TFlashMovie::AddEllipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return BoxShape(*this, left, top, right, bottom, [](TFlashEdges& e, std::int32_t w, std::int32_t h) { e.Ellipse(w, h); });
}

TFlashShape& TFlashMovie::AddCircle(std::int32_t x, std::int32_t y, std::int32_t radius) {
  // A circle is the ellipse in its square bounding box.
  return AddEllipse(x - radius, y - radius, x + radius, y + radius);
}

TFlashShape& TFlashMovie::AddLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  TFlashShape& s = AddShape();
  s.SetShapeBounds(x1, y1, x2, y2);
  s.Edges().MoveTo(x1, y1);
  s.Edges().LineTo(x2, y2);
  return s;
}

TFlashShape& TFlashMovie::AddStar(std::int32_t x, std::int32_t y, std::int32_t r1, std::int32_t r2,
                                  std::uint16_t points, bool curved) {
  TFlashShape& s = AddShape();
  // The larger radius bounds every point of the star, whichever radius is the outer one.
  const std::int32_t r = std::max(r1, r2);
  s.SetShapeBounds(x - r, y - r, x + r, y + r);
  s.Edges().Star(x, y, r1, r2, points, curved);
  s.Edges().EndShape();
  return s;
}

TFlashShape& TFlashMovie::AddCubicBezier(const TEdgePoint& p0, const TEdgePoint& p1, const TEdgePoint& p2,
                                         const TEdgePoint& p3) {
  TFlashShape& s = AddShape();
  // The box covers all four points, control points included; the curve lies inside their hull, so
  // it fits in the bounds.
  s.SetShapeBounds(std::min({p0.X, p1.X, p2.X, p3.X}), std::min({p0.Y, p1.Y, p2.Y, p3.Y}),
                   std::max({p0.X, p1.X, p2.X, p3.X}), std::max({p0.Y, p1.Y, p2.Y, p3.Y}));
  s.Edges().MoveTo(p0.X, p0.Y);
  s.Edges().CubicBezier(p1, p2, p3, 4);
  s.Edges().EndShape();
  return s;
}

}  // namespace glint
