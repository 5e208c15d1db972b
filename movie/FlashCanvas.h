// The metafile canvas: a program draws with pens, brushes, fonts, lines, figures, text and
// bitmaps; every call is recorded as an enhanced-metafile record. Converting the recording (or an
// existing metafile) plays it on the reference device (platform/emf) and turns each drawing record
// into movie objects: one shape per figure, texts for text records, images for bitmaps, placed one
// after another so that stacking follows the record order, and clip masks for clipping.
//
// Units: drawing calls take logical units of the recording (pixels until a mapping says
// otherwise). The objects made are in twips (pixels x 20) whatever the movie's coordinate system:
// the canvas marks each object as ignoring the movie's units.
//
// Colours are 0x00BBGGRR (red in the low byte), as the movie's colour values without alpha.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/emf/EmfDevice.h"
#include "platform/emf/EmfWriter.h"

namespace glint {

class TFlashMovie;
class TBMPReader;

// What a conversion made.
struct TCanvasResult {
  std::uint16_t FirstDepth = 0;     // depth of the first placement
  std::uint16_t NextDepth = 0;      // first depth left free
  std::size_t Records = 0;          // records converted
  std::size_t Shapes = 0, Texts = 0, Images = 0, Masks = 0;
  std::vector<std::string> Warnings;  // at most 100
};

class TFlashCanvas {
 public:
  enum : std::uint32_t { PenSolid = 0, PenDash = 1, PenDot = 2, PenDashDot = 3, PenDashDotDot = 4, PenNull = 5 };
  enum : std::uint32_t { BrushSolid = 0, BrushNull = 1, BrushHatched = 2 };

  explicit TFlashCanvas(TFlashMovie& owner);
  ~TFlashCanvas();

  TFlashMovie& Owner() const { return *owner_; }
  // Fonts made for text records embed their glyphs (device fonts when false).
  bool EmbedFonts = true;

  // Conversion options.
  enum : std::uint8_t {
    // Pre-scan the records: blits that draw nothing or are covered by the next blit of the same
    // area are dropped, and records that vectors cannot express (raster operations other than
    // copies, drawing in a mix mode other than copy-pen) are played on a reference bitmap and
    // placed as the image of the area they touched.
    kRasterFallback = 1,
    // Dual metafiles (with an "EMF+" comment): the masked-pattern sequence of three blits becomes
    // one translucent pattern rectangle.
    kDualMaskBlits = 4,
  };
  std::uint8_t Options = kRasterFallback;

  // ---- drawing state
  void SetPen(std::uint32_t style, std::int32_t width, std::uint32_t color);
  void SetBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch = 0);
  // Height in logical units: negative for the character (em) height, positive for the cell height.
  void SetFont(const std::string& face, std::int32_t height, bool bold = false, bool italic = false,
               bool underline = false, bool strikeOut = false);
  void SetTextColor(std::uint32_t color);
  void SetBkColor(std::uint32_t color);
  void SetBkTransparent(bool transparent);
  void SetTextAlign(std::uint32_t align);
  // 1 alternate (even-odd), 2 winding.
  void SetPolyFillMode(std::uint32_t mode);
  // How pens and brushes mix with what is drawn: the 16 binary modes (1 black, 6 not-destination,
  // 7 xor-pen, 9 mask-pen, 13 copy-pen (the default), 15 merge-pen, 16 white...).
  void SetRop2(std::uint32_t mode);
  void SetMapMode(std::uint32_t mode);
  void SetWindowExt(std::int32_t cx, std::int32_t cy);
  void SetWindowOrg(std::int32_t x, std::int32_t y);
  void SetViewportExt(std::int32_t cx, std::int32_t cy);
  void SetViewportOrg(std::int32_t x, std::int32_t y);
  void SetWorldTransform(const TEmfXForm& x);
  // mode 1 identity, 2 left multiply (x applied first), 3 right multiply (x applied last).
  void ModifyWorldTransform(const TEmfXForm& x, std::uint32_t mode);
  void SetArcDirection(bool clockwise);
  void SaveDC();
  void RestoreDC(std::int32_t level = -1);

  // ---- figures (logical units; rectangles are left, top, right, bottom)
  void MoveTo(std::int32_t x, std::int32_t y);
  void LineTo(std::int32_t x, std::int32_t y);
  void Rectangle(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
  void RoundRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t cornerW,
                 std::int32_t cornerH);
  void Ellipse(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
  // Arcs of the ellipse in the box, from the ray through (x1, y1) to the ray through (x2, y2).
  void Arc(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1, std::int32_t y1,
           std::int32_t x2, std::int32_t y2);
  void ArcTo(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1, std::int32_t y1,
             std::int32_t x2, std::int32_t y2);
  void Chord(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1, std::int32_t y1,
             std::int32_t x2, std::int32_t y2);
  void Pie(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1, std::int32_t y1,
           std::int32_t x2, std::int32_t y2);
  // Angles in degrees, counter-clockwise.
  void AngleArc(std::int32_t x, std::int32_t y, std::uint32_t radius, float start, float sweep);
  void Polygon(std::span<const TEmfPointL> points);
  void Polyline(std::span<const TEmfPointL> points);
  void PolylineTo(std::span<const TEmfPointL> points);
  void PolyPolygon(std::span<const std::vector<TEmfPointL>> figures);
  void PolyPolyline(std::span<const std::vector<TEmfPointL>> figures);
  // The first point, then three points per curve (two controls and the end).
  void PolyBezier(std::span<const TEmfPointL> points);
  void PolyBezierTo(std::span<const TEmfPointL> points);
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t color);

  // ---- paths and clipping
  void BeginPath();
  void EndPath();
  void CloseFigure();
  void AbortPath();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  // mode 1 and, 2 or, 5 copy (the clip becomes the path).
  void SelectClipPath(std::uint32_t mode);
  void IntersectClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
  void ExcludeClipRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
  // No clipping at all.
  void ResetClip();

  // ---- text and bitmaps
  void TextOut(std::int32_t x, std::int32_t y, const std::u16string& text);
  // options: 2 opaque (fill the rectangle with the background colour), 4 clipped to it.
  void ExtTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const TEmfRectL* rect,
                  const std::u16string& text, std::span<const std::int32_t> dx = {});
  // The bitmap at its own size, or stretched over the rectangle.
  void Draw(std::int32_t x, std::int32_t y, const TBMPReader& bitmap);
  // With a ternary raster operation (0xCC0020 copies the source; 0x8800C6 source and destination,
  // 0x660046 source xor destination...).
  void StretchDraw(const TEmfRectL& rect, const TBMPReader& bitmap, std::uint32_t rop = 0xCC0020);
  // The brush combined over the rectangle by a raster operation (0xF00021 copies the brush,
  // 0x5A0049 brush xor destination, 0x550009 inverts the destination...).
  void PatBlt(const TEmfRectL& rect, std::uint32_t rop);

  // ---- the recording
  // The metafile recorded since the last Reset (the frame is the drawn bounds, or the movie's size).
  std::vector<std::uint8_t> Metafile() const;
  // Forgets the recording and the drawing state.
  void Reset();
  // Converts the recording onto the movie's timeline from `depth` on and starts a new recording.
  // Nothing is placed when nothing was drawn.
  TCanvasResult PlaceCanvas(std::uint16_t depth);
  // Converts an existing metafile (enhanced, or old-style: placeable or plain) from `depth` on;
  // with an output rectangle (pixels) its frame is mapped onto it. Throws EEmfError for a metafile that cannot be read; what is drawn before a
  // bad record stays in the movie.
  TCanvasResult DrawMetafile(std::span<const std::uint8_t> metafile, std::uint16_t depth,
                             std::optional<TEmfRectL> output = std::nullopt);

 private:
  void Add(const TEmfRecordBuilder& r) { writer_.Add(r); }
  void AddBounded(const TEmfRecordBuilder& r, TEmfRectL logicalBounds);
  void Replace(std::uint32_t& handle, const TEmfRecordBuilder& create);
  void Box(std::uint32_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b);
  void Arcs(std::uint32_t type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, std::int32_t x1,
            std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void Poly(std::uint32_t type, std::span<const TEmfPointL> points);
  void Blit(const TEmfRectL& dest, const TBMPReader& bitmap, std::uint32_t rop);

  TFlashMovie* owner_;
  TEmfWriter writer_;
  std::uint32_t pen_ = 0, brush_ = 0, font_ = 0;  // our selected handles (0: stock)
};

}  // namespace glint
