/*
 * Turns the filter page's form fields into range-limited inputs and builds a one-frame movie from
 * them in memory. EditValue parses the text of one field. ReadDemoInputs calls it for each
 * control, with that control's range, over a TDemoInputs whose defaults stand for absent fields.
 * BuildDemoMovie copies the inputs into the movie's filter settings, places labelled shapes with
 * filters, and returns the bytes of the whole file.
 */
#include "demo/DemoMovie.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "movie/FlashObjects.h"
#include "platform/Streams.h"

namespace glint {

// Examples with range -100..100: "  -42 " is trimmed and reads -42, "+7" reads 7, "12a" and "-"
// read 0, and "99999999999" saturates and is clamped to 100.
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
        // Clearing the sign makes bad text read exactly 0 before the clamp, so with range 5..10 it
        // reads 5.
        value = 0;
        negative = false;
        break;
      }
      // kCap is INT_MAX + 1 held in a long long, so value * 10 + digit stays near 2.1e10 at most
      // and cannot overflow; after negation the cap becomes INT_MIN.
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
    // Because of the clamp, any number of 1 or more counts as checked: "5" gives true, while "-3"
    // or "no" gives false.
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

// Each filter kind on simple shapes, labelled: the rounded rectangle with a bevel, a drop shadow and a
// glow down the left; the star blurred and colour-adjusted on the right; the circle with an inner
// bevel and a yellow glow at the bottom. New filters take the page's inputs from the movie's filter
// settings.
std::vector<std::uint8_t> BuildDemoMovie(const TDemoInputs& inputs, std::uint32_t backgroundColor) {
  TFlashMovie movie(0, 0, 300, 300, 12.0, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGBRec(ColorToSWFRGB(backgroundColor & 0xFFFFFF));

  // These are filled in before any filter is added below, because each AddBevel, AddGlow and
  // similar call starts from them.
  TFlashFilterSettings& settings = movie.FilterSettings();
  settings.BlurX = inputs.BlurX;
  settings.BlurY = inputs.BlurY;
  settings.Distance = inputs.Distance;
  settings.Angle = static_cast<float>(inputs.Angle);
  settings.Knockout = !inputs.ShowObject;
  settings.Inner = inputs.Inner;
  settings.Quality = static_cast<std::uint8_t>(inputs.Quality);
  settings.OnTop = inputs.OnTop;

  TFlashFont& font = movie.AddFont("_sans", true, false, 11, true);
  // Each label takes the next depth from 100 up, so the six labels use 100 to 105 and never share
  // a depth with the shapes at 1 to 6.
  std::uint8_t labelDepth = 100;
  // A green dynamic text of the first font in a 100 x 20 box, sized to its text, placed above the shapes.
  auto addLabel = [&](const std::string& text, int x, int y) {
    TFlashText& label = movie.AddDynamicText("", text, TColor{.G = 0x80}, &font, TRect{x, y, x + 100, y + 20});
    label.AutoSize = true;
    movie.PlaceObject(label, labelDepth++);
  };

  addLabel("Bevel", 10, 0);
  // One rounded rectangle is placed three times, at depths 1 to 3. The second and third placements
  // are moved down 60 and 120, and each placement gets its own filter.
  TFlashShape& rect = movie.AddRoundRect(20, 20, 100, 60, 8);
  rect.SetSolidColor(0, 0, 208, 255);
  movie.PlaceObject(rect, 1).AddBevel();

  addLabel("Shadow", 10, 65);
  TFlashPlaceObject& shadowed = movie.PlaceObject(rect, 2);
  shadowed.AddDropShadow();
  shadowed.SetTranslateY(60);

  addLabel("Glow", 10, 125);
  TFlashPlaceObject& glowing = movie.PlaceObject(rect, 3);
  TSWFGlowFilter& glow = glowing.AddGlow();
  // Triples the blur the settings gave the new glow; for example, a page BlurX of 5 becomes 15.
  glow.BlurX *= 3.0f;
  glow.BlurY *= 3.0f;
  glowing.SetTranslateY(120);

  addLabel("Blur", 130, 0);
  TFlashShape& star = movie.AddStar(180, 50, 50, 10, 8, true);
  star.SetRadialGradient(TColor{.R = 255, .G = 255}, TColor{.R = 255}, 50, 50);
  movie.PlaceObject(star, 4).AddBlur();

  addLabel("Adjust color", 130, 100);
  TFlashPlaceObject& adjusted = movie.PlaceObject(star, 5);
  TSWFColorMatrixFilter& matrix = adjusted.AddColorMatrix();
  adjusted.SetTranslateY(105);
  matrix.AdjustColor(inputs.Brightness, inputs.Contrast, inputs.Saturation, inputs.Hue);

  addLabel("Inner bevel with custom color and yellow glow", 15, 210);
  TFlashShape& circle = movie.AddCircle(0, 0, 25);
  circle.SetRadialGradient(TColor{.R = 0xA6, .G = 0xCA, .B = 0xF0}, TColor{.B = 255}, 35, 35);
  TFlashPlaceObject& round = movie.PlaceObject(circle, 6);
  round.SetPosition(150, 260);
  TSWFBevelFilter& bevel = round.AddBevel();
  // These fields override what the settings put into the circle's bevel and glow, so the page's
  // knockout choice does not reach them.
  bevel.Knockout = false;
  bevel.InnerShadow = true;
  bevel.ShadowColor.SetA(180);
  bevel.ShadowColor.R = 100;
  bevel.HighlightColor.SetA(180);
  TSWFGlowFilter& yellow = round.AddGlow();
  yellow.Knockout = false;
  yellow.InnerGlow = false;
  yellow.Color.SetRGBA(TColor{.R = 255, .G = 255});
  yellow.BlurX = 30.0f;
  yellow.BlurY = 30.0f;
  yellow.Strength = 2.0f;

  movie.ShowFrame(1);
  // MakeStream runs before SaveToStream, the same order every writer in these files uses.
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  return std::move(out.Bytes());
}

}  // namespace glint
