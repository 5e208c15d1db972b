/*
 * Links the record classes to the engine's plain records: copying a colour, moving
 * colour-transform terms in and out of TSWFColorTransformRec, and rotating a matrix while keeping
 * its current scale and skew.
 */
#include "swf/core/SWFRecords.h"

#include <cmath>

namespace glint {

// An RGBA source copies its alpha too; a plain RGB source is packed as 0x00BBGGRR.
void TSWFRGBA::Assign(const TSWFRGB& source) {
  if (auto* rgba = dynamic_cast<const TSWFRGBA*>(&source)) {
    SetRGBA(rgba->GetRGBA());
  } else {
    SetRGB(source.R | (source.G << 8) | (source.B << 16));
  }
}

// Terms are copied only when their flag is set; the others stay 0. Each term is cast to int16.
TSWFColorTransformRec TSWFColorTransform::GetRec() const {
  TSWFColorTransformRec r;
  r.HasAlpha = hasAlpha_;
  r.HasAdd = hasAdd_;
  if (hasAdd_) {
    r.RedAdd = static_cast<std::int16_t>(addR_);
    r.GreenAdd = static_cast<std::int16_t>(addG_);
    r.BlueAdd = static_cast<std::int16_t>(addB_);
    if (hasAlpha_) r.AlphaAdd = static_cast<std::int16_t>(addA_);
  }
  r.HasMult = hasMult_;
  if (hasMult_) {
    r.RedMult = static_cast<std::int16_t>(multR_);
    r.GreenMult = static_cast<std::int16_t>(multG_);
    r.BlueMult = static_cast<std::int16_t>(multB_);
    if (hasAlpha_) r.AlphaMult = static_cast<std::int16_t>(multA_);
  }
  return r;
}

// Terms of an absent part keep their previous values.
void TSWFColorTransform::SetRec(const TSWFColorTransformRec& rec) {
  hasAlpha_ = rec.HasAlpha;
  hasAdd_ = rec.HasAdd;
  if (rec.HasAdd) {
    addR_ = rec.RedAdd;
    addG_ = rec.GreenAdd;
    addB_ = rec.BlueAdd;
    if (rec.HasAlpha) addA_ = rec.AlphaAdd;
  }
  hasMult_ = rec.HasMult;
  if (rec.HasMult) {
    multR_ = rec.RedMult;
    multG_ = rec.GreenMult;
    multB_ = rec.BlueMult;
    if (rec.HasAlpha) multA_ = rec.AlphaMult;
  }
}

// Degrees become radians, and the rotation is combined with the current scale and skew, each
// result rounded to float precision. From identity at 90 degrees, both scales become about 0,
// SkewX becomes 1 and SkewY becomes -1.
void TSWFMatrix::SetRotate(double angle) {
  double sx = 1.0, sy = 1.0, kx = 0.0, ky = 0.0;
  if (HasScale) {
    sx = GetScaleX();
    sy = GetScaleY();
  }
  if (HasRotate) {
    kx = GetSkewX();
    ky = GetSkewY();
  }
  long double r = static_cast<long double>(angle) * 0.017453292519943295L;
  double c = static_cast<double>(std::cos(r)), s = static_cast<double>(std::sin(r));
  auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  SetScaleX(single(c * sx + s * ky));
  SetScaleY(single(c * sy - s * kx));
  SetSkewX(single(s * sy + c * kx));
  SetSkewY(single(-s * sx + c * ky));
}

}  // namespace glint
