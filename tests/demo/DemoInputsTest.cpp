// Reading the page's inputs: edit texts become numbers within each control's range, check boxes and
// the quality choice come from their form fields.
#include <gtest/gtest.h>

#include "demo/DemoMovie.h"

namespace glint {
namespace {

TEST(EditValue, ReadsTextAsANumberWithinTheRange) {
  struct Case {
    const char* text;
    int minimum, maximum, expected;
  };
  const Case cases[] = {
      {"5", 0, 100, 5},
      {"abc", 0, 100, 0},           // not a number reads as 0
      {"250", 0, 100, 100},         // above the maximum
      {"-5", 0, 360, 0},            // a negative angle
      {"", 0, 100, 0},              // an emptied edit
      {"12abc", 0, 100, 0},         // digits followed by letters are not a number
      {"1.5", 0, 100, 0},           // nor is a fraction
      {"- 5", -100, 100, 0},        // nor a sign standing apart
      {"-", -100, 100, 0},
      {"  42 ", 0, 100, 42},        // blanks around a number are ignored
      {"+7", 0, 100, 7},
      {"-150", -180, 180, -150},
      {"-200", -180, 180, -180},
      {"abc", 10, 100, 10},         // 0 is limited like any other value
      {"abc", -100, -10, -10},
      {"99999999999999999999", 0, 100, 100},     // too long for an integer: still above the range
      {"-99999999999999999999", -100, 100, -100},
      {"2147483648", 0, 360, 360},
      {"0007", 0, 100, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EditValue(c.text, c.minimum, c.maximum), c.expected)
        << '"' << c.text << "\" in " << c.minimum << ".." << c.maximum;
}

TEST(ReadDemoInputs, NoFieldsGiveTheWindowsDefaults) {
  const TDemoInputs in = ReadDemoInputs({});
  EXPECT_EQ(in, TDemoInputs{});
  EXPECT_EQ(in.BlurX, 5);
  EXPECT_EQ(in.Angle, 45);
  EXPECT_EQ(in.Quality, 0);
  EXPECT_TRUE(in.ShowObject);
  EXPECT_FALSE(in.Inner);
  EXPECT_FALSE(in.OnTop);
  EXPECT_EQ(in.Hue, -150);
}

TEST(ReadDemoInputs, EveryFieldIsLimitedToItsControlsRange) {
  const TDemoInputs in = ReadDemoInputs({{"eBlurX", "abc"},    {"eBlurY", "250"},        {"eDistance", "-1"},
                                         {"EAngle", "400"},    {"RGQuality", "7"},       {"cbShowObj", "0"},
                                         {"cbInner", "1"},     {"chOnTop", "yes"},       {"eBrightness", "-101"},
                                         {"eContrast", "101"}, {"eSaturation", "-100"},  {"eHue", "-181"}});
  EXPECT_EQ(in.BlurX, 0);
  EXPECT_EQ(in.BlurY, 100);
  EXPECT_EQ(in.Distance, 0);
  EXPECT_EQ(in.Angle, 360);
  EXPECT_EQ(in.Quality, 2);
  EXPECT_FALSE(in.ShowObject);
  EXPECT_TRUE(in.Inner);
  EXPECT_FALSE(in.OnTop);  // a check box field that is not "1" is unchecked
  EXPECT_EQ(in.Brightness, -100);
  EXPECT_EQ(in.Contrast, 100);
  EXPECT_EQ(in.Saturation, -100);
  EXPECT_EQ(in.Hue, -180);
}

TEST(ReadDemoInputs, FieldNamesAreCaseSensitive) {
  // The angle's edit is "EAngle" with a capital E, unlike the other edits.
  EXPECT_EQ(ReadDemoInputs({{"eAngle", "90"}}).Angle, 45);
  EXPECT_EQ(ReadDemoInputs({{"EAngle", "90"}}).Angle, 90);
}

}  // namespace
}  // namespace glint
