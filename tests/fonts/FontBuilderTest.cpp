// The font and text builders on their own: characters, units, fonts read back from tags, and the
// text tags they write.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "FontTestSupport.h"
#include "platform/CodePages.h"

namespace glint::test {
namespace {

// Each call gives its own movie at the requested version, 8 unless asked, so no test shares fonts
// or character IDs with another.
std::unique_ptr<TFlashMovie> Movie(std::uint8_t version = 8) {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 200, 100, 12, TSystemCoord::Pixels);
  movie->SetVersion(version);
  return movie;
}

TEST(FlashFont, CharactersAreKeptOnceInUnicodeOrder) {
  TFlashFont font;
  // The second 'a' is dropped, so the four letters leave three characters; AddChar reports a
  // repeat by returning false.
  font.AddChars(std::string("abca"));
  EXPECT_EQ(font.CharCount(), 3u);
  EXPECT_FALSE(font.AddChar('b'));
  EXPECT_EQ(font.CharCount(), 3u);
  // € is 0x80 in the code page but U+20AC: it sorts after é.
  font.AddChars(std::string("€é"));
  // Sorted by Unicode the five are a, b, c, é (0xE9), € (0x20AC), so € takes index 4 while keeping
  // its code-page code 0x80.
  ASSERT_EQ(font.CharCount(), 5u);
  EXPECT_EQ(font.Char(3).WideCode, 0xE9);
  EXPECT_EQ(font.Char(4).WideCode, 0x20AC);
  EXPECT_EQ(font.Char(4).Code, 0x80);
  // Every character so far has a code in the code page, so the font stays narrow.
  EXPECT_FALSE(font.UsesWideCodes());
  // A character outside the code page makes the font wide.
  font.AddChars(std::string("Ж"));
  EXPECT_TRUE(font.UsesWideCodes());
  // Wide codes raise the font's need to version 6.
  EXPECT_EQ(font.MinVersion(), 6);
}

TEST(FlashFont, SizesAndUnits) {
  auto movie = Movie();
  // A font in a movie keeps its size in twips: 11 points times 20 gives 220.
  TFlashFont& font = movie->AddFont("_sans", true, false, 11, true);
  EXPECT_EQ(font.Size(), 220);
  // Font units are 1024 per em: 512 of them at size 220 are 512 / 1024 * 220 = 110 twips.
  EXPECT_EQ(font.EMToTwips(512), 110);
  EXPECT_EQ(font.EMToTwips(1), 0);  // 0.21 rounds to 0
  // Without a movie the size stays as given, unconverted.
  TFlashFont standalone(nullptr, true, "x", false, false, 11);
  EXPECT_EQ(standalone.Size(), 11);
  TFontRequest request;
  request.FaceName = "DejaVu Sans";
  // A negative height of 16 gives 16 * 20 = 320 twips, and weight 700 marks the font bold.
  request.Height = -16;
  request.Weight = 700;
  TFlashFont& fromRequest = movie->AddFont(request, false);
  EXPECT_EQ(fromRequest.Size(), 320);
  EXPECT_TRUE(fromRequest.Bold);
  EXPECT_EQ(movie->Fonts().FindFont(request, true), &fromRequest);
  // With true the height must match as well, so 17 finds nothing; with false the same face is
  // found at its other height.
  request.Height = -17;
  EXPECT_EQ(movie->Fonts().FindFont(request, true), nullptr);
  EXPECT_EQ(movie->Fonts().FindFont(request, false), &fromRequest);
}

// Outlines have Y downwards: the glyph of 'H' stands on the baseline, above it at negative Y.
TEST(FlashFont, GlyphsAreMirroredAndMeasured) {
  // A standalone font of size 1024 keeps outlines in em units of 1024, so the 0.729 em cap height
  // reads as about 746.
  TFlashFont font(nullptr, false, "DejaVu Sans", false, false, 1024);
  font.AddChar('H');
  font.LoadGlyphs();
  TFlashChar* h = font.FindWideChar('H');
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->GlyphLoaded);
  TRect b = h->Edges().GetBounds();
  EXPECT_EQ(b.Bottom, 0);
  EXPECT_NEAR(b.Top, -746, 4);  // the cap height of DejaVu Sans is 0.729 em
  EXPECT_NEAR(h->Advance, 770, 4);
  EXPECT_GT(font.Ascent, 900);
}

// Glyph i of a tag belongs to the character of code i, wherever the sorted list puts it.
TEST(FlashFont, LoadFromDefineFont2KeepsGlyphsWithTheirCodes) {
  TSWFDefineFont2 tag;
  tag.ANSI = true;
  tag.HasLayout = true;
  tag.FontName = "Loaded";
  // 0x80 is € in the code page, so the sorted list puts it after é while its glyph is still the
  // second one in the tag.
  const std::vector<std::uint16_t> codes = {0x41, 0x80, 0xE9};
  for (std::size_t i = 0; i < codes.size(); ++i) {
    TSWFShapeRecordList g;
    auto move = std::make_unique<TSWFStyleChangeRecord>();
    // Glyph i starts by moving to x = 100 * (i + 1), which tells the glyphs apart after loading: A
    // 100, € 200, é 300.
    move->SetMoveTo(static_cast<std::int32_t>(100 * (i + 1)), 0);
    g.push_back(std::move(move));
    g.push_back(std::make_unique<TSWFStraightEdgeRecord>(10, 10));
    tag.GlyphShapes.push_back(std::move(g));
    tag.CodeTable.push_back(codes[i]);
    // Advances 500, 501, 502 follow the same glyph order, so € must get 501.
    tag.AdvanceTable.push_back(static_cast<std::int16_t>(500 + i));
  }
  // Fewer kerning pairs than glyphs.
  tag.KerningTable.push_back({0x41, 0x80, -30});
  TFlashFont font;
  font.LoadFromDefineFont2(tag);
  auto moveX = [](TFlashChar* c) { return static_cast<TSWFStyleChangeRecord&>(*c->ListEdges[0]).X; };
  ASSERT_NE(font.FindWideChar(0x20AC), nullptr);
  EXPECT_EQ(moveX(font.FindWideChar('A')), 100);
  EXPECT_EQ(moveX(font.FindWideChar(0x20AC)), 200);
  EXPECT_EQ(moveX(font.FindWideChar(0xE9)), 300);
  EXPECT_EQ(font.FindWideChar(0x20AC)->Advance, 501);
  // One kerning pair in the tag is enough to turn kerning on.
  EXPECT_TRUE(font.UseKerning);
  // Loaded characters are not written until a text uses them again.
  EXPECT_TRUE(font.GlyphOrder().empty());
  font.AddChars(std::string("€"));
  ASSERT_EQ(font.GlyphOrder().size(), 1u);
  EXPECT_EQ(font.GlyphOrder()[0]->WideCode, 0x20AC);
}

TEST(FlashFont, LoadFromAStoredBody) {
  TFlashFont source(nullptr, false, "DejaVu Sans", true, false, 20);
  source.AddChars(std::string("Ab"));
  source.SetCharacterId(4);
  TMemoryStream written;
  TBitsEngine be(written);
  source.WriteToStream(be);
  const auto& bytes = written.Bytes();
  // A record header keeps the length in its low six bits; 63 there means a 32-bit length follows,
  // making the header 6 bytes instead of 2.
  const std::ptrdiff_t header = (bytes[0] & 63) == 63 ? 6 : 2;
  TMemoryStream body(std::vector<std::uint8_t>(bytes.begin() + header, bytes.end()));
  TFlashFont font;
  font.LoadFromStream(body);
  EXPECT_EQ(font.FontName, "DejaVu Sans");
  EXPECT_TRUE(font.Bold);
  ASSERT_EQ(font.CharCount(), 2u);
  // The reader keeps the end record that the written glyph carries but the source list does not
  // hold.
  EXPECT_EQ(font.Char(0).ListEdges.size(), source.Char(0).ListEdges.size() + 1);  // and its end record
  // 'A' (0x41) sorts before 'b' (0x62), so 'b' is character 1.
  EXPECT_EQ(font.Char(1).WideCode, 'b');
  TMemoryStream swf(std::vector<std::uint8_t>{'F', 'W', 'S', 8, 0, 0, 0, 0});
  // A SWF file header is not a font body, so reading it fails with a format error.
  EXPECT_THROW(font.LoadFromStream(swf), ESWFFormatError);
}

TEST(FlashFont, KerningPairsOfUsedCharactersAreWritten) {
  auto movie = Movie();
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 20, false);
  font.UseKerning = true;
  // Layout is switched on so the DefineFont2 tag (code 48) carries a kerning table at all.
  font.SetHasLayout(true);
  font.AddKerning('A', 'V', -70);
  font.AddKerning('A', 'W', -50);  // W is not used
  // Only A and V are used by a text, so the table keeps A-V and leaves out A-W.
  movie->AddText("AV", 0xFF000000, &font, {0, 0, 100, 30});
  movie->MakeStream();
  TSWFDefineFont2 tag;
  ReadBody(tag, FindTag(BodyTags(*movie), 48).Body);
  EXPECT_EQ(tag.KerningTable, (std::vector<TSWFKerningRecord>{{'A', 'V', -70}}));
}

// ---- texts --------------------------------------------------------------------------------------

TEST(FlashText, FontSetAfterTheTextGetsItsCharacters) {
  auto movie = Movie();
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 20, false);
  TFlashText& text = movie->AddText();
  text.SetText("Hi");
  // Setting the font after the text still hands "Hi" to the font, so both glyphs exist before the
  // stream is made.
  text.SetFont(&font);
  text.TextColor().SetRGBA(0xFF000000);
  text.FontHeight = 400;
  EXPECT_NE(font.FindWideChar('H'), nullptr);
  EXPECT_NE(font.FindWideChar('i'), nullptr);
  movie->MakeStream();
  TSWFDefineText tag;
  ReadBody(tag, FindTag(BodyTags(*movie), 11).Body);
  ASSERT_EQ(tag.TextRecords.size(), 1u);
  EXPECT_EQ(tag.TextRecords[0]->GlyphEntries.size(), 2u);
}

TEST(FlashText, StaticTextTagAndLayout) {
  auto movie = Movie();
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 20, false);
  // The colour's top byte is alpha: 0xFF is opaque and is written as DefineText (11), while 0x80
  // needs DefineText2 (33).
  TFlashText& opaque = movie->AddText("AB", 0xFF0000FF, &font, {0, 10, 100, 40});
  TFlashText& half = movie->AddText("AB", 0x800000FF, &font, {5, 10, 100, 40});
  TFlashText& empty = movie->AddText("", 0xFF0000FF, &font, {0, 0, 10, 10});
  TFlashText& right = movie->AddText(u"AB", 0xFF000000, &font, 100, 50, TFlashText::kAlignRight);
  TFlashText& centre = movie->AddText(u"AB", 0xFF000000, &font, 100, 50, TFlashText::kAlignCenter);
  movie->MakeStream();
  auto tags = BodyTags(*movie);

  TSWFDefineText a;
  // FindTag's third argument picks the nth tag of that code: the opaque text is DefineText 0, the
  // empty one 1, right-aligned 2, centred 3.
  ReadBody(a, FindTag(tags, 11, 0).Body);
  EXPECT_EQ(a.CharacterId, opaque.GetCharacterId());
  const TSWFTextRecord& r = *a.TextRecords[0];
  EXPECT_FALSE(r.HasXOffset);  // the box starts at x = 0
  EXPECT_EQ(r.GlyphEntries[0].GlyphIndex, 0);
  EXPECT_EQ(r.GlyphEntries[1].GlyphIndex, 1);
  // Two glyph indices, 0 and 1, fit in one bit.
  EXPECT_EQ(a.GlyphBits, 1);

  TSWFDefineText2 b;
  ReadBody(b, FindTag(tags, 33).Body);
  EXPECT_EQ(b.CharacterId, half.GetCharacterId());
  EXPECT_EQ(b.TextRecords[0]->TextColorIfAny()->A(), 0x80);
  // The box at x = 5 pixels starts 5 * 20 = 100 twips in.
  EXPECT_EQ(b.TextRecords[0]->XOffset, 100);

  // An empty text still defines its character, with no records.
  TSWFDefineText e;
  ReadBody(e, FindTag(tags, 11, 1).Body);
  EXPECT_EQ(e.CharacterId, empty.GetCharacterId());
  EXPECT_TRUE(e.TextRecords.empty());

  // At a point: right-aligned texts end at it, centred ones straddle it.
  TSWFDefineText ra, ce;
  ReadBody(ra, FindTag(tags, 11, 2).Body);
  ReadBody(ce, FindTag(tags, 11, 3).Body);
  EXPECT_EQ(ra.CharacterId, right.GetCharacterId());
  EXPECT_EQ(ce.CharacterId, centre.GetCharacterId());
  const std::int32_t w = ra.TextBounds.Width();
  EXPECT_GT(w, 400);
  // The point (100, 50) is (2000, 1000) in twips: the right-aligned text ends at x 2000 and its
  // top is at y 1000.
  EXPECT_EQ(ra.TextBounds.XMin(), 2000 - w);
  EXPECT_EQ(ra.TextBounds.YMin(), 1000);
  // The centred text starts half its width left of the point.
  EXPECT_EQ(ce.TextBounds.XMin(), 2000 - w / 2);
}

TEST(FlashText, TextAtAPointFromUTF8IsTheSameAsFromUTF16) {
  auto movie = Movie();
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 20, false);
  // "Café Ж" in UTF-8 and in UTF-16 must give the same six glyph entries and the same position.
  movie->AddText("Caf\xC3\xA9 \xD0\x96", TColor{}, &font, 100, 50, TFlashText::kAlignCenter);
  movie->AddText(u"Caf\u00E9 \u0416", TColor{}, &font, 100, 50, TFlashText::kAlignCenter);
  movie->MakeStream();
  auto tags = BodyTags(*movie);
  TSWFDefineText utf8, utf16;
  ReadBody(utf8, FindTag(tags, 11, 0).Body);
  ReadBody(utf16, FindTag(tags, 11, 1).Body);
  EXPECT_EQ(utf8.TextBounds.XMin(), utf16.TextBounds.XMin());
  ASSERT_EQ(utf8.TextRecords.size(), 1u);
  ASSERT_EQ(utf16.TextRecords.size(), 1u);
  EXPECT_EQ(utf8.TextRecords[0]->GlyphEntries, utf16.TextRecords[0]->GlyphEntries);
  EXPECT_EQ(utf8.TextRecords[0]->GlyphEntries.size(), 6u);
}

// Fonts the builder made are resources too: MoveResource takes them to the start of the frame,
// ahead of the texts that use them.
TEST(FlashFont, MoveResourceTakesBuilderFonts) {
  auto movie = Movie();
  movie->ShowFrame();
  TFlashText& text = movie->AddText();
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 20, false);
  text.SetText("Hi");
  text.SetFont(&font);
  text.TextColor().SetRGBA(TColor{});
  text.FontHeight = 400;
  movie->ShowFrame();
  // After the move the font stands at index 1, ahead of the text it was added after, and its
  // DefineFont2 is written before the first DefineText or DefineEditText.
  movie->MoveResource(1, 1, 1);
  const auto& objects = movie->ObjectList();
  ASSERT_GE(objects.size(), 4u);
  EXPECT_EQ(objects[1].get(), &font);
  EXPECT_EQ(objects[2].get(), &text);
  movie->MakeStream();
  const auto codes = test::Codes(BodyTags(*movie));
  const auto fontAt = std::find(codes.begin(), codes.end(), 48), textAt = std::find_if(codes.begin(), codes.end(), [](auto c) { return c == 11 || c == 37; });
  ASSERT_NE(fontAt, codes.end());
  ASSERT_NE(textAt, codes.end());
  EXPECT_LT(fontAt, textAt);
}

// A text field without an embedded font keeps characters outside the code page by raising the movie
// to UTF-8.
TEST(FlashText, FieldTextOutsideTheCodePageNeedsVersion6) {
  auto movie = Movie(5);
  TFlashFont& font = movie->AddFont("_sans", false, false, 12, true);
  // With no font "Café" still fits the code page, so version 4 is enough.
  TFlashText& field = movie->AddDynamicText("", "Café", 0xFF000000, nullptr, {0, 0, 100, 20});
  EXPECT_EQ(field.MinVersion(), 4);
  // Ж lies outside the code page, so this field needs version 6 and the version 5 movie is raised
  // to 6 when written.
  TFlashText& wide = movie->AddDynamicText("", "Жук", 0xFF000000, &font, {0, 0, 100, 20});
  EXPECT_EQ(wide.MinVersion(), 6);
  movie->MakeStream();
  EXPECT_EQ(movie->Version(), 6);
  TSWFDefineEditText tag;
  ReadBody(tag, FindTag(BodyTags(*movie), 37, 1).Body);
  // The second DefineEditText (37, index 1) keeps the Cyrillic text unchanged as UTF-8.
  EXPECT_EQ(tag.InitialText, "Жук");
}

TEST(FlashText, StaticTextNeedsAFont) {
  auto movie = Movie();
  movie->AddText();
  // A static text without a font has no glyphs to write, so making the stream throws.
  EXPECT_THROW(movie->MakeStream(), std::logic_error);
}

TEST(FlashText, HtmlFieldWrapsTheTextInTheFontMarkup) {
  struct TCase {
    const char* FontName;
    bool Bold, Italic;
    const char* Expected;
  } cases[] = {
      {"Arial", true, false, "<font face=\"Arial\"><b>Hi</b></font>"},
      {"Arial", true, true, "<font face=\"Arial\"><b><i>Hi</i></b></font>"},
      {"A\"B<&", false, false, "<font face=\"A&quot;B&lt;&amp;\">Hi</font>"},
  };
  for (const auto& c : cases) {
    auto movie = Movie();
    TFlashFont& font = movie->AddFont(c.FontName, c.Bold, c.Italic, 12, true);
    TFlashText& text = movie->AddDynamicText("", "Hi", 0xFF000000, &font, {0, 0, 100, 20});
    text.SetHTML(true);
    movie->MakeStream();
    TSWFDefineEditText tag;
    ReadBody(tag, FindTag(BodyTags(*movie), 37).Body);
    EXPECT_TRUE(tag.HTML);
    EXPECT_EQ(tag.InitialText, c.Expected);
  }
}

// A font used by a static text needs outlines even as a device font; used by text fields only, it
// writes none. A text turned dynamic stops counting as static.
TEST(FlashText, FontUsageFollowsTheTexts) {
  auto movie = Movie();
  TFlashFont& font = movie->AddFont("DejaVu Sans", false, false, 12, true);
  TFlashText& text = movie->AddText("Hi", 0xFF000000, &font, {0, 0, 100, 20});
  EXPECT_EQ(font.FontUsage(), TFlashFont::kUsedByStatic);
  // As a static text's font it writes outlines for both characters, even as a device font.
  EXPECT_EQ(font.GlyphOrder().size(), 2u);
  text.SetDynamic(true);
  EXPECT_EQ(font.FontUsage(), TFlashFont::kUsedByDynamic);
  // Once the text is dynamic the font serves text fields only and writes no glyphs.
  EXPECT_TRUE(font.GlyphOrder().empty());
  text.SetUseOutlines(true);
  // Asking for outlines makes the font embedded, and its two glyphs come back.
  EXPECT_FALSE(font.AsDevice);
  EXPECT_EQ(font.GlyphOrder().size(), 2u);
}

}  // namespace
}  // namespace glint::test
