// Handlers compiled from source into a movie's buttons and placed sprites, played in Ruffle with a
// synthetic mouse and keyboard; the classes they use; compile errors reported in the movie's
// messages with the object left unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ActionScript_Compiler/MovieScripts.h"
#include "movie/FlashObjects.h"
#include "support/TestSupport.h"

namespace glint::as {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the movie's stream and then saves it, in the same order as the other tests; the caller
// gets the file bytes.
Bytes Save(TFlashMovie& movie) {
  movie.MakeStream();
  TMemoryStream file;
  movie.SaveToStream(file);
  return file.Bytes();
}

std::string Messages(TFlashMovie& movie) {
  const auto& bytes = movie.MessageStream().Bytes();
  return std::string(bytes.begin(), bytes.end());
}

// Each test starts from a version 8 movie with a white background and one red square, which the
// buttons and sprites display.
struct TScriptMovie {
  TFlashMovie Movie{0, 0, 200, 100, 12, TSystemCoord::Pixels};
  TFlashShape* Square;
  TScriptMovie() {
    Movie.SetVersion(8);
    Movie.BackgroundColor().SetRGB(0xFFFFFF);
    Square = &Movie.AddRectangle(10, 10, 60, 60);
    Square->SetSolidColor(255, 0, 0);
  }
};

// A button whose handlers come from source: press, release, a key, and a class method.
TEST(MovieScripts, ButtonHandlersRunOnMouseAndKeys) {
  // The class file goes into a folder on the class path, so the compiler can find Greeter when the
  // release handler uses it.
  const std::string dir = (std::filesystem::path(test::OutputDir()) / "movie_scripts_classes").string();
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/Greeter.as") << "class Greeter { function hello(who:String) { trace(\"hello \" + who); } }\n";
  TCompileOptions options;
  options.ClassPaths = {dir};
  TActionScriptCompiler compiler(options);
  TScriptMovie m;
  TFlashButton& button = m.Movie.AddButton();
  // The square is given as the up, over, down and hit-test states, so a click on the square
  // reaches the button.
  button.AddRecord(*m.Square, kButtonUp | kButtonOver | kButtonDown | kButtonHitTest, 1);
  ASSERT_TRUE(CompileButtonActions(compiler, button,
                                   "on (press) { trace(\"pressed\"); }\n"
                                   "on (release) { new Greeter().hello(\"button\"); }\n"
                                   "on (keyPress \"a\") { trace(\"key \" + Key.getAscii()); }\n"))
      << Messages(m.Movie);
  // Each on block becomes one cond action in source order: press gives the over-up to over-down
  // transition, and keyPress "a" stores 'a' as the key code.
  auto& conds = static_cast<TSWFDefineButton2&>(button.ButtonTag()).CondActions;
  ASSERT_EQ(conds.size(), 3u);
  EXPECT_EQ(conds[0]->Conditions, kCondOverUpToOverDown);
  EXPECT_EQ(conds[2]->KeyCode, 'a');
  // The first call adds the one class compiled so far; a second call finds nothing new and returns
  // 0.
  EXPECT_EQ(AddCompiledClasses(compiler, m.Movie), 1);
  EXPECT_EQ(AddCompiledClasses(compiler, m.Movie), 0);  // each class once
  m.Movie.PlaceObject(button, 1);
  m.Movie.ShowFrame();
  // The same bytes are written under two names, each paired with its own input and expected trace.
  const Bytes file = Save(m.Movie);
  test::WriteOutput("movie_scripts_button_click.swf", file);
  // The click at 35,35 falls inside the square from 10 to 60, so press and then release run.
  test::WriteExpect("movie_scripts_button_click.swf",
                    R"({"frames":3,"input":[{"after":1,"mouse":"click","x":35,"y":35}],)"
                    R"("trace":["pressed","hello button"]})");
  // A click beside the button gives the player the keyboard; then the key.
  test::WriteOutput("movie_scripts_button_key.swf", file);
  // 150,80 lies outside the square, so that click runs no handler; the "a" key then traces its
  // code 97.
  test::WriteExpect("movie_scripts_button_key.swf",
                    R"({"frames":3,"input":[{"after":1,"mouse":"click","x":150,"y":80},{"after":2,"key":"a"}],)"
                    R"("trace":["key 97"]})");
}

// A sprite's placement with load, enterFrame and keyDown handlers from source.
TEST(MovieScripts, ClipHandlersRunOnFramesAndKeys) {
  TActionScriptCompiler compiler({});
  TScriptMovie m;
  TFlashSprite& sprite = m.Movie.AddSprite();
  sprite.PlaceObject(*m.Square, 1);
  sprite.ShowFrame();
  TFlashPlaceObject& place = m.Movie.PlaceObject(sprite, 1);
  // load runs once, and enterFrame counts n up while tracing only 1 and 2; over the 4 frames the
  // trace stops at "enter 2".
  ASSERT_TRUE(CompileClipActions(compiler, place,
                                 "onClipEvent (load) { var n = 0; trace(\"load\"); }\n"
                                 "onClipEvent (enterFrame) { n++; if (n <= 2) trace(\"enter \" + n); }\n"
                                 "onClipEvent (keyDown) { trace(\"down \" + Key.getCode()); }\n"))
      << Messages(m.Movie);
  m.Movie.ShowFrame(4);
  const Bytes file = Save(m.Movie);
  test::WriteOutput("movie_scripts_clip_events.swf", file);
  test::WriteExpect("movie_scripts_clip_events.swf", R"({"frames":4,"trace":["load","enter 1","enter 2"]})");
  test::WriteOutput("movie_scripts_clip_key.swf", file);
  // The "b" key reaches keyDown, and Key.getCode gives 66.
  test::WriteExpect("movie_scripts_clip_key.swf",
                    R"({"frames":4,"input":[{"after":1,"mouse":"click","x":150,"y":80},{"after":3,"key":"b"}],)"
                    R"("trace":["load","enter 1","enter 2","down 66"]})");
}

// The transitions players read from each bit are the ones the handlers name.
TEST(MovieScripts, HandlerEventsAreTheButtonTransitions) {
  // Every on event maps to exactly one transition bit, and conds keeps the source order, so
  // expected lists them in that order.
  TActionScriptCompiler compiler({});
  TScriptMovie m;
  TFlashButton& button = m.Movie.AddButton();
  ASSERT_TRUE(CompileButtonActions(compiler, button,
                                   "on (rollOver) {}\non (rollOut) {}\non (press) {}\non (release) {}\n"
                                   "on (dragOut) {}\non (dragOver) {}\non (releaseOutside) {}\n"));
  const std::uint16_t expected[] = {kCondIdleToOverUp,      kCondOverUpToIdle,      kCondOverUpToOverDown,
                                    kCondOverDownToOverUp,  kCondOverDownToOutDown, kCondOutDownToOverDown,
                                    kCondOutDownToIdle};
  auto& conds = static_cast<TSWFDefineButton2&>(button.ButtonTag()).CondActions;
  ASSERT_EQ(conds.size(), std::size(expected));
  for (std::size_t i = 0; i < conds.size(); ++i) EXPECT_EQ(conds[i]->Conditions, expected[i]) << i;
  // Drag out is bit 4, drag over bit 5, as players read them.
  EXPECT_EQ(kCondOverDownToOutDown, 0x10);
  EXPECT_EQ(kCondOutDownToOverDown, 0x20);
}

// Each case must fail, and its message must contain the given text; messages are cleared first, so
// the text found belongs to that case.
TEST(MovieScripts, CompileErrorsGoToTheMessages) {
  TActionScriptCompiler compiler({});
  TScriptMovie m;
  TFlashButton& button = m.Movie.AddButton();
  // A plain button, from AddButton(false), takes only an on (release) script, which the "press on
  // a plain button" case and the last check show.
  TFlashButton& plain = m.Movie.AddButton(false);
  TFlashSprite& sprite = m.Movie.AddSprite();
  TFlashPlaceObject& clip = m.Movie.PlaceObject(sprite, 1);
  TFlashPlaceObject& shape = m.Movie.PlaceObject(*m.Square, 2);
  const struct {
    const char* name;
    std::function<bool()> compile;
    const char* message;
  } cases[] = {
      {"syntax", [&] { return CompileButtonActions(compiler, button, "on (press) {\n trace(\"x\" }", "b.as"); }, "b.as(2)"},
      {"unknown event", [&] { return CompileButtonActions(compiler, button, "on (hover) { }", "b.as"); }, "hover"},
      {"clip handler on a button",
       [&] { return CompileButtonActions(compiler, button, "on (press) { }\nonClipEvent (load) { }", "b.as"); },
       "belong to placed clips"},
      {"press on a plain button", [&] { return CompileButtonActions(compiler, plain, "on (press) { }", "p.as"); },
       "on release"},
      {"button handler on a clip", [&] { return CompileClipActions(compiler, clip, "on (press) { }", "c.as"); },
       "belong to buttons"},
      {"clip events on a shape", [&] { return CompileClipActions(compiler, shape, "onClipEvent (load) { }", "s.as"); },
       "only on placed sprites"},
  };
  for (const auto& c : cases) {
    m.Movie.MessageStream().Clear();
    EXPECT_FALSE(c.compile()) << c.name;
    EXPECT_NE(Messages(m.Movie).find(c.message), std::string::npos) << c.name << ": " << Messages(m.Movie);
  }
  // None of the failed compiles changed its object: no cond actions on the button, no actions on
  // the plain button, and no clip actions on the sprite's placement.
  EXPECT_TRUE(static_cast<TSWFDefineButton2&>(button.ButtonTag()).CondActions.empty());
  EXPECT_TRUE(plain.Actions().Empty());
  EXPECT_FALSE(clip.PlaceTag().HasClipActions);
  // A plain button takes an on (release) script.
  EXPECT_TRUE(CompileButtonActions(compiler, plain, "on (release) { trace(1); }"));
  EXPECT_FALSE(plain.Actions().Empty());
}

}  // namespace
}  // namespace glint::as
