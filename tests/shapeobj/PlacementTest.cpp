// Placements: the tag form and version chosen from what was set, translation rules, filters made
// from the movie's filter settings, and clip events.
#include <gtest/gtest.h>

#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "shapeobj/ShapeObjTestSupport.h"

namespace glint {
namespace {

using test::ReadBack;

struct FormCase {
  const char* name;
  void (*set)(TFlashPlaceObject&);
  std::uint16_t code;
  std::uint8_t minVersion;
  bool filterFlag;  // PlaceObject3's filter flag in the written tag
};

TEST(Placement, TagFormFollowsWhatWasSet) {
  const FormCase cases[] = {
      {"plain", [](TFlashPlaceObject&) {}, 26, 3, false},
      {"filter", [](TFlashPlaceObject& p) { p.AddBlur(); }, 70, 8, true},
      {"find creates the list", [](TFlashPlaceObject& p) { p.FindFilter(kGlowFilter); }, 70, 8, false},
      {"blend 1", [](TFlashPlaceObject& p) { p.SetBlendMode(1); }, 26, 3, false},
      {"blend 3", [](TFlashPlaceObject& p) { p.SetBlendMode(kBlendMultiply); }, 70, 8, false},
      {"blend back to 1", [](TFlashPlaceObject& p) { p.SetBlendMode(3); p.SetBlendMode(1); }, 26, 3, false},
      {"cache", [](TFlashPlaceObject& p) { p.SetCacheAsBitmap(true); }, 70, 8, false},
      {"clip event", [](TFlashPlaceObject& p) { p.AddClipEvent(kClipLoad); }, 26, 5, false},
      {"clip event of SWF 6", [](TFlashPlaceObject& p) { p.AddClipEvent(kClipConstruct); }, 26, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashMovie movie(0, 0, 100, 100, 12);
    movie.SetVersion(3);
    TFlashShape& s = movie.AddRectangle(0, 0, 10, 10);
    TFlashPlaceObject& p = movie.PlaceObject(s, 1);
    c.set(p);
    EXPECT_EQ(p.MinVersion(), c.minVersion);
    movie.MakeStream();
    EXPECT_EQ(movie.Version(), c.minVersion);
    auto tags = test::BodyTags(movie);
    ASSERT_EQ(test::Codes(tags), (std::vector<std::uint16_t>{22, c.code, 1, 0}));
    if (c.code == 70) {
      auto po = ReadBack<TSWFPlaceObject3>(tags[1]);
      EXPECT_EQ(po->HasFilterList, c.filterFlag);
    } else {
      auto po = ReadBack<TSWFPlaceObject2>(tags[1], movie.Version());
      EXPECT_EQ(po->HasClipActions, c.minVersion >= 5);
    }
  }
  TFlashMovie movie(0, 0, 100, 100, 12);
  TFlashPlaceObject& p = movie.PlaceObject(1);
  p.SetBlendMode(3);
  p.SetBlendMode(1);
  EXPECT_TRUE(p.PlaceTag().HasBlendMode);  // never cleared by the setter
}

TEST(Placement, DefaultDropShadowAndRepeatedFilters) {
  TFlashMovie movie(0, 0, 100, 100, 12);
  TFlashPlaceObject& p = movie.PlaceObject(1);
  TSWFDropShadowFilter& d = p.AddDropShadow();
  EXPECT_EQ(d.BlurX, 5);
  EXPECT_EQ(d.BlurY, 5);
  EXPECT_EQ(d.Distance, 5);
  EXPECT_FLOAT_EQ(d.Angle, static_cast<float>(std::numbers::pi / 4));
  EXPECT_EQ(d.Color.GetRGBA(), 0xFF000000u);
  EXPECT_EQ(d.Strength, 1.0f);
  EXPECT_EQ(d.Passes, 1);
  EXPECT_TRUE(d.CompositeSource);
  EXPECT_FALSE(d.Knockout);
  EXPECT_FALSE(d.InnerShadow);

  // A second AddGlow returns the first glow and copies nothing into it.
  TSWFGlowFilter& g = p.AddGlow();
  g.BlurX = 1;
  movie.FilterSettings().BlurX = 40;
  EXPECT_EQ(&p.AddGlow(), &g);
  EXPECT_EQ(g.BlurX, 1);
  EXPECT_EQ(p.PlaceTag().Filters().Count(), 2u);
  EXPECT_EQ(&movie.FilterSettings(), &movie.FilterSettings());

  // Without an owner movie a placement gets the filter classes' own defaults; the colour matrix
  // starts as the identity.
  TFlashPlaceObject loose(nullptr, nullptr, 1);
  EXPECT_EQ(loose.AddBlur().BlurX, 0);
  TSWFColorMatrixFilter identity;
  identity.ResetMatrix();
  EXPECT_EQ(loose.AddColorMatrix().Matrix, identity.Matrix);
}

TEST(Placement, TranslationRules) {
  TFlashMovie movie(0, 0, 400, 400, 12, TSystemCoord::Pixels);
  TFlashShape& s = movie.AddRectangle(0, 0, 10, 10);
  TFlashPlaceObject& fresh = movie.PlaceObject(s, 1);
  fresh.SetPosition(0, 0);
  fresh.SetTranslate(0, 0);
  EXPECT_FALSE(fresh.PlaceTag().HasMatrix);

  s.OffsetX = 7;
  s.OffsetY = -3;
  TFlashPlaceObject& p = movie.PlaceObject(s, 2);
  p.SetPosition(10, 0);
  EXPECT_EQ(p.PlaceTag().Matrix().TranslateX, 207);
  EXPECT_EQ(p.PlaceTag().Matrix().TranslateY, -3);
  p.SetTranslate(0, 0);  // with a matrix, (0, 0) is written
  EXPECT_EQ(p.PlaceTag().Matrix().TranslateX, 0);
  p.SetTranslate(1, 2);
  p.SetTranslateY(5);  // the character's units; X stays
  EXPECT_EQ(p.PlaceTag().Matrix().TranslateX, 20);
  EXPECT_EQ(p.PlaceTag().Matrix().TranslateY, 100);
  s.IgnoreMovieUnits = true;
  p.SetTranslateY(5);
  EXPECT_EQ(p.PlaceTag().Matrix().TranslateY, 5);

  TFlashPlaceObject& move = movie.PlaceObject(3);
  move.SetRemoveDepth(true);
  move.SetTranslate(0, 0);  // a move to the origin keeps its matrix
  EXPECT_TRUE(move.PlaceTag().HasMatrix);
  move.SetTranslateY(4);  // without a character: the movie's units
  EXPECT_EQ(move.PlaceTag().Matrix().TranslateY, 80);

  // Without an owner movie the units are unknown: a clear error, not a crash.
  TFlashPlaceObject loose(nullptr, &s, 1);
  EXPECT_THROW(loose.SetPosition(1, 1), std::logic_error);
  EXPECT_THROW(loose.SetTranslate(1, 1), std::logic_error);
  EXPECT_FALSE(loose.PlaceTag().HasMatrix);
  // A translation that does not fit the 32-bit twips field is refused rather than wrapped.
  EXPECT_THROW(p.SetTranslate(200'000'000, 0), ESWFRangeError);
}

// A visual object that answers as a sprite, so that its placements carry clip events.
class TSpriteStandIn : public TFlashVisualObject {
 public:
  using TFlashVisualObject::TFlashVisualObject;
  bool IsSprite() const override { return true; }
  void WriteToStream(TBitsEngine& be) override {
    TSWFRawBodyTag sprite(39);
    sprite.Data = {static_cast<std::uint8_t>(GetCharacterId()), static_cast<std::uint8_t>(GetCharacterId() >> 8), 1, 0,
                   0x40, 0, 0, 0};  // one frame: ShowFrame, End
    sprite.WriteToStream(be);
  }
};

TEST(Placement, ClipEventsOnlyForSprites) {
  TFlashMovie movie(0, 0, 100, 100, 12);
  TFlashShape& s = movie.AddRectangle(0, 0, 10, 10);
  TFlashPlaceObject& shapePlace = movie.PlaceObject(s, 1);
  EXPECT_EQ(shapePlace.ClipEventRecord(7, true), nullptr);
  EXPECT_FALSE(shapePlace.PlaceTag().HasClipActions);

  TFlashVisualObject& sprite = movie.AddCharacter(std::make_unique<TSpriteStandIn>());
  TFlashPlaceObject& p = movie.PlaceObject(sprite, 2);
  EXPECT_EQ(p.ClipEventRecord(7, false), nullptr);
  TSWFClipActionRecord* load = p.ClipEventRecord(7, true);
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->EventFlags, kClipLoad);
  EXPECT_EQ(p.ClipEventRecord(7, true), load);
  EXPECT_EQ(p.ClipEventRecord(40, true), nullptr);
  TSWFClipActionRecord& both = p.AddClipEvent(kClipPress | kClipRelease);
  EXPECT_EQ(p.ClipEventRecord(12, false), &both);
}

// Clip events written into a file of version 5 use 16-bit flags, from 6 on 32-bit flags: both read
// back with the events that were set.
TEST(Placement, ClipEventFlagsFollowTheFileVersion) {
  for (std::uint8_t version : {5, 8}) {
    TFlashMovie movie(0, 0, 100, 100, 12);
    movie.SetVersion(version);
    TFlashVisualObject& sprite = movie.AddCharacter(std::make_unique<TSpriteStandIn>());
    TFlashPlaceObject& p = movie.PlaceObject(sprite, 1);
    p.ClipEventRecord(7, true)->Add<TSWFActionStop>();
    p.AddClipEvent(kClipMouseDown).Add<TSWFActionPlay>();
    movie.MakeStream();
    EXPECT_EQ(movie.Version(), version);
    auto tags = test::BodyTags(movie);
    ASSERT_EQ(test::Codes(tags), (std::vector<std::uint16_t>{39, 26, 1, 0}));
    // flags, depth, ID, reserved word, all events, two handlers (events, size, one action, end),
    // end of list: event fields of 2 bytes before version 6, 4 from 6 on.
    const std::size_t events = version >= 6 ? 4 : 2;
    EXPECT_EQ(tags[1].Body.size(), 1 + 2 + 2 + 2 + events + 2 * (events + 4 + 2) + events);
    auto po = ReadBack<TSWFPlaceObject2>(tags[1], version);
    ASSERT_TRUE(po->HasClipActions);
    ASSERT_EQ(po->ClipActions().Count(), 2u);
    EXPECT_EQ(po->ClipActions().Record(0).EventFlags, kClipLoad);
    EXPECT_EQ(po->ClipActions().Record(1).EventFlags, kClipMouseDown);
  }
}

TEST(Placement, AssignCopiesTheTag) {
  TFlashMovie movie(0, 0, 100, 100, 12);
  TFlashShape& s = movie.AddRectangle(0, 0, 10, 10);
  TFlashPlaceObject& p = movie.PlaceObject(s, 4);
  p.SetTranslate(3, 4);
  p.AddGlow().BlurX = 9;
  TFlashPlaceObject copy(nullptr, nullptr, 0);
  copy.Assign(p);
  EXPECT_EQ(copy.Owner(), &movie);
  EXPECT_EQ(copy.GetCharacterId(), s.GetCharacterId());
  EXPECT_EQ(copy.Depth(), 4);
  EXPECT_EQ(copy.PlaceTag().Matrix().TranslateX, 3);
  EXPECT_EQ(dynamic_cast<TSWFGlowFilter*>(copy.FindFilter(kGlowFilter))->BlurX, 9);
  EXPECT_NE(copy.FindFilter(kGlowFilter), p.FindFilter(kGlowFilter));
}

// Every kind of filter made from settings away from their defaults; the judges' parser must read the
// settings' values (worked out here from the settings, not taken from the filters).
TEST(Placement, FiltersFromSettingsParseWithTheSettingsValues) {
  TFlashMovie movie(0, 0, 200, 200, 12, TSystemCoord::Pixels);
  movie.SetVersion(8);
  TFlashFilterSettings& fs = movie.FilterSettings();
  fs.Angle = 30;
  fs.BlurX = 7;
  fs.BlurY = 9;
  fs.Distance = 4;
  fs.ShadowColor.SetRGBA(MakeSWFRGBA(10, 20, 30, 200));
  fs.HighlightColor.SetRGBA(MakeSWFRGBA(200, 210, 220, 255));
  fs.Knockout = true;
  fs.Quality = 2;
  fs.HideObject = true;
  fs.Inner = true;
  fs.OnTop = true;
  fs.Strength = 150;
  fs.Hue = 90;
  fs.Saturation = -50;
  TFlashShape& s = movie.AddCircle(100, 100, 50);
  s.SetSolidColor(0xFF00A000);
  TFlashPlaceObject& p = movie.PlaceObject(s, 1);
  p.AddDropShadow();
  p.AddBlur();
  p.AddGlow();
  p.AddBevel();
  p.AddGradientGlow();
  p.AddConvolution();
  p.AddColorMatrix();
  p.AddGradientBevel();
  movie.ShowFrame();
  movie.MakeStream();
  auto tags = test::BodyTags(movie);
  ASSERT_EQ(test::Codes(tags), (std::vector<std::uint16_t>{22, 70, 1, 0}));

  // Our own reader first.
  auto po = ReadBack<TSWFPlaceObject3>(tags[1]);
  ASSERT_EQ(po->Filters().Count(), 8u);
  auto& bevel = dynamic_cast<TSWFBevelFilter&>(po->Filters().Filter(3));
  EXPECT_EQ(bevel.ShadowColor.GetRGBA(), MakeSWFRGBA(10, 20, 30, 200));
  EXPECT_EQ(bevel.HighlightColor.GetRGBA(), MakeSWFRGBA(200, 210, 220, 255));
  EXPECT_EQ(bevel.Strength, 1.5f);
  EXPECT_EQ(bevel.Passes, 3);

  test::TJudged j;
  const std::string f = "tags.1.filters.";
  const long blurX = 7L << 16, blurY = 9L << 16, distance = 4L << 16, strength = 384;  // 1.5 in 8.8
  const long angle = FloatToFixed(static_cast<float>(30 * std::numbers::pi / 180));
  const std::string shadow = "{\"r\":10,\"g\":20,\"b\":30,\"a\":200}", light = "{\"r\":200,\"g\":210,\"b\":220,\"a\":255}";
  for (int i : {0, 3, 4, 7}) {  // drop shadow, bevel, gradient glow, gradient bevel
    const std::string g = f + std::to_string(i) + ".";
    j.Parser(g + "blur_x", blurX);
    j.Parser(g + "blur_y", blurY);
    j.Parser(g + "angle", angle);
    j.Parser(g + "distance", distance);
    j.Parser(g + "strength", strength);
    j.ParserBool(g + "inner", true);
    j.ParserBool(g + "knockout", true);
    j.ParserBool(g + "composite_source", false);
    j.Parser(g + "passes", 3);
  }
  j.Parser(f + "0.color", shadow);
  j.Parser(f + "1.blur_x", blurX);
  j.Parser(f + "1.passes", 3);
  j.Parser(f + "2.color", light);
  j.Parser(f + "2.strength", strength);
  j.ParserBool(f + "2.inner", true);
  j.ParserBool(f + "2.composite_source", false);
  // The parser names the bevel's first colour "shadow"; players light the top-left edge with it,
  // which is why the highlight colour is written there.
  j.Parser(f + "3.shadow_color", light);
  j.Parser(f + "3.highlight_color", shadow);
  j.ParserBool(f + "3.on_top", true);
  j.Parser(f + "4.gradient.0.color", "{\"r\":200,\"g\":210,\"b\":220,\"a\":0}");
  j.Parser(f + "4.gradient.1.color", light);
  j.Parser(f + "4.gradient.1.ratio", 255);
  j.Parser(f + "5.matrix_width", 3);
  j.Parser(f + "5.matrix.4", "1");
  TSWFColorMatrixFilter adjusted;
  adjusted.AdjustColor(0, 0, -50, 90);
  for (int i = 0; i < 20; ++i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(adjusted.Matrix[static_cast<std::size_t>(i)]));
    j.Parser(f + "6.matrix." + std::to_string(i), buf);
  }
  j.Parser(f + "7.gradient.2.color", shadow);
  j.Parser(f + "7.gradient.1.ratio", 128);
  j.ParserBool(f + "7.on_top", true);
  j.Pixel(100, 100, 0x00A000, 60);
  j.Write(movie, "shapeobj_filter_settings.swf");
}

}  // namespace
}  // namespace glint

namespace glint {
namespace {

// A timeline with placements but no ShowFrame still shows them: the movie closes the frame.
TEST(Placement, PlacementsWithoutShowFrameGetOneFrame) {
  TFlashMovie movie(0, 0, 100, 100, 12);
  movie.PlaceObject(movie.AddRectangle(0, 0, 10, 10), 1);
  movie.MakeStream();
  EXPECT_EQ(test::Codes(test::BodyTags(movie)), (std::vector<std::uint16_t>{22, 26, 1, 0}));
  EXPECT_EQ(movie.FrameCount(), 1);
  EXPECT_EQ(movie.MaxDepth(), 1);
  movie.RemoveObject(1);
  movie.MakeStream();
  EXPECT_EQ(test::Codes(test::BodyTags(movie)), (std::vector<std::uint16_t>{22, 26, 28, 1, 0}));
}

}  // namespace
}  // namespace glint
