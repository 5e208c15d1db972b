// Small movies for the judges: placements with clip actions, filters, blend modes and bitmap
// caching, written as players and swf-parser will see them, with the values they must find.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "support/TestSupport.h"
#include "swf/tags/ControlTags.h"

namespace glint {
namespace {

using test::Bytes;
using test::TTagMovie;

// Parser expectations as a JSON list.
class TParserExpect {
 public:
  void Add(const std::string& path, const std::string& json) {
    items_.push_back("{\"path\":\"" + path + "\",\"equals\":" + json + "}");
  }
  void Add(const std::string& path, long v) { Add(path, std::to_string(v)); }
  void Add(const std::string& path, bool v) { Add(path, std::string(v ? "true" : "false")); }
  void AddString(const std::string& path, const std::string& s) { Add(path, "\"" + s + "\""); }
  void AddColor(const std::string& path, const TSWFRGBA& c) {
    Add(path, "{\"r\":" + std::to_string(c.R) + ",\"g\":" + std::to_string(c.G) + ",\"b\":" + std::to_string(c.B) +
                  ",\"a\":" + std::to_string(c.A()) + "}");
  }
  void AddFloat(const std::string& path, float v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(v));
    Add(path, std::string(buf));
  }
  void AddFixed(const std::string& path, float v) { Add(path, static_cast<long>(FloatToFixed(v))); }
  void AddFixed8(const std::string& path, float v) {
    Add(path, static_cast<long>(static_cast<std::int16_t>(FloatToFixed8(v))));
  }

  std::string Json(const std::string& extra) const {
    std::string s = "{" + extra + (extra.empty() ? "" : ",") + "\"parser\":[";
    for (std::size_t i = 0; i < items_.size(); ++i) s += (i ? ",\n" : "\n") + items_[i];
    return s + "]}\n";
  }

 private:
  std::vector<std::string> items_;
};

// An empty one-frame sprite, character 1.
TSWFRawBodyTag& EmptySprite() {
  static TSWFRawBodyTag sprite(39);
  sprite.Data = {0x01, 0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00};
  return sprite;
}

void AddTrace(TSWFActionList& list, const char* text) {
  list.Add<TSWFActionPush>().AddValue(text);
  list.Add<TSWFActionTrace>();
}

// `if (!true == false) trace(text)`, written so that the handler ends with the If's label.
void AddGuardedTrace(TSWFActionList& list, const char* text) {
  list.Add<TSWFActionPush>().AddValue(TPushVariant(true));
  list.Add<TSWFActionNot>();
  auto& branch = list.Add<TSWFActionIf>();
  AddTrace(list, text);
  list.Add(std::static_pointer_cast<TSWFAction>(branch.JumpLabel()));
}

void WriteMovie(const std::string& name, TTagMovie& movie, const std::string& expect) {
  test::WriteOutput(name, movie.Finish(1));
  test::WriteExpect(name, expect);
}

// Every filter in one list, with a blend mode, bitmap caching and a load handler after the cache
// byte; then one placement per blend mode.
TEST(JudgedMovies, PlaceObject3WithEveryFilterBlendModeAndCacheFlag) {
  TTagMovie movie(8);
  movie.Add(TSWFFileAttributes());
  movie.Add(EmptySprite());

  TSWFPlaceObject3 po;
  po.SetCharacterId(1);
  po.Depth = 1;
  po.Matrix().SetTranslate(400, 400);
  test::FillEveryFilter(po.Filters());
  po.SetBlendMode(kBlendMultiply);
  po.CacheAsBitmap = true;
  AddTrace(po.ClipActions().AddRecord(kClipLoad), "po3 load");
  po.SWFVersion = 8;
  movie.Add(po);

  TParserExpect e;
  const std::string t = "tags.2.";
  e.AddString(t + "type", "PlaceObject");
  e.Add(t + "depth", 1L);
  e.Add(t + "character_id", 1L);
  e.AddString(t + "blend_mode", "Multiply");
  e.Add(t + "bitmap_cache", true);
  const char* names[] = {"DropShadow", "Blur", "Glow", "Bevel", "GradientGlow", "Convolution", "ColorMatrix",
                         "GradientBevel"};
  for (int i = 0; i < 8; ++i) e.AddString(t + "filters." + std::to_string(i) + ".filter", names[i]);

  const std::string f = t + "filters.";
  auto& ds = dynamic_cast<TSWFDropShadowFilter&>(po.Filters().Filter(0));
  e.AddColor(f + "0.color", ds.Color);
  e.AddFixed(f + "0.blur_x", ds.BlurX);
  e.AddFixed(f + "0.blur_y", ds.BlurY);
  e.AddFixed(f + "0.angle", ds.Angle);
  e.AddFixed(f + "0.distance", ds.Distance);
  e.AddFixed8(f + "0.strength", ds.Strength);
  e.Add(f + "0.inner", ds.InnerShadow);
  e.Add(f + "0.knockout", ds.Knockout);
  e.Add(f + "0.composite_source", ds.CompositeSource);
  e.Add(f + "0.passes", static_cast<long>(ds.Passes));

  auto& blur = dynamic_cast<TSWFBlurFilter&>(po.Filters().Filter(1));
  e.Add(f + "1.blur_x", 8L << 16);
  e.Add(f + "1.blur_y", 1L << 15);
  e.Add(f + "1.passes", static_cast<long>(blur.Passes));

  auto& glow = dynamic_cast<TSWFGlowFilter&>(po.Filters().Filter(2));
  e.AddColor(f + "2.color", glow.Color);
  e.AddFixed8(f + "2.strength", glow.Strength);
  e.Add(f + "2.inner", glow.InnerGlow);
  e.Add(f + "2.knockout", glow.Knockout);

  // swf-parser calls the first colour of a bevel "shadow"; players draw it on the lit edge, which
  // is where the highlight colour goes.
  auto& bevel = dynamic_cast<TSWFBevelFilter&>(po.Filters().Filter(3));
  e.AddColor(f + "3.shadow_color", bevel.HighlightColor);
  e.AddColor(f + "3.highlight_color", bevel.ShadowColor);
  e.AddFixed(f + "3.angle", bevel.Angle);
  e.Add(f + "3.on_top", bevel.OnTop);
  e.Add(f + "3.knockout", bevel.Knockout);
  e.Add(f + "3.passes", static_cast<long>(bevel.Passes));

  auto& gg = dynamic_cast<TSWFGradientGlowFilter&>(po.Filters().Filter(4));
  for (int i = 1; i <= gg.NumColors; ++i) {
    const std::string g = f + "4.gradient." + std::to_string(i - 1);
    e.AddColor(g + ".color", gg.GradientColor(i));
    e.Add(g + ".ratio", static_cast<long>(gg.GradientRatio(i)));
  }
  e.Add(f + "4.inner", gg.InnerShadow);

  auto& conv = dynamic_cast<TSWFConvolutionFilter&>(po.Filters().Filter(5));
  e.Add(f + "5.matrix_width", static_cast<long>(conv.MatrixX));
  e.Add(f + "5.matrix_height", static_cast<long>(conv.MatrixY));
  e.AddFloat(f + "5.divisor", conv.Divisor);
  e.AddFloat(f + "5.bias", conv.Bias);
  for (std::size_t i = 0; i < conv.Values.size(); ++i) e.AddFloat(f + "5.matrix." + std::to_string(i), conv.Values[i]);
  e.AddColor(f + "5.default_color", conv.DefaultColor);
  e.Add(f + "5.clamp", conv.Clamp);
  e.Add(f + "5.preserve_alpha", conv.PreserveAlpha);

  auto& cm = dynamic_cast<TSWFColorMatrixFilter&>(po.Filters().Filter(6));
  for (std::size_t i = 0; i < 20; ++i) e.AddFloat(f + "6.matrix." + std::to_string(i), cm.Matrix[i]);

  auto& gb = dynamic_cast<TSWFGradientGlowFilter&>(po.Filters().Filter(7));
  e.AddColor(f + "7.gradient.0.color", gb.GradientColor(1));
  e.Add(f + "7.on_top", gb.OnTop);

  // One placement per blend mode byte 1..14 (0 and 1 both read as normal).
  const char* blendNames[] = {"Normal", "Normal",   "Layer",    "Multiply", "Screen", "Lighten", "Darken", "Difference",
                              "Add",    "Subtract", "Invert",   "Alpha",    "Erase",  "Overlay", "Hardlight"};
  for (std::uint8_t mode = 1; mode <= 14; ++mode) {
    TSWFPlaceObject3 p;
    p.SetCharacterId(1);
    p.Depth = static_cast<std::uint16_t>(1 + mode);
    p.SetBlendMode(mode);
    p.CacheAsBitmap = mode % 2 == 0;
    p.BitmapCache = 1;
    movie.Add(p);
    const std::string pt = "tags." + std::to_string(2 + mode) + ".";
    e.AddString(pt + "blend_mode", blendNames[mode]);
    if (p.CacheAsBitmap) e.Add(pt + "bitmap_cache", true);
  }
  movie.Add(TSWFShowFrame());
  WriteMovie("display_po3_filters.swf", movie, e.Json("\"trace\":[\"po3 load\"]"));
}

// PlaceObject2 in a version 8 file: 32-bit event flags, a key handler, a handler ending with a
// label, and a colour transform without alpha terms before the name.
TEST(JudgedMovies, PlaceObject2ClipActionsVersion8) {
  TTagMovie movie(8);
  movie.Add(TSWFFileAttributes());
  movie.Add(EmptySprite());
  TSWFPlaceObject2 po;
  po.SetCharacterId(1);
  po.Depth = 1;
  TSWFColorTransformRec rec;
  rec.HasAdd = true;
  rec.RedAdd = 10;
  po.ColorTransform().SetRec(rec);  // HasAlpha false
  po.SetName("inst");
  AddGuardedTrace(po.ClipActions().AddRecord(kClipLoad), "load handler");
  AddTrace(po.ClipActions().AddRecord(0, 13), "enter key");
  po.SWFVersion = 8;
  movie.Add(po);
  movie.Add(TSWFShowFrame());

  // swf-parser 0.14 reads 32-bit event flags as a float, so it sees no events in this version; the
  // events are checked in the version 5 movie and by playing this one.
  TParserExpect e;
  e.AddString("tags.2.type", "PlaceObject");
  e.Add("tags.2.character_id", 1L);
  e.AddString("tags.2.name", "inst");
  e.Add("tags.2.color_transform.red_add", 10L);
  e.Add("tags.2.color_transform.alpha_mult", 256L);
  WriteMovie("display_po2_clip_v8.swf", movie, e.Json("\"trace\":[\"load handler\"]"));
}

TEST(JudgedMovies, PlaceObject2ClipActionsVersion5) {
  TTagMovie movie(5);
  movie.Add(EmptySprite());
  TSWFPlaceObject2 po;
  po.SetCharacterId(1);
  po.Depth = 1;
  po.SetName("inst5");
  AddGuardedTrace(po.ClipActions().AddRecord(kClipLoad), "load handler");
  AddTrace(po.ClipActions().AddRecord(kClipPress | kClipRelease), "pressed");
  po.SWFVersion = 5;
  movie.Add(po);
  movie.Add(TSWFShowFrame());

  TParserExpect e;
  e.AddString("tags.1.name", "inst5");
  e.Add("tags.1.clip_actions.0.events.load", true);
  e.Add("tags.1.clip_actions.0.events.press", false);
  e.Add("tags.1.clip_actions.1.events.press", true);
  e.Add("tags.1.clip_actions.1.events.release", true);
  e.Add("tags.1.clip_actions.1.events.load", false);
  WriteMovie("display_po2_clip_v5.swf", movie, e.Json("\"trace\":[\"load handler\"]"));
}

}  // namespace
}  // namespace glint
