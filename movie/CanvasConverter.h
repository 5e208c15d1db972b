// The conversion of one metafile into movie objects, used by the metafile canvas. Records are
// played on the reference device; each drawing record becomes a shape (or text, or image) placed
// at the next depth; clip regions become mask placements whose clip depth covers what is drawn
// while they are in force.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "movie/FlashCanvas.h"
#include "platform/emf/EmfDevice.h"
#include "platform/emf/EmfPreScan.h"
#include "platform/emf/EmfRaster.h"
#include "platform/emf/EmfReader.h"

namespace glint {

class TFlashShape;
class TFlashPlaceObject;
class TFlashFont;
class TFont;
class TBMPReader;

class TCanvasConverter {
 public:
  TCanvasConverter(TFlashCanvas& canvas, const TEmfReader& reader, std::uint16_t depth,
                   std::optional<TEmfRectL> output);
  TCanvasResult Run();

 private:
  // A movie font made for the text records of one face and style, with the installed font that
  // measures it.
  struct TTextFont {
    std::string Face;
    bool Bold = false, Italic = false;
    TFlashFont* Font = nullptr;
    std::shared_ptr<TFont> Metrics;
  };
  struct TClipLayer {
    TEmfClipItem Item;
    TFlashPlaceObject* Mask = nullptr;
  };

  void Convert(const TEmfRecord& r);
  // A shape of the figure with the selected brush (fill) and pen (stroke), placed.
  // A colour given replaces the brush's.
  TFlashShape* PlaceFigure(const TEmfFigure& figure, bool fill, bool stroke,
                           std::optional<std::uint32_t> fillColour = std::nullopt);
  void DrawContours(TFlashShape& shape, const std::vector<TEmfPathPoint>& points, bool fill, bool stroke,
                    std::uint16_t fillStyle);
  void StyleStroke(TFlashShape& shape);
  void LineToRecord(const TEmfRecord& r);
  void CloseLineShape();
  void SyncClip();
  void CloseClipLayer();
  // A four-cornered shape (output pixels), unstyled; filled with a colour and placed.
  TFlashShape& RectShape(const TEmfPoint (&corners)[4]);
  TFlashPlaceObject& FillRect(const TEmfPoint (&corners)[4], std::uint32_t colour);
  // A rectangle filled with the image, placed.
  TFlashPlaceObject& PlaceImage(const TEmfPoint (&corners)[4], TBMPReader& bmp);
  // A blit record's destination (logical), raster operation, background colour and bitmap (cut
  // to the source rectangle; none without one).
  struct TBlit {
    TEmfRectL Dest;
    std::uint32_t Rop = 0xCC0020;
    std::uint32_t Background = 0;
    std::unique_ptr<TBMPReader> Image;
  };
  TBlit ReadBlit(const TEmfRecord& r) const;
  static TEmfImage ToImage(const TBMPReader& bmp);
  // The blend mode that stands for a raster operation over what is below.
  void BlendByRop(const TEmfRecord& r, TFlashPlaceObject& p, std::uint32_t rop);
  // Plays a drawing record on the reference bitmap; when the record needs it, places the area it
  // touched as an image instead of converting it and returns true.
  bool RasterRecord(const TEmfRecord& r, bool needsRaster);
  void FillRegion(const TEmfRecord& r);
  TTextFont& TextFont(const TEmfLogFont& font);
  void Text(const TEmfRecord& r);
  void Bitmap(const TEmfRecord& r);
  void Gradient(const TEmfRecord& r);
  // A shape in twips whatever the movie's units.
  TFlashShape& NewShape();
  TFlashPlaceObject& Place(TFlashShape& shape);
  std::uint16_t TakeDepth();

  TFlashCanvas& canvas_;
  TFlashMovie& movie_;
  const TEmfReader& reader_;
  TEmfDevice device_;
  TCanvasResult result_;
  std::uint32_t depth_;
  std::vector<TClipLayer> clips_;
  std::vector<TTextFont> fonts_;
  TFlashShape* lineShape_ = nullptr;
  const TEmfRecord* current_ = nullptr;
  TEmfPreScan scan_;
  const TObjMFRecord* entry_ = nullptr;     // the current record's pre-scan entry (raster fallback only)
  std::unique_ptr<TEmfRaster> raster_;      // the reference bitmap, when some record needs it
};

}  // namespace glint
