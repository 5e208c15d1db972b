// Fonts and texts in whole movies: the demo's device font with text fields, embedded glyph fonts with
// static text, and what players and the parser find in the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
  movie->PlaceObject(text, 1);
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

namespace glint::test {
namespace {

// ---- embedded glyphs of an installed font with static text --------------------------------------

struct TEmbeddedMovie {
  std::unique_ptr<TFlashMovie> Movie;
  TFlashFont* Font = nullptr;
  TFlashText* Text = nullptr;
};

// "Hello, world" in DejaVu Sans at 24 pixels, in the box (10,10)-(190,50) of a 200 x 60 movie.
TEmbeddedMovie HelloWorld(bool font3, bool layout = false, TSWFRGBAValue color = kBlack) {
  TEmbeddedMovie m;
  m.Movie = PixelMovie(200, 60);
  m.Font = &m.Movie->AddFont("DejaVu Sans", false, false, 24, false);
  m.Font->Font3 = font3;
  if (layout) m.Font->SetHasLayout(true);
  m.Text = &m.Movie->AddText("Hello, world", color, m.Font, {10, 10, 190, 50});
  m.Movie->AddObject(PlaceTag(m.Text->GetCharacterId(), 1));
  m.Movie->ShowFrame();
  m.Movie->MakeStream();
  return m;
}

TEST(EmbeddedFont, WritesOnlyTheGlyphsTheTextUses) {
  auto m = HelloWorld(false);
  auto tags = BodyTags(*m.Movie);
  TSWFDefineFont2 font;
  ReadBody(font, FindTag(tags, 48).Body);
  // " ,Hdelorw": nine characters, codes ascending.
  EXPECT_EQ(font.CodeTable, (std::vector<std::uint16_t>{' ', ',', 'H', 'd', 'e', 'l', 'o', 'r', 'w'}));
  EXPECT_EQ(font.GlyphShapes.size(), 9u);
  EXPECT_FALSE(font.WideCodes);
  EXPECT_TRUE(font.ANSI);
  EXPECT_EQ(font.FontName, "DejaVu Sans");
  // The space has no outline; every other glyph has.
  EXPECT_LE(font.GlyphShapes[0].size(), 2u);
  for (std::size_t i = 1; i < 9; ++i) EXPECT_GT(font.GlyphShapes[i].size(), 4u) << i;

  TSWFDefineText text;
  ReadBody(text, FindTag(tags, 11).Body);
  ASSERT_EQ(text.TextRecords.size(), 1u);
  const TSWFTextRecord& r = *text.TextRecords[0];
  EXPECT_EQ(r.FontID, 1);
  EXPECT_EQ(r.TextHeight, 480);
  EXPECT_EQ(r.XOffset, 200);
  // Baseline: top of the box plus the ascent at 480 twips.
  EXPECT_EQ(r.YOffset, 200 + static_cast<std::int32_t>(std::nearbyint(m.Font->Ascent / 1024.0 * 480)));
  std::vector<std::uint16_t> indexes;
  for (auto& g : r.GlyphEntries) indexes.push_back(g.GlyphIndex);
  EXPECT_EQ(indexes, (std::vector<std::uint16_t>{2, 4, 5, 5, 6, 1, 0, 8, 6, 7, 5, 3}));
  EXPECT_EQ(text.GlyphBits, 4);
  // Advances are the glyph advances scaled to the text height.
  TFlashChar* h = m.Font->FindWideChar('H');
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(r.GlyphEntries[0].GlyphAdvance, static_cast<std::int32_t>(std::nearbyint(h->Advance / 1024.0 * 480)));
}

TEST(EmbeddedFont, StaticTextPlaysAndParses) {
  auto m = HelloWorld(false);
  auto file = SaveMovie(*m.Movie);
  WriteOutput("fonts_static_hello.swf", file);
  // The stem of the H lies about 3 pixels right of the box's left edge, from about 15 to 32 pixels down.
  WriteExpect("fonts_static_hello.swf", R"({"frames": 1,
 "notPixels": [{"x": 14, "y": 25, "rgb": [255, 255, 255], "tol": 60}, {"x": 14, "y": 18, "rgb": [255, 255, 255], "tol": 60}],
 "pixels": [{"x": 5, "y": 5, "rgb": [255, 255, 255]}, {"x": 100, "y": 55, "rgb": [255, 255, 255]},
            {"x": 195, "y": 30, "rgb": [255, 255, 255]}, {"x": 100, "y": 4, "rgb": [255, 255, 255]}],
 "parser": [{"path": "header.swf_version", "equals": 8},
            {"path": "tags.1.type", "equals": "DefineFont"}, {"path": "tags.1.font_name", "equals": "DejaVu Sans"},
            {"path": "tags.1.code_units", "equals": [32, 44, 72, 100, 101, 108, 111, 114, 119]},
            {"path": "tags.2.type", "equals": "DefineText"},
            {"path": "tags.2.records.0.entries.0.index", "equals": 2}]})");
}

}  // namespace
}  // namespace glint::test

namespace glint::test {
namespace {

std::string Json(const std::vector<std::int32_t>& v) {
  std::string s = "[";
  for (std::size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s + "]";
}

constexpr std::int32_t kTypeMark = 1 << 30;

// Every coordinate of the records, in order, each record's values preceded by kTypeMark + its type.
std::vector<std::int32_t> Coordinates(const TSWFShapeRecordList& records) {
  std::vector<std::int32_t> out;
  for (const auto& r : records) {
    out.push_back(kTypeMark + r->ShapeRecType);
    if (r->ShapeRecType == kCurvedEdgeRecord) {
      auto& c = static_cast<const TSWFCurvedEdgeRecord&>(*r);
      out.insert(out.end(), {c.ControlX, c.ControlY, c.AnchorX, c.AnchorY});
    } else if (r->ShapeRecType != kEndShapeRecord) {
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(*r);
      out.insert(out.end(), {e.X, e.Y});
    }
  }
  return out;
}

TEST(EmbeddedFont, Font3GlyphsAndLayoutAreTwentyTimesFont2) {
  auto m2 = HelloWorld(false, true);
  auto m3 = HelloWorld(true, true);
  EXPECT_EQ(m3.Movie->Version(), 8);
  TSWFDefineFont2 f2;
  TSWFDefineFont3 f3;
  ReadBody(f2, FindTag(BodyTags(*m2.Movie), 48).Body);
  ReadBody(f3, FindTag(BodyTags(*m3.Movie), 75).Body);
  ASSERT_TRUE(f2.HasLayout);
  ASSERT_TRUE(f3.HasLayout);
  EXPECT_TRUE(f3.WideCodes);
  EXPECT_EQ(f3.CodeTable, f2.CodeTable);
  EXPECT_EQ(f3.Ascent, 20 * f2.Ascent);
  EXPECT_EQ(f3.Descent, 20 * f2.Descent);
  ASSERT_EQ(f3.GlyphShapes.size(), f2.GlyphShapes.size());
  ASSERT_EQ(f2.AdvanceTable.size(), f2.CodeTable.size());
  ASSERT_EQ(f2.BoundsTable.size(), f2.CodeTable.size());
  for (std::size_t i = 0; i < f2.GlyphShapes.size(); ++i) {
    auto c2 = Coordinates(f2.GlyphShapes[i]);
    auto c3 = Coordinates(f3.GlyphShapes[i]);
    ASSERT_EQ(c3.size(), c2.size()) << i;
    for (std::size_t k = 0; k < c2.size(); ++k)
      EXPECT_EQ(c3[k], c2[k] >= kTypeMark ? c2[k] : 20 * c2[k]) << "glyph " << i << " value " << k;
    EXPECT_EQ(f3.AdvanceTable[i], 20 * f2.AdvanceTable[i]);
    EXPECT_EQ(f3.BoundsTable[i].XMax(), 20 * f2.BoundsTable[i].XMax());
    EXPECT_EQ(f3.BoundsTable[i].YMin(), 20 * f2.BoundsTable[i].YMin());
  }
  // Bounds enclose the outline: the H stands on the baseline and rises by its cap height.
  const TSWFRect& h = f2.BoundsTable[2];
  EXPECT_EQ(h.YMax(), 0);
  EXPECT_LT(h.YMin(), -600);
  EXPECT_GT(h.XMax(), h.XMin());
  // Both texts are the same: text heights and advances are twips whatever the em square.
  EXPECT_EQ(FindTag(BodyTags(*m3.Movie), 11).Body, FindTag(BodyTags(*m2.Movie), 11).Body);

  // What the parser reads: glyph count, codes, advances and bounds as written.
  std::vector<std::int32_t> codes(f2.CodeTable.begin(), f2.CodeTable.end());
  std::vector<std::int32_t> adv2(f2.AdvanceTable.begin(), f2.AdvanceTable.end());
  std::vector<std::int32_t> adv3(f3.AdvanceTable.begin(), f3.AdvanceTable.end());
  auto bounds = [](const TSWFRect& r) {
    return "{\"x_min\":" + std::to_string(r.XMin()) + ",\"x_max\":" + std::to_string(r.XMax()) +
           ",\"y_min\":" + std::to_string(r.YMin()) + ",\"y_max\":" + std::to_string(r.YMax()) + "}";
  };
  const char* pixels = R"("frames": 1,
 "notPixels": [{"x": 14, "y": 25, "rgb": [255, 255, 255], "tol": 60}, {"x": 14, "y": 18, "rgb": [255, 255, 255], "tol": 60}],
 "pixels": [{"x": 5, "y": 5, "rgb": [255, 255, 255]}, {"x": 100, "y": 55, "rgb": [255, 255, 255]},
            {"x": 195, "y": 30, "rgb": [255, 255, 255]}],)";
  WriteOutput("fonts_layout_font2.swf", SaveMovie(*m2.Movie));
  WriteExpect("fonts_layout_font2.swf", std::string("{") + pixels + R"(
 "parser": [{"path": "tags.1.code_units", "equals": )" + Json(codes) + R"(},
            {"path": "tags.1.glyphs.8.records.0.type", "equals": "StyleChange"},
            {"path": "tags.1.em_square_size", "equals": 1024},
            {"path": "tags.1.layout.advances", "equals": )" + Json(adv2) + R"(},
            {"path": "tags.1.layout.bounds.2", "equals": )" + bounds(f2.BoundsTable[2]) + R"(},
            {"path": "tags.1.layout.ascent", "equals": )" + std::to_string(f2.Ascent) + R"(}]})");
  WriteOutput("fonts_layout_font3.swf", SaveMovie(*m3.Movie));
  WriteExpect("fonts_layout_font3.swf", std::string("{") + pixels + R"(
 "parser": [{"path": "tags.1.code_units", "equals": )" + Json(codes) + R"(},
            {"path": "tags.1.em_square_size", "equals": 20480},
            {"path": "tags.1.layout.advances", "equals": )" + Json(adv3) + R"(},
            {"path": "tags.1.layout.bounds.2", "equals": )" + bounds(f3.BoundsTable[2]) + R"(}]})");
}

// ---- wide text --------------------------------------------------------------------------------

TEST(WideText, CharactersOutsideTheCodePageMakeTheFontWide) {
  auto movie = PixelMovie(200, 60, 5);
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 24, false);
  TFlashText& text = movie->AddText("é€ΩЖ", kBlack, &font, {10, 10, 190, 50});
  movie->AddObject(PlaceTag(text.GetCharacterId(), 1));
  TFlashText& field = movie->AddDynamicText("v", "é€ΩЖ", kBlack, &font, {10, 40, 190, 60});
  movie->AddObject(PlaceTag(field.GetCharacterId(), 2));
  movie->ShowFrame();
  EXPECT_TRUE(font.UsesWideCodes());
  movie->MakeStream();
  // Wide codes and UTF-8 text need SWF 6.
  EXPECT_EQ(movie->Version(), 6);

  auto tags = BodyTags(*movie);
  TSWFDefineFont2 f;
  ReadBody(f, FindTag(tags, 48).Body);
  EXPECT_TRUE(f.WideCodes);
  EXPECT_EQ(f.CodeTable, (std::vector<std::uint16_t>{0xE9, 0x3A9, 0x416, 0x20AC}));
  TSWFDefineText t;
  ReadBody(t, FindTag(tags, 11).Body);
  ASSERT_EQ(t.TextRecords.size(), 1u);
  std::vector<std::uint16_t> indexes;
  for (auto& g : t.TextRecords[0]->GlyphEntries) indexes.push_back(g.GlyphIndex);
  EXPECT_EQ(indexes, (std::vector<std::uint16_t>{0, 3, 1, 2}));
  TSWFDefineEditText e;
  e.SWFVersion = 6;
  ReadBody(e, FindTag(tags, 37).Body);
  EXPECT_EQ(e.InitialText, "é€ΩЖ");
  EXPECT_EQ(e.VariableName, "v");
  EXPECT_TRUE(e.UseOutlines);

  WriteOutput("fonts_wide_text.swf", SaveMovie(*movie));
  WriteExpect("fonts_wide_text.swf", R"({"frames": 1,
 "notPixels": [{"x": 12, "y": 24, "rgb": [255, 255, 255], "tol": 60}, {"x": 14, "y": 56, "rgb": [255, 255, 255], "tol": 60}],
 "pixels": [{"x": 5, "y": 5, "rgb": [255, 255, 255]}, {"x": 150, "y": 30, "rgb": [255, 255, 255]}],
 "parser": [{"path": "header.swf_version", "equals": 6},
            {"path": "tags.1.code_units", "equals": [233, 937, 1046, 8364]},
            {"path": "tags.2.records.0.entries.1.index", "equals": 3},
            {"path": "tags.4.text", "equals": "é€ΩЖ"}]})");
}

// A version 5 movie keeps 8-bit text in the code page: é and € are Windows-1252 codes E9 and 80.
TEST(WideText, CodePageTextInAVersion5Movie) {
  auto movie = PixelMovie(200, 60, 5);
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 24, false);
  TFlashText& text = movie->AddText("é€", kBlack, &font, {10, 10, 190, 50});
  TFlashText& field = movie->AddDynamicText("", "Café €", kBlack, &font, {10, 40, 190, 60});
  (void)text;
  (void)field;
  movie->MakeStream();
  EXPECT_EQ(movie->Version(), 5);
  auto tags = BodyTags(*movie);
  TSWFDefineFont2 f;
  f.SWFVersion = 5;
  ReadBody(f, FindTag(tags, 48).Body);
  EXPECT_FALSE(f.WideCodes);
  // Glyphs ordered by the code written: € (0x80) before é (0xE9), though U+20AC sorts after U+00E9.
  EXPECT_EQ(f.CodeTable, (std::vector<std::uint16_t>{' ', 'C', 'a', 'f', 0x80, 0xE9}));
  const auto& body = FindTag(tags, 37).Body;
  const std::vector<std::uint8_t> cp1252 = {'C', 'a', 'f', 0xE9, ' ', 0x80, 0};
  EXPECT_TRUE(std::search(body.begin(), body.end(), cp1252.begin(), cp1252.end()) != body.end());
  TSWFDefineEditText e;
  e.SWFVersion = 5;
  ReadBody(e, body);
  EXPECT_EQ(e.InitialText, "Café €");
  TSWFDefineText t;
  ReadBody(t, FindTag(tags, 11).Body);
  std::vector<std::uint16_t> indexes;
  for (auto& g : t.TextRecords[0]->GlyphEntries) indexes.push_back(g.GlyphIndex);
  EXPECT_EQ(indexes, (std::vector<std::uint16_t>{5, 4}));
}

// A line of more than 255 glyphs goes out as several records; the player finds them all in order.
TEST(EmbeddedFont, LongStaticTextIsSplitIntoRecordsOf255Glyphs) {
  auto movie = PixelMovie(400, 60);
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 2, false);
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('a' + i % 3);
  TFlashText& text = movie->AddText(line, kBlack, &font, {10, 10, 390, 50});
  movie->AddObject(PlaceTag(text.GetCharacterId(), 1));
  movie->ShowFrame();
  movie->MakeStream();
  auto tags = BodyTags(*movie);
  TSWFDefineText t;
  ReadBody(t, FindTag(tags, 11).Body);
  ASSERT_EQ(t.TextRecords.size(), 2u);
  EXPECT_EQ(t.TextRecords[0]->GlyphEntries.size(), 255u);
  EXPECT_EQ(t.TextRecords[1]->GlyphEntries.size(), 45u);
  std::int32_t x = 200;
  for (auto& g : t.TextRecords[0]->GlyphEntries) x += g.GlyphAdvance;
  EXPECT_TRUE(t.TextRecords[1]->HasXOffset);
  EXPECT_EQ(t.TextRecords[1]->XOffset, x);
  EXPECT_EQ(t.TextRecords[1]->GlyphEntries[0].GlyphIndex, 0);  // glyph 255 is an 'a'
  WriteOutput("fonts_long_text.swf", SaveMovie(*movie));
  WriteExpect("fonts_long_text.swf", R"({"parser": [{"path": "tags.2.records.1.offset_x", "equals": )" +
                                         std::to_string(x) + R"(}]})");
}

}  // namespace
}  // namespace glint::test

namespace glint::test {
namespace {

// Anti-aliasing zones and text rendering settings beside a DefineFont3 and its text.
TEST(EmbeddedFont, AlignZonesAndTextSettingsParse) {
  auto m = HelloWorld(true, true);
  auto zones = std::make_unique<TSWFDefineFontAlignZones>();
  zones->FontId = m.Font->GetCharacterId();
  zones->CSMTableHint = 1;
  for (int i = 0; i < 9; ++i) {
    auto& z = zones->AddZoneRecord();
    z.AddZoneData() = {0x0000, 0x3C00};  // 0.0 and 1.0 as half floats
    z.AddZoneData() = {0xB800, 0x3800};  // -0.5 and 0.5
    z.MaskX = i % 2 == 0;
    z.MaskY = true;
  }
  auto settings = std::make_unique<TSWFCSMTextSettings>();
  settings->TextId = m.Text->GetCharacterId();
  settings->UseFlashType = 1;
  settings->GridFit = 2;
  settings->Thickness = 0.5f;
  m.Movie->AddObject(std::move(zones));
  m.Movie->AddObject(std::move(settings));
  m.Movie->ShowFrame();
  m.Movie->MakeStream();
  WriteOutput("fonts_zones_settings.swf", SaveMovie(*m.Movie));
  WriteExpect("fonts_zones_settings.swf", R"({"parser": [
 {"path": "tags.5.type", "equals": "DefineFontAlignZones"}, {"path": "tags.5.font_id", "equals": 1},
 {"path": "tags.5.zones.0.has_x", "equals": true}, {"path": "tags.5.zones.1.has_x", "equals": false},
 {"path": "tags.5.zones.1.has_y", "equals": true}, {"path": "tags.5.zones.0.data.0.size", "equals": 1},
 {"path": "tags.5.zones.0.data.1.origin", "equals": -0.5},
 {"path": "tags.6.type", "equals": "CsmTextSettings"}, {"path": "tags.6.text_id", "equals": 2},
 {"path": "tags.6.thickness", "equals": 0.5}, {"path": "tags.6.renderer", "equals": "Advanced"},
 {"path": "tags.6.fitting", "equals": "SubPixel"}, {"path": "tags.5.csm_table_hint", "equals": "Medium"}]})");
}

}  // namespace
}  // namespace glint::test
