// Font and text tags on their own: encodings, round trips, and readers that stay inside the body.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "FontTestSupport.h"
#include "swf/tags/FontTags.h"
#include "swf/tags/TagTable.h"
#include "swf/tags/TextTags.h"

namespace glint::test {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Keeps only the low 8 bits of each int, so byte lists can be written as plain literals.
TBytes B(std::initializer_list<int> list) {
  TBytes v;
  for (int b : list) v.push_back(static_cast<std::uint8_t>(b));
  return v;
}

// A closed square glyph of side s with its top-left corner at (x, -s).
TSWFShapeRecordList SquareGlyph(std::int32_t x, std::int32_t s) {
  TSWFShapeRecordList g;
  auto move = std::make_unique<TSWFStyleChangeRecord>();
  move->SetMoveTo(x, -s);
  move->SetFill1(1);
  g.push_back(std::move(move));
  g.push_back(std::make_unique<TSWFStraightEdgeRecord>(s, 0));
  g.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, s));
  // The control and anchor deltas sum to (-s, 0), so the curve dips 10 units below the baseline
  // and returns to (x, 0). The last edge then climbs back to the start at (x, -s) and the outline
  // closes.
  g.push_back(std::make_unique<TSWFCurvedEdgeRecord>(-s / 2, 10, -s / 2, -10));
  g.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, -s));
  return g;
}

// Passing code 75 builds a DefineFont3 through the DefineFont2 pointer and forces wide codes.
// Glyph i is a square of side 500 at x = 10 + i, with code 0x41 + i (0x400 + i when wide) and
// advance 600 + i. For example, Font2(3, true) gets codes 0x400 to 0x402 and advances 600 to 602.
std::unique_ptr<TSWFDefineFont2> Font2(std::size_t glyphs, bool wide, std::uint16_t code = 48) {
  auto f = code == 75 ? std::make_unique<TSWFDefineFont3>() : std::make_unique<TSWFDefineFont2>();
  f->FontId = 7;
  f->FontName = "Sample";
  f->WideCodes = wide || code == 75;
  f->Bold = true;
  f->HasLayout = true;
  f->Ascent = 900;
  f->Descent = 200;
  f->Leading = 30;
  for (std::size_t i = 0; i < glyphs; ++i) {
    f->GlyphShapes.push_back(SquareGlyph(static_cast<std::int32_t>(10 + i), 500));
    f->CodeTable.push_back(static_cast<std::uint16_t>((wide ? 0x400 : 0x41) + i));
    f->AdvanceTable.push_back(static_cast<std::int16_t>(600 + i));
    f->BoundsTable.emplace_back(10, -500, 510, 0);
  }
  // A kerning pair needs two codes, so fonts of zero or one glyph get no kerning table.
  if (glyphs >= 2) f->KerningTable.push_back({f->CodeTable[0], f->CodeTable[1], -40});
  return f;
}

// ---- round trips: written, read back, written again to the same bytes ---------------------------

struct TRoundTripCase {
  const char* Name;
  // Make builds a fresh tag on each call, so every test mutates its own object and never the
  // shared table.
  std::function<std::unique_ptr<TSWFObject>()> Make;
  TBytes Expected;  // the exact body, when given
};

// Built once as a function-local static. RecordFieldsAndBits picks entries by position ([11] is
// DefineText, [12] DefineText2), and TruncatedBodiesAreFormatErrors looks them up by Name, so
// reordering or renaming cases breaks those tests.
const std::vector<TRoundTripCase>& RoundTripCases() {
  static const std::vector<TRoundTripCase> cases = {
      {"DefineFont without glyphs", [] { auto t = std::make_unique<TSWFDefineFont>(); t->FontId = 3; return t; },
       B({3, 0, 0, 0})},
      {"DefineFont with glyphs",
       [] {
         auto t = std::make_unique<TSWFDefineFont>();
         t->FontId = 3;
         t->GlyphShapes.push_back(SquareGlyph(0, 100));
         t->GlyphShapes.push_back(SquareGlyph(5, 300));
         return t;
       },
       {}},
      {"DefineFontInfo, version 5, 8-bit codes",
       [] {
         auto t = std::make_unique<TSWFDefineFontInfo>();
         t->FontId = 3;
         t->FontName = "Arial";
         t->SWFVersion = 5;
         t->ANSI = t->Bold = true;
         // The expected body is the id 3, 0, name length 5, "Arial", a flags byte 0x0A for ANSI
         // and Bold, then one byte per code, since wide codes are off.
         t->CodeTable = {'A', 'B', 0xE9};
         return t;
       },
       B({3, 0, 5, 'A', 'r', 'i', 'a', 'l', 0x0A, 'A', 'B', 0xE9})},
      {"DefineFontInfo, version 6, UTF-8 name and wide codes",
       [] {
         auto t = std::make_unique<TSWFDefineFontInfo>();
         t->FontId = 3;
         // "Café" is 5 bytes in UTF-8 (é is C3 A9), hence the length 5. The wide code 0x416 is
         // written little-endian as 16 04, and the flags byte 0x25 carries WideCodes, Italic and
         // SmallText.
         t->FontName = "Café";
         t->WideCodes = t->Italic = t->SmallText = true;
         t->CodeTable = {0x416};
         return t;
       },
       B({3, 0, 5, 'C', 'a', 'f', 0xC3, 0xA9, 0x25, 0x16, 0x04})},
      {"DefineFontInfo2",
       [] {
         auto t = std::make_unique<TSWFDefineFontInfo2>();
         t->FontId = 9;
         t->FontName = "Ж";
         // The expected body has the UTF-8 name D0 96 even at version 5, and two bytes per code:
         // 'a' as 61 00 and 0x3A9 as A9 03.
         t->SWFVersion = 5;  // always UTF-8
         t->LanguageCode = 2;
         t->CodeTable = {'a', 0x3A9};
         return t;
       },
       B({9, 0, 2, 0xD0, 0x96, 0x01, 2, 'a', 0, 0xA9, 0x03})},
      {"DefineFont2 with layout and kerning", [] { return Font2(3, true); }, {}},
      {"DefineFont2, 8-bit codes", [] { return Font2(2, false); }, {}},
      {"DefineFont3", [] { return Font2(2, true, 75); }, {}},
      {"DefineFont2 without codes: no layout, ANSI",
       [] {
         auto t = std::make_unique<TSWFDefineFont2>();
         t->FontId = 1;
         t->FontName = "_sans";
         t->HasLayout = true;
         // Although HasLayout is set, the expected flags byte 0x10 has no layout bit. The bytes
         // after the name match the body the device font gets in the movie tests, apart from its
         // bold bit.
         t->ANSI = false;
         return t;
       },
       B({1, 0, 0x10, 0, 5, '_', 's', 'a', 'n', 's', 0, 0, 2, 0})},
      {"DefineFontAlignZones",
       [] {
         // The expected body traces as follows. Id 4, 0; 0x40 holds hint 1 in the top two bits.
         // Zone 1: count 2, pairs 34 12 78 56 and 01 00 02 00, mask 0x01. Zone 2: count 1, pair 07
         // 00 08 00, mask 0x03.
         auto t = std::make_unique<TSWFDefineFontAlignZones>();
         t->FontId = 4;
         t->CSMTableHint = 1;
         auto& z = t->AddZoneRecord();
         z.AddZoneData() = {0x1234, 0x5678};
         z.AddZoneData() = {0x0001, 0x0002};
         z.MaskX = true;
         auto& z2 = t->AddZoneRecord();
         z2.AddZoneData() = {7, 8};
         z2.MaskX = z2.MaskY = true;
         return t;
       },
       B({4, 0, 0x40, 2, 0x34, 0x12, 0x78, 0x56, 1, 0, 2, 0, 0x01, 1, 7, 0, 8, 0, 0x03})},
      {"CSMTextSettings",
       [] {
         // The expected 0x50 is UseFlashType 1 in bit 6 plus GridFit 2 shifted left by 3. The
         // floats are IEEE little-endian: 1.0 is 00 00 80 3F and -2.0 is 00 00 00 C0, followed by
         // a final zero byte.
         auto t = std::make_unique<TSWFCSMTextSettings>();
         t->TextId = 5;
         t->UseFlashType = 1;
         t->GridFit = 2;
         t->Thickness = 1.0f;
         t->Sharpness = -2.0f;
         return t;
       },
       B({5, 0, 0x50, 0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0, 0})},
      {"DefineText",
       [] {
         auto t = std::make_unique<TSWFDefineText>();
         t->CharacterId = 2;
         t->TextBounds.SetRect({0, 0, 100, 50});
         auto& r = t->AddTextRecord();
         r.SetFontID(1);
         r.SetTextHeight(240);
         r.TextColor().SetRGB(0x0000FF);
         r.SetXOffset(-10);
         r.SetYOffset(30);
         r.GlyphEntries = {{0, 100}, {3, -7}};
         // The second record sets only a Y offset, so it is written without font, colour or X
         // offset; RecordFieldsAndBits checks that HasFont reads back false.
         auto& r2 = t->AddTextRecord();
         r2.SetYOffset(300);
         r2.GlyphEntries = {{1, 50}};
         return t;
       },
       {}},
      {"DefineText2",
       [] {
         auto t = std::make_unique<TSWFDefineText2>();
         t->CharacterId = 2;
         auto& r = t->AddTextRecord();
         r.SetFontID(1);
         r.SetTextHeight(240);
         r.TextColor().SetRGBA(MakeSWFRGBA(1, 2, 3, 128));
         r.GlyphEntries = {{2, 90}};
         return t;
       },
       {}},
      {"DefineEditText with every part",
       [] {
         auto t = std::make_unique<TSWFDefineEditText>();
         t->CharacterId = 8;
         t->Bounds.SetRect({-40, 0, 2000, 400});
         t->HasFont = true;
         t->FontID = 1;
         t->FontHeight = 240;
         t->TextColor().SetRGBA(MakeSWFRGBA(9, 8, 7, 6));
         t->HasMaxLength = true;
         t->MaxLength = 20;
         t->HasLayout = true;
         t->Align = 2;
         t->LeftMargin = 1;
         t->RightMargin = 2;
         t->Indent = 3;
         t->Leading = 4;
         t->WordWrap = t->Multiline = t->Password = t->ReadOnly = t->AutoSize = t->NoSelect = t->Border = true;
         t->HTML = t->UseOutlines = true;
         t->VariableName = "_root.größe";
         t->HasText = true;
         t->InitialText = "<p>Ω</p>";
         return t;
       },
       {}},
  };
  return cases;
}

TEST(FontTextTags, RoundTrip) {
  for (const auto& c : RoundTripCases()) {
    SCOPED_TRACE(c.Name);
    auto tag = c.Make();
    TBytes body = Body(*tag);
    // An empty Expected checks only that the body survives reading and rewriting, not its exact
    // bytes.
    if (!c.Expected.empty()) {
      EXPECT_EQ(body, c.Expected);
    }
    // CreateTagObject builds a blank tag from the code alone, so this also checks that the tag
    // table maps each code to the right class.
    auto back = CreateTagObject(tag->TagCode);
    ASSERT_NE(back, nullptr);
    auto* read = dynamic_cast<TSWFObject*>(back.get());
    ASSERT_NE(read, nullptr);
    ReadBody(*read, body);
    EXPECT_EQ(Body(*read), body);
    // Assign copies every field.
    auto copy = CreateTagObject(tag->TagCode);
    // Assign from the read-back object onto another blank one must reproduce the same bytes.
    copy->Assign(*read);
    EXPECT_EQ(Body(*dynamic_cast<TSWFObject*>(copy.get())), body);
  }
}

// A truncated body is a format error, whatever the cut; never a crash, a hang or a huge allocation.
// Some cuts leave a complete shorter body, read as such: the codes of a font info fill the rest of
// its tag, a font without glyphs may leave out its offsets, alignment zones are records to the end
// of the tag, and older files end a font's layout after the advances or leave out the kerning
// count (positions counted back from the full body's end: kerning count and records, then the
// bounds).
TEST(FontTextTags, TruncatedBodiesAreFormatErrors) {
  // For each case Name, these are the cut lengths that still parse; negative values count back
  // from the body's end. In the kerning case, wide codes make a kerning record 2 + 2 + 2 = 6
  // bytes, so -8 drops the count and its one record. The next value drops three 6-byte bounds as
  // well. With 8-bit codes a record is 4 bytes, hence -6. A key that matches no case Name is
  // silently unused.
  const std::map<std::string, std::vector<long>> complete = {
      {"DefineFont without glyphs", {2}},
      {"DefineFont with glyphs", {2}},
      {"DefineFontInfo, version 5, 8-bit codes", {9, 10, 11}},
      {"DefineFontInfo, version 6, UTF-8 name and wide codes", {9}},
      {"DefineFontInfo2", {7, 9}},
      {"DefineFontAlignZones", {3, 13}},
      {"DefineFont2 with layout and kerning", {-8, -8 - 3 * 6}},
      {"DefineFont2, 8-bit codes", {-6, -6 - 2 * 6}},
      {"DefineFont3", {-8, -8 - 2 * 6}},
      {"DefineFont2 without codes: no layout, ANSI", {12}},
  };
  for (const auto& c : RoundTripCases()) {
    SCOPED_TRACE(c.Name);
    auto tag = c.Make();
    const TBytes body = Body(*tag);
    std::set<std::size_t> accepted;
    if (auto it = complete.find(c.Name); it != complete.end())
      for (long at : it->second) accepted.insert(static_cast<std::size_t>(at < 0 ? static_cast<long>(body.size()) + at : at));
    // Every proper prefix is tried, including the empty one; the full body is already covered by
    // RoundTrip.
    for (std::size_t n = 0; n < body.size(); ++n) {
      SCOPED_TRACE("cut to " + std::to_string(n) + " of " + std::to_string(body.size()) + " bytes");
      const TBytes cut(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
      auto back = CreateTagObject(tag->TagCode);
      auto& read = dynamic_cast<TSWFObject&>(*back);
      if (accepted.count(n)) EXPECT_NO_THROW(ReadBody(read, cut));
      else EXPECT_THROW(ReadBody(read, cut), ESWFFormatError);
    }
  }
}

TEST(FontTextTags, HostileCountsAreFormatErrors) {
  struct TCase {
    const char* Name;
    std::uint16_t Code;
    TBytes Body;
  };
  // Each body claims more than it holds: a count, offset or length reaching past its few bytes, or
  // offsets that go backwards. The read must fail with a format error rather than allocate or run
  // past the end.
  const TCase cases[] = {
      {"DefineFont2 claims 65535 glyphs", 48, B({1, 0, 0, 0, 0, 0xFF, 0xFF, 2, 0})},
      {"DefineFont2 code table offset past the body", 48, B({1, 0, 0, 0, 0, 1, 0, 4, 0, 0xF0, 0x00, 0x10, 0x00})},
      {"DefineFont2 glyph offsets out of order", 48, B({1, 0, 0, 0, 0, 2, 0, 6, 0, 5, 0, 7, 0, 0x10, 0, 0x10, 0})},
      {"DefineFont2 kerning count beyond the body", 48,
       B({1, 0, 0x80, 0, 0, 1, 0, 4, 0, 6, 0, 0x10, 0, 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 1, 2})},
      {"DefineFont offset table past the body", 10, B({1, 0, 0x00, 0x40, 0, 0})},
      {"DefineText glyph count beyond the body", 11, B({1, 0, 0, 0, 8, 8, 0x88, 1, 0, 240, 0, 200, 1, 2, 3})},
      {"DefineFontAlignZones zone count beyond the body", 73, B({1, 0, 0, 200, 1, 2, 3})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto tag = CreateTagObject(c.Code);
    EXPECT_THROW(ReadBody(*dynamic_cast<TSWFObject*>(tag.get()), c.Body), ESWFFormatError);
  }
}

// ---- DefineFont2 offsets and codes -------------------------------------------------------------

TEST(DefineFont2, OffsetWidthFollowsTheCodeCountAndTheMeasuredOffsets) {
  // With one edge per glyph, 128 glyphs keep narrow offsets while 129 switch to wide. With 200
  // edges per glyph, the glyph data of 100 glyphs needs wide offsets but that of 20 does not.
  struct TCase {
    std::size_t Glyphs;
    std::int32_t Detail;  // straight edges per glyph
    bool Wide;
  } cases[] = {{128, 1, false}, {129, 1, true}, {100, 200, true}, {20, 200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Glyphs << " glyphs of " << c.Detail << " edges");
    TSWFDefineFont2 f;
    f.WideCodes = true;
    for (std::size_t i = 0; i < c.Glyphs; ++i) {
      TSWFShapeRecordList g;
      for (std::int32_t k = 0; k < c.Detail; ++k) g.push_back(std::make_unique<TSWFStraightEdgeRecord>(1000 + k, -1000 - k));
      f.GlyphShapes.push_back(std::move(g));
      f.CodeTable.push_back(static_cast<std::uint16_t>(i));
    }
    TBytes body = Body(f);
    EXPECT_EQ(f.WideOffsets, c.Wide);
    // body[2] is the flags byte after the two-byte id; its 0x08 bit must agree with the
    // WideOffsets value that Body left in the tag.
    EXPECT_EQ((body[2] & 0x08) != 0, c.Wide);
    TSWFDefineFont2 back;
    ReadBody(back, body);
    ASSERT_EQ(back.GlyphShapes.size(), c.Glyphs);
    EXPECT_EQ(back.CodeTable, f.CodeTable);
    // The last glyph survives whole: its edges and the end record.
    EXPECT_EQ(back.GlyphShapes.back().size(), static_cast<std::size_t>(c.Detail) + 1);
  }
}

TEST(DefineFont2, CodesAreReadFromTheStoredOffsetAndLayoutStopsAtTheBodyEnd) {
  auto f = Font2(2, false);
  f->KerningTable.clear();
  TBytes body = Body(*f);
  // Layout: 6 metrics bytes, 2 x 2 advances, 2 bounds, 2 kerning count bytes at the end.
  TSWFDefineFont2 plain;
  ReadBody(plain, body);
  ASSERT_EQ(plain.BoundsTable.size(), 2u);

  // Two padding bytes after the glyphs, the stored code table offset moved past them.
  const std::size_t table = 2 + 1 + 1 + 1 + 6 + 2;  // id, flags, language, name, count
  const std::uint16_t codeOffset = static_cast<std::uint16_t>(body[table + 4] | body[table + 5] << 8);
  TBytes padded = body;
  padded.insert(padded.begin() + static_cast<std::ptrdiff_t>(table + codeOffset), {0xAA, 0xBB});
  // Only the low byte is rewritten; that is enough while the offset plus 2 stays under 256, as it
  // does for this small font.
  padded[table + 4] = static_cast<std::uint8_t>(codeOffset + 2);
  TSWFDefineFont2 back;
  ReadBody(back, padded);
  // Codes read correctly past the padding, so the reader seeks to the stored offset instead of
  // assuming the codes follow the last glyph.
  EXPECT_EQ(back.CodeTable, f->CodeTable);
  EXPECT_EQ(back.AdvanceTable, f->AdvanceTable);

  // An older font that ends after the advances.
  const std::size_t layoutStart = table + codeOffset + 2;
  // The layout starts after the two one-byte codes. The cut keeps the 6 bytes of ascent, descent
  // and leading plus two 2-byte advances, and nothing more.
  TBytes shortLayout(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(layoutStart + 6 + 4));
  TSWFDefineFont2 early;
  ReadBody(early, shortLayout);
  EXPECT_EQ(early.Ascent, 900);
  EXPECT_EQ(early.AdvanceTable, f->AdvanceTable);
  EXPECT_TRUE(early.BoundsTable.empty());
  EXPECT_TRUE(early.KerningTable.empty());
}

// DefineFontInfo takes its codes from the rest of its own body, not from another font's glyph count.
TEST(DefineFontInfo, CodesFillTheRestOfTheTag) {
  // The 50-glyph font is read before the three-code info, so a reader that kept a glyph count
  // between tags would take the wrong number of codes here.
  TSWFDefineFont big;
  for (int i = 0; i < 50; ++i) big.GlyphShapes.push_back(SquareGlyph(i, 100));
  TSWFDefineFont bigBack;
  RoundTrip(big, bigBack);
  EXPECT_EQ(bigBack.GlyphShapes.size(), 50u);
  TSWFDefineFontInfo info;
  info.CodeTable = {'a', 'b', 'c'};
  TSWFDefineFontInfo back;
  RoundTrip(info, back);
  EXPECT_EQ(back.CodeTable, info.CodeTable);
}

TEST(DefineFont2, CodesBeyond8BitsNeedWideCodes) {
  TSWFDefineFont2 f;
  f.CodeTable = {0x416};
  f.GlyphShapes.resize(1);
  // 0x416 cannot be written in one byte when WideCodes is off, so writing throws a range error.
  EXPECT_THROW(Body(f), ESWFRangeError);
}

// Names are cut to 255 bytes at a character boundary.
TEST(FontName, LongUtf8NamesAreCutBetweenCharacters) {
  std::string name;
  // 200 copies of the two-byte é make 400 bytes. A cut at 255 would split a character, so the name
  // stops at 254 bytes, 127 characters, and the length byte after the id reads 254.
  for (int i = 0; i < 200; ++i) name += "é";
  TSWFDefineFontInfo2 info;
  info.FontName = name;
  TBytes body = Body(info);
  EXPECT_EQ(body[2], 254);
  TSWFDefineFontInfo2 back;
  ReadBody(back, body);
  EXPECT_EQ(back.FontName, name.substr(0, 254));
}

// A glyph whose first record selects no fill, or fill 1 with index 0, is written selecting fill 1 = 1.
TEST(Glyphs, FirstStyleChangeSelectsFillOne) {
  struct TCase {
    bool Fill0, Fill1;
    std::uint16_t Index1;
  } cases[] = {{false, false, 0}, {false, true, 0}, {false, true, 1}, {true, false, 0}};
  for (const auto& c : cases) {
    TSWFDefineFont f;
    TSWFShapeRecordList g;
    auto s = std::make_unique<TSWFStyleChangeRecord>();
    s->SetMoveTo(5, 5);
    if (c.Fill0) s->SetFill0(1);
    if (c.Fill1) s->SetFill1(c.Index1);
    g.push_back(std::move(s));
    g.push_back(std::make_unique<TSWFStraightEdgeRecord>(10, 0));
    f.GlyphShapes.push_back(std::move(g));
    TSWFDefineFont back;
    RoundTrip(f, back);
    auto& first = static_cast<TSWFStyleChangeRecord&>(*back.GlyphShapes[0][0]);
    EXPECT_EQ(first.StateFillStyle0, c.Fill0);
    EXPECT_TRUE(first.StateFillStyle1 || c.Fill0);
    if (!c.Fill0) {
      EXPECT_EQ(first.Fill1, 1);
    }
  }
}

TEST(AlignZones, MaskBitsAsPlayersReadThem) {
  // Flash writes 0x03 for zones of both axes.
  TSWFDefineFontAlignZones z;
  // The body traces as follows. Id 1; 0x80 is hint 2. Zone 1: count 2, pairs (1, 2) and (3, 4),
  // mask 0x03, so both axes. Zone 2: count 0, mask 0x02, so Y only. Writing it again must give the
  // same bytes.
  ReadBody(z, B({1, 0, 0x80, 2, 1, 0, 2, 0, 3, 0, 4, 0, 0x03, 0, 0x02}));
  ASSERT_EQ(z.ZoneTable.size(), 2u);
  EXPECT_EQ(z.CSMTableHint, 2);
  EXPECT_TRUE(z.ZoneTable[0].MaskX);
  EXPECT_TRUE(z.ZoneTable[0].MaskY);
  EXPECT_FALSE(z.ZoneTable[1].MaskX);
  EXPECT_TRUE(z.ZoneTable[1].MaskY);
  EXPECT_EQ(Body(z), B({1, 0, 0x80, 2, 1, 0, 2, 0, 3, 0, 4, 0, 0x03, 0, 0x02}));
}

TEST(DefineText, RecordFieldsAndBits) {
  auto tag = RoundTripCases()[11].Make();
  auto& t = static_cast<TSWFDefineText&>(*tag);
  TSWFDefineText back;
  RoundTrip(t, back);
  ASSERT_EQ(back.TextRecords.size(), 2u);
  EXPECT_EQ(back.TextRecords[0]->XOffset, -10);
  EXPECT_EQ(back.TextRecords[0]->YOffset, 30);
  EXPECT_EQ(back.TextRecords[0]->TextColorIfAny()->GetRGBA(), MakeSWFRGBA(0xFF, 0, 0, 0xFF));
  EXPECT_EQ(back.TextRecords[0]->GlyphEntries, (std::vector<TSWFGlyphEntry>{{0, 100}, {3, -7}}));
  EXPECT_FALSE(back.TextRecords[1]->HasFont);
  // The largest glyph index is 3, which needs 2 bits. The advances 100, -7 and 50 are signed, and
  // 100 needs 8 bits, since 7 signed bits only reach 63.
  EXPECT_EQ(back.GlyphBits, 2);
  EXPECT_EQ(back.AdvanceBits, 8);
  // The widths are raised to what the entries need, whatever was set.
  t.GlyphBits = 0;
  t.AdvanceBits = 1;
  TSWFDefineText again;
  RoundTrip(t, again);
  EXPECT_EQ(again.TextRecords[0]->GlyphEntries[1].GlyphAdvance, -7);

  auto tag2 = RoundTripCases()[12].Make();
  TSWFDefineText2 back2;
  RoundTrip(static_cast<TSWFObject&>(*tag2), back2);
  EXPECT_EQ(back2.TextRecords[0]->TextColorIfAny()->A(), 128);
}

TEST(DefineEditText, VersionAndStrings) {
  TSWFDefineEditText t;
  // A plain edit text needs version 4; AutoSize alone raises it to 6.
  EXPECT_EQ(t.MinVersion(), 4);
  t.AutoSize = true;
  EXPECT_EQ(t.MinVersion(), 6);
  // Version 5 files hold code-page strings: é is one byte, read back as UTF-8.
  t.SWFVersion = 5;
  t.HasText = true;
  t.InitialText = "é";
  t.VariableName = "v";
  TBytes body = Body(t);
  // The variable name comes before the initial text: "v" and its terminator, then é as the single
  // code-page byte 0xE9 and its terminator.
  EXPECT_EQ(TBytes(body.end() - 4, body.end()), B({'v', 0, 0xE9, 0}));
  TSWFDefineEditText back;
  back.SWFVersion = 5;
  ReadBody(back, body);
  EXPECT_EQ(back.InitialText, "é");
  // From version 6, UTF-8; a wide initial text is converted.
  t.SWFVersion = 8;
  // InitialText is still "é", yet the body ends with UTF-8 Ω (CE A9), so a non-empty wide initial
  // text takes precedence when writing.
  t.WideInitialText.assign(1, u'\u03A9');
  body = Body(t);
  EXPECT_EQ(TBytes(body.end() - 3, body.end()), B({0xCE, 0xA9, 0}));
}

}  // namespace
}  // namespace glint::test
