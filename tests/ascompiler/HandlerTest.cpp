// Event handlers: on (...) and onClipEvent (...) compiled to event bits, key codes and actions,
// and placed as clip actions on a sprite that Ruffle plays.
#include <gtest/gtest.h>

#include "ActionScript_Compiler/Compiler.h"
#include "support/TestMovie.h"
#include "support/TestSupport.h"
#include "swf/tags/ActionListing.h"
#include "swf/tags/DisplayListTags.h"
#include "swf/tags/SWFObject.h"

namespace glint::as {
namespace {

// CompileHandlers returns one handler per on or onClipEvent block, in source order, with Button
// true for each on block.
TEST(HandlerTest, EventBitsAndKeyCodes) {
  TActionScriptCompiler compiler({});
  auto handlers = compiler.CompileHandlers(
      "on (press, release) { a(); }\n"
      "on (dragOver) { }\n"
      "on (dragOut) { }\n"
      "on (keyPress \"<Left>\") { b(); }\n"
      "on (release, keyPress \"<Enter>\") { }\n"
      "onClipEvent (load) { c(); }\n"
      "onClipEvent (enterFrame, mouseDown) { }\n"
      "onClipEvent (keyPress \"a\") { }\n",
      "h.as");
  ASSERT_EQ(handlers.size(), 8u);
  // Row i holds the expected values for handler i; for a button keyPress the key code is also
  // stored in Events shifted left by 9, so <Enter> (13) with release gives 0x08 | (13u << 9),
  // while the clip keyPress keeps 'a' only in KeyCode.
  const struct {
    bool Button;
    std::uint32_t Events;
    std::uint8_t Key;
  } expected[] = {
      {true, 0x04 | 0x08, 0},  {true, 0x20, 0},  {true, 0x10, 0},
      {true, 1u << 9, 1},      {true, 0x08 | (13u << 9), 13},
      {false, kClipLoad, 0},   {false, kClipEnterFrame | kClipMouseDown, 0},
      {false, kClipKeyPress, 'a'},
  };
  for (std::size_t i = 0; i < handlers.size(); ++i) {
    EXPECT_EQ(handlers[i]->Button, expected[i].Button) << i;
    EXPECT_EQ(handlers[i]->Events, expected[i].Events) << i;
    EXPECT_EQ(handlers[i]->KeyCode, expected[i].Key) << i;
  }
  // Each handler has its own ConstantPool; a() pushes an argument count of 0 and the pooled name
  // before CallFunction, and Pop discards the result.
  EXPECT_EQ(ActionListing(handlers[0]->Actions), "ConstantPool \"a\"\nPush 0 c0:\"a\"\nCallFunction\nPop\n");

  // An unknown key name, unknown events, and a plain statement outside any handler each throw
  // ECompileError.
  const char* bad[] = {"on (keyPress \"<Nowhere>\") { }", "on (hover) { }", "onClipEvent (press2) { }", "x = 1;"};
  for (const char* source : bad) EXPECT_THROW(compiler.CompileHandlers(source, "h.as"), ECompileError) << source;
}

TEST(HandlerTest, ClipHandlersPlayOnAPlacedSprite) {
  TActionScriptCompiler compiler({});
  // load sets n to 0; the first enterFrame compares 0 with 1 and then makes n 1, and the second
  // compares 1 with 1 and traces, so "second frame" appears once.
  auto handlers = compiler.CompileHandlers(
      "onClipEvent (load) { trace(\"loaded \" + _name); this.n = 0; }\n"
      "onClipEvent (enterFrame) { if (n++ == 1) trace(\"second frame\"); }\n",
      "clip.as");
  test::TTestMovie movie(100, 100, 12, 8);
  auto& sprite = movie.Add<TSWFRawBodyTag>(39);
  sprite.Data = {1, 0, 1, 0, 0x40, 0x00, 0x00, 0x00};  // sprite 1: one empty frame
  // Each handler becomes one clip action record on this placement, keyed by its event bits and key
  // code, with its actions copied in.
  auto& place = movie.Add<TSWFPlaceObject2>();
  place.SWFVersion = 8;
  place.Depth = 1;
  place.SetCharacterId(1);
  place.SetName("clip");
  for (const auto& h : handlers) {
    TSWFClipActionRecord& rec = place.ClipActions().AddRecord(h->Events, h->KeyCode);
    CopyActionList(h->Actions, rec);
  }
  // The three tags of code 1 after the placement match the 3 frames in the expectation.
  movie.Add<TSWFRawBodyTag>(1);
  movie.Add<TSWFRawBodyTag>(1);
  movie.Add<TSWFRawBodyTag>(1);
  test::WriteOutput("as_clip_handlers.swf", movie.Bytes());
  test::WriteExpect("as_clip_handlers.swf", R"({"frames": 3, "trace": ["loaded clip", "second frame"]})");
}

}  // namespace
}  // namespace glint::as
