/*
 * Builds a morph-shape character that a player animates from a start shape to an end shape. Fill
 * and line styles hold start and end halves, and gradient and image fills place each half within
 * StartBounds or EndBounds, so the bounds must be set before those fills are added. Adding a style
 * selects it on the style change record that StyleTarget finds. WriteToStream first runs
 * PairEdges, which edits both edge lists in place until they have the same number of contours and,
 * contour by contour, the same number of edges, splitting edges where one side has fewer. It then
 * writes the tag, or a DefineMorphShape2 copy when ExtendedLines is set.
 */
#include "movie/FlashMorphShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "movie/FlashImage.h"
#include "movie/FlashMovie.h"
#include "swf/core/SWFErrors.h"

namespace glint {

namespace {

// nearbyint follows the current rounding mode, to even by default: 127.5 gives 128 and 0.5 gives
// 0.
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// A stretch of a shape's edges that starts with a move (or, for the first one, at the origin):
// players pair the start and end shapes move by move and edge by edge.
struct TSegment {
  // False only for a first segment drawn from the origin.
  bool HasMove = false;
  std::int32_t X = 0, Y = 0;       // the move target
  std::vector<std::size_t> Edges;  // indexes of the edge records in the list
};

bool IsEdge(const TSWFShapeRecord& r) {
  return r.ShapeRecType == kStraightEdgeRecord || r.ShapeRecType == kCurvedEdgeRecord;
}

std::vector<TSegment> Segments(const TSWFShapeRecordList& list) {
  // Segment 0 exists even with no edges before the first move. For example, edge, move(5,5), edge,
  // edge gives {no move, [0]} and {move 5,5, [2,3]}; a style change without a move starts no
  // segment.
  std::vector<TSegment> out(1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i]->ShapeRecType == kStyleChangeRecord) {
      auto& sc = static_cast<const TSWFStyleChangeRecord&>(*list[i]);
      if (sc.StateMoveTo) out.push_back({true, sc.X, sc.Y, {}});
    } else if (IsEdge(*list[i])) {
      out.back().Edges.push_back(i);
    }
  }
  return out;
}

bool SaysNothing(const TSWFStyleChangeRecord& sc) {
  // True when the record changes neither position nor any style.
  return !sc.StateMoveTo && !sc.StateFillStyle0 && !sc.StateFillStyle1 && !sc.StateLineStyle && !sc.StateNewStyles;
}

// Moves that start no edges are dropped (the next move starts from anywhere), and style change
// records left with nothing to say are removed: the writer would turn them into moves.
void DropEmptyMoves(TSWFShapeRecordList& list) {
  // A value of list.size() means no move is waiting for edges.
  std::size_t pendingMove = list.size();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i]->ShapeRecType == kStyleChangeRecord) {
      auto& sc = static_cast<TSWFStyleChangeRecord&>(*list[i]);
      if (!sc.StateMoveTo) continue;
      // A second move before any edge clears the first one's flag: move A, move B, edge keeps only
      // B.
      if (pendingMove < list.size()) static_cast<TSWFStyleChangeRecord&>(*list[pendingMove]).StateMoveTo = false;
      pendingMove = i;
    } else if (IsEdge(*list[i])) {
      pendingMove = list.size();
    }
  }
  // A move at the end of the list draws nothing and is cleared too.
  if (pendingMove < list.size()) static_cast<TSWFStyleChangeRecord&>(*list[pendingMove]).StateMoveTo = false;
  // Records that only moved and lost their move are removed; records that also change styles stay.
  std::erase_if(list, [](const auto& r) {
    return r->ShapeRecType == kStyleChangeRecord && SaysNothing(static_cast<const TSWFStyleChangeRecord&>(*r));
  });
}

// For a curve, the control polygon's length is never less than the curve's own length and serves
// to rank edges.
double EdgeLength(const TSWFShapeRecord& r) {
  if (r.ShapeRecType == kStraightEdgeRecord) {
    auto& e = static_cast<const TSWFStraightEdgeRecord&>(r);
    return std::hypot(e.X, e.Y);
  }
  auto& c = static_cast<const TSWFCurvedEdgeRecord&>(r);
  return std::hypot(c.ControlX, c.ControlY) + std::hypot(c.AnchorX, c.AnchorY);
}

// Two records that draw the same edge as `r`, split at its middle.
std::pair<std::unique_ptr<TSWFShapeRecord>, std::unique_ptr<TSWFShapeRecord>> SplitEdge(const TSWFShapeRecord& r) {
  if (r.ShapeRecType == kStraightEdgeRecord) {
    auto& e = static_cast<const TSWFStraightEdgeRecord&>(r);
    // Halving with the remainder on the second half keeps the sum exact: X = 7 splits into 3 and
    // 4.
    const std::int32_t hx = e.X / 2, hy = e.Y / 2;
    return {std::make_unique<TSWFStraightEdgeRecord>(hx, hy), std::make_unique<TSWFStraightEdgeRecord>(e.X - hx, e.Y - hy)};
  }
  auto& c = static_cast<const TSWFCurvedEdgeRecord&>(r);
  // De Casteljau at t = 1/2 in absolute points from the pen: P0 = 0, C, A.
  const std::int64_t cx = c.ControlX, cy = c.ControlY, ax = cx + c.AnchorX, ay = cy + c.AnchorY;
  const std::int64_t m0x = cx / 2, m0y = cy / 2;
  const std::int64_t m1x = (cx + ax) / 2, m1y = (cy + ay) / 2;
  // Control (10,0) and anchor (0,10) give C = (10,0), A = (10,10), m0 = (5,0), m1 = (10,5), m =
  // (7,2); the halves (5,0)+(2,2) and (3,3)+(0,5) still end at (10,10) despite integer rounding.
  const std::int64_t mx = (m0x + m1x) / 2, my = (m0y + m1y) / 2;
  auto i32 = [](std::int64_t v) { return static_cast<std::int32_t>(v); };
  return {std::make_unique<TSWFCurvedEdgeRecord>(i32(m0x), i32(m0y), i32(mx - m0x), i32(my - m0y)),
          std::make_unique<TSWFCurvedEdgeRecord>(i32(m1x - mx), i32(m1y - my), i32(ax - m1x), i32(ay - m1y))};
}

// Splits the longest edges of contour `c` of `list` until it has `target` edges.
void GrowContour(TSWFShapeRecordList& list, const std::vector<std::size_t>& c, std::size_t target) {
  // Work on the contour's records alone, then put them back in place.
  const std::size_t first = c.front(), last = c.back();
  // The range first..last may hold non-edge records; they move along unchanged and are skipped
  // when the longest edge is picked.
  std::vector<std::unique_ptr<TSWFShapeRecord>> edges;
  for (std::size_t i = first; i <= last; ++i) edges.push_back(std::move(list[i]));
  std::size_t count = c.size();
  while (count < target) {
    std::size_t longest = 0;
    double best = -1;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      const auto t = edges[i]->ShapeRecType;
      if (t != kStraightEdgeRecord && t != kCurvedEdgeRecord) continue;
      const double len = EdgeLength(*edges[i]);
      // Strict > keeps the first of equal lengths. Edges of length 10 and 4 with target 3: the 10
      // splits into 5 and 5.
      if (len > best) best = len, longest = i;
    }
    auto [a, b] = SplitEdge(*edges[longest]);
    edges[longest] = std::move(a);
    edges.insert(edges.begin() + static_cast<std::ptrdiff_t>(longest) + 1, std::move(b));
    ++count;
  }
  // The list grows by target - c.size() records, so indexes after last shift; callers grow from
  // the last contour back.
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(first), list.begin() + static_cast<std::ptrdiff_t>(last) + 1);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(first), std::make_move_iterator(edges.begin()),
              std::make_move_iterator(edges.end()));
}

void CheckColors(const std::vector<TSWFRGBAValue>& start, const std::vector<TSWFRGBAValue>& end) {
  if (start.empty()) throw std::invalid_argument("a morph gradient needs at least one colour");
  // The end may have more colours than the start; the extra ones are never read.
  if (end.size() < start.size())
    throw std::invalid_argument("a morph gradient has " + std::to_string(start.size()) + " start colours but only " +
                                std::to_string(end.size()) + " end colours");
}

// Records i of n at ratio round((i - 1) / (n - 1) * 255); one colour gives one record at 0.
void FillGradient(TSWFGradientFill& g, const std::vector<TSWFRGBAValue>& colors, int n) {
  for (int i = 0; i < n; ++i) {
    // n = 3 gives ratios 0, 127.5 and 255, stored as 0, 128 and 255.
    const double ratio = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1) * 255.0;
    g.AddGradient(static_cast<std::uint8_t>(Round(ratio)), colors[static_cast<std::size_t>(i)]);
    // Each record's colour is marked as carrying alpha, as morph gradients store RGBA.
    g.GradientColor(i + 1).SetHasAlpha(true);
  }
}

}  // namespace

TFlashMorphShape::TFlashMorphShape(TFlashMovie* owner)
    : TFlashVisualObject(owner), tag_(std::make_unique<TSWFDefineMorphShape>()) {
  // The edge helpers work on the tag's own lists, so what they draw goes straight into the tag.
  startEdges_ = std::make_unique<TFlashEdges>(tag_->StartEdges);
  endEdges_ = std::make_unique<TFlashEdges>(tag_->EndEdges);
  ChangeOwner();
}

TFlashMorphShape::~TFlashMorphShape() = default;

void TFlashMorphShape::ChangeOwner() {
  startEdges_->Owner = Owner();
  endEdges_->Owner = Owner();
}

void TFlashMorphShape::SetCharacterId(std::uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  tag_->CharacterId = id;
}

void TFlashMorphShape::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  auto* s = dynamic_cast<const TFlashMorphShape*>(&source);
  if (!s) return;
  tag_->Assign(*s->tag_);
  // Set again after the tag copy, so the copy keeps its own id and not the source's.
  tag_->CharacterId = GetCharacterId();
  fill0Index_ = s->fill0Index_;
  lineIndex_ = s->lineIndex_;
  ExtendedLines = s->ExtendedLines;
}

// DefineMorphShape2 needs version 8.
std::uint8_t TFlashMorphShape::MinVersion() const { return ExtendedLines ? 8 : tag_->MinVersion(); }

void TFlashMorphShape::Bounds(TSWFRect& rect, std::int32_t left, std::int32_t top, std::int32_t right,
                              std::int32_t bottom) const {
  // Values times UnitFactor() give twips, widened by 10 twips on every side; 64-bit math lets
  // overflow be caught. Left 5 at factor 20 gives 90.
  const std::int64_t u = UnitFactor();
  auto twips = [](std::int64_t v) {
    if (v > INT32_MAX || v < INT32_MIN) throw ESWFRangeError("morph shape bounds beyond the 32-bit twips range");
    return static_cast<std::int32_t>(v);
  };
  rect.SetRect({twips(left * u - 10), twips(top * u - 10), twips(right * u + 10), twips(bottom * u + 10)});
}

void TFlashMorphShape::SetStartBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  Bounds(tag_->StartBounds, left, top, right, bottom);
}

void TFlashMorphShape::SetEndBounds(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  Bounds(tag_->EndBounds, left, top, right, bottom);
}

TSWFStyleChangeRecord* TFlashMorphShape::StyleTarget() {
  auto& edges = tag_->StartEdges;
  // With exactly one fill style the first record must be a style change; otherwise the last style
  // change record in the start edges is used.
  if (tag_->MorphFillStyles.size() == 1) {
    if (!edges.empty() && edges.front()->ShapeRecType == kStyleChangeRecord)
      return static_cast<TSWFStyleChangeRecord*>(edges.front().get());
    return nullptr;
  }
  for (auto it = edges.rbegin(); it != edges.rend(); ++it)
    if ((*it)->ShapeRecType == kStyleChangeRecord) return static_cast<TSWFStyleChangeRecord*>(it->get());
  return nullptr;
}

void TFlashMorphShape::SetFill0Index(std::uint16_t index) {
  auto* r = StyleTarget();
  // Without a target record the stored index is 0 and no record changes.
  fill0Index_ = r ? index : 0;
  if (r) r->SetFill0(index);
}

void TFlashMorphShape::SetLineIndex(std::uint16_t index) {
  auto* r = StyleTarget();
  lineIndex_ = r ? index : 0;
  if (r) r->SetLine(index);
}

TSWFMorphFillStyle& TFlashMorphShape::AddFillStyle(std::unique_ptr<TSWFMorphFillStyle> fill) {
  if (!fill) throw std::invalid_argument("AddFillStyle: no fill style given");
  // The cap keeps the count, which becomes the style index, within 16 bits.
  if (tag_->MorphFillStyles.size() >= 0xFFFF) throw ESWFRangeError("a morph shape holds at most 65535 fill styles");
  tag_->MorphFillStyles.push_back(std::move(fill));
  // Style indexes count from 1, so the first style added is selected as 1.
  SetFill0Index(static_cast<std::uint16_t>(tag_->MorphFillStyles.size()));
  return *tag_->MorphFillStyles.back();
}

TSWFMorphLineStyle& TFlashMorphShape::AddLineStyle(std::unique_ptr<TSWFMorphLineStyle> line) {
  // A null line style is replaced by a default one.
  if (!line) line = std::make_unique<TSWFMorphLineStyle>();
  if (tag_->MorphLineStyles.size() >= 0xFFFF) throw ESWFRangeError("a morph shape holds at most 65535 line styles");
  tag_->MorphLineStyles.push_back(std::move(line));
  SetLineIndex(static_cast<std::uint16_t>(tag_->MorphLineStyles.size()));
  return *tag_->MorphLineStyles.back();
}

TSWFMorphFillStyle& TFlashMorphShape::SetSolidColor(TSWFRGBAValue start, TSWFRGBAValue end) {
  auto fill = std::make_unique<TSWFMorphFillStyle>(0x00);
  // The casts rely on the type byte chosen above having made both halves colour fills.
  static_cast<TSWFColorFill&>(*fill->Start).Color.SetRGBA(start);
  static_cast<TSWFColorFill&>(*fill->End).Color.SetRGBA(end);
  return AddFillStyle(std::move(fill));
}

TSWFMorphFillStyle& TFlashMorphShape::SetLinearGradient(const std::vector<TSWFRGBAValue>& start,
                                                        const std::vector<TSWFRGBAValue>& end, float startAngle,
                                                        float endAngle) {
  CheckColors(start, end);
  // Colours past kMaxGradientColors are dropped.
  const int n = std::min<int>(static_cast<int>(start.size()), kMaxGradientColors);
  auto fill = std::make_unique<TSWFMorphFillStyle>(0x10);
  auto place = [n](TSWFFillStyle& f, const std::vector<TSWFRGBAValue>& colors, const TSWFRect& b, float angle) {
    auto& g = static_cast<TSWFGradientFill&>(f);
    FillGradient(g, colors, n);
    const double w = b.XMax() - b.XMin(), h = b.YMax() - b.YMin();
    const double a = angle * std::numbers::pi / 180.0;
    // The gradient square is 32768 units wide, so w / 32768 stretches it over the bounds while cos
    // and sin turn it. Width 3200 at angle 0 gives an x scale of about 0.098 and a centre at XMin
    // + 1600.
    g.Matrix.SetScale(std::cos(a) * w / 32768.0, std::cos(a) * h / 32768.0);
    g.Matrix.SetSkew(std::sin(a) * w / 32768.0, -std::sin(a) * h / 32768.0);
    g.Matrix.SetTranslate(b.XMin() + static_cast<std::int32_t>(w) / 2, b.YMin() + static_cast<std::int32_t>(h) / 2);
  };
  place(*fill->Start, start, tag_->StartBounds, startAngle);
  place(*fill->End, end, tag_->EndBounds, endAngle);
  return AddFillStyle(std::move(fill));
}

TSWFMorphFillStyle& TFlashMorphShape::SetRadialGradient(const std::vector<TSWFRGBAValue>& start,
                                                        const std::vector<TSWFRGBAValue>& end, std::uint8_t startX,
                                                        std::uint8_t startY, std::uint8_t endX, std::uint8_t endY) {
  CheckColors(start, end);
  const int n = std::min<int>(static_cast<int>(start.size()), kMaxGradientColors);
  auto fill = std::make_unique<TSWFMorphFillStyle>(0x12);
  auto place = [n](TSWFFillStyle& f, const std::vector<TSWFRGBAValue>& colors, const TSWFRect& b, std::uint8_t x,
                   std::uint8_t y) {
    auto& g = static_cast<TSWFGradientFill&>(f);
    FillGradient(g, colors, n);
    const double w = b.XMax() - b.XMin(), h = b.YMax() - b.YMin();
    g.Matrix.SetScale(w / 32768.0, h / 32768.0);
    // x and y are percentages of the bounds: 50 on a width of 2000 puts the centre 1000 twips in.
    g.Matrix.SetTranslate(b.XMin() + Round(w / 100.0 * x), b.YMin() + Round(h / 100.0 * y));
  };
  place(*fill->Start, start, tag_->StartBounds, startX, startY);
  place(*fill->End, end, tag_->EndBounds, endX, endY);
  return AddFillStyle(std::move(fill));
}

TSWFMorphFillStyle& TFlashMorphShape::SetImageFill(TFlashImage& image, TImageFillMode mode, double startScaleX,
                                                   double startScaleY, double endScaleX, double endScaleY) {
  const std::uint8_t type = mode == kImageTile ? 0x40 : 0x41;
  auto fill = std::make_unique<TSWFMorphFillStyle>(type);
  auto place = [&](TSWFFillStyle& f, const TSWFRect& b, double sx, double sy) {
    auto& g = static_cast<TSWFImageFill&>(f);
    g.BitmapId = image.GetCharacterId();
    if (mode == kImageFit) {
      // Fitting divides by the image's pixel size, so an image without a size throws.
      if (image.Width() == 0 || image.Height() == 0)
        throw std::invalid_argument("SetImageFill: fitting needs the image size");
      g.Matrix.SetScale(std::min(16383.0, (b.XMax() - b.XMin()) / static_cast<double>(image.Width()) + 15.0 / 4096.0),
                        std::min(16383.0, (b.YMax() - b.YMin()) / static_cast<double>(image.Height()) + 15.0 / 4096.0));
    } else if (mode == kImageClip || mode == kImageTile) {
      // Scales given per pixel are multiplied by 20 twips per pixel.
      g.Matrix.SetScale(sx * 20, sy * 20);
    }
    if (mode <= kImageTile) g.Matrix.SetTranslate(b.XMin() - 5, b.YMin() - 5);
  };
  place(*fill->Start, tag_->StartBounds, startScaleX, startScaleY);
  place(*fill->End, tag_->EndBounds, endScaleX, endScaleY);
  TSWFMorphFillStyle& added = AddFillStyle(std::move(fill));
  // The owner is asked to move the image ahead of this shape; without an owner the order stays as
  // it is.
  if (Owner()) Owner()->MoveAhead(image, *this);
  return added;
}

TSWFMorphLineStyle& TFlashMorphShape::SetLineStyle(std::uint16_t startWidth, std::uint16_t endWidth,
                                                   TSWFRGBAValue startColor, TSWFRGBAValue endColor) {
  const std::int64_t u = UnitFactor();
  // Checked in twips: width 3 at factor 20 gives 60.
  if (startWidth * u > 0xFFFF || endWidth * u > 0xFFFF) throw ESWFRangeError("line width beyond 65535 twips");
  // AddLineStyle also selects the new style on the target record.
  TSWFMorphLineStyle& line = AddLineStyle();
  line.Start.Width = static_cast<std::uint16_t>(startWidth * u);
  line.End.Width = static_cast<std::uint16_t>(endWidth * u);
  line.Start.Color.SetRGBA(startColor);
  line.End.Color.SetRGBA(endColor);
  return line;
}

void TFlashMorphShape::PairEdges() {
  auto& start = tag_->StartEdges;
  auto& end = tag_->EndEdges;
  // Empty moves go first so that they are not counted as contours.
  DropEmptyMoves(start);
  DropEmptyMoves(end);
  auto drawn = [](const TSegment& g) { return !g.Edges.empty(); };
  std::vector<TSegment> s = Segments(start), e = Segments(end);
  std::erase_if(s, [&](const TSegment& g) { return !drawn(g); });
  std::erase_if(e, [&](const TSegment& g) { return !drawn(g); });
  if (s.size() != e.size())
    throw ESWFRangeError("morph shape " + std::to_string(GetCharacterId()) + ": the start shape has " +
                         std::to_string(s.size()) + " contours and the end shape " + std::to_string(e.size()) +
                         "; a player pairs them one by one");
  // Shapes without edges need no pairing.
  if (s.empty()) return;
  // A first contour drawn from the origin without a move gets one where the other side has one.
  if (!s[0].HasMove && e[0].HasMove) {
    if (start.empty() || start.front()->ShapeRecType != kStyleChangeRecord)
      start.insert(start.begin(), std::make_unique<TSWFStyleChangeRecord>());
    static_cast<TSWFStyleChangeRecord&>(*start.front()).SetMoveTo(0, 0);
    // Recomputed because the insertion shifted every record index by one.
    s = Segments(start);
    std::erase_if(s, [&](const TSegment& g) { return !drawn(g); });
  }
  // The start side grows in place, from the last contour back so that earlier indexes hold.
  for (std::size_t k = s.size(); k-- > 0;)
    if (s[k].Edges.size() < e[k].Edges.size()) GrowContour(start, s[k].Edges, e[k].Edges.size());
  // The end side is rebuilt: a move wherever the start has one, then the contour's edges.
  TSWFShapeRecordList rebuilt;
  for (std::size_t k = 0; k < e.size(); ++k) {
    // Every contour after the first gets a move. The first gets one only when either side has one,
    // at e[0].X and Y, which stay 0,0 when the end had none.
    if (k > 0 || s[0].HasMove || e[0].HasMove) {
      auto move = std::make_unique<TSWFStyleChangeRecord>();
      move->SetMoveTo(e[k].X, e[k].Y);
      rebuilt.push_back(std::move(move));
    }
    const std::size_t from = rebuilt.size();
    // Records move out of end by index; end is replaced whole after the loop.
    for (std::size_t i : e[k].Edges) rebuilt.push_back(std::move(end[i]));
    // The end side grows to a longer start side: 4 start edges against 2 end edges splits end
    // edges until there are 4.
    const std::size_t want = std::max(s[k].Edges.size(), e[k].Edges.size());
    std::vector<std::size_t> idx;
    for (std::size_t i = from; i < rebuilt.size(); ++i) idx.push_back(i);
    if (idx.size() < want) GrowContour(rebuilt, idx, want);
  }
  end = std::move(rebuilt);
}

void TFlashMorphShape::WriteToStream(TBitsEngine& be) {
  // Pairing edits the stored tag's edge lists at every write.
  PairEdges();
  tag_->CharacterId = GetCharacterId();
  if (!ExtendedLines) {
    tag_->WriteToStream(be);
    return;
  }
  TSWFDefineMorphShape2 tag2;
  // The stored tag stays a DefineMorphShape; a copy is written as DefineMorphShape2.
  tag2.Assign(*tag_);
  tag2.WriteToStream(be);
}

// ---- the movie's factory --------------------------------------------------------------------

TFlashMorphShape& TFlashMovie::AddMorphShape(std::unique_ptr<TFlashMorphShape> shape) {
  // A null argument gives a new shape owned by this movie.
  if (!shape) shape = std::make_unique<TFlashMorphShape>(this);
  return AddCharacter(std::move(shape), &MorphShapes());
}

}  // namespace glint
