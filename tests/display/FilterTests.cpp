// Filters: encoded layout, write/read/write round trips, malformed lists, and the colour adjustment.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "DisplayTestSupport.h"
#include "swf/tags/SWFFilters.h"

namespace glint {

namespace test {
// One filter of every class with every field away from its default.
void FillEveryFilter(TSWFFilterList& list) {
  // CreateFilter returns a reference to the new filter, cast here so the fields of its class can
  // be set.
  auto& ds = dynamic_cast<TSWFDropShadowFilter&>(list.CreateFilter(kDropShadowFilter));
  // The values differ from the defaults, so a field lost in writing or reading changes the bytes
  // of the round trip.
  ds.BlurX = 4.5f; ds.BlurY = 2.25f; ds.Angle = 0.785f; ds.Distance = 6; ds.Strength = 1.5f; ds.Passes = 2;
  ds.InnerShadow = true; ds.Knockout = true; ds.CompositeSource = false;
  ds.Color.SetRGBA(MakeSWFRGBA(10, 20, 30, 128));

  auto& blur = dynamic_cast<TSWFBlurFilter&>(list.CreateFilter(kBlurFilter));
  blur.BlurX = 8; blur.BlurY = 0.5f; blur.Passes = 3;

  auto& glow = dynamic_cast<TSWFGlowFilter&>(list.CreateFilter(kGlowFilter));
  glow.BlurX = 3; glow.BlurY = 7; glow.Strength = 2.5f; glow.Passes = 1;
  glow.InnerGlow = true; glow.Knockout = false; glow.CompositeSource = true;
  glow.Color.SetRGBA(MakeSWFRGBA(255, 255, 0, 200));

  auto& bevel = dynamic_cast<TSWFBevelFilter&>(list.CreateFilter(kBevelFilter));
  bevel.BlurX = 5; bevel.BlurY = 5; bevel.Angle = -1.5f; bevel.Distance = 4; bevel.Strength = 0.75f;
  bevel.Passes = 2; bevel.OnTop = true; bevel.Knockout = true;
  bevel.HighlightColor.SetRGBA(MakeSWFRGBA(255, 255, 255, 255));
  bevel.ShadowColor.SetRGBA(MakeSWFRGBA(0, 0, 0, 255));

  auto& gg = dynamic_cast<TSWFGradientGlowFilter&>(list.CreateFilter(kGradientGlowFilter));
  gg.NumColors = 3; gg.BlurX = 6; gg.BlurY = 6; gg.Angle = 0.5f; gg.Distance = 2; gg.Strength = 1;
  gg.Passes = 1; gg.InnerShadow = true;
  // Gradient colours and ratios are numbered from 1; ratio 1 keeps its default.
  gg.GradientColor(1).SetRGBA(MakeSWFRGBA(255, 0, 0, 0));
  gg.GradientColor(2).SetRGBA(MakeSWFRGBA(0, 255, 0, 128));
  gg.GradientColor(3).SetRGBA(MakeSWFRGBA(0, 0, 255, 255));
  gg.GradientRatio(2) = 128;
  gg.GradientRatio(3) = 255;

  auto& conv = dynamic_cast<TSWFConvolutionFilter&>(list.CreateFilter(kConvolutionFilter));
  conv.MatrixX = 3; conv.MatrixY = 2; conv.Divisor = 9; conv.Bias = 0.25f;
  // Six values fill the 3 x 2 matrix, running from -2.5 to 2.5 in steps of 1.
  for (int i = 0; i < 6; ++i) conv.MatrixValue(static_cast<std::size_t>(i)) = static_cast<float>(i) - 2.5f;
  conv.DefaultColor.SetRGBA(MakeSWFRGBA(1, 2, 3, 4));
  conv.Clamp = true; conv.PreserveAlpha = true;

  auto& cm = dynamic_cast<TSWFColorMatrixFilter&>(list.CreateFilter(kColorMatrixFilter));
  // The colour matrix is set through AdjustColor, so the round trip also covers that method's
  // output.
  cm.AdjustColor(20, 30, -40, 50);

  auto& gb = dynamic_cast<TSWFGradientBevelFilter&>(list.CreateFilter(kGradientBevelFilter));
  gb.NumColors = 2; gb.BlurX = 4; gb.BlurY = 4; gb.Angle = 0.785f; gb.Distance = 3; gb.Strength = 1;
  gb.Passes = 1; gb.OnTop = true;
  gb.GradientColor(1).SetRGBA(MakeSWFRGBA(255, 255, 255, 255));
  gb.GradientColor(2).SetRGBA(MakeSWFRGBA(0, 0, 0, 255));
}

}  // namespace test

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes one filter with its id byte but no list count. The final flush pads a partly written
// byte, which the bit-packed flag fields may leave.
Bytes Encode(TSWFFilter& f) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  f.WriteToStream(be);
  be.FlushLastByte(true);
  return ms.Bytes();
}

// Writes a whole list: the count byte, then each filter.
Bytes EncodeList(const TSWFFilterList& list) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  list.WriteFilterList(be);
  return ms.Bytes();
}

// Reads a filter list from bytes; the whole input must be consumed.
void DecodeList(const Bytes& bytes, TSWFFilterList& list) {
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  list.ReadFilterList(be);
  // Leftover bytes would mean the reader stopped early, so they fail the check.
  ASSERT_EQ(be.BytesLeft(), 0u);
}

// Puts a count of 1 before a single encoded filter so it can be read as a list.
Bytes WithCount(const Bytes& filterBytes) {
  Bytes b(filterBytes.size() + 1);
  b[0] = 1;
  std::copy(filterBytes.begin(), filterBytes.end(), b.begin() + 1);
  return b;
}

// ---- layouts ----------------------------------------------------------------------------------

TEST(FilterLayout, BlurOfFiveWithOnePass) {
  TSWFBlurFilter blur;
  blur.BlurX = blur.BlurY = 5;
  // The layout is id 1, then BlurX and BlurY as 16.16 fixed-point little-endian (5 is 00 00 05
  // 00), then one pass in the top five bits of the last byte, 1 << 3.
  EXPECT_EQ(Encode(blur), (Bytes{0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x08}));
}

TEST(FilterLayout, DropShadowStrengthIsFixed8) {
  TSWFDropShadowFilter ds;
  ds.Strength = 1.0f;
  ds.Passes = 1;
  Bytes b = Encode(ds);
  // Id, colour, four 32-bit fixed values (blur X, blur Y, angle, distance), an 8.8 strength and
  // the flag byte make 24 bytes.
  ASSERT_EQ(b.size(), 1u + 4 + 16 + 2 + 1);
  EXPECT_EQ(b[0], 0x00);
  EXPECT_EQ((Bytes{b[1], b[2], b[3], b[4]}), (Bytes{0, 0, 0, 255}));  // opaque black by default
  EXPECT_EQ(b[21], 0x00);
  // Strength 1.0 in 8.8 is fraction byte 0x00 followed by integer byte 0x01.
  EXPECT_EQ(b[22], 0x01);
  EXPECT_EQ(b[23], 0x20 | 1);  // composite source on by default, one pass
}

TEST(FilterLayout, BevelStoresHighlightFirst) {
  TSWFBevelFilter bevel;
  bevel.HighlightColor.SetRGBA(MakeSWFRGBA(0xFF, 0xEE, 0xDD, 0xCC));
  bevel.ShadowColor.SetRGBA(MakeSWFRGBA(0x11, 0x22, 0x33, 0x44));
  bevel.OnTop = true;
  bevel.Passes = 3;
  Bytes b = Encode(bevel);
  ASSERT_EQ(b.size(), 1u + 8 + 16 + 2 + 1);
  EXPECT_EQ((Bytes(b.begin() + 1, b.begin() + 9)), (Bytes{0xFF, 0xEE, 0xDD, 0xCC, 0x11, 0x22, 0x33, 0x44}));
  // Composite source is 0x20 and on top 0x10, with three passes in the low four bits.
  EXPECT_EQ(b.back(), 0x20 | 0x10 | 3);

  TSWFFilterList list;
  DecodeList(WithCount(b), list);
  auto& read = dynamic_cast<TSWFBevelFilter&>(list.Filter(0));
  EXPECT_EQ(read.HighlightColor.GetRGBA(), bevel.HighlightColor.GetRGBA());
  EXPECT_EQ(read.ShadowColor.GetRGBA(), bevel.ShadowColor.GetRGBA());
}

// Pass counts beyond the field width must not spill into the flag bits next to them.
TEST(FilterLayout, PassesAreClampedToTheirField) {
  struct Case {
    std::function<std::unique_ptr<TSWFFilter>()> make;
    std::uint8_t expectedLastByte;
  };
  const Case cases[] = {
      {[] { auto f = std::make_unique<TSWFBlurFilter>(); f->Passes = 41; return f; }, 31 << 3},
      {[] { auto f = std::make_unique<TSWFGlowFilter>(); f->Passes = 41; f->CompositeSource = false; return f; }, 31},
      {[] { auto f = std::make_unique<TSWFDropShadowFilter>(); f->Passes = 41; f->CompositeSource = false; return f; },
       31},
      {[] { auto f = std::make_unique<TSWFBevelFilter>(); f->Passes = 41; f->CompositeSource = false; return f; }, 15},
      {[] { auto f = std::make_unique<TSWFGradientGlowFilter>(); f->Passes = 17; f->CompositeSource = false; return f; },
       15},
  };
  for (const auto& c : cases) {
    auto f = c.make();
    SCOPED_TRACE(FilterName(f->FilterID()));
    EXPECT_EQ(Encode(*f).back(), c.expectedLastByte);
  }
}

TEST(FilterLayout, ConvolutionWritesTheFullMatrixProduct) {
  TSWFConvolutionFilter conv;
  conv.MatrixX = 16;
  conv.MatrixY = 16;  // 256 values: the count does not wrap at 8 bits
  for (int i = 0; i < 256; ++i) conv.MatrixValue(static_cast<std::size_t>(i)) = static_cast<float>(i) / 4;
  conv.Clamp = true;
  Bytes b = Encode(conv);
  // Id, two dimensions, divisor and bias, 256 floats, default colour and flags make 1040 bytes.
  EXPECT_EQ(b.size(), 1u + 2 + 8 + 256 * 4 + 4 + 1);
  // Clamp alone gives 0x02.
  EXPECT_EQ(b.back(), 0x02);

  TSWFFilterList list;
  DecodeList(WithCount(b), list);
  auto& read = dynamic_cast<TSWFConvolutionFilter&>(list.Filter(0));
  ASSERT_EQ(read.Values.size(), 256u);
  // i / 4 is exact in a float, so the value compares equal.
  EXPECT_EQ(read.Values[255], 255.0f / 4);
  EXPECT_TRUE(read.Clamp);
  EXPECT_FALSE(read.PreserveAlpha);
}

TEST(FilterLayout, ConvolutionMissingValuesAreZero) {
  TSWFConvolutionFilter conv;
  conv.MatrixX = 3;
  conv.MatrixY = 3;
  conv.MatrixValue(4) = 1.0f;  // extends the list to five values
  EXPECT_EQ(conv.Values.size(), 5u);
  Bytes b = Encode(conv);
  ASSERT_EQ(b.size(), 1u + 2 + 8 + 9 * 4 + 4 + 1);
  // The nine values start at byte 11, and values 5 to 8 are padding; the highest byte of each
  // little-endian float, at 11 + 4i + 3, must be zero, as it is for 0.0f.
  for (int i = 5; i < 9; ++i) EXPECT_EQ(b[11 + 4 * i + 3], 0) << i;
}

TEST(FilterLayout, GradientGlowHoldsMoreThanFifteenColours) {
  TSWFGradientGlowFilter glow;
  glow.NumColors = 40;
  for (int i = 1; i <= 40; ++i) {
    glow.GradientColor(i).SetRGBA(MakeSWFRGBA(static_cast<std::uint8_t>(i), 0, 0, 255));
    // The ratios i * 6 reach 240 at the last colour, which is checked after reading.
    glow.GradientRatio(i) = static_cast<std::uint8_t>(i * 6);
  }
  Bytes b = Encode(glow);
  // Id, count, 40 RGBA colours and 40 ratios (200 bytes), four fixed values, strength and flags
  // make 221.
  EXPECT_EQ(b.size(), 1u + 1 + 40 * 5 + 16 + 2 + 1);

  TSWFFilterList list;
  DecodeList(WithCount(b), list);
  auto& read = dynamic_cast<TSWFGradientGlowFilter&>(list.Filter(0));
  ASSERT_EQ(read.NumColors, 40);
  EXPECT_EQ(read.GradientColor(40).R, 40);
  EXPECT_EQ(read.GradientRatio(40), 240);
}

TEST(FilterLayout, GradientDefaultsAndGrowth) {
  TSWFGradientBevelFilter bevel;
  EXPECT_EQ(bevel.FilterID(), kGradientBevelFilter);
  EXPECT_EQ(bevel.NumColors, 2);
  EXPECT_TRUE(bevel.GradientColor(1).HasAlpha());
  EXPECT_EQ(bevel.GradientRatio(2), 255);
  // A later entry is opaque black with ratio 0.
  EXPECT_EQ(bevel.GradientColor(3).GetRGBA(), MakeSWFRGBA(0, 0, 0, 255));
  EXPECT_EQ(bevel.GradientRatio(3), 0);
  // Indices run from 1 to 255; 0 and 256 throw std::out_of_range.
  EXPECT_THROW(bevel.GradientColor(0), std::out_of_range);
  EXPECT_THROW(bevel.GradientColor(256), std::out_of_range);
}

// ---- round trips ------------------------------------------------------------------------------

TEST(FilterRoundTrip, EveryFilterWritesReadsAndWritesTheSameBytes) {
  TSWFFilterList list;
  test::FillEveryFilter(list);
  ASSERT_EQ(list.Count(), 8u);
  const Bytes first = EncodeList(list);
  // The first byte is the list count.
  EXPECT_EQ(first[0], 8);

  TSWFFilterList read;
  DecodeList(first, read);
  ASSERT_EQ(read.Count(), 8u);
  // Comparing ids pair by pair shows the reader keeps the written order.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(read.Filter(i).FilterID(), list.Filter(i).FilterID());
  EXPECT_EQ(EncodeList(read), first);

  // Copies through Assign encode the same way.
  TSWFFilterList copy;
  // Copies the list read back, so Assign is checked across every filter class.
  copy.Assign(read);
  EXPECT_EQ(EncodeList(copy), first);
}

TEST(FilterRoundTrip, AssignNeedsTheSameClass) {
  TSWFGradientGlowFilter glow;
  TSWFGradientBevelFilter bevel;
  // The two gradient classes have different ids, so Assign between them is refused; Assign within
  // one class copies NumColors and keeps the id.
  EXPECT_THROW(glow.Assign(bevel), std::invalid_argument);
  EXPECT_THROW(bevel.Assign(glow), std::invalid_argument);
  TSWFGradientBevelFilter other;
  other.NumColors = 5;
  bevel.Assign(other);
  EXPECT_EQ(bevel.NumColors, 5);
  EXPECT_EQ(bevel.FilterID(), kGradientBevelFilter);
}

TEST(FilterList, NamesAndLookups) {
  EXPECT_EQ(FilterName(kGradientBevelFilter), "GradientBevel");
  // A lower-case name still finds its id, and an unknown name gives -1.
  EXPECT_EQ(FilterIDByName("colormatrix"), kColorMatrixFilter);
  EXPECT_EQ(FilterIDByName("Sharpen"), -1);
  EXPECT_EQ(FilterPassesName(2), "Medium");
  TSWFFilterList list;
  list.CreateFilter(kBlurFilter);
  list.CreateFilter(kGlowFilter);
  // FindFilter returns the filter of that id inside the list, or nullptr when there is none.
  EXPECT_EQ(list.FindFilter(kGlowFilter), &list.Filter(1));
  EXPECT_EQ(list.FindFilter(kBevelFilter), nullptr);
  // 8 is not a filter id, so CreateFilter refuses it.
  EXPECT_THROW(list.CreateFilter(8), std::invalid_argument);
}

TEST(FilterList, MoreThan255FiltersIsARangeError) {
  TSWFFilterList list;
  for (int i = 0; i < 255; ++i) list.CreateFilter(kBlurFilter);
  // 255 still fits the count byte. One more cannot be written and raises ESWFRangeError instead of
  // wrapping to 0.
  EXPECT_EQ(EncodeList(list)[0], 255);
  list.CreateFilter(kBlurFilter);
  EXPECT_THROW(EncodeList(list), ESWFRangeError);
}

// ---- malformed input --------------------------------------------------------------------------

TEST(FilterMalformed, UnknownFilterIdIsAFormatError) {
  TSWFFilterList list;
  // Id 8 is unknown. In the second list a valid blur comes first, so an unknown id later in the
  // list fails as well.
  EXPECT_THROW(DecodeList(Bytes{1, 8, 0, 0, 0, 0}, list), ESWFFormatError);
  EXPECT_THROW(DecodeList(Bytes{2, 1, 0, 0, 5, 0, 0, 0, 5, 0, 8, 0xFF}, list), ESWFFormatError);
}

TEST(FilterMalformed, EveryTruncationIsAFormatError) {
  TSWFFilterList list;
  test::FillEveryFilter(list);
  for (std::size_t i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(FilterName(list.Filter(i).FilterID()));
    const Bytes whole = WithCount(Encode(list.Filter(i)));
    // Every prefix of a one-filter list must fail, the empty one included; the last prefix lacks
    // only the final flag byte.
    for (std::size_t n = 0; n < whole.size(); ++n) {
      TSWFFilterList read;
      EXPECT_THROW(DecodeList(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)), read),
                   ESWFFormatError)
          << "cut at " << n;
    }
  }
}

// Counts from the file are checked against the bytes that are left before anything is allocated.
TEST(FilterMalformed, HugeCountsInShortBodies) {
  TSWFFilterList list;
  // Convolution claiming 255 x 255 values with none present.
  EXPECT_THROW(DecodeList(Bytes{1, 5, 255, 255, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 1, 2, 3}, list), ESWFFormatError);
  // Gradient glow claiming 255 colours with two present.
  EXPECT_THROW(DecodeList(Bytes{1, 4, 255, 1, 2, 3, 4, 5, 6, 7, 8}, list), ESWFFormatError);
}

// ---- colour adjustment ------------------------------------------------------------------------

using Matrix20 = std::array<float, 20>;

// The colour matrix is four rows of five, red to alpha, each ending in an offset. Indices 0, 6, 12
// and 18 are the diagonal, and 4, 9 and 14 the colour offsets.
Matrix20 IdentityWith(std::initializer_list<std::pair<int, float>> changes) {
  Matrix20 m{};
  m[0] = m[6] = m[12] = m[18] = 1;
  for (auto [i, v] : changes) m[static_cast<std::size_t>(i)] = v;
  return m;
}

struct AdjustCase {
  const char* name;
  int brightness, contrast, saturation, hue;
  Matrix20 expected;
};

class AdjustColorTest : public testing::TestWithParam<AdjustCase> {};

// The tolerance is 1e-4 relative to the expected value and never below 1e-4 absolute, so large
// offsets like -635 are not held to float rounding.
TEST_P(AdjustColorTest, MatchesTheExpectedMatrix) {
  const AdjustCase& c = GetParam();
  TSWFColorMatrixFilter f;
  f.Matrix.fill(7);  // replaced entirely
  f.AdjustColor(c.brightness, c.contrast, c.saturation, c.hue);
  for (std::size_t i = 0; i < 20; ++i)
    EXPECT_NEAR(f.Matrix[i], c.expected[i], 1e-4f * std::max(1.0f, std::fabs(c.expected[i]))) << "element " << i;
}

// These are the weights the saturation rows multiply by; at saturation -100 each colour row
// becomes exactly these three weights, which gives grey.
const float kGrey[3] = {0.3086f, 0.6094f, 0.082f};

// Brightness below -100 is clamped to -100, and hue above 180 acts as 180. Brightness50 shows
// brightness as an offset of 50 on each colour channel.
INSTANTIATE_TEST_SUITE_P(
    Table, AdjustColorTest,
    testing::Values(
        AdjustCase{"Neutral", 0, 0, 0, 0, IdentityWith({})},
        AdjustCase{"Brightness50", 50, 0, 0, 0, IdentityWith({{4, 50}, {9, 50}, {14, 50}})},
        AdjustCase{"BrightnessBeyondRange", -300, 0, 0, 0, IdentityWith({{4, -100}, {9, -100}, {14, -100}})},
        // r = 10 * 127 + 127 = 1397: scale 11, offset (127 - 1397) / 2.
        AdjustCase{"Contrast100", 0, 100, 0, 0,
                   IdentityWith({{0, 11}, {6, 11}, {12, 11}, {4, -635}, {9, -635}, {14, -635}})},
        // r = -0.5 * 127 + 127 = 63.5: scale 0.5, offset 31.75.
        AdjustCase{"ContrastMinus50", 0, -50, 0, 0,
                   IdentityWith({{0, 0.5f}, {6, 0.5f}, {12, 0.5f}, {4, 31.75f}, {9, 31.75f}, {14, 31.75f}})},
        // Table entry 50 is 1.0: r = 254, scale 2, offset -63.5.
        AdjustCase{"Contrast50", 0, 50, 0, 0,
                   IdentityWith({{0, 2}, {6, 2}, {12, 2}, {4, -63.5f}, {9, -63.5f}, {14, -63.5f}})},
        // Contrast applies before brightness, so the brightness offset is scaled: 11 * 50 - 635.
        AdjustCase{"BrightnessAfterContrast", 50, 100, 0, 0,
                   IdentityWith({{0, 11}, {6, 11}, {12, 11}, {4, -85}, {9, -85}, {14, -85}})},
        AdjustCase{"GreyScale", 0, 0, -100, 0,
                   IdentityWith({{0, kGrey[0]}, {1, kGrey[1]}, {2, kGrey[2]},
                                 {5, kGrey[0]}, {6, kGrey[1]}, {7, kGrey[2]},
                                 {10, kGrey[0]}, {11, kGrey[1]}, {12, kGrey[2]}})},
        // Positive saturation is tripled: x = 2.5, each row (x + s_c, s_g, s_b) with s = -1.5 * lum.
        AdjustCase{"Saturation50", 0, 0, 50, 0,
                   IdentityWith({{0, 2.5f - 1.5f * kGrey[0]}, {1, -1.5f * kGrey[1]}, {2, -1.5f * kGrey[2]},
                                 {5, -1.5f * kGrey[0]}, {6, 2.5f - 1.5f * kGrey[1]}, {7, -1.5f * kGrey[2]},
                                 {10, -1.5f * kGrey[0]}, {11, -1.5f * kGrey[1]}, {12, 2.5f - 1.5f * kGrey[2]}})},
        // cos = 0, sin = 1.
        AdjustCase{"Hue90", 0, 0, 0, 90,
                   IdentityWith({{0, 0}, {1, 0}, {2, 1},
                                 {5, 0.213f + 0.143f}, {6, 0.715f + 0.140f}, {7, 0.072f - 0.283f},
                                 {10, 0.213f - 0.787f}, {11, 0.715f + 0.715f}, {12, 0.072f + 0.072f}})},
        // cos = -1, sin = 0: each colour row is 2 * luminance minus the identity.
        AdjustCase{"Hue180", 0, 0, 0, 180,
                   IdentityWith({{0, 2 * 0.213f - 1}, {1, 2 * 0.715f}, {2, 2 * 0.072f},
                                 {5, 2 * 0.213f}, {6, 2 * 0.715f - 1}, {7, 2 * 0.072f},
                                 {10, 2 * 0.213f}, {11, 2 * 0.715f}, {12, 2 * 0.072f - 1}})},
        AdjustCase{"Hue200IsHue180", 0, 0, 0, 200,
                   IdentityWith({{0, 2 * 0.213f - 1}, {1, 2 * 0.715f}, {2, 2 * 0.072f},
                                 {5, 2 * 0.213f}, {6, 2 * 0.715f - 1}, {7, 2 * 0.072f},
                                 {10, 2 * 0.213f}, {11, 2 * 0.715f}, {12, 2 * 0.072f - 1}})}),
    [](const testing::TestParamInfo<AdjustCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glint
