/*
 * Checks the SWF record types in memory. Rectangles keep each min/max pair in order, and colours
 * pack red into the low byte of the RGB value and the high byte of the RGBA value.
 * Colour-transform setters clamp their values, but records passed through SetRec come back
 * unchanged. Matrix rotation produces 16.16 fixed-point terms.
 */
#include <gtest/gtest.h>

#include "swf/core/SWFTools.h"

namespace glint {
namespace {

TEST(Records, RectangleKeepsItsPairsOrdered) {
  TSWFRect r;
  r.SetXMax(50);
  // Setting XMin above the current XMax leaves the pair ordered, so 50 becomes XMin and 100
  // becomes XMax.
  r.SetXMin(100);
  EXPECT_EQ(r.XMin(), 50);
  EXPECT_EQ(r.XMax(), 100);
  r.SetRect({10, 20, 0, 5});
  // The pairs are sorted when the record is read, so 10, 20, 0, 5 comes back as 0, 10, 5, 20.
  EXPECT_EQ(r.GetSWFRect(), (TSWFRectRec{0, 10, 5, 20}));
}

TEST(Records, ColoursAndAlpha) {
  TSWFRGBA opaque(false);
  EXPECT_EQ(opaque.A(), 255);
  opaque.SetA(128);
  EXPECT_TRUE(opaque.HasAlpha());
  opaque.SetA(255);
  // HasAlpha stays true after the alpha returns to 255, so the flag does not follow the value.
  EXPECT_TRUE(opaque.HasAlpha());

  TSWFRGBA red(true);
  red.SetRGB(255);
  // SetRGB takes red from the low byte, and GetRGBA puts red in the high byte and alpha in the low
  // byte, giving 0xFF0000FF.
  EXPECT_EQ(red.GetRGBA(), 0xFF0000FFu);

  TSWFRGB plain;
  plain.SetRGB(0x00336699);
  TSWFRGBA copy(true);
  copy.SetA(10);
  // Assigning a plain RGB colour resets the alpha to 255, and 0x00336699 gives blue 0x33 (red
  // 0x99, green 0x66).
  copy.Assign(plain);
  EXPECT_EQ(copy.A(), 255);
  EXPECT_EQ(copy.B, 0x33);
}

TEST(Records, ColorTransformSettersClampButRecordsKeepTheirValues) {
  TSWFColorTransform t;
  t.SetAddR(300);
  t.SetMultG(-5);
  t.SetMultB(1000);
  // Add terms clamp to 255 at most and multiply terms clamp to the range 0 to 256.
  EXPECT_EQ(t.AddR(), 255);
  EXPECT_EQ(t.MultG(), 0);
  EXPECT_EQ(t.MultB(), 256);

  // Only MultR set: green and blue multiply by 0.
  TSWFColorTransform only;
  only.SetMultR(128);
  // GetRec raises HasMult for a single set multiplier, and the unset ones read as 0, not 256.
  auto rec = only.GetRec();
  EXPECT_TRUE(rec.HasMult);
  EXPECT_EQ(rec.GreenMult, 0);
  EXPECT_FALSE(rec.HasAlpha);

  // An inverting transform read from a file (-256 multiply, 255 add) or a 200 % one survives.
  TSWFColorTransformRec invert;
  invert.HasAdd = invert.HasMult = invert.HasAlpha = true;
  invert.RedMult = -256;
  invert.GreenMult = 512;
  invert.RedAdd = 255;
  invert.AlphaMult = 256;
  TSWFColorTransform read;
  read.SetRec(invert);
  // The values -256 and 512 lie outside the setters' ranges, and both SetRec and Assign carry them
  // through without clamping.
  EXPECT_EQ(read.GetRec(), invert);
  TSWFColorTransform copy;
  copy.Assign(read);
  EXPECT_EQ(copy.GetRec(), invert);
}

TEST(Records, MatrixRotation) {
  TSWFMatrix m;
  // At 90 degrees the cosine is 0 and the sine is 1.0 (65536 in 16.16), so the scales are 0 and
  // the skews are +65536 and -65536.
  m.SetRotate(90);
  EXPECT_TRUE(m.HasScale);
  EXPECT_TRUE(m.HasRotate);
  EXPECT_EQ(m.ScaleX, 0);
  EXPECT_EQ(m.ScaleY, 0);
  EXPECT_EQ(m.SkewX, 65536);
  EXPECT_EQ(m.SkewY, -65536);

  TSWFMatrix z;
  z.SetRotate(0);
  // A rotation of 0 still writes the identity scale of 65536 (1.0).
  EXPECT_EQ(z.ScaleX, 65536);
  EXPECT_EQ(z.ScaleY, 65536);
  EXPECT_EQ(z.SkewX, 0);
  EXPECT_EQ(z.SkewY, 0);

  // The record writes RotateSkew0 (SkewY) first.
  auto rec = m.GetRec();
  EXPECT_EQ(rec.RotateSkew0, m.SkewY);
  EXPECT_EQ(rec.RotateSkew1, m.SkewX);
}

}  // namespace
}  // namespace glint
