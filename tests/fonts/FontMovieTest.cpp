// Fonts and texts in whole movies: the demo's device font with text fields, embedded glyph fonts with
// static text, and what players and the parser find in the files.
#include <gtest/gtest.h>

#include <string>

#include "FontTestSupport.h"
#include "platform/CodePages.h"
#include "support/TestSupport.h"

namespace glint::test {
namespace {

constexpr TSWFRGBAValue kBlack = 0xFF000000;

std::unique_ptr<TFlashMovie> PixelMovie(int w, int h, std::uint8_t version = 8) {
  auto movie = std::make_unique<TFlashMovie>(0, 0, w, h, 12, TSystemCoord::Pixels);
  movie->SetVersion(version);
  movie->BackgroundColor().SetRGB(0xFFFFFF);
  return movie;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

// ---- the demo's font: a bold device font "_sans" used by text fields ----------------------------

TEST(DemoFont, DeviceFontWithTextFieldsWritesNoGlyphs) {
  auto movie = PixelMovie(300, 300, 5);
  TFlashFont& font = movie->AddFont("_sans", true, false, 11, true);
  EXPECT_EQ(font.Size(), 220);
  EXPECT_EQ(font.GetSize(), 11);
  TFlashText& text = movie->AddDynamicText("", "Bevel", 0xFF0000FF, &font, {10, 20, 110, 40});
  text.AutoSize = true;
  EXPECT_EQ(text.MinVersion(), 6);
  movie->AddObject(PlaceTag(text.GetCharacterId(), 100));
  movie->ShowFrame();
  movie->MakeStream();
  // An auto-size text field needs SWF 6, so the movie rises before anything is written.
  EXPECT_EQ(movie->Version(), 6);

  auto tags = BodyTags(*movie);
  // Font ID 1; flags: ANSI (no layout without codes) and bold; language 0; "_sans"; no glyphs; the
  // code table offset.
  EXPECT_EQ(FindTag(tags, 48).Body, Bytes({1, 0, 0x11, 0, 5, '_', 's', 'a', 'n', 's', 0, 0, 2, 0}));
  // ID 2, bounds (200,400)-(2200,800) twips; HasText, HasTextColor, HasFont; AutoSize; font 1 at 220
  // twips; red; no variable name; "Bevel".
  TMemoryStream rect;
  {
    TBitsEngine be(rect);
    be.WriteSWFRect({200, 2200, 400, 800});
  }
  auto expected = Bytes({2, 0});
  expected.insert(expected.end(), rect.Bytes().begin(), rect.Bytes().end());
  auto rest = Bytes({0x85, 0x40, 1, 0, 220, 0, 0xFF, 0, 0, 0xFF, 0, 'B', 'e', 'v', 'e', 'l', 0});
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(FindTag(tags, 37).Body, expected);

  TSWFDefineEditText back;
  ReadBody(back, FindTag(tags, 37).Body);
  EXPECT_TRUE(back.AutoSize);
  EXPECT_EQ(back.InitialText, "Bevel");
  EXPECT_EQ(back.FontHeight, 220);
}

// A text field with a device font renders in the player: dark pixels inside its box.
TEST(DemoFont, TextFieldWithDeviceFontPlays) {
  auto movie = PixelMovie(200, 60);
  TFlashFont& font = movie->AddFont("_sans", true, false, 24, true);
  TFlashText& text = movie->AddDynamicText("", "HHHH", kBlack, &font, {10, 10, 190, 50});
  text.AutoSize = true;
  movie->AddObject(PlaceTag(text.GetCharacterId(), 1));
  movie->ShowFrame();
  movie->MakeStream();
  auto file = SaveMovie(*movie);
  WriteOutput("fonts_device_text.swf", file);
  WriteExpect("fonts_device_text.swf", R"({"frames": 1,
 "notPixels": [{"x": 16, "y": 28, "rgb": [255, 255, 255], "tol": 40}],
 "pixels": [{"x": 5, "y": 5, "rgb": [255, 255, 255]}, {"x": 150, "y": 55, "rgb": [255, 255, 255]},
            {"x": 195, "y": 30, "rgb": [255, 255, 255]}],
 "parser": [{"path": "header.swf_version", "equals": 8},
            {"path": "tags.1.type", "equals": "DefineFont"}, {"path": "tags.1.font_name", "equals": "_sans"},
            {"path": "tags.1.is_bold", "equals": true},
            {"path": "tags.2.type", "equals": "DefineDynamicText"}, {"path": "tags.2.text", "equals": "HHHH"},
            {"path": "tags.2.auto_size", "equals": true}, {"path": "tags.2.font_size", "equals": 480}]})");
}

}  // namespace
}  // namespace glint::test
