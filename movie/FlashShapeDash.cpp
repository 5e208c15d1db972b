// The dashed outline of a shape: the outline's edges cut into dashes and gaps by the dash pattern.
// Gaps are moves (transparent gaps) or pieces drawn in the gap line style (coloured gaps). A closed
// filled path is first written whole with its lines switched off, so the fill stays intact.
#include <cmath>

#include "movie/FlashShape.h"

namespace glint {

namespace {


struct TPoint2 {
  double X = 0, Y = 0;
};

class TDasher {
 public:
  TDasher(TSWFShapeRecordList& out, const TFlashLineStyle& pattern, std::uint16_t line, std::uint16_t gapLine)
      : out_(out), gapLine_(gapLine), line_(line) {
    for (std::size_t i = 0; i < pattern.Count(); ++i) pattern_.push_back(std::int32_t{pattern.Items(i)} * 20);
  }

  void StyleChange(const TSWFStyleChangeRecord& src) {
    auto r = std::make_unique<TSWFStyleChangeRecord>();
    if (src.StateLineStyle && src.Line > 0) {
      line_ = src.Line;
      r->SetLine(src.Line);
      // No fill on either side: the fill was written with the undashed copy.
      r->SetFill0(src.Fill0);
      r->SetFill1(src.Fill0);
    }
    if (src.StateMoveTo) {
      r->SetMoveTo(src.X, src.Y);
      penX_ = src.X;
      penY_ = src.Y;
    }
    out_.push_back(std::move(r));
  }

  void End() { out_.push_back(std::make_unique<TSWFEndShapeRecord>()); }

  void Straight(std::int32_t dx, std::int32_t dy) {
    const std::int32_t length = RoundToTwips(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
    std::int32_t s = 0;
    while (s < length) {
      std::int32_t q = NextPiece();
      if (s + q > length) {
        rest_ = s + q - length;
        q = length - s;
      }
      const std::int32_t px = RoundToTwips(static_cast<double>(dx) * q / length);
      const std::int32_t py = RoundToTwips(static_cast<double>(dy) * q / length);
      if (q == 0) {
        // a zero entry: nothing to draw or skip
      } else if (drawing_) {
        out_.push_back(std::make_unique<TSWFStraightEdgeRecord>(px, py));
      } else if (gapLine_ == 0) {
        MoveTo(penX_ + RoundToTwips(static_cast<double>(dx) * (s + q) / length),
               penY_ + RoundToTwips(static_cast<double>(dy) * (s + q) / length));
      } else {
        SelectLine(gapLine_);
        out_.push_back(std::make_unique<TSWFStraightEdgeRecord>(px, py));
        SelectLine(line_);
      }
      s += q;
      drawing_ = !drawing_;
    }
    penX_ += dx;
    penY_ += dy;
  }

  // The curve from the pen through the control C to the end Q2 = C + A, cut by arc length. Each
  // piece is the exact sub-curve between its two parameters: control at (T - t) / 2 times the
  // tangent at t from the piece's start.
  void Curved(std::int32_t cx, std::int32_t cy, std::int32_t ax, std::int32_t ay) {
    const TPoint2 c{static_cast<double>(cx), static_cast<double>(cy)};
    const TPoint2 q2{c.X + ax, c.Y + ay};
    auto at = [&](double t) {
      return TPoint2{t * (2 * c.X + t * (q2.X - 2 * c.X)), t * (2 * c.Y + t * (q2.Y - 2 * c.Y))};
    };
    auto tangent = [&](double t) { return TPoint2{2 * (c.X + t * (q2.X - 2 * c.X)), 2 * (c.Y + t * (q2.Y - 2 * c.Y))}; };
    // Arc length table over equal parameter steps; also right for curves that return to their start.
    constexpr int kSteps = 64;
    double arc[kSteps + 1] = {0};
    TPoint2 prev{};
    for (int i = 1; i <= kSteps; ++i) {
      TPoint2 p = at(static_cast<double>(i) / kSteps);
      arc[i] = arc[i - 1] + std::hypot(p.X - prev.X, p.Y - prev.Y);
      prev = p;
    }
    const double total = arc[kSteps];
    auto paramAt = [&](double length) {
      if (length >= total) return 1.0;
      int i = 1;
      while (i < kSteps && arc[i] < length) ++i;
      const double span = arc[i] - arc[i - 1];
      const double f = span > 0 ? (length - arc[i - 1]) / span : 0;
      return (i - 1 + f) / kSteps;
    };

    double t = 0, done = 0;
    std::int32_t fromX = 0, fromY = 0;  // the piece's start, rounded, relative to the curve's start
    while (t < 1) {
      std::int32_t q = NextPiece();
      double T = paramAt(done + q);
      if (done + q >= total) {
        T = 1;
        const std::int32_t left = RoundToTwips(done + q - total);
        if (left > 0) rest_ = left;
      }
      std::int32_t toX, toY;
      if (T >= 1) {
        toX = cx + ax;
        toY = cy + ay;
      } else {
        TPoint2 p = at(T);
        toX = RoundToTwips(p.X);
        toY = RoundToTwips(p.Y);
      }
      const std::int32_t dx = toX - fromX, dy = toY - fromY;
      TPoint2 d = tangent(t);
      const std::int32_t ctlX = RoundToTwips((T - t) / 2 * d.X), ctlY = RoundToTwips((T - t) / 2 * d.Y);
      auto piece = [&] {
        if (std::abs(dx) < 20 || std::abs(dy) < 20 || q < 100 || ctlX + ctlY == 0)
          out_.push_back(std::make_unique<TSWFStraightEdgeRecord>(dx, dy));
        else
          out_.push_back(std::make_unique<TSWFCurvedEdgeRecord>(ctlX, ctlY, dx - ctlX, dy - ctlY));
      };
      if (q == 0 && T < 1) {
        // a zero entry: nothing to draw or skip
      } else if (drawing_) {
        piece();
      } else if (gapLine_ == 0) {
        MoveTo(penX_ + toX, penY_ + toY);
      } else {
        SelectLine(gapLine_);
        piece();
        SelectLine(line_);
      }
      drawing_ = !drawing_;
      done += q;
      fromX = toX;
      fromY = toY;
      t = T;
    }
    penX_ += cx + ax;
    penY_ += cy + ay;
  }

 private:
  // The next piece length: what is left of a piece cut at the end of the previous edge (which
  // continues that piece, so the dash/gap state flips back), else the next pattern entry.
  std::int32_t NextPiece() {
    if (rest_ > 0) {
      std::int32_t q = rest_;
      rest_ = 0;
      drawing_ = !drawing_;
      return q;
    }
    std::int32_t q = pattern_[k_ % pattern_.size()];
    ++k_;
    return q;
  }
  void MoveTo(std::int32_t x, std::int32_t y) {
    auto r = std::make_unique<TSWFStyleChangeRecord>();
    r->SetLine(line_);
    r->SetMoveTo(x, y);
    out_.push_back(std::move(r));
  }
  void SelectLine(std::uint16_t line) {
    auto r = std::make_unique<TSWFStyleChangeRecord>();
    r->SetLine(line);
    out_.push_back(std::move(r));
  }

  TSWFShapeRecordList& out_;
  std::vector<std::int32_t> pattern_;
  std::uint16_t gapLine_;
  std::uint16_t line_;
  std::int32_t penX_ = 0, penY_ = 0;
  std::int32_t rest_ = 0;
  std::size_t k_ = 0;
  bool drawing_ = true;
};

}  // namespace

void TFlashShape::MakeDashedEdges(TSWFShapeRecordList& out, std::uint16_t gapLine) const {
  const bool closed = edges_->CurrentX == edges_->ContourStartX && edges_->CurrentY == edges_->ContourStartY;
  if (!listEdges_.empty() && !fillStyles_.empty() && closed) {
    CopyShapeRecords(listEdges_, out);
    for (auto& r : out) {
      if (r->ShapeRecType != kStyleChangeRecord) continue;
      auto& sc = static_cast<TSWFStyleChangeRecord&>(*r);
      if (sc.StateLineStyle && sc.Line > 0) sc.Line = 0;
    }
  }
  TDasher dasher(out, *lineDash_, lineIndex_, gapLine);
  for (const auto& r : listEdges_) {
    switch (r->ShapeRecType) {
      case kEndShapeRecord:
        dasher.End();
        break;
      case kStyleChangeRecord:
        dasher.StyleChange(static_cast<const TSWFStyleChangeRecord&>(*r));
        break;
      case kStraightEdgeRecord: {
        auto& e = static_cast<const TSWFStraightEdgeRecord&>(*r);
        dasher.Straight(e.X, e.Y);
        break;
      }
      case kCurvedEdgeRecord: {
        auto& e = static_cast<const TSWFCurvedEdgeRecord&>(*r);
        dasher.Curved(e.ControlX, e.ControlY, e.AnchorX, e.AnchorY);
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace glint
