// The demo's movie as the page and "glintdemo --once" make it: the frame, rate, version and the
// background; two builds differ only in the background colour.
#include <gtest/gtest.h>

#include <string>

#include "demo/DemoMovie.h"
#include "demo/PlayerAdapter.h"
#include "support/TestSupport.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Offset of the SetBackgroundColor body: the 20-byte header of a 6000 x 6000 twip movie (8 bytes,
// a RECT of 14-bit fields in 8 bytes, rate and count) and the tag's 2-byte short header.
constexpr std::size_t kBackgroundAt = 20 + 2;

TEST(DemoMovie, DefaultMovieHasTheFrameRateVersionAndBackground) {
  const Bytes movie = BuildDemoMovie(TDemoInputs{}, 0x3060A0);  // platform value: red A0, green 60, blue 30
  ASSERT_GE(movie.size(), kBackgroundAt + 3);
  EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
  EXPECT_EQ(movie[3], 8);
  EXPECT_EQ(Bytes(movie.begin() + kBackgroundAt - 2, movie.begin() + kBackgroundAt + 3),
            (Bytes{0x43, 0x02, 0xA0, 0x60, 0x30}));  // code 9, length 3; red, green, blue
  EXPECT_EQ(MovieForPlayer(movie), movie);        // plain already: the player gets it unchanged

  test::WriteOutput("glintdemo.swf", movie);
  test::WriteExpect("glintdemo.swf", R"({
    "parser": [
      {"path": "header.swf_version", "equals": 8},
      {"path": "header.frame_size", "equals": {"x_min": 0, "x_max": 6000, "y_min": 0, "y_max": 6000}},
      {"path": "header.frame_rate", "equals": 3072},
      {"path": "header.frame_count", "equals": 1},
      {"path": "tags.0.type", "equals": "SetBackgroundColor"},
      {"path": "tags.0.color", "equals": {"r": 160, "g": 96, "b": 48}}
    ],
    "pixels": [{"x": 2, "y": 2, "rgb": [160, 96, 48]}, {"x": 297, "y": 297, "rgb": [160, 96, 48]}]
  })");
}

TEST(DemoMovie, TwoBuildsDifferOnlyInTheBackgroundColour) {
  const Bytes a = BuildDemoMovie(TDemoInputs{}, 0x000000);
  const Bytes b = BuildDemoMovie(TDemoInputs{}, 0xFEFFFF);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i >= kBackgroundAt && i < kBackgroundAt + 3) continue;
    EXPECT_EQ(a[i], b[i]) << "byte " << i;
  }
  EXPECT_EQ(Bytes(b.begin() + kBackgroundAt, b.begin() + kBackgroundAt + 3), (Bytes{0xFF, 0xFF, 0xFE}));
  EXPECT_EQ(BuildDemoMovie(TDemoInputs{}, 0x123456), BuildDemoMovie(TDemoInputs{}, 0x123456));
}

}  // namespace
}  // namespace glint
