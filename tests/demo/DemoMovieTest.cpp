// The demo's movie as the page and "glintdemo --once" make it: the table of its tags, judged by
// swf-parser and played in Ruffle; what the page's options change in it; two builds differ only in
// the background colour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <numbers>
#include <string>

#include "demo/DemoMovie.h"
#include "demo/PlayerAdapter.h"
#include "platform/Streams.h"
#include "support/TestSupport.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFFilters.h"
#include "swf/tags/SWFObjects.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The header of a 6000 x 6000 twip movie: 8 bytes, a RECT of 14-bit fields in 8 bytes, rate and count.
constexpr std::size_t kHeaderSize = 20;
// The SetBackgroundColor body, after its 2-byte short tag header.
constexpr std::size_t kBackgroundAt = kHeaderSize + 2;

TEST(DemoMovie, DefaultMovieHasTheFrameRateVersionAndBackground) {
  // The platform colour keeps red in the low byte, and the tag writes red, green, blue as A0, 60,
  // 30.
  const Bytes movie = BuildDemoMovie(TDemoInputs{}, 0x3060A0);  // platform value: red A0, green 60, blue 30
  ASSERT_GE(movie.size(), kBackgroundAt + 3);
  EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
  EXPECT_EQ(movie[3], 8);
  // The two bytes before kBackgroundAt are the tag's short header.
  EXPECT_EQ(Bytes(movie.begin() + kBackgroundAt - 2, movie.begin() + kBackgroundAt + 3),
            (Bytes{0x43, 0x02, 0xA0, 0x60, 0x30}));  // code 9, length 3; red, green, blue
  EXPECT_EQ(MovieForPlayer(movie), movie);        // plain already: the player gets it unchanged
}

// The tag codes of a plain movie, in order, from the tag headers; -1 at the end when the tags do not
// end exactly at the end of the file.
std::vector<int> TagCodes(const Bytes& movie) {
  // SplitTags reads tag headers starting after the movie header and fills problem when the tags do
  // not end exactly at the end of the file.
  std::string problem;
  std::vector<int> codes;
  for (const test::TTagBytes& tag : test::SplitTags(movie, kHeaderSize, &problem)) codes.push_back(tag.Code);
  if (!problem.empty()) codes.push_back(-1);
  return codes;
}

std::string Exact(float v) {
  char text[40];
  // 17 significant digits reproduce the float exactly (it converts to double without loss), so the
  // parser's matrix can be compared with equals.
  std::snprintf(text, sizeof text, "%.17g", static_cast<double>(v));
  return text;
}

TEST(DemoMovie, DefaultMovieIsTheTableOf25Tags) {
  const Bytes movie = BuildDemoMovie(TDemoInputs{}, 0x3060A0);
  // SetBackgroundColor, DefineFont2, then labels (DefineEditText + PlaceObject2), shapes
  // (DefineShape2) and their placements with filters (PlaceObject3), ShowFrame, End.
  const std::vector<int> codes = {9,  48, 37, 26, 22, 70, 37, 26, 70, 37, 26, 70, 37,
                                  26, 22, 70, 37, 26, 70, 37, 26, 22, 70, 1,  0};
  // ASSERT stops the test here because the checks below address tags by their index in this table.
  ASSERT_EQ(TagCodes(movie), codes);

  // The hue step alone: a rotation around the grey axis.
  TSWFColorMatrixFilter hue;
  hue.AdjustColor(0, 0, 0, -150);
  for (int row = 0; row < 3; ++row) {
    const float* m = &hue.Matrix[row * 5];
    // Each colour row's first three coefficients sum to 1, so a colour with equal red, green and
    // blue keeps its value.
    EXPECT_NEAR(m[0] + m[1] + m[2], 1.0f, 1e-5f) << "row " << row << " keeps grey grey";
    EXPECT_EQ(m[3], 0.0f);
    EXPECT_EQ(m[4], 0.0f);
  }
  // The hue step must actually change the matrix, not leave it as the identity.
  EXPECT_NE(hue.Matrix[0], 1.0f);
  std::string matrix;
  // The comma-joined values become the expected matrix of the ColorMatrix filter at tag 18.
  for (float v : hue.Matrix) matrix += (matrix.empty() ? "" : ",") + Exact(v);

  // swf-parser lists the tags without the End tag. It names the bevel's first colour "shadow",
  // but players take the first colour as the highlight, which is the order the movie writes.
  const std::string bevelColors = R"("shadow_color": {"r": 255, "g": 255, "b": 255, "a": 255},
                                     "highlight_color": {"r": 0, "g": 0, "b": 0, "a": 255})";
  // Builds one parser check: the path is "tags.N", plus a sub-path when one is given, and it must
  // equal the value.
  auto at = [](int tag, const std::string& path, const std::string& value) {
    return "{\"path\": \"tags." + std::to_string(tag) + (path.empty() ? "" : "." + path) + "\", \"equals\": " +
           value + "}";
  };
  // Label positions are in pixels, so x and y are multiplied by 20. Each label box is 2000 by 400
  // twips, which is 100 by 20 pixels.
  auto labelAt = [&](int tag, int id, const char* text, int x, int y) {
    return at(tag, "type", "\"DefineDynamicText\"") + "," + at(tag, "id", std::to_string(id)) + "," +
           at(tag, "text", std::string("\"") + text + "\"") + "," + at(tag, "font_id", "1") + "," +
           at(tag, "auto_size", "true") + "," + at(tag, "color", R"({"r": 0, "g": 128, "b": 0, "a": 255})") + "," +
           at(tag, "bounds", "{\"x_min\": " + std::to_string(x * 20) + ", \"x_max\": " + std::to_string(x * 20 + 2000) +
                                  ", \"y_min\": " + std::to_string(y * 20) + ", \"y_max\": " +
                                  std::to_string(y * 20 + 400) + "}");
  };
  // The parser names both PlaceObject2 and PlaceObject3 tags "PlaceObject", so the label and shape
  // placements use the same check.
  auto place = [&](int tag, int id, int depth) {
    return at(tag, "type", "\"PlaceObject\"") + "," + at(tag, "character_id", std::to_string(id)) + "," +
           at(tag, "depth", std::to_string(depth));
  };
  // The identity scale of 65536 (1.0), with the translation in twips.
  auto translate = [&](int tag, int x, int y) {
    return at(tag, "matrix", "{\"scale_x\": 65536, \"scale_y\": 65536, \"rotate_skew0\": 0, \"rotate_skew1\": 0, "
                             "\"translate_x\": " + std::to_string(x) + ", \"translate_y\": " + std::to_string(y) + "}");
  };
  // Blur and distance 327680 are 5.0 in 16.16. The angle 51471 is 45 degrees, about 0.7854 radians
  // times 65536. Strength 256 is 1.0 in 8.8.
  const std::string bevel = R"({"filter": "Bevel", )" + bevelColors + R"(, "blur_x": 327680, "blur_y": 327680,
      "angle": 51471, "distance": 327680, "strength": 256, "inner": false, "knockout": false,
      "composite_source": true, "on_top": false, "passes": 1})";
  const std::string shadow = R"({"filter": "DropShadow", "color": {"r": 0, "g": 0, "b": 0, "a": 255},
      "blur_x": 327680, "blur_y": 327680, "angle": 51471, "distance": 327680, "strength": 256, "inner": false,
      "knockout": false, "composite_source": true, "passes": 1})";
  // The glow's blur of 983040 is 15.0, three times the default blur of 5.
  const std::string glow = R"({"filter": "Glow", "color": {"r": 255, "g": 255, "b": 255, "a": 255},
      "blur_x": 983040, "blur_y": 983040, "strength": 256, "inner": false, "knockout": false,
      "composite_source": true, "passes": 1})";
  const std::string blur = R"({"filter": "Blur", "blur_x": 327680, "blur_y": 327680, "passes": 1})";
  const std::string colorMatrix = R"({"filter": "ColorMatrix", "matrix": [)" + matrix + "]}";
  const std::string innerBevel = R"({"filter": "Bevel",
      "shadow_color": {"r": 255, "g": 255, "b": 255, "a": 180}, "highlight_color": {"r": 100, "g": 0, "b": 0, "a": 180},
      "blur_x": 327680, "blur_y": 327680, "angle": 51471, "distance": 327680, "strength": 256, "inner": true,
      "knockout": false, "composite_source": true, "on_top": false, "passes": 1})";
  // 1966080 is a blur of 30.0, and strength 512 is 2.0.
  const std::string yellowGlow = R"({"filter": "Glow", "color": {"r": 255, "g": 255, "b": 0, "a": 255},
      "blur_x": 1966080, "blur_y": 1966080, "strength": 512, "inner": false, "knockout": false,
      "composite_source": true, "passes": 1})";

  // swf-parser omits the End tag, so 24 tags are listed where TagCodes gives 25.
  std::vector<std::string> checks = {
      R"({"path": "header.swf_version", "equals": 8})",
      R"({"path": "header.frame_size", "equals": {"x_min": 0, "x_max": 6000, "y_min": 0, "y_max": 6000}})",
      R"({"path": "header.frame_rate", "equals": 3072})",
      R"({"path": "header.frame_count", "equals": 1})",
      R"({"path": "tags.length", "equals": 24})",
      at(0, "", R"({"type": "SetBackgroundColor", "color": {"r": 160, "g": 96, "b": 48}})"),
      at(1, "type", "\"DefineFont\""), at(1, "id", "1"), at(1, "font_name", "\"_sans\""), at(1, "is_bold", "true"),
      at(1, "is_italic", "false"),
      labelAt(2, 2, "Bevel", 10, 0), place(3, 2, 100),
      at(4, "type", "\"DefineShape\""), at(4, "id", "3"),
      at(4, "bounds", R"({"x_min": 400, "x_max": 2000, "y_min": 400, "y_max": 1200})"),
      at(4, "shape.initial_styles.fill", R"([{"type": "Solid", "color": {"r": 0, "g": 0, "b": 208, "a": 255}}])"),
      place(5, 3, 1), at(5, "filters", "[" + bevel + "]"),
      labelAt(6, 4, "Shadow", 10, 65), place(7, 4, 101),
      place(8, 3, 2), translate(8, 0, 1200), at(8, "filters", "[" + shadow + "]"),
      labelAt(9, 5, "Glow", 10, 125), place(10, 5, 102),
      place(11, 3, 3), translate(11, 0, 2400), at(11, "filters", "[" + glow + "]"),
      labelAt(12, 6, "Blur", 130, 0), place(13, 6, 103),
      at(14, "type", "\"DefineShape\""), at(14, "id", "7"),
      at(14, "bounds", R"({"x_min": 2600, "x_max": 4600, "y_min": 0, "y_max": 2000})"),
      at(14, "shape.initial_styles.fill.0.type", "\"RadialGradient\""),
      at(14, "shape.initial_styles.fill.0.gradient.colors", R"([{"ratio": 0, "color": {"r": 255, "g": 255, "b": 0, "a": 255}},
                                                              {"ratio": 255, "color": {"r": 255, "g": 0, "b": 0, "a": 255}}])"),
      place(15, 7, 4), at(15, "filters", "[" + blur + "]"),
      labelAt(16, 8, "Adjust color", 130, 100), place(17, 8, 104),
      place(18, 7, 5), translate(18, 0, 2100), at(18, "filters", "[" + colorMatrix + "]"),
      labelAt(19, 9, "Inner bevel with custom color and yellow glow", 15, 210), place(20, 9, 105),
      at(21, "type", "\"DefineShape\""), at(21, "id", "10"),
      at(21, "bounds", R"({"x_min": -500, "x_max": 500, "y_min": -500, "y_max": 500})"),
      at(21, "shape.initial_styles.fill.0.type", "\"RadialGradient\""),
      at(21, "shape.initial_styles.fill.0.gradient.colors", R"([{"ratio": 0, "color": {"r": 166, "g": 202, "b": 240, "a": 255}},
                                                              {"ratio": 255, "color": {"r": 0, "g": 0, "b": 255, "a": 255}}])"),
      place(22, 10, 6), translate(22, 3000, 5200), at(22, "filters", "[" + innerBevel + "," + yellowGlow + "]"),
      at(23, "type", "\"ShowFrame\""),
  };
  // The checks are joined with commas into one JSON array.
  std::string parser;
  for (const auto& c : checks) parser += (parser.empty() ? "" : ",\n") + c;
  // Where the player draws: the blue rectangle and its two copies, the star's yellow centre and the
  // circle, on the background.
  const std::string pixels = R"(
    {"x": 60, "y": 40, "rgb": [0, 0, 208], "tol": 40}, {"x": 60, "y": 100, "rgb": [0, 0, 208], "tol": 40},
    {"x": 60, "y": 160, "rgb": [0, 0, 208], "tol": 40}, {"x": 180, "y": 50, "rgb": [255, 255, 0], "tol": 60},
    {"x": 290, "y": 290, "rgb": [160, 96, 48]})";
  // These points must not show the background. (150, 260) is the circle's translation of 3000 by
  // 5200 twips. (180, 155) is the centre of the star's copy, since bounds of 130 to 230 by 0 to
  // 100 pixels are shifted down by 105 pixels.
  const std::string notPixels = R"({"x": 150, "y": 260, "rgb": [160, 96, 48]}, {"x": 180, "y": 155, "rgb": [160, 96, 48]})";
  test::WriteOutput("glintdemo.swf", movie);
  test::WriteExpect("glintdemo.swf", "{\"parser\": [" + parser + "],\n\"pixels\": [" + pixels +
                                              "],\n\"notPixels\": [" + notPixels + "]}");
}

// The filters of the shape placements, read back from the movie, by depth.
std::map<int, std::vector<const TSWFFilter*>> FiltersByDepth(TSWFStreamReader& reader, const Bytes& movie) {
  // The bytes are copied into a memory stream and rewound before the reader loads them.
  TMemoryStream stream;
  stream.Write(movie.data(), movie.size());
  stream.Seek(0, TSeekOrigin::Begin);
  reader.LoadFromStream(stream);
  reader.ReadTags();
  std::map<int, std::vector<const TSWFFilter*>> byDepth;
  // The map holds pointers into the reader's objects, so the reader must outlive the map, which is
  // why each test declares the reader before the call.
  for (const auto& info : reader.TagList) {
    auto* place = dynamic_cast<TSWFPlaceObject3*>(info->SWFObject());
    // Only PlaceObject3 tags (code 70) carry filters. Label placements are skipped.
    if (!place || info->TagCode != 70) continue;
    auto& list = byDepth[place->Depth];
    // FindFilters can return null when a placement has no filters, which leaves that depth's list
    // empty.
    for (std::size_t i = 0; place->FindFilters() && i < place->FindFilters()->Count(); ++i)
      list.push_back(&place->FindFilters()->Filter(i));
  }
  return byDepth;
}

template <typename T>
const T& As(const std::vector<const TSWFFilter*>& filters, std::size_t index) {
  // Throwing turns a missing filter or one of the wrong kind into a test failure instead of a bad
  // cast.
  if (index >= filters.size()) throw std::out_of_range("no filter " + std::to_string(index));
  auto* f = dynamic_cast<const T*>(filters[index]);
  if (!f) throw std::logic_error("filter " + std::to_string(index) + " is of another kind");
  return *f;
}

TEST(DemoMovie, PageOptionsReachTheFilters) {
  TDemoInputs knockout;
  knockout.ShowObject = false;
  {
    TSWFStreamReader reader;
    auto f = FiltersByDepth(reader, BuildDemoMovie(knockout, 0));
    // Unchecking ShowObject turns on knockout for the filters at depths 1 to 3.
    EXPECT_TRUE(As<TSWFBevelFilter>(f[1], 0).Knockout);
    EXPECT_TRUE(As<TSWFDropShadowFilter>(f[2], 0).Knockout);
    EXPECT_TRUE(As<TSWFGlowFilter>(f[3], 0).Knockout);
    // The circle's two filters are set back to no knockout after they take the settings.
    EXPECT_FALSE(As<TSWFBevelFilter>(f[6], 0).Knockout);
    EXPECT_FALSE(As<TSWFGlowFilter>(f[6], 1).Knockout);
  }
  TDemoInputs medium;
  medium.Quality = 1;
  {
    TSWFStreamReader reader;
    auto f = FiltersByDepth(reader, BuildDemoMovie(medium, 0));
    // Quality 1 gives every blurring filter 2 passes. Depth 5 holds the colour matrix and has no
    // passes.
    const std::pair<int, std::size_t> blurring[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 0}, {6, 1}};
    for (auto [depth, index] : blurring)
      EXPECT_EQ(As<TSWFBlurFilter>(f[depth], index).Passes, 2) << "depth " << depth << " filter " << index;
  }
  TDemoInputs inner;
  inner.Inner = true;
  inner.OnTop = true;
  inner.BlurX = 0;
  inner.Angle = 90;
  {
    TSWFStreamReader reader;
    auto f = FiltersByDepth(reader, BuildDemoMovie(inner, 0));
    const auto& bevel = As<TSWFBevelFilter>(f[1], 0);
    EXPECT_TRUE(bevel.InnerShadow);
    EXPECT_TRUE(bevel.OnTop);
    EXPECT_EQ(bevel.BlurX, 0.0f);
    // A BlurX of 0 leaves BlurY at its default of 5.
    EXPECT_EQ(bevel.BlurY, 5.0f);
    // The 90-degree input is stored as radians, pi/2.
    EXPECT_NEAR(bevel.Angle, std::numbers::pi / 2, 1e-4);
    EXPECT_TRUE(As<TSWFDropShadowFilter>(f[2], 0).InnerShadow);
    EXPECT_TRUE(As<TSWFGlowFilter>(f[3], 0).InnerGlow);
    EXPECT_EQ(As<TSWFGlowFilter>(f[3], 0).BlurX, 0.0f);  // three times nothing
    EXPECT_FALSE(As<TSWFGlowFilter>(f[6], 1).InnerGlow);  // the yellow glow is always outside
    EXPECT_EQ(As<TSWFGlowFilter>(f[6], 1).BlurX, 30.0f);
  }
  TDemoInputs colour;
  colour.Hue = 0;
  colour.Brightness = 50;
  {
    TSWFStreamReader reader;
    auto f = FiltersByDepth(reader, BuildDemoMovie(colour, 0));
    const auto& m = As<TSWFColorMatrixFilter>(f[5], 0).Matrix;
    // With hue 0, a brightness of 50 appears as an offset of 50 in the fifth column of each colour
    // row, and the red diagonal stays 1.
    for (int row = 0; row < 3; ++row) EXPECT_EQ(m[row * 5 + 4], 50.0f) << "offset of row " << row;
    EXPECT_EQ(m[0], 1.0f);
  }
}

TEST(DemoMovie, TwoBuildsDifferOnlyInTheBackgroundColour) {
  const Bytes a = BuildDemoMovie(TDemoInputs{}, 0x000000);
  const Bytes b = BuildDemoMovie(TDemoInputs{}, 0xFEFFFF);
  // The background changes only byte values, so both movies have the same size.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The three background bytes are skipped, and every other byte must match.
    if (i >= kBackgroundAt && i < kBackgroundAt + 3) continue;
    EXPECT_EQ(a[i], b[i]) << "byte " << i;
  }
  // 0xFEFFFF is written red first, as FF, FF, FE.
  EXPECT_EQ(Bytes(b.begin() + kBackgroundAt, b.begin() + kBackgroundAt + 3), (Bytes{0xFF, 0xFF, 0xFE}));
  // Two builds from the same inputs must produce identical bytes.
  EXPECT_EQ(BuildDemoMovie(TDemoInputs{}, 0x123456), BuildDemoMovie(TDemoInputs{}, 0x123456));
}

}  // namespace
}  // namespace glint
