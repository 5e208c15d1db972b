// The standard SWF records as owned sub-objects of tags and builders: rectangle, colours,
// colour transform and matrix, kept in the file's units.
#pragma once

#include <cstdint>

#include "swf/core/BitsEngine.h"

namespace glint {

// A rectangle in twips. Every setter keeps XMin <= XMax and YMin <= YMax by swapping the pair.
class TSWFRect {
 public:
  TSWFRect() = default;
  TSWFRect(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax) {
    // The arguments come as xmin, ymin, xmax, ymax but TSWFRectRec runs XMin, XMax, YMin, YMax, so
    // the list reorders them. SetSWFRect then orders each pair: TSWFRect(100, 0, 50, 20) gives
    // XMin 50 and XMax 100.
    SetSWFRect({xmin, xmax, ymin, ymax});
  }

  std::int32_t XMin() const { return xmin_; }
  std::int32_t XMax() const { return xmax_; }
  std::int32_t YMin() const { return ymin_; }
  std::int32_t YMax() const { return ymax_; }
  // Setting one bound past the other swaps the pair. With XMin 0 and XMax 100, SetXMin(150) leaves
  // XMin 100 and XMax 150, so the old maximum becomes the minimum.
  void SetXMin(std::int32_t v) { xmin_ = v; OrderX(); }
  void SetXMax(std::int32_t v) { xmax_ = v; OrderX(); }
  void SetYMin(std::int32_t v) { ymin_ = v; OrderY(); }
  void SetYMax(std::int32_t v) { ymax_ = v; OrderY(); }

  std::int32_t Width() const { return xmax_ - xmin_; }
  std::int32_t Height() const { return ymax_ - ymin_; }
  // TRect runs Left, Top, Right, Bottom. X maps to Left and Right, Y to Top and Bottom, both here
  // and in SetRect.
  TRect GetRect() const { return {xmin_, ymin_, xmax_, ymax_}; }
  void SetRect(const TRect& r) { SetSWFRect({r.Left, r.Right, r.Top, r.Bottom}); }
  TSWFRectRec GetSWFRect() const { return {xmin_, xmax_, ymin_, ymax_}; }
  // The constructor, SetRect and Assign all pass through here, so every way in keeps both pairs
  // ordered.
  void SetSWFRect(const TSWFRectRec& r) {
    xmin_ = r.XMin; xmax_ = r.XMax; ymin_ = r.YMin; ymax_ = r.YMax;
    OrderX();
    OrderY();
  }
  void Assign(const TSWFRect& source) { SetSWFRect(source.GetSWFRect()); }
  // Compares the four fields. Because every setter orders them, rectangles given the same corners
  // in either order compare equal.
  bool operator==(const TSWFRect&) const = default;

 private:
  void OrderX() { if (xmin_ > xmax_) std::swap(xmin_, xmax_); }
  void OrderY() { if (ymin_ > ymax_) std::swap(ymin_, ymax_); }
  std::int32_t xmax_ = 0, xmin_ = 0, ymax_ = 0, ymin_ = 0;
};

class TSWFRGB {
 public:
  TSWFRGB() = default;
  virtual ~TSWFRGB() = default;
  TSWFRGB(const TSWFRGB&) = default;
  TSWFRGB& operator=(const TSWFRGB&) = default;

  // Packed colour 0x00BBGGRR.
  virtual void SetRGB(std::uint32_t color) {
    // The top byte is ignored: 0x00336699 gives R 0x99, G 0x66 and B 0x33.
    R = color & 0xFF;
    G = (color >> 8) & 0xFF;
    B = (color >> 16) & 0xFF;
  }
  // Repacks and calls the virtual SetRGB, so a subclass's SetRGB side effects apply to a copy as
  // well.
  virtual void Assign(const TSWFRGB& source) { SetRGB(source.R | (source.G << 8) | (source.B << 16)); }
  TSWFRGBRec GetRGBRec() const { return {R, G, B}; }
  // Also goes through the virtual SetRGB, so on a TSWFRGBA it sets A back to 255.
  void SetRGBRec(const TSWFRGBRec& c) { SetRGB(c.R | (c.G << 8) | (c.B << 16)); }

  // Writing these fields directly bypasses SetRGB, so A and HasAlpha stay as they are.
  std::uint8_t B = 0, G = 0, R = 0;
};

class TSWFRGBA : public TSWFRGB {
 public:
  // a_ starts at 0. SetHasAlpha(false) raises it to 255, while SetHasAlpha(true) leaves it at 0.
  // So TSWFRGBA() is opaque and TSWFRGBA(true) starts with A 0.
  explicit TSWFRGBA(bool hasAlpha = false) { SetHasAlpha(hasAlpha); }

  // A plain RGB colour becomes opaque. SetA(255) leaves HasAlpha as it was.
  void SetRGB(std::uint32_t color) override {
    TSWFRGB::SetRGB(color);
    SetA(255);
  }
  void Assign(const TSWFRGB& source) override;

  std::uint8_t A() const { return a_; }
  // Below 255 turns HasAlpha on; it never turns it off.
  void SetA(std::uint8_t a) {
    a_ = a;
    if (a < 255) hasAlpha_ = true;
  }
  bool HasAlpha() const { return hasAlpha_; }
  void SetHasAlpha(bool v) {
    hasAlpha_ = v;
    // Turning alpha off forces A to 255, so a colour without alpha always reads as opaque. Turning
    // it on keeps the stored A.
    if (!v) a_ = 255;
  }
  void SetRGBA(TSWFRGBAValue v) {
    // Calls the base SetRGB directly, skipping the override that would set A to 255 first. With
    // 0x80336699 this stores RGB 0x336699 and A 0x80, and HasAlpha turns on.
    TSWFRGB::SetRGB(v & 0xFFFFFF);
    SetA(static_cast<std::uint8_t>(v >> 24));
  }
  TSWFRGBAValue GetRGBA() const { return MakeSWFRGBA(R, G, B, a_); }

 private:
  std::uint8_t a_ = 0;
  bool hasAlpha_ = false;
};

// CXFORM / CXFORMWITHALPHA. The public setters clamp to the authoring ranges (add -255..255,
// multiply 0..256) and set the matching presence flags; SetRec stores whatever a record holds, so
// transforms read from files (inverting, or over 100 %) are written back unchanged.
class TSWFColorTransform {
 public:
  std::int32_t AddR() const { return addR_; }
  std::int32_t AddG() const { return addG_; }
  std::int32_t AddB() const { return addB_; }
  std::int32_t AddA() const { return addA_; }
  std::int32_t MultR() const { return multR_; }
  std::int32_t MultG() const { return multG_; }
  std::int32_t MultB() const { return multB_; }
  std::int32_t MultA() const { return multA_; }
  bool HasAdd() const { return hasAdd_; }
  bool HasMult() const { return hasMult_; }
  bool HasAlpha() const { return hasAlpha_; }
  // These change only the flags. Turning HasAdd off keeps the stored add values.
  void SetHasAdd(bool v) { hasAdd_ = v; }
  void SetHasMult(bool v) { hasMult_ = v; }
  void SetHasAlpha(bool v) { hasAlpha_ = v; }

  void SetAddR(std::int32_t v) { addR_ = ClampAdd(v); hasAdd_ = true; }
  void SetAddG(std::int32_t v) { addG_ = ClampAdd(v); hasAdd_ = true; }
  void SetAddB(std::int32_t v) { addB_ = ClampAdd(v); hasAdd_ = true; }
  // The alpha setters also turn HasAlpha on. No channel setter turns any flag off.
  void SetAddA(std::int32_t v) { addA_ = ClampAdd(v); hasAdd_ = true; hasAlpha_ = true; }
  void SetMultR(std::int32_t v) { multR_ = ClampMult(v); hasMult_ = true; }
  void SetMultG(std::int32_t v) { multG_ = ClampMult(v); hasMult_ = true; }
  void SetMultB(std::int32_t v) { multB_ = ClampMult(v); hasMult_ = true; }
  void SetMultA(std::int32_t v) { multA_ = ClampMult(v); hasMult_ = true; hasAlpha_ = true; }

  TSWFColorTransformRec GetRec() const;
  void SetRec(const TSWFColorTransformRec& rec);
  void Assign(const TSWFColorTransform& source) { SetRec(source.GetRec()); }

  static std::int32_t ClampAdd(std::int32_t v) { return v < -255 ? -255 : v > 255 ? 255 : v; }
  // 256 is the upper bound: SetMultR(300) stores 256, and SetMultR(-5) stores 0.
  static std::int32_t ClampMult(std::int32_t v) { return v < 0 ? 0 : v > 256 ? 256 : v; }

 private:
  std::int32_t addA_ = 0, addB_ = 0, addG_ = 0, addR_ = 0;
  bool hasAdd_ = false, hasAlpha_ = false, hasMult_ = false;
  // Multipliers start at 0, not 256. Setting HasMult without setting every multiplier leaves the
  // others at 0.
  std::int32_t multA_ = 0, multB_ = 0, multG_ = 0, multR_ = 0;
};

// MATRIX: x' = ScaleX x + SkewX y + TranslateX, y' = SkewY x + ScaleY y + TranslateY.
// Scale and skew are 16.16 fixed point, translations twips.
class TSWFMatrix {
 public:
  // The setters turn these flags on but never off. Writing the public values directly sets no
  // flag, and SetTranslate touches none.
  bool HasScale = false, HasRotate = false;
  std::int32_t ScaleX = 0, ScaleY = 0, SkewX = 0, SkewY = 0, TranslateX = 0, TranslateY = 0;

  // Stored as 16.16 fixed point: a scale of 1.5 becomes 98304 (1.5 × 65536).
  void SetScale(double x, double y) { ScaleX = FloatToFixed(x); ScaleY = FloatToFixed(y); HasScale = true; }
  void SetScaleX(double x) { ScaleX = FloatToFixed(x); HasScale = true; }
  void SetScaleY(double y) { ScaleY = FloatToFixed(y); HasScale = true; }
  void SetSkew(double x, double y) { SkewX = FloatToFixed(x); SkewY = FloatToFixed(y); HasRotate = true; }
  void SetSkewX(double x) { SkewX = FloatToFixed(x); HasRotate = true; }
  void SetSkewY(double y) { SkewY = FloatToFixed(y); HasRotate = true; }
  // Composes a rotation (degrees; positive turns counter-clockwise on screen) with the matrix.
  void SetRotate(double angle);
  void SetTranslate(std::int32_t x, std::int32_t y) { TranslateX = x; TranslateY = y; }
  // These return float, not double, so a value set from a double may read back less exactly.
  float GetScaleX() const { return FixedToFloat(ScaleX); }
  float GetScaleY() const { return FixedToFloat(ScaleY); }
  float GetSkewX() const { return FixedToFloat(SkewX); }
  float GetSkewY() const { return FixedToFloat(SkewY); }

  TSWFMatrixRec GetRec() const {
    return MakeMatrixRec(HasScale, HasRotate, ScaleX, ScaleY, SkewX, SkewY, TranslateX, TranslateY);
  }
  void SetRec(const TSWFMatrixRec& r) {
    HasScale = r.HasScale; HasRotate = r.HasRotate;
    // In x' = ScaleX x + SkewX y the coefficient of y is the record's RotateSkew1, so SkewX takes
    // RotateSkew1 and SkewY takes RotateSkew0.
    ScaleX = r.ScaleX; ScaleY = r.ScaleY; SkewX = r.RotateSkew1; SkewY = r.RotateSkew0;
    TranslateX = r.TranslateX; TranslateY = r.TranslateY;
  }
  // A plain copy of every field, flags included.
  void Assign(const TSWFMatrix& source) { *this = source; }
};

}  // namespace glint
