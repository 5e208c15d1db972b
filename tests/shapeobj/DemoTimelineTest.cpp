#include <gtest/gtest.h>

#include "movie/FlashObjects.h"

namespace glint {
namespace {

TEST(DemoTimeline, Builds) {
  TFlashMovie movie(0, 0, 300, 300, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  auto& a = movie.AddRoundRect(20, 20, 100, 60, 8);
  a.SetSolidColor(0, 0, 208, 255);
  movie.PlaceObject(a, 1).AddBevel();
  movie.ShowFrame();
  movie.MakeStream();
}

}  // namespace
}  // namespace glint
