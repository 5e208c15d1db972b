#include "demo/DemoMovie.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "movie/FlashMovie.h"
#include "platform/Streams.h"

namespace glint {

int EditValue(std::string_view text, int minimum, int maximum) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long value = 0;
  if (text.empty()) {
    value = 0;
  } else {
    // Saturate instead of overflowing: "99999999999" is a number above every range.
    constexpr long long kCap = std::numeric_limits<int>::max() + 1LL;
    for (char c : text) {
      if (c < '0' || c > '9') {
        value = 0;
        negative = false;
        break;
      }
      value = std::min(kCap, value * 10 + (c - '0'));
    }
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, minimum, maximum));
}

TDemoInputs ReadDemoInputs(const std::map<std::string, std::string, std::less<>>& fields) {
  TDemoInputs in;
  auto number = [&](const char* name, int& target, int minimum, int maximum) {
    if (auto it = fields.find(name); it != fields.end()) target = EditValue(it->second, minimum, maximum);
  };
  auto check = [&](const char* name, bool& target) {
    if (auto it = fields.find(name); it != fields.end()) target = EditValue(it->second, 0, 1) == 1;
  };
  number("eBlurX", in.BlurX, 0, 100);
  number("eBlurY", in.BlurY, 0, 100);
  number("eDistance", in.Distance, 0, 100);
  number("EAngle", in.Angle, 0, 360);
  number("RGQuality", in.Quality, 0, 2);
  check("cbShowObj", in.ShowObject);
  check("cbInner", in.Inner);
  check("chOnTop", in.OnTop);
  number("eBrightness", in.Brightness, -100, 100);
  number("eContrast", in.Contrast, -100, 100);
  number("eSaturation", in.Saturation, -100, 100);
  number("eHue", in.Hue, -180, 180);
  return in;
}

std::vector<std::uint8_t> BuildDemoMovie(const TDemoInputs& inputs, std::uint32_t backgroundColor) {
  TFlashMovie movie(0, 0, 300, 300, 12.0, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGBRec(ColorToSWFRGB(backgroundColor & 0xFFFFFF));
  // TEMPORARY: the labels, shapes and their filtered placements join here once shape objects,
  // placements with filter settings, fonts and dynamic texts exist; until then the movie is the
  // empty frame on its background.
  (void)inputs;
  movie.ShowFrame(1);
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  return std::move(out.Bytes());
}

}  // namespace glint
