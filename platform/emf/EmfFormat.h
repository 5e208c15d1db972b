// Enhanced metafile basics shared by the reader, the writer and the device model: record types,
// integer points and rectangles, the fixed header layout and the stock object numbers.
//
// Conventions of this module:
//  - An EMF is little-endian; every record starts with its type and its size in bytes (a multiple
//    of 4, at least 8, the 8-byte head included). Offsets inside a record count from its start.
//  - "Logical" coordinates are the record's own; "device" coordinates are pixels of the reference
//    device after the window/viewport mapping and the world transform; "output" coordinates are
//    pixels of the picture being produced (the frame mapped onto the output rectangle).
//  - The reference device is fixed at 96 dots per inch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace glint {

struct TEmfPointL {
  std::int32_t X = 0, Y = 0;
  bool operator==(const TEmfPointL&) const = default;
};

struct TEmfRectL {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TEmfRectL&) const = default;
};

struct TEmfSizeL {
  std::int32_t Cx = 0, Cy = 0;
  bool operator==(const TEmfSizeL&) const = default;
};

// A point in device or output pixels (not rounded).
struct TEmfPoint {
  double X = 0, Y = 0;
  bool operator==(const TEmfPoint&) const = default;
};

inline constexpr int kEmfReferenceDpi = 96;
inline constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint32_t kEmfHeaderMinSize = 88;       // up to and including nPalEntries... szlMillimeters

enum TEmfRecordType : std::uint32_t {
  EmrHeader = 1, EmrPolyBezier = 2, EmrPolygon = 3, EmrPolyline = 4, EmrPolyBezierTo = 5, EmrPolylineTo = 6,
  EmrPolyPolyline = 7, EmrPolyPolygon = 8, EmrSetWindowExtEx = 9, EmrSetWindowOrgEx = 10,
  EmrSetViewportExtEx = 11, EmrSetViewportOrgEx = 12, EmrSetBrushOrgEx = 13, EmrEof = 14, EmrSetPixelV = 15,
  EmrSetMapperFlags = 16, EmrSetMapMode = 17, EmrSetBkMode = 18, EmrSetPolyFillMode = 19, EmrSetRop2 = 20,
  EmrSetStretchBltMode = 21, EmrSetTextAlign = 22, EmrSetColorAdjustment = 23, EmrSetTextColor = 24,
  EmrSetBkColor = 25, EmrOffsetClipRgn = 26, EmrMoveToEx = 27, EmrSetMetaRgn = 28, EmrExcludeClipRect = 29,
  EmrIntersectClipRect = 30, EmrScaleViewportExtEx = 31, EmrScaleWindowExtEx = 32, EmrSaveDC = 33,
  EmrRestoreDC = 34, EmrSetWorldTransform = 35, EmrModifyWorldTransform = 36, EmrSelectObject = 37,
  EmrCreatePen = 38, EmrCreateBrushIndirect = 39, EmrDeleteObject = 40, EmrAngleArc = 41, EmrEllipse = 42,
  EmrRectangle = 43, EmrRoundRect = 44, EmrArc = 45, EmrChord = 46, EmrPie = 47, EmrSelectPalette = 48,
  EmrCreatePalette = 49, EmrSetPaletteEntries = 50, EmrResizePalette = 51, EmrRealizePalette = 52,
  EmrExtFloodFill = 53, EmrLineTo = 54, EmrArcTo = 55, EmrPolyDraw = 56, EmrSetArcDirection = 57,
  EmrSetMiterLimit = 58, EmrBeginPath = 59, EmrEndPath = 60, EmrCloseFigure = 61, EmrFillPath = 62,
  EmrStrokeAndFillPath = 63, EmrStrokePath = 64, EmrFlattenPath = 65, EmrWidenPath = 66, EmrSelectClipPath = 67,
  EmrAbortPath = 68, EmrGdiComment = 70, EmrFillRgn = 71, EmrFrameRgn = 72, EmrInvertRgn = 73, EmrPaintRgn = 74,
  EmrExtSelectClipRgn = 75, EmrBitBlt = 76, EmrStretchBlt = 77, EmrMaskBlt = 78, EmrPlgBlt = 79,
  EmrSetDIBitsToDevice = 80, EmrStretchDIBits = 81, EmrExtCreateFontIndirectW = 82, EmrExtTextOutA = 83,
  EmrExtTextOutW = 84, EmrPolyBezier16 = 85, EmrPolygon16 = 86, EmrPolyline16 = 87, EmrPolyBezierTo16 = 88,
  EmrPolylineTo16 = 89, EmrPolyPolyline16 = 90, EmrPolyPolygon16 = 91, EmrPolyDraw16 = 92,
  EmrCreateMonoBrush = 93, EmrCreateDIBPatternBrushPt = 94, EmrExtCreatePen = 95, EmrPolyTextOutA = 96,
  EmrPolyTextOutW = 97, EmrSmallTextOut = 108, EmrAlphaBlend = 114, EmrSetLayout = 115, EmrTransparentBlt = 116,
  EmrGradientFill = 118, EmrSetTextJustification = 120,
};

// Records that put something on the page (used to tell whether a metafile draws anything).
bool IsEmfDrawingRecord(std::uint32_t type);

// Stock objects are selected with the high bit set on their number.
inline constexpr std::uint32_t kEmfStockObject = 0x80000000u;
enum TEmfStock : std::uint32_t {
  StockWhiteBrush = 0, StockLtGrayBrush = 1, StockGrayBrush = 2, StockDkGrayBrush = 3, StockBlackBrush = 4,
  StockNullBrush = 5, StockWhitePen = 6, StockBlackPen = 7, StockNullPen = 8, StockOemFixedFont = 10,
  StockAnsiFixedFont = 11, StockAnsiVarFont = 12, StockSystemFont = 13, StockDeviceDefaultFont = 14,
  StockDefaultPalette = 15, StockSystemFixedFont = 16, StockDefaultGuiFont = 17, StockDcBrush = 18,
  StockDcPen = 19,
};

// Map modes.
enum TEmfMapMode : std::uint32_t {
  MapText = 1, MapLoMetric = 2, MapHiMetric = 3, MapLoEnglish = 4, MapHiEnglish = 5, MapTwips = 6,
  MapIsotropic = 7, MapAnisotropic = 8,
};

// Path point types.
enum : std::uint8_t { PathCloseFigure = 0x01, PathLineTo = 0x02, PathBezierTo = 0x04, PathMoveTo = 0x06 };

// Little-endian fields of metafile bytes (the caller has checked that they fit).
inline std::uint16_t EmfLe16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t EmfLe32(std::span<const std::uint8_t> b, std::size_t at) {
  return EmfLe16(b, at) | (std::uint32_t{EmfLe16(b, at + 2)} << 16);
}

// Colour references are 0x00BBGGRR.
inline constexpr std::uint8_t EmfRed(std::uint32_t c) { return static_cast<std::uint8_t>(c); }
inline constexpr std::uint8_t EmfGreen(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 8); }
inline constexpr std::uint8_t EmfBlue(std::uint32_t c) { return static_cast<std::uint8_t>(c >> 16); }
inline constexpr std::uint32_t EmfRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return r | (std::uint32_t{g} << 8) | (std::uint32_t{b} << 16);
}

}  // namespace glint
