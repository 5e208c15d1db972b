// The demo's movie: the inputs of the filter sample page and the movie built from them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace glint {

// What the page's controls hold, already read and limited to their ranges.
struct TDemoInputs {
  int BlurX = 5;         // 0..100
  int BlurY = 5;         // 0..100
  int Distance = 5;      // 0..100
  int Angle = 45;        // 0..360 degrees
  int Quality = 0;       // 0 "Low", 1 "Medium", 2 "High"
  bool ShowObject = true;
  bool Inner = false;
  bool OnTop = false;
  int Brightness = 0;    // -100..100
  int Contrast = 0;      // -100..100
  int Saturation = 0;    // -100..100
  int Hue = -150;        // -180..180

  bool operator==(const TDemoInputs&) const = default;
};

// The text of an edit box as a whole decimal number limited to minimum..maximum. Text that is not
// a number (empty, letters, a number with other characters around it) reads as 0 before the limit
// is applied; surrounding blanks are allowed, and a number too long for any integer still counts
// as a number beyond the range.
int EditValue(std::string_view text, int minimum, int maximum);

// Reads the form fields named after the controls (eBlurX, eBlurY, eDistance, EAngle, RGQuality,
// cbShowObj, cbInner, chOnTop, eBrightness, eContrast, eSaturation, eHue; check boxes "0" or "1")
// with EditValue and each control's range. A field that is absent keeps the control's default.
TDemoInputs ReadDemoInputs(const std::map<std::string, std::string, std::less<>>& fields);

// Builds the demo movie (a 300 x 300 pixel, 12 fps, version 8 movie of one frame) and returns the
// complete "FWS" file. backgroundColor is a platform colour value (red in bits 0-7, green 8-15,
// blue 16-23); the caller draws it at random.
std::vector<std::uint8_t> BuildDemoMovie(const TDemoInputs& inputs, std::uint32_t backgroundColor);

}  // namespace glint
