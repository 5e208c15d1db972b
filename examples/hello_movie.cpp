// Hello, movie: a box with a greeting that moves to the right in the second frame.
#include "movie/FlashObjects.h"

int main(int argc, char** argv) {
  using namespace glint;
  TFlashMovie movie(0, 0, 400, 200, 12, TSystemCoord::Pixels);  // 400 x 200 pixels, 12 frames a second
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);                       // white
  TFlashShape& box = movie.AddRoundRect(0, 0, 160, 60, 12);
  box.SetLinearGradient(0xFF0080FF, 0xFFC04000, 0);               // orange to blue, left to right
  TFlashFont& font = movie.AddFont("DejaVu Sans", {.Bold = true, .Size = 20});
  TFlashText& text = movie.AddText("Hello, movie", 0xFFFFFFFF, &font, TRect{12, 16, 150, 44});
  movie.PlaceObject(box, 1).SetTranslate(20, 70);
  movie.PlaceObject(text, 2).SetTranslate(20, 70);
  movie.ShowFrame();
  movie.PlaceObject(1).SetTranslate(220, 70);                     // no character: moves what is there
  movie.PlaceObject(2).SetTranslate(220, 70);
  movie.ShowFrame();
  movie.MakeStream();
  movie.SaveToFile(argc > 1 ? argv[1] : "hello.swf");
}
