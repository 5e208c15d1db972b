/*
 * Tests for TBitsEngine, which packs and unpacks bit fields and byte values over a TMemoryStream.
 * The cases cover most-significant-first packing, whether byte-sized writes pad pending bits, the
 * standard rectangle, matrix and colour-transform records with their width fields, range errors,
 * fixed-point and twips conversions, colour types, string reads and reads bounded by
 * TReadLimitScope. A writer's pending bits reach the stream only through FlushLastByte, and a
 * final test writes random records and reads them back field by field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "swf/core/SWFTools.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs a writer on a fresh stream and flushes with true, so a final partial byte is padded with
// zeros and emitted rather than lost.
template <typename F>
Bytes Encode(F write) {
  TMemoryStream s;
  TBitsEngine be(s);
  write(be);
  be.FlushLastByte(true);
  return s.Bytes();
}

TEST(BitsEngine, BitFieldsPackMostSignificantFirst) {
  struct Case {
    const char* name;
    std::function<void(TBitsEngine&)> write;
    Bytes expected;
  };
  // Worked cases: a 1 then 101 gives 1101 0000 = 0xD0. WriteByte after three pending bits does not
  // pad, so 101 then 11111111 becomes 0xBF 0xE0. WriteWord does pad, giving 0x80 and then 0x34
  // 0x12 little-endian. -2 in four bits is 1110 = 0xE0.
  const Case cases[] = {
      {"1 bit then 3 bits of 5", [](TBitsEngine& be) { be.WriteBit(true); be.WriteBits(5, 3); }, {0xD0}},
      {"count 0 writes nothing", [](TBitsEngine& be) { be.WriteBits(0xFFFF, 0); }, {}},
      {"byte after 3 pending bits straddles",
       [](TBitsEngine& be) { be.WriteBits(0b101, 3); be.WriteByte(0xFF); }, {0xBF, 0xE0}},
      {"word after pending bits pads first", [](TBitsEngine& be) { be.WriteBit(true); be.WriteWord(0x1234); },
       {0x80, 0x34, 0x12}},
      {"32-bit field", [](TBitsEngine& be) { be.WriteBits(0xDEADBEEF, 32); }, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"signed value keeps two's complement bits", [](TBitsEngine& be) { be.WriteBits(static_cast<std::uint32_t>(-2), 4); },
       {0xE0}},
      {"dword little-endian", [](TBitsEngine& be) { be.WriteDWord(0x01020304); }, {4, 3, 2, 1}},
      {"string with zero", [](TBitsEngine& be) { be.WriteString("ab"); }, {'a', 'b', 0}},
      {"empty string with zero", [](TBitsEngine& be) { be.WriteString(""); }, {0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.write), c.expected) << c.name;
}

TEST(BitsEngine, FlushWithoutWriteDropsPendingBits) {
  TMemoryStream s;
  TBitsEngine be(s);
  be.WriteBits(7, 3);
  be.FlushLastByte(false);
  be.WriteByte(0x42);
  EXPECT_EQ(s.Bytes(), Bytes{0x42});
}

TEST(BitsEngine, SignedBitWidths) {
  // Signed widths with a second argument of 1: 0 needs no bits, 16383 needs 14 magnitude bits plus
  // a sign (15), and INT32_MIN needs 33.
  const std::pair<std::int32_t, int> cases[] = {{0, 0},   {1, 2},    {-1, 2},    {16383, 15}, {6000, 14},
                                                {255, 9}, {256, 10}, {-256, 10}, {-4, 4},     {INT32_MIN, 33}};
  for (auto [v, n] : cases) EXPECT_EQ(GetSignedBitsCount(v, 1), n) << v;
}

TEST(BitsEngine, StandardRecordsEncodeAsDocumented) {
  // 6000 needs 14 signed bits, so the 5-bit width 01110 is followed by four 14-bit fields: 61 bits
  // padded to 8 bytes, starting 0x70.
  EXPECT_EQ(Encode([](TBitsEngine& be) { be.WriteSWFRect({0, 6000, 0, 6000}); }),
            (Bytes{0x70, 0x00, 0x0B, 0xB8, 0x00, 0x00, 0xBB, 0x80}));
  // An empty rect is just a zero 5-bit width; an empty matrix is two clear flags plus a zero
  // translate width, 7 bits; both fit in one zero byte.
  EXPECT_EQ(Encode([](TBitsEngine& be) { be.WriteSWFRect({}); }), Bytes{0x00});
  EXPECT_EQ(Encode([](TBitsEngine& be) { be.WriteMatrix({}); }), Bytes{0x00});
  EXPECT_EQ(Encode([](TBitsEngine& be) { be.WriteColorTransform({}); }), Bytes{0x00});

  // Scale 1.0 needs 18 bits: 1 flag bit, then the width 18 in 5 bits.
  Bytes m = Encode([](TBitsEngine& be) { be.WriteMatrix(MakeMatrixRec(true, false, 0x10000, 0x10000, 0, 0, 0, 0)); });
  // The top six bits are the HasScale flag and the 5-bit width; 0x10000 needs 17 magnitude bits
  // plus a sign, so 18.
  EXPECT_EQ(m[0] >> 2, (1 << 5) | 18);

  // HasMult only, 256 x 3 without alpha: bits 0, 1, width 10, three 10-bit values.
  TSWFColorTransformRec t;
  t.HasMult = true;
  t.RedMult = t.GreenMult = t.BlueMult = 256;
  Bytes c = Encode([&](TBitsEngine& be) { be.WriteColorTransform(t); });
  ASSERT_EQ(c.size(), 5u);  // 2 + 4 + 30 bits
  // Bits 0 (HasAdd), 1 (HasMult), 1010 (width 10, as 256 needs 9 bits plus sign), then the first
  // two bits 01 of 0100000000.
  EXPECT_EQ(c[0], 0b01'1010'01);
}

TEST(BitsEngine, ValuesBeyondTheWidthFieldsAreRangeErrors) {
  TMemoryStream s;
  TBitsEngine be(s);
  // A 5-bit width allows at most 31 signed bits, so 1 << 30 (needing 32) is refused while ±((1 <<
  // 30) - 1) below fits.
  EXPECT_THROW(be.WriteSWFRect({0, 1 << 30, 0, 0}), ESWFRangeError);
  EXPECT_THROW(be.WriteMatrix(MakeMatrixRec(false, false, 0, 0, 0, 0, INT32_MIN, 0)), ESWFRangeError);
  TSWFColorTransformRec t;
  t.HasAdd = true;
  // The colour transform's width field is 4 bits, so at most 15 signed bits: 16383 fits and 16384
  // does not.
  t.RedAdd = 16384;
  EXPECT_THROW(be.WriteColorTransform(t), ESWFRangeError);
  // The largest values that fit are accepted.
  EXPECT_NO_THROW(be.WriteSWFRect({-((1 << 30) - 1), (1 << 30) - 1, 0, 0}));
  t.RedAdd = 16383;
  EXPECT_NO_THROW(be.WriteColorTransform(t));
}

TEST(BitsEngine, FixedPointConversions) {
  // 16.16 fixed point: -1.5 * 65536 = -98304, and results outside the int32 range clamp to its
  // limits.
  EXPECT_EQ(FloatToFixed(-1.5), -98304);
  EXPECT_EQ(FloatToFixed(0.99999), 65535);
  EXPECT_EQ(FloatToFixed(40000.0), INT32_MAX);  // saturates instead of overflowing
  EXPECT_EQ(FloatToFixed(-40000.0), INT32_MIN);
  EXPECT_EQ(FloatToFixed8(12.0), 0x0C00);
  // 8.8 values come back as 16-bit two's-complement words: -0.5 is 0xFF80 and -1.25 (-320) is
  // 0xFEC0; out-of-range inputs give 0xFFFF or 0x8000, as these cases show.
  EXPECT_EQ(FloatToFixed8(-0.5), 0xFF80);
  EXPECT_EQ(FloatToFixed8(-1.25), 0xFEC0);
  EXPECT_EQ(FloatToFixed8(300.0), 0xFFFF);  // not 300 mod 256
  EXPECT_EQ(FloatToFixed8(-500.0), 0x8000);
  EXPECT_FLOAT_EQ(Fixed8ToFloat(0x0C00), 12.0f);
  // Fixed8ToFloat reads the word as unsigned, so 0xFF80 is 255.5 rather than -0.5.
  EXPECT_FLOAT_EQ(Fixed8ToFloat(0xFF80), 255.5f);
}

TEST(BitsEngine, NamedChannelColoursAreTheIntegerForm) {
  // The packed value holds alpha, blue, green and red from high byte to low, and an alpha left
  // unset comes out opaque here.
  static_assert(TSWFRGBAValue(TColor{.R = 255, .G = 255}) == 0xFF00FFFFu);  // opaque yellow
  EXPECT_EQ(TSWFRGBAValue(TColor{.R = 100, .A = 128}), MakeSWFRGBA(100, 0, 0, 128));
  TSWFRGBA c;
  c.SetRGBA(TColor{.R = 1, .G = 2, .B = 3, .A = 4});
  EXPECT_EQ(c.R, 1);
  EXPECT_EQ(c.G, 2);
  EXPECT_EQ(c.B, 3);
  EXPECT_EQ(c.A(), 4);
  // Where there is no alpha the alpha byte is left out.
  TSWFRGB rgb;
  rgb.SetRGB(TColor{.B = 200});
  EXPECT_EQ(rgb.B, 200);
  EXPECT_EQ(rgb.R, 0);
}

TEST(BitsEngine, TwipsRoundHalfToEvenAndRefuseWhatDoesNotFit) {
  // Ties go to the even neighbour (0.5 → 0, 1.5 → 2, -2.5 → -2), and the exact int32 limits are
  // still accepted.
  const std::pair<double, std::int32_t> fits[] = {{0.5, 0}, {1.5, 2}, {-2.5, -2}, {2.4999, 2},
                                                  {2147483647.0, INT32_MAX}, {-2147483648.0, INT32_MIN}};
  for (const auto& [v, twips] : fits) EXPECT_EQ(RoundToTwips(v), twips) << v;
  // Anything outside int32, NaN and both infinities throw ESWFRangeError.
  const double refused[] = {2147483648.0, -2147483649.0, 1e300, std::nan(""), INFINITY, -INFINITY};
  for (double v : refused) EXPECT_THROW(RoundToTwips(v, "x"), ESWFRangeError) << v;
}

#ifndef NDEBUG
// In debug builds, destroying an engine that still holds written but unflushed bits aborts with
// "not flushed". Leftover read bits and destruction during exception unwinding do not.
TEST(BitsEngineDeathTest, AWriterLeftWithPendingBitsAsserts) {
  EXPECT_DEATH(
      {
        TMemoryStream s;
        TBitsEngine be(s);
        be.WriteBits(5, 3);
      },
      "not flushed");
  // Flushed, read part-way, or unwound by an exception: no complaint.
  TMemoryStream s(Bytes{0xFF});
  {
    TBitsEngine be(s);
    be.ReadBits(3);
  }
  EXPECT_THROW(
      {
        TMemoryStream out;
        TBitsEngine be(out);
        be.WriteBits(1, 1);
        throw ESWFRangeError("x");
      },
      ESWFRangeError);
}
#endif

TEST(BitsEngine, StringReaders) {
  TMemoryStream s(Bytes{'a', 'b', 0, 'c', 'd', 'x'});
  TBitsEngine be(s);
  // Five bytes are consumed, but the string ends at the first zero.
  EXPECT_EQ(be.ReadFixedString(5), "ab");
  EXPECT_EQ(be.Position(), 5u);
  TMemoryStream d(Bytes{0x40, 0x29, 0, 0, 0, 0, 0, 0});
  TBitsEngine bd(d);
  // The eight bytes are a big-endian IEEE 754 double.
  EXPECT_DOUBLE_EQ(bd.ReadDoubleBE(), 12.5);
  // An empty memory stream has no bytes to search (under UBSan, searching its null data pointer
  // was the finding).
  TMemoryStream empty;
  TBitsEngine be0(empty);
  // ReadString on a stream with no bytes throws ESWFFormatError.
  EXPECT_THROW(be0.ReadString(), ESWFFormatError);
}

TEST(BitsEngine, ReadsPastTheEndOrTheLimitThrow) {
  TMemoryStream s(Bytes{'a', 'b', 'c', 1, 2, 3, 4});
  TBitsEngine be(s);
  {
    // Within a 3-byte limit, reads that would cross it throw ESWFFormatError; a failed ReadString
    // leaves the position at 0.
    TReadLimitScope limit(be, 3);
    EXPECT_THROW(be.ReadString(), ESWFFormatError);  // no terminating 0 within the limit
    EXPECT_EQ(be.Position(), 0u);
    EXPECT_THROW(be.ReadDWord(), ESWFFormatError);
    EXPECT_THROW(be.ReadBits(25), ESWFFormatError);
  }
  // Leftover bits are dropped before repositioning the stream, so the next read starts on the byte
  // boundary at position 3.
  be.FlushLastByte(false);
  be.Stream().SetPosition(3);
  EXPECT_EQ(be.ReadDWord(), 0x04030201u);
  EXPECT_THROW(be.ReadByte(), ESWFFormatError);
  EXPECT_THROW(be.ReadRect(), ESWFFormatError);
}

// Random records and bit fields survive a write and a read.
TEST(BitsEngine, RandomRecordsRoundTrip) {
  std::mt19937 rng(20261215);
  auto value = [&](int bits) {
    // value(bits) lies in ±(2^bits − 1), so it always fits bits + 1 signed bits.
    std::int32_t limit = (1 << bits) - 1;
    return std::uniform_int_distribution<std::int32_t>(-limit, limit)(rng);
  };
  for (int i = 0; i < 2000; ++i) {
    int w = 1 + i % 30;
    TSWFRectRec r{value(w), value(w), value(w), value(w)};
    // The record written and the one compared after reading are both the RectToSWFRect result, so
    // the check does not depend on how that conversion arranges the four values.
    TSWFRectRec ordered = RectToSWFRect({r.XMin, r.YMin, r.XMax, r.YMax});
    TSWFMatrixRec m = MakeMatrixRec(rng() & 1, rng() & 1, value(w), value(w), value(w), value(w), value(w), value(w));
    // Parts whose flag is clear are not written and read back as zero, so they are zeroed here to
    // keep equality exact.
    if (!m.HasScale) m.ScaleX = m.ScaleY = 0;
    if (!m.HasRotate) m.RotateSkew0 = m.RotateSkew1 = 0;
    TSWFColorTransformRec c;
    int cw = 1 + i % 14;
    c.HasAdd = rng() & 1;
    c.HasMult = rng() & 1;
    c.HasAlpha = rng() & 1;
    if (c.HasAdd) {
      c.RedAdd = value(cw); c.GreenAdd = value(cw); c.BlueAdd = value(cw);
      if (c.HasAlpha) c.AlphaAdd = value(cw);
    }
    if (c.HasMult) {
      c.RedMult = value(cw); c.GreenMult = value(cw); c.BlueMult = value(cw);
      if (c.HasAlpha) c.AlphaMult = value(cw);
    }
    std::uint32_t bits = static_cast<std::uint32_t>(rng());
    int nbits = 1 + i % 32;
    // The expected read keeps only the low nbits bits; 32 is handled apart because 1u << 32 is
    // undefined.
    std::uint32_t masked = nbits == 32 ? bits : bits & ((1u << nbits) - 1);

    TMemoryStream s;
    TBitsEngine w1(s);
    w1.WriteSWFRect(ordered);
    w1.WriteMatrix(m);
    w1.WriteColorTransform(c);
    w1.WriteBits(bits, nbits);
    // A zero-count write must add nothing, or the reads after the matrix and transform would
    // shift.
    w1.WriteBits(static_cast<std::uint32_t>(value(std::min(nbits, 30))), 0);
    w1.FlushLastByte(true);

    s.SetPosition(0);
    TBitsEngine rd(s);
    TRect back = rd.ReadRect();
    ASSERT_EQ(RectToSWFRect(back), ordered) << i;
    ASSERT_EQ(rd.ReadMatrix(), m) << i;
    ASSERT_EQ(rd.ReadColorTransform(c.HasAlpha), c) << i;
    ASSERT_EQ(rd.ReadBits(nbits), masked) << i;
  }
}

}  // namespace
}  // namespace glint
