/*
 * Keeps a 24-bit pixel array for a rectangle of output pixels and plays fills, strokes and blits
 * onto it, combining colours through bit-by-bit truth tables for binary mixes and ternary raster
 * operations. Fill and Stroke turn figures into AGG paths and share Cover, which rasterizes with
 * anti-aliased coverage and then thresholds it to aliased pixels. Blit samples its image by
 * nearest neighbour. Every draw and every Area read adds its pixel count to one shared work
 * counter, and once the counter passes the limit, later calls return without touching pixels.
 */
#include "platform/emf/EmfRaster.h"

#include <agg_basics.h>
#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>

namespace glint {

// Bit i of the table selects the minterm whose pen bit is bit 1 of i and whose destination bit is
// bit 0 of i. For example, mode 13 gives table 12, which is bits 2 and 3, both with the pen set,
// so the result is p & ~d | p & d = p.
std::uint32_t EmfMix(std::uint32_t mode, std::uint32_t p, std::uint32_t d) {
  // Mode m's truth table is m - 1 over (pen bit, destination bit).
  const std::uint32_t table = (mode - 1) & 15;
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i < 4; ++i)
    if (table >> i & 1) r |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}

// Bit i of the operation's third byte selects the minterm with pattern bit i & 4, source bit i & 2
// and destination bit i & 1. For example, 0xCC0020 gives 0xCC, which is bits 2, 3, 6 and 7, all
// with the source set, so the result is s.
std::uint32_t EmfRop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  const std::uint32_t table = (rop >> 16) & 0xFF;
  std::uint32_t r = 0;
  for (std::uint32_t i = 0; i < 8; ++i)
    if (table >> i & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r & 0xFFFFFF;
}

// Width and height are computed in 64 bits so a huge area cannot overflow before the limit check.
// Right and bottom are exclusive, so (0,0,10,5) gives 50 pixels, each set to the background with
// its top byte cleared.
TEmfRaster::TEmfRaster(const TEmfRectL& area, std::uint32_t background) : area_(area) {
  const std::int64_t w = std::int64_t{area.Right} - area.Left, h = std::int64_t{area.Bottom} - area.Top;
  if (w <= 0 || h <= 0 || w * h > kMaxPixels)
    throw EEmfError("reference bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                    " pixels is empty or too large");
  width_ = static_cast<int>(w);
  height_ = static_cast<int>(h);
  pixels_.assign(static_cast<std::size_t>(w * h), background & 0xFFFFFF);
}

std::uint32_t TEmfRaster::Pixel(int x, int y) const {
  // Shifts output coordinates by the area's left and top edges into array indices.
  const std::int64_t ix = std::int64_t{x} - area_.Left, iy = std::int64_t{y} - area_.Top;
  if (ix < 0 || iy < 0 || ix >= width_ || iy >= height_) return 0;
  return pixels_[static_cast<std::size_t>(iy * width_ + ix)];
}

namespace {

// A figure as an AGG path in bitmap pixels (cubic curves kept as curves).
agg::path_storage MakePath(const std::vector<TEmfPathPoint>& points, const TEmfRectL& origin, bool close) {
  agg::path_storage path;
  const double ox = origin.Left, oy = origin.Top;
  // The rasterizer works in 1/256 pixel integers: far points are pulled in to keep them in range
  // (the bitmap itself is at most a few thousand pixels wide).
  auto clampc = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1e6, 1e6); };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TEmfPathPoint& p = points[i];
    const double x = clampc(p.P.X - ox), y = clampc(p.P.Y - oy);
    const std::uint8_t kind = p.Type & ~PathCloseFigure;
    // The first point always starts a figure, whatever its type. When closing, each new figure
    // first closes the one before it.
    if (kind == PathMoveTo || i == 0) {
      if (close && i > 0) path.close_polygon();
      path.move_to(x, y);
    } else if (kind == PathBezierTo && i + 2 < points.size()) {
      const TEmfPoint& b = points[i + 1].P;
      const TEmfPoint& c = points[i + 2].P;
      path.curve4(x, y, clampc(b.X - ox), clampc(b.Y - oy), clampc(c.X - ox), clampc(c.Y - oy));
      if (points[i + 2].Type & PathCloseFigure) path.close_polygon();
      i += 2;
      continue;
    } else {
      path.line_to(x, y);
    }
    if (p.Type & PathCloseFigure) path.close_polygon();
  }
  // Fill closes the final figure too, while Stroke leaves open figures open.
  if (close) path.close_polygon();
  return path;
}

}  // namespace

// AGG reports a coverage of 0 to 255 per pixel in each span. Work grows by the full span length,
// even for pixels skipped below, and the limit is checked only on entry.
template <class Path>
void TEmfRaster::Cover(Path& path, bool evenOdd, std::uint32_t colour, std::uint32_t mix) {
  if (Exhausted()) return;
  agg::rasterizer_scanline_aa<> ras;
  // The clip box keeps spans inside the bitmap, and the checks below still guard each pixel.
  ras.clip_box(0, 0, width_, height_);
  ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
  ras.add_path(path);
  agg::scanline_u8 sl;
  // rewind_scanlines is false when nothing was rasterized, and the scanline must be reset to the
  // rasterized x range before sweeping.
  if (!ras.rewind_scanlines()) return;
  sl.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(sl)) {
    const int y = sl.y();
    if (y < 0 || y >= height_) continue;
    auto span = sl.begin();
    for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
      work_ += static_cast<std::uint64_t>(span->len);
      for (int i = 0; i < span->len; ++i) {
        const int x = span->x + i;
        // Aliased: covered when at least half the pixel is inside.
        if (x < 0 || x >= width_ || span->covers[i] < 128) continue;
        std::uint32_t& d = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                   static_cast<std::size_t>(x)];
        d = EmfMix(mix, colour & 0xFFFFFF, d);
      }
    }
  }
}

void TEmfRaster::Fill(const std::vector<TEmfPathPoint>& points, bool evenOdd, std::uint32_t colour, std::uint32_t mix) {
  if (points.empty()) return;
  agg::path_storage path = MakePath(points, area_, true);
  agg::conv_curve<agg::path_storage> curves(path);
  Cover(curves, evenOdd, colour, mix);
}

void TEmfRaster::Stroke(const std::vector<TEmfPathPoint>& points, double width, std::uint32_t colour,
                        std::uint32_t mix) {
  if (points.empty()) return;
  agg::path_storage path = MakePath(points, area_, false);
  agg::conv_curve<agg::path_storage> curves(path);
  agg::conv_stroke<agg::conv_curve<agg::path_storage>> stroke(curves);
  // A NaN width becomes 1, and widths are held in [1, 10000].
  stroke.width(std::isnan(width) ? 1.0 : std::clamp(width, 1.0, 1e4));
  stroke.line_join(agg::round_join);
  stroke.line_cap(agg::round_cap);
  Cover(stroke, false, colour, mix);
}

// A reversed edge flips the image on that axis. A zero width or height is widened to one pixel so
// the scaling never divides by zero.
void TEmfRaster::Blit(const TEmfRectL& dest, const TEmfImage* image, std::uint32_t brush, std::uint32_t rop,
                      bool blend, std::uint8_t constantAlpha) {
  const std::int64_t l = std::min(dest.Left, dest.Right), r = std::max(dest.Left, dest.Right);
  const std::int64_t t = std::min(dest.Top, dest.Bottom), b = std::max(dest.Top, dest.Bottom);
  const bool flipX = dest.Right < dest.Left, flipY = dest.Bottom < dest.Top;
  const std::int64_t dw = std::max<std::int64_t>(r - l, 1), dh = std::max<std::int64_t>(b - t, 1);
  const std::int64_t x0 = std::max<std::int64_t>(l, area_.Left), x1 = std::min<std::int64_t>(l + dw, area_.Right);
  const std::int64_t y0 = std::max<std::int64_t>(t, area_.Top), y1 = std::min<std::int64_t>(t + dh, area_.Bottom);
  const bool hasImage = image && !image->Empty();
  if (Exhausted() || x1 <= x0 || y1 <= y0) return;
  // Work is charged for the clipped area before any pixel changes, so a blit that pushes the
  // counter over the limit draws nothing.
  work_ += static_cast<std::uint64_t>((x1 - x0) * (y1 - y0));
  if (Exhausted()) return;
  for (std::int64_t y = y0; y < y1; ++y) {
    std::int64_t sy = 0;
    if (hasImage) {
      // Maps destination rows to source rows by nearest neighbour. With dh = 100 and an image
      // height of 50, rows t and t+1 read source row 0, or row 49 when flipped.
      sy = (y - t) * image->Height / dh;
      if (flipY) sy = image->Height - 1 - sy;
    }
    for (std::int64_t x = x0; x < x1; ++x) {
      std::uint32_t& d = pixels_[static_cast<std::size_t>((y - area_.Top) * width_ + (x - area_.Left))];
      std::uint32_t s = 0;
      std::uint32_t alpha = 255;
      if (hasImage) {
        std::int64_t sx = (x - l) * image->Width / dw;
        if (flipX) sx = image->Width - 1 - sx;
        const std::size_t at = static_cast<std::size_t>(sy * image->Width + sx);
        s = image->Pixels[at] & 0xFFFFFF;
        if (!image->Alpha.empty()) alpha = image->Alpha[at];
      }
      if (blend) {
        // The effective alpha is the pixel alpha times the constant alpha over 255, and each
        // channel is rounded. For example, alpha 255 with constant 128 gives a = 128, so source
        // 200 over destination 0 gives (25600 + 127) / 255 = 100.
        const std::uint32_t a = alpha * constantAlpha / 255;
        std::uint32_t out = 0;
        for (int c = 0; c < 24; c += 8) {
          const std::uint32_t sc = s >> c & 0xFF, dc = d >> c & 0xFF;
          out |= ((sc * a + dc * (255 - a) + 127) / 255) << c;
        }
        d = out;
      } else if (alpha != 0) {
        d = EmfRop3(rop, brush & 0xFFFFFF, s, d);
      }
    }
  }
}

// Normalizes the rectangle and clips it to the bitmap. It charges the clipped area as work before
// copying, so an exhausted bitmap returns an empty image.
TEmfImage TEmfRaster::Area(TEmfRectL r) const {
  TEmfImage out;
  const std::int32_t l = std::max(std::min(r.Left, r.Right), area_.Left);
  const std::int32_t t = std::max(std::min(r.Top, r.Bottom), area_.Top);
  const std::int32_t rr = std::min(std::max(r.Left, r.Right), area_.Right);
  const std::int32_t b = std::min(std::max(r.Top, r.Bottom), area_.Bottom);
  if (rr <= l || b <= t || Exhausted()) return out;
  work_ += static_cast<std::uint64_t>(rr - l) * static_cast<std::uint64_t>(b - t);
  if (Exhausted()) return out;
  out.Width = rr - l;
  out.Height = b - t;
  out.Pixels.reserve(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height));
  for (std::int32_t y = t; y < b; ++y)
    for (std::int32_t x = l; x < rr; ++x) out.Pixels.push_back(Pixel(x, y));
  return out;
}

}  // namespace glint
