// Builds a movie with a shape and a text and saves it: the program examples/consumer builds against
// an installed library, with find_package(Glint) or with pkg-config:
//   g++ -std=c++20 consumer.cpp $(pkg-config --cflags --libs --static glint) -o consumer
#include <iostream>

#include "movie/FlashObjects.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: consumer OUT.swf\n";
    return 2;
  }
  try {
    glint::TFlashMovie movie(0, 0, 200, 100, 12, glint::TSystemCoord::Pixels);
    movie.SetVersion(8);
    movie.BackgroundColor().SetRGB(0xFFFFFF);
    glint::TFlashShape& disc = movie.AddCircle(50, 50, 40);
    disc.SetSolidColor(0, 160, 80);
    glint::TFlashFont& font = movie.AddFont("DejaVu Sans", {.Size = 16});
    glint::TFlashText& text = movie.AddText("installed", 0xFF000000, &font, glint::TRect{100, 40, 200, 60});
    movie.PlaceObject(disc, 1);
    movie.PlaceObject(text, 2);
    movie.ShowFrame();
    movie.MakeStream();
    movie.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "consumer: " << e.what() << "\n";
    return 1;
  }
}
