// Sprite and button builders in movies: a sprite's own timeline (tag order, frame count, the end
// tag, a first frame for an empty sprite, the initialisation script after it), definitions refused
// inside a sprite, button records, scripts and sounds; played in Ruffle: a three-frame sprite
// animation, a button's over and down states and handlers on a synthetic mouse and key, and a clip
// event on every frame.
#include <gtest/gtest.h>

#include <string>

#include "movie/FlashObjects.h"
#include "support/TestSupport.h"
#include "swf/core/SWFErrors.h"
#include "swf/tags/SWFObjects.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct TTag {
  std::uint16_t Code;
  Bytes Body;
};

// The tags of a body: code and body of each, in order.
std::vector<TTag> Tags(const Bytes& b, std::size_t pos = 0) {
  std::vector<TTag> out;
  while (pos + 2 <= b.size()) {
    const std::uint16_t word = static_cast<std::uint16_t>(b[pos] | b[pos + 1] << 8);
    pos += 2;
    std::size_t length = word & 63;
    if (length == 63) {
      length = b[pos] | b[pos + 1] << 8 | b[pos + 2] << 16 | std::size_t{b[pos + 3]} << 24;
      pos += 4;
    }
    out.push_back({static_cast<std::uint16_t>(word >> 6), Bytes(b.begin() + static_cast<std::ptrdiff_t>(pos),
                                                                b.begin() + static_cast<std::ptrdiff_t>(pos + length))});
    pos += length;
  }
  return out;
}

std::vector<std::uint16_t> Codes(const std::vector<TTag>& tags) {
  std::vector<std::uint16_t> codes;
  for (const auto& t : tags) codes.push_back(t.Code);
  return codes;
}

void Trace(TSWFActionList& list, const std::string& text) {
  list.Add<TSWFActionPush>().AddValue(text.c_str());
  list.Add<TSWFActionTrace>();
}

Bytes Save(TFlashMovie& movie) {
  movie.MakeStream();
  TMemoryStream file;
  movie.SaveToStream(file);
  return file.Bytes();
}

std::string Pixel(int x, int y, std::uint32_t rgb, int tol = 24) {
  return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + ",\"rgb\":[" + std::to_string(rgb >> 16) +
         "," + std::to_string((rgb >> 8) & 0xFF) + "," + std::to_string(rgb & 0xFF) + "],\"tol\":" +
         std::to_string(tol) + "}";
}

TEST(SpriteBuilder, TimelineTagsFramesAndInitScript) {
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  TFlashShape& a = movie.AddRectangle(0, 0, 10, 10);
  TFlashSprite& s = movie.AddSprite();
  TFlashShape& b = movie.AddRectangle(0, 0, 20, 20);  // defined after the sprite: moved ahead of it
  s.PlaceObject(a, 1);
  s.ShowFrame();
  s.PlaceObject(b, 2);
  s.FrameLabel = "second";
  s.ShowFrame();
  Trace(s.InitActions(), "init");
  EXPECT_EQ(s.FrameCount(), 2);
  EXPECT_EQ(s.MinVersion(), 6);
  movie.PlaceObject(s, 1);
  movie.ShowFrame();
  movie.MakeStream();
  const auto tags = Tags(movie.GetBodyStream().Bytes());
  // Shape a, shape b (moved ahead), the sprite, its init script, the placement, ShowFrame, End.
  ASSERT_EQ(Codes(tags), (std::vector<std::uint16_t>{22, 22, 39, 59, 26, 1, 0}));
  const TTag& sprite = tags[2];
  EXPECT_EQ(sprite.Body[2] | sprite.Body[3] << 8, 2);  // frame count
  EXPECT_EQ(Codes(Tags(sprite.Body, 4)), (std::vector<std::uint16_t>{26, 1, 26, 43, 1, 0}));
  EXPECT_EQ(tags[3].Body[0] | tags[3].Body[1] << 8, s.GetCharacterId());
}

TEST(SpriteBuilder, EmptySpriteGetsOneFrame) {
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  TFlashSprite& s = movie.AddSprite();
  movie.MakeStream();
  const auto tags = Tags(movie.GetBodyStream().Bytes());
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].Body, (Bytes{static_cast<std::uint8_t>(s.GetCharacterId()), 0, 1, 0, 0x40, 0x00, 0x00, 0x00}));
}

TEST(SpriteBuilder, DefinitionsAreRefusedInsideASprite) {
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  TFlashSprite& s = movie.AddSprite();
  EXPECT_THROW(s.AddTag(std::make_unique<TSWFDefineShape>()), std::invalid_argument);
  EXPECT_THROW(s.AddTag(std::make_unique<TFlashShape>(&movie)), std::invalid_argument);
  EXPECT_THROW(s.AddTag(std::make_unique<TSWFDefineSprite>()), std::invalid_argument);
  EXPECT_THROW(s.PlaceObject(s, 1), std::invalid_argument);
  s.AddTag(std::make_unique<TSWFShowFrame>());  // control tags are fine
}

TEST(ButtonBuilder, RecordsScriptsAndSounds) {
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  TFlashButton& b = movie.AddButton();
  TFlashShape& up = movie.AddRectangle(0, 0, 10, 10);
  b.AddRecord(up, kButtonUp | kButtonHitTest, 1);
  EXPECT_EQ(b.FindCondAction(0, false), nullptr);
  TSWFButtonCondAction* c = b.FindCondAction(0, true);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Conditions, kCondIdleToOverUp);
  EXPECT_EQ(b.FindCondAction(0, true), c);
  b.SetPressSound(7);
  movie.MakeStream();
  const auto tags = Tags(movie.GetBodyStream().Bytes());
  ASSERT_EQ(Codes(tags), (std::vector<std::uint16_t>{22, 34, 17, 0}));
  const Bytes& sound = tags[2].Body;
  EXPECT_EQ(sound, (Bytes{static_cast<std::uint8_t>(b.GetCharacterId()), 0, 0, 0, 0, 0, 7, 0, 0, 0, 0}));
  TFlashButton& plain = movie.AddButton(false);
  EXPECT_THROW(plain.AddCondAction(kCondOverDownToOverUp), std::logic_error);
  Trace(plain.Actions(), "x");
  EXPECT_EQ(plain.MinVersion(), 4);
}

// Root of one frame holding a sprite of three frames: a red square moved right each frame, with
// a frame script each time and an initialisation script first.
TEST(SpriteBuilder, ThreeFrameAnimationPlays) {
  TFlashMovie movie(0, 0, 200, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  TFlashShape& square = movie.AddRectangle(0, 0, 40, 40);
  square.SetSolidColor(255, 0, 0);
  TFlashSprite& s = movie.AddSprite();
  for (int f = 0; f < 3; ++f) {
    TFlashPlaceObject& p = f == 0 ? s.PlaceObject(square, 1) : s.PlaceObject(1);
    p.SetTranslate(10 + 50 * f, 10);
    Trace(s.FrameActions(), "frame " + std::to_string(f + 1));
    s.ShowFrame();
  }
  Trace(s.InitActions(), "init");
  movie.PlaceObject(s, 1);
  movie.ShowFrame();
  const Bytes file = Save(movie);
  const std::uint32_t red = 0xFF0000, white = 0xFFFFFF;
  for (int frames = 1; frames <= 3; ++frames) {
    const std::string name = "sprite_animation_" + std::to_string(frames) + ".swf";
    std::string pixels, traces = "\"init\"";
    for (int f = 0; f < 3; ++f) {
      pixels += (f ? "," : "") + Pixel(30 + 50 * f, 30, f == frames - 1 ? red : white);
      if (f < frames) traces += ",\"frame " + std::to_string(f + 1) + "\"";
    }
    test::WriteOutput(name, file);
    test::WriteExpect(name, "{\"frames\":" + std::to_string(frames) + ",\"trace\":[" + traces + "],\"pixels\":[" +
                                pixels + "]}");
  }
}

// A button of four states: red up, green over, blue down, the square as hit area. Handlers trace
// on press, on release and on the key "a".
Bytes ButtonMovie() {
  TFlashMovie movie(0, 0, 200, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  TFlashShape& up = movie.AddRectangle(10, 10, 60, 60);
  up.SetSolidColor(255, 0, 0);
  TFlashShape& over = movie.AddRectangle(10, 10, 60, 60);
  over.SetSolidColor(0, 255, 0);
  TFlashShape& down = movie.AddRectangle(10, 10, 60, 60);
  down.SetSolidColor(0, 0, 255);
  TFlashButton& b = movie.AddButton();
  b.AddRecord(up, kButtonUp | kButtonHitTest, 1);
  b.AddRecord(over, kButtonOver, 2);
  b.AddRecord(down, kButtonDown, 3);
  Trace(b.AddCondAction(kCondOverUpToOverDown), "pressed");
  Trace(b.AddCondAction(kCondOverDownToOverUp), "released");
  Trace(b.AddCondAction(0, 'a'), "key a");
  movie.PlaceObject(b, 1);
  movie.ShowFrame();
  return Save(movie);
}

TEST(ButtonBuilder, StatesAndHandlersPlay) {
  const Bytes file = ButtonMovie();
  const std::uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  const struct {
    const char* name;
    const char* input;
    const char* trace;
    std::uint32_t color;
  } cases[] = {
      {"button_up", "[]", "[]", red},
      {"button_over", "[{\"after\":1,\"mouse\":\"move\",\"x\":35,\"y\":35}]", "[]", green},
      {"button_down", "[{\"after\":1,\"mouse\":\"move\",\"x\":35,\"y\":35},{\"after\":1,\"mouse\":\"down\"}]",
       "[\"pressed\"]", blue},
      {"button_click", "[{\"after\":1,\"mouse\":\"click\",\"x\":35,\"y\":35}]", "[\"pressed\",\"released\"]", green},
      // A click beside the button gives the player the keyboard; then the key.
      {"button_key", "[{\"after\":1,\"mouse\":\"click\",\"x\":150,\"y\":80},{\"after\":2,\"key\":\"a\"}]",
       "[\"key a\"]", red},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.name) + ".swf";
    test::WriteOutput(name, file);
    test::WriteExpect(name, std::string("{\"frames\":2,\"input\":") + c.input + ",\"trace\":" + c.trace +
                                ",\"pixels\":[" + Pixel(35, 35, c.color) + "," + Pixel(150, 35, 0xFFFFFF) + "]}");
  }
}

// onClipEvent(enterFrame) on a sprite's placement runs on every frame after the one that places
// it, after onClipEvent(load).
TEST(SpriteBuilder, ClipEventRunsEveryFrame) {
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  TFlashSprite& s = movie.AddSprite();
  s.ShowFrame();
  TFlashPlaceObject& p = movie.PlaceObject(s, 1);
  Trace(p.PlaceTag().ClipActions().AddRecord(kClipEnterFrame), "enter");
  Trace(p.PlaceTag().ClipActions().AddRecord(kClipLoad), "load");
  movie.ShowFrame(3);
  test::WriteOutput("sprite_clip_event.swf", Save(movie));
  test::WriteExpect("sprite_clip_event.swf", "{\"frames\":4,\"trace\":[\"load\",\"enter\",\"enter\",\"enter\"]}");
}

}  // namespace
}  // namespace glint
