// The reference bitmap of a metafile conversion: records whose effect vectors cannot express
// (ternary raster operations other than plain copies, drawing in a mix mode other than copy-pen)
// are played here on top of everything drawn before them, and the area they touched is taken
// back as an image.
//
// Conventions:
//  - Pixels are 0x00BBGGRR, the metafile's colour values; the bitmap covers output pixels
//    [Left, Left + width) x [Top, Top + height) of the conversion.
//  - Drawing is aliased (a pixel is covered when its centre is inside), as the recording
//    device draws; figures are filled with the even-odd or the winding rule, strokes have round
//    joins and caps.
//  - Binary mixes are the 16 modes 1..16 of the recording device (13 copies the pen); ternary
//    raster operations are applied bit by bit from their truth table (the operation's third byte
//    over the pattern, source and destination bits).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/emf/EmfDevice.h"

namespace glint {

// The result of a binary mix (mode 1..16) of pen p over destination d.
std::uint32_t EmfMix(std::uint32_t mode, std::uint32_t p, std::uint32_t d);
// The result of a ternary raster operation over pattern p, source s and destination d.
std::uint32_t EmfRop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d);

// An image of 0x00BBGGRR pixels, top row first, with optional per-pixel alpha (0 transparent).
struct TEmfImage {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::vector<std::uint8_t> Alpha;  // empty: opaque
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

class TEmfRaster {
 public:
  // Larger bitmaps are refused (EEmfError): the fallback is then not available.
  static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 22;
  // Pixels drawn and taken back in all; past it, drawing does nothing and Exhausted() says so.
  static constexpr std::uint64_t kMaxWork = std::uint64_t{1} << 26;

  TEmfRaster(const TEmfRectL& area, std::uint32_t background);

  const TEmfRectL& Bounds() const { return area_; }
  bool Exhausted() const { return work_ > kMaxWork; }
  std::uint32_t Pixel(int x, int y) const;  // output pixels; 0 outside

  void Fill(const std::vector<TEmfPathPoint>& points, bool evenOdd, std::uint32_t colour, std::uint32_t mix = 13);
  void Stroke(const std::vector<TEmfPathPoint>& points, double width, std::uint32_t colour, std::uint32_t mix = 13);
  // The image (or none) stretched over the destination (output pixels, right and bottom
  // exclusive), combined with the brush colour and what is there by the raster operation. With
  // `blend`, pixels of the image are mixed in by their alpha times `constantAlpha` / 255 instead.
  void Blit(const TEmfRectL& dest, const TEmfImage* image, std::uint32_t brush, std::uint32_t rop,
            bool blend = false, std::uint8_t constantAlpha = 255);

  // The pixels of an area (clipped to the bitmap; empty when nothing is left).
  TEmfImage Area(TEmfRectL r) const;

 private:
  template <class Path>
  void Cover(Path& path, bool evenOdd, std::uint32_t colour, std::uint32_t mix);

  TEmfRectL area_;
  int width_, height_;
  std::vector<std::uint32_t> pixels_;
  mutable std::uint64_t work_ = 0;  // taking an area back counts too
};

}  // namespace glint
