// The shapes workload, written the way a user of the library would write it: 10,000 shapes in one
// frame of an 800 x 600 px SWF 8 movie, each placed once at its own depth.
//   Shape i: a 1 px black outline and a solid fill ((i*37)&255, (i*91)&255, (i*53)&255).
//   Even i: a rectangle of (10+(i%7)*2) x (8+(i%5)*2) px from the origin.
//   Odd i: a circle of radius 4+(i%6) px around the origin.
//   Placement i: translated to ((i%100)*8, (i/100)*6) px.
//
// Usage: glint_shapes OUT.swf [LEVEL]   LEVEL 0 or absent: FWS; otherwise CWS.
// Prints the build and save phases (monotonic clock) and the file size, one line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "movie/FlashObjects.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace glint;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT.swf [level]\n", argv[0]);
    return 2;
  }
  const int level = argc > 2 ? std::atoi(argv[2]) : 0;
  try {
    const double t0 = Now();
    TFlashMovie movie(0, 0, 800, 600, 12, TSystemCoord::Pixels);
    movie.SetVersion(8);
    movie.BackgroundColor().SetRGB(0xFFFFFF);
    for (int i = 0; i < 10000; ++i) {
      TFlashShape* shape;
      if (i % 2 == 0) {
        shape = &movie.AddRectangle(0, 0, 10 + (i % 7) * 2, 8 + (i % 5) * 2);
      } else {
        shape = &movie.AddCircle(0, 0, 4 + i % 6);
      }
      shape->SetLineStyle(1, TSWFRGBAValue{0xFF000000});
      shape->SetSolidColor(static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 91),
                           static_cast<std::uint8_t>(i * 53));
      movie.PlaceObject(*shape, static_cast<std::uint16_t>(i + 1)).SetTranslate((i % 100) * 8, (i / 100) * 6);
    }
    movie.ShowFrame();
    const double t1 = Now();
    movie.SetCompressed(level > 0);
    movie.MakeStream();
    movie.SaveToFile(argv[1]);
    const double t2 = Now();
    std::printf("build %.4f s, save %.4f s, total %.4f s, bytes %lld\n", t1 - t0, t2 - t1, t2 - t0,
                static_cast<long long>(std::filesystem::file_size(argv[1])));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glint_shapes: %s\n", e.what());
    return 1;
  }
  return 0;
}
