// The metafile reader, writer and reference device: hostile files give clear errors, the typed
// views check every count and offset, and the device maps coordinates the way the recording
// device did.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/emf/EmfDevice.h"
#include "platform/emf/EmfReader.h"
#include "platform/emf/EmfWriter.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v little-endian at byte `at`, so 0x6c gives 6c 00 00 00; `at()` throws std::out_of_range
// rather than writing past the buffer.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

// A metafile of the given records (the writer adds header and end).
Bytes Emf(const std::vector<TEmfRecordBuilder>& records, TEmfRectL frame = {0, 0, 100, 100}) {
  // Every test metafile starts with two handle slots allocated, so that object indexes 1 and 2 are
  // valid and anything else counts as outside the table.
  TEmfWriter w;
  w.AllocHandle();  // a table of 3 entries, so that objects 1 and 2 exist
  w.AllocHandle();
  for (const auto& r : records) w.Add(r);
  return w.Finish(frame);
}

// Offset of the first record after the header.
constexpr std::size_t kFirst = 108;

TEST(EmfReader, FramesRecordsOfTheWriter) {
  const TEmfPointL pts[] = {{1, 2}, {30, 4}, {5, 60}};
  const Bytes b = Emf({TEmfWriter::Poly(EmrPolygon, pts), TEmfWriter::Box(EmrRectangle, {1, 2, 3, 4})});
  TEmfReader r(b);
  // Four records: the writer's header, the polygon, the rectangle and the end record the writer
  // appends.
  ASSERT_EQ(r.Records().size(), 4u);
  EXPECT_TRUE(r.HasEof());
  EXPECT_EQ(r.Records()[1].Type(), EmrPolygon);
  EXPECT_EQ(EmfPolyPoints(r.Records()[1], false), std::vector<TEmfPointL>(std::begin(pts), std::end(pts)));
  // The rectangle's box starts at byte 8, right after the record's type and size words.
  EXPECT_EQ(r.Records()[2].RectL(8), (TEmfRectL{1, 2, 3, 4}));
  EXPECT_EQ(r.Header().Device, (TEmfSizeL{960, 960}));
  // The 100 x 100 pixel frame is stored in hundredths of a millimetre at 96 dpi: 100 / 96 * 2540 =
  // 2645.8, stored as 2645.
  EXPECT_EQ(r.Header().Frame, (TEmfRectL{0, 0, 2645, 2645}));
}

// One corruption of a valid file: `mutate` spoils a copy, and `message` must appear somewhere in
// the reader's error text.
struct HostileCase {
  const char* name;
  std::function<void(Bytes&)> mutate;
  const char* message;  // part of the error text
};

// Offsets used below: kFirst + 4 is the size word of the first record after the header; header
// bytes 4, 40 and 48 hold the header size, the signature and the declared file length; type 1
// marks a header.
TEST(EmfReader, HostileFramingIsRefusedWithItsPlace) {
  const Bytes base = Emf({TEmfWriter::Box(EmrRectangle, {1, 2, 3, 4}), TEmfWriter::Box(EmrEllipse, {1, 2, 3, 4})});
  const std::vector<HostileCase> cases = {
      {"record size 0", [](Bytes& b) { Set32(b, kFirst + 4, 0); }, "record 1 at offset 0x6c: size 0 is below 8"},
      {"record size not a multiple of 4", [](Bytes& b) { Set32(b, kFirst + 4, 22); }, "not a multiple of 4"},
      {"record past the end", [](Bytes& b) { Set32(b, kFirst + 4, 0x7FFFFFF0); }, "runs past the end"},
      {"declared length beyond the data", [](Bytes& b) { Set32(b, 48, static_cast<std::uint32_t>(b.size() + 4)); },
       "declares"},
      {"no signature", [](Bytes& b) { b[40] = 'X'; }, "signature"},
      {"not a header first", [](Bytes& b) { Set32(b, 0, 2); }, "not a header"},
      {"too short", [](Bytes& b) { b.resize(40); }, "too few"},
      {"header size beyond the file", [](Bytes& b) { Set32(b, 4, 4096); }, "header size"},
      {"second header", [](Bytes& b) { Set32(b, kFirst, 1); }, "second header"},
  };
  // Each case gets a fresh copy of `base`, so the corruptions never combine.
  for (const auto& c : cases) {
    Bytes b = base;
    c.mutate(b);
    // The reader must refuse in its constructor; an exception other than EEmfError escapes the
    // loop and fails the whole test.
    try {
      TEmfReader r(b);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const EEmfError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(EmfReader, CountsAndOffsetsAreCheckedAgainstTheRecord) {
  const TEmfPointL pts[] = {{1, 2}, {3, 4}};
  std::vector<std::vector<TEmfPointL>> figures = {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}};
  // Layout of the text record: bounds at 8, mode and two scales at 24..36, reference point at 36,
  // character count 2 at 44, string offset 76 at 48, options at 52, rectangle at 56, spacing
  // offset 80 at 72; the two characters fill 76..80 and the two spacings 80..88.
  TEmfRecordBuilder text(EmrExtTextOutW);
  text.Rect({0, 0, 10, 10}).U32(1).F32(0).F32(0).Point({5, 5}).U32(2).U32(76).U32(0).Rect({}).U32(80);
  text.U16('h').U16('i').I32(7).I32(8);
  // Layout of the bitmap record: destination and source fields from 24, source size 4 x 4 at 40
  // and 44, then bitmap-info offset 80 and size 40 at 48 and 52, bits offset 120 and size 16 at 56
  // and 60; the 40-byte info header sits at 80 and the bits at 120.
  TEmfRecordBuilder blit(EmrStretchDIBits);
  blit.Rect({}).I32(0).I32(0).I32(0).I32(0).I32(4).I32(4);
  blit.U32(80).U32(40).U32(120).U32(16).U32(0).U32(0xCC0020).I32(4).I32(4);
  // 40-byte header: 4 x 4 pixels at 24 bits needs 48 bytes; only 16 are there.
  blit.U32(40).I32(4).I32(4).U16(1).U16(24).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
  for (int i = 0; i < 16; ++i) blit.Bytes(std::vector<std::uint8_t>{0});
  // The reader indexes these as records 1 to 4, with the header at 0.
  const Bytes good = Emf({TEmfWriter::Poly(EmrPolyline, pts), TEmfWriter::PolyPoly(EmrPolyPolygon, figures), text, blit});

  {
    // The unspoiled file reads cleanly, so each later failure comes from the one field changed.
    TEmfReader r(good);
    const TEmfText t = EmfReadText(r.Records()[3]);
    EXPECT_EQ(t.Chars, u"hi");
    EXPECT_EQ(t.Dx, (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(EmfPolyPolyPoints(r.Records()[2], false).size(), 2u);
  }
  // `field` 0 means leave the bytes as they are; that case relies on the short bitmap already
  // present in `good`.
  struct Case {
    const char* name;
    std::size_t record;     // index of the record to spoil
    std::size_t field;      // offset in that record
    std::uint32_t value;
    std::function<void(const TEmfRecord&)> read;
  };
  // Worked cases: the counts at 32 become 4 + 3 = 7 against a total of 5 points; spacing offset 84
  // needs 84 + 8 = 92 bytes of an 88-byte record; info header size 400 exceeds the 40-byte block;
  // offset 0xFFFFFFF0 overflows when added to the size.
  const std::vector<Case> cases = {
      {"point count of 10^8", 1, 24, 100000000, [](const TEmfRecord& r) { EmfPolyPoints(r, false); }},
      {"point count of 2^31", 1, 24, 0x80000000u, [](const TEmfRecord& r) { EmfPolyPoints(r, false); }},
      {"figure count beyond the record", 2, 24, 1000000, [](const TEmfRecord& r) { EmfPolyPolyPoints(r, false); }},
      {"figure counts above the total", 2, 32, 4, [](const TEmfRecord& r) { EmfPolyPolyPoints(r, false); }},
      {"text offset past the record", 3, 48, 4000, [](const TEmfRecord& r) { EmfReadText(r); }},
      {"character count beyond the record", 3, 44, 0x40000000, [](const TEmfRecord& r) { EmfReadText(r); }},
      {"spacing offset past the record", 3, 72, 84, [](const TEmfRecord& r) { EmfReadText(r); }},
      {"bitmap bits smaller than the picture", 4, 0, 0,
       [](const TEmfRecord& r) { EmfReadDib(r, 48, 52, 56, 60); }},
      {"bitmap header size larger than its block", 4, 80, 400,
       [](const TEmfRecord& r) { EmfReadDib(r, 48, 52, 56, 60); }},
      {"bitmap info past the record", 4, 48, 0xFFFFFFF0u, [](const TEmfRecord& r) { EmfReadDib(r, 48, 52, 56, 60); }},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    // Reparsing the unchanged file gives the record's start, so `field` stays an offset inside the
    // record.
    TEmfReader before(good);
    if (c.field != 0) Set32(b, before.Records()[c.record].Offset() + c.field, c.value);
    // The framing is untouched, so the constructor must still succeed; only the typed read inside
    // EXPECT_THROW should throw.
    TEmfReader r(b);
    EXPECT_THROW(c.read(r.Records()[c.record]), EEmfError) << c.name;
  }
}

TEST(EmfReader, ShortFontRecordReadsAsZeros) {
  // The short form: the 92-byte logical font only (a 104-byte record).
  TEmfRecordBuilder font(EmrExtCreateFontIndirectW);
  // ihFont at 8, then the logical font from byte 12: height -20, width, escapement, orientation,
  // weight 700; the next word packs italic 1 with underline, strike-out and charset 0; the last
  // word holds the four precision, quality and pitch bytes.
  font.U32(1).I32(-20).I32(0).I32(0).I32(0).I32(700).U32(0x00000001).U32(0);
  for (char16_t c : std::u16string(u"Sans")) font.U16(c);
  while (font.Offset() < 104) font.U16(0);
  // Record size: 12 + 92 = 104, where the 92 bytes end with a 32-character face name padded with
  // zeros.
  const Bytes b = Emf({font});
  TEmfReader r(b);
  ASSERT_EQ(r.Records()[1].Size(), 104u);
  // 12 is where the logical font starts, after the type, size and handle words.
  const TEmfLogFont f = EmfReadLogFont(r.Records()[1], 12);
  EXPECT_EQ(f.Height, -20);
  EXPECT_EQ(f.Weight, 700);
  EXPECT_EQ(f.Italic, 1);
  EXPECT_EQ(f.FaceName, u"Sans");
}

// ---- the device

struct Played {
  // Holds the bytes, the reader over them and the device in one heap object, so returning the
  // pointer keeps all three together.
  Bytes bytes;
  std::unique_ptr<TEmfReader> reader;
  std::unique_ptr<TEmfDevice> device;
};

// With no `output` rectangle the device gets only the header. Every record is played in file
// order, the header and end record included.
std::unique_ptr<Played> Play(const std::vector<TEmfRecordBuilder>& records,
                             std::optional<TEmfRectL> output = std::nullopt) {
  auto p = std::make_unique<Played>();
  p->bytes = Emf(records);
  p->reader = std::make_unique<TEmfReader>(p->bytes);
  p->device = std::make_unique<TEmfDevice>(p->reader->Header(), output);
  for (const auto& r : p->reader->Records()) p->device->Play(r);
  return p;
}

// Builds a record of two signed 32-bit values, as in the extent records.
TEmfRecordBuilder Size(std::uint32_t type, std::int32_t cx, std::int32_t cy) {
  TEmfRecordBuilder b(type);
  b.I32(cx).I32(cy);
  return b;
}

// The six matrix terms are narrowed to float as the record stores them. Only ModifyWorldTransform
// carries the trailing mode word.
TEmfRecordBuilder XForm(std::uint32_t type, TEmfXForm x, std::uint32_t mode = 0) {
  TEmfRecordBuilder b(type);
  b.F32(float(x.M11)).F32(float(x.M12)).F32(float(x.M21)).F32(float(x.M22)).F32(float(x.Dx)).F32(float(x.Dy));
  if (type == EmrModifyWorldTransform) b.U32(mode);
  return b;
}

void ExpectNear(TEmfPoint got, TEmfPoint want, const char* name) {
  EXPECT_NEAR(got.X, want.X, 1e-6) << name;
  EXPECT_NEAR(got.Y, want.Y, 1e-6) << name;
}

// Worked cases: origins give (600 - 100) * 0.1 + 5 = 55 and (350 - 100) * 0.1 + 7 = 32; isotropic
// scales 2 and 0.5 use 0.5; 254 units of 0.1 mm are one inch, 96 pixels, with y negated; 1440
// twips are likewise 96 pixels.
TEST(EmfDevice, MapsLogicalPointsLikeTheRecordingDevice) {
  // x' = x*M11 + y*M21 + Dx and y' = x*M12 + y*M22 + Dy, so (10, 0) maps to (0, 10).
  const TEmfXForm quarter{0, 1, -1, 0, 0, 0};  // 90 degrees
  const TEmfXForm shift{1, 0, 0, 1, 10, 0};
  const TEmfXForm twice{2, 0, 0, 2, 0, 0};
  struct Case {
    const char* name;
    std::vector<TEmfRecordBuilder> records;
    TEmfPointL in;
    TEmfPoint out;
  };
  // Transform order: shift then doubling gives (5 + 10, 5) * 2 = (30, 10); mode 2 gives (1 + 10,
  // 1) * 2 = (22, 2); mode 3 gives 2 + 10 = 12; mode 1 resets to identity. Restore -1 pops back to
  // the doubling, while restore level 1 returns to the identity saved first.
  const std::vector<Case> cases = {
      {"text mode", {}, {30, 40}, {30, 40}},
      {"window 1000 to viewport 100", {TEmfWriter::Value(EmrSetMapMode, MapAnisotropic),
                                       Size(EmrSetWindowExtEx, 1000, 1000), Size(EmrSetViewportExtEx, 100, 100)},
       {500, 250}, {50, 25}},
      {"origins", {TEmfWriter::Value(EmrSetMapMode, MapAnisotropic), Size(EmrSetWindowExtEx, 1000, 1000),
                   Size(EmrSetViewportExtEx, 100, 100), TEmfWriter::PointRecord(EmrSetWindowOrgEx, {100, 100}),
                   TEmfWriter::PointRecord(EmrSetViewportOrgEx, {5, 7})},
       {600, 350}, {55, 32}},
      {"extents ignored in text mode", {Size(EmrSetWindowExtEx, 1000, 1000), Size(EmrSetViewportExtEx, 100, 100)},
       {500, 250}, {500, 250}},
      {"isotropic with unequal extents takes the smaller scale",
       {TEmfWriter::Value(EmrSetMapMode, MapIsotropic), Size(EmrSetWindowExtEx, 100, 100),
        Size(EmrSetViewportExtEx, 200, 50)},
       {100, 100}, {50, 50}},
      {"isotropic keeps the sign of a flipped axis",
       {TEmfWriter::Value(EmrSetMapMode, MapIsotropic), Size(EmrSetWindowExtEx, 100, 100),
        Size(EmrSetViewportExtEx, 200, -50)},
       {100, 100}, {50, -50}},
      {"low metric: 0.1 mm, y up", {TEmfWriter::Value(EmrSetMapMode, MapLoMetric)}, {254, 254}, {96, -96}},
      {"twips", {TEmfWriter::Value(EmrSetMapMode, MapTwips)}, {1440, -720}, {96, 48}},
      {"90 degree world transform", {XForm(EmrSetWorldTransform, quarter)}, {10, 0}, {0, 10}},
      {"world transform before the page mapping",
       {XForm(EmrSetWorldTransform, shift), TEmfWriter::Value(EmrSetMapMode, MapAnisotropic),
        Size(EmrSetWindowExtEx, 10, 10), Size(EmrSetViewportExtEx, 20, 20)},
       {5, 5}, {30, 10}},
      {"left multiply applies the new transform first",
       {XForm(EmrSetWorldTransform, twice), XForm(EmrModifyWorldTransform, shift, 2)}, {1, 1}, {22, 2}},
      {"right multiply applies it last",
       {XForm(EmrSetWorldTransform, twice), XForm(EmrModifyWorldTransform, shift, 3)}, {1, 1}, {12, 2}},
      {"identity mode", {XForm(EmrSetWorldTransform, twice), XForm(EmrModifyWorldTransform, shift, 1)}, {1, 1}, {1, 1}},
      {"restore brings the mapping back",
       {TEmfRecordBuilder(EmrSaveDC), XForm(EmrSetWorldTransform, twice), TEmfRecordBuilder(EmrSaveDC),
        XForm(EmrModifyWorldTransform, shift, 3), TEmfWriter::Value(EmrRestoreDC, static_cast<std::uint32_t>(-1))},
       {1, 1}, {2, 2}},
      {"absolute restore level", {TEmfRecordBuilder(EmrSaveDC), XForm(EmrSetWorldTransform, twice),
                                  TEmfRecordBuilder(EmrSaveDC), XForm(EmrModifyWorldTransform, shift, 3),
                                  TEmfWriter::Value(EmrRestoreDC, 1)},
       {1, 1}, {1, 1}},
  };
  for (const auto& c : cases) {
    auto p = Play(c.records);
    ExpectNear(p->device->Output(c.in), c.out, c.name);
  }
}

TEST(EmfDevice, FrameIsMappedOntoTheOutputRectangle) {
  // Frame 100 x 100 pixels (0.01 mm at 96 dpi) onto a 50 x 200 rectangle at (10, 20).
  auto p = Play({}, TEmfRectL{10, 20, 60, 220});
  // The frame is stored in 0.01 mm, which moves the far corner by a few hundredths.
  EXPECT_NEAR(p->device->Output({0, 0}).X, 10, 1e-9);
  EXPECT_NEAR(p->device->Output({0, 0}).Y, 20, 1e-9);
  EXPECT_NEAR(p->device->Output({100, 100}).X, 60, 0.05);
  EXPECT_NEAR(p->device->Output({100, 100}).Y, 220, 0.05);
}

// The brush record holds handle 1, style 0 (solid), colour 0x0000FF and hatch 0.
TEST(EmfDevice, SelectionsStartAndFallBackToTheDefaultObjects) {
  TEmfRecordBuilder brush(EmrCreateBrushIndirect);
  brush.U32(1).U32(0).U32(0x0000FF).U32(0);
  auto p = Play({brush, TEmfWriter::Value(EmrSelectObject, 1)});
  EXPECT_EQ(p->device->State().Brush.BrushValue.Color, 0x0000FFu);
  // Deleting the selected brush puts back the default white solid brush, and the pen stays the
  // default black solid one.
  auto q = Play({brush, TEmfWriter::Value(EmrSelectObject, 1), TEmfWriter::Value(EmrDeleteObject, 1)});
  EXPECT_EQ(q->device->State().Brush.BrushValue.Style, 0u);
  EXPECT_EQ(q->device->State().Brush.BrushValue.Color, 0xFFFFFFu);
  EXPECT_EQ(q->device->State().Pen.PenValue.Color, 0u);
  EXPECT_EQ(q->device->State().Pen.PenValue.Style, 0u);
}

TEST(EmfDevice, ObjectIndexesOutsideTheTableAreIgnored) {
  TEmfRecordBuilder brush(EmrCreateBrushIndirect);
  // Handle 60000 lies outside the three-entry table. Creating it, selecting it, deleting 0 and
  // selecting 0x7FFFFFFF make four warnings, and the brush stays the default.
  brush.U32(60000).U32(0).U32(0x0000FF).U32(0);
  auto p = Play({brush, TEmfWriter::Value(EmrSelectObject, 60000), TEmfWriter::Value(EmrDeleteObject, 0),
                 TEmfWriter::Value(EmrSelectObject, 0x7FFFFFFF)});
  EXPECT_EQ(p->device->State().Brush.BrushValue.Color, 0xFFFFFFu);
  EXPECT_EQ(p->device->WarningCount(), 4u);
}

// The records, with `copies` SaveDC records inserted before record `at` (counted after the header).
std::unique_ptr<Played> PlayWithSaves(const std::vector<TEmfRecordBuilder>& records, std::size_t at,
                                      std::size_t copies) {
  Bytes b = Emf(records);
  TEmfReader plain(b);
  // `at + 1` skips the header, so `at` counts only the caller's records.
  const std::size_t where = plain.Records()[at + 1].Offset();
  // A complete SaveDC record: the type, then size 8, both little-endian.
  const std::uint8_t save[8] = {EmrSaveDC, 0, 0, 0, 8, 0, 0, 0};
  Bytes many;
  many.reserve(copies * 8);
  for (std::size_t i = 0; i < copies; ++i) many.insert(many.end(), save, save + 8);
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(where), many.begin(), many.end());
  // After the insertion the header's declared length at byte 48 must match the new size, or the
  // reader refuses the file.
  Set32(b, 48, static_cast<std::uint32_t>(b.size()));
  auto p = std::make_unique<Played>();
  p->bytes = std::move(b);
  p->reader = std::make_unique<TEmfReader>(p->bytes);
  p->device = std::make_unique<TEmfDevice>(p->reader->Header());
  for (const auto& r : p->reader->Records()) p->device->Play(r);
  return p;
}

TEST(EmfDevice, MillionNestedSavesStayBoundedAndPairUp) {
  std::vector<TEmfRecordBuilder> records = {
      XForm(EmrSetWorldTransform, {3, 0, 0, 3, 0, 0}), TEmfRecordBuilder(EmrSaveDC),
      XForm(EmrSetWorldTransform, {5, 0, 0, 5, 0, 0}),
      TEmfWriter::Value(EmrRestoreDC, static_cast<std::uint32_t>(-1000000))};
  // A million saves go before the RestoreDC(-1000000). Those saves, added to the one after the 3x
  // transform, give depth 1,000,001; the restore pops them, leaving depth 1 with the 5x transform.
  auto p = PlayWithSaves(records, 3, 1000000);
  EXPECT_EQ(p->device->SaveDepth(), 1u);
  ExpectNear(p->device->Output({1, 1}), {5, 5}, "after a million restores");
  // Restore to absolute level 1 returns to the state saved while the 3x transform was set.
  records.push_back(TEmfWriter::Value(EmrRestoreDC, 1));
  auto q = PlayWithSaves(records, 3, 1000000);
  ExpectNear(q->device->Output({1, 1}), {3, 3}, "back to the first level");
  // A level that no longer exists is ignored.
  records.back() = TEmfWriter::Value(EmrRestoreDC, 500000);
  auto r = PlayWithSaves(records, 3, 1000000);
  EXPECT_EQ(r->device->SaveDepth(), 1u);
}

TEST(EmfDevice, PathsAreBounded) {
  std::vector<TEmfPointL> many(TEmfDevice::kMaxPathPoints + 1, TEmfPointL{1, 1});
  // The lambda keeps the whole play inside EXPECT_THROW, so the limit may be enforced at any step
  // of building or playing.
  auto build = [&] {
    return Play({TEmfRecordBuilder(EmrBeginPath), TEmfWriter::Poly(EmrPolyline16, many), TEmfRecordBuilder(EmrEndPath)});
  };
  EXPECT_THROW(build(), EEmfError);
}

// Each case starts from a fresh device at (10, 10). `Figure` is taken before `Play`, so it shows
// where the record starts, and the position is checked after playing.
TEST(EmfDevice, CurrentPositionFollowsOnlyTheToRecords) {
  const TEmfPointL line[] = {{50, 50}, {60, 70}};
  const TEmfPointL to[] = {{20, 30}};
  struct Case {
    const char* name;
    TEmfRecordBuilder record;
    TEmfPoint after;          // current position after the record (start: 10, 10)
    std::size_t figurePoints;
    TEmfPoint first;          // first point of the record's figure
  };
  // The arc's box is centred at (60, 60) with radius 20; both radial points lie on the circle, so
  // the arc ends at (60, 40).
  TEmfRecordBuilder arcTo = TEmfWriter::Box(EmrArcTo, {40, 40, 80, 80});
  arcTo.Point({80, 60}).Point({60, 40});
  const std::vector<Case> cases = {
      {"polyline leaves it", TEmfWriter::Poly(EmrPolyline, line), {10, 10}, 2, {50, 50}},
      {"polygon leaves it", TEmfWriter::Poly(EmrPolygon16, line), {10, 10}, 2, {50, 50}},
      {"polyline-to starts there, one point draws one segment", TEmfWriter::Poly(EmrPolylineTo16, to), {20, 30}, 2,
       {10, 10}},
      {"line-to", TEmfWriter::PointRecord(EmrLineTo, {40, 40}), {40, 40}, 2, {10, 10}},
      {"arc-to draws a line to the arc start", arcTo, {60, 40}, 5, {10, 10}},
  };
  for (const auto& c : cases) {
    auto p = Play({TEmfWriter::PointRecord(EmrMoveToEx, {10, 10})});
    // The record goes into a separate one-record file, so index 1 is that record and the device
    // state comes only from the MoveTo.
    TEmfWriter w;
    w.Add(c.record);
    const Bytes b = w.Finish({0, 0, 100, 100});
    TEmfReader r(b);
    const TEmfFigure f = p->device->Figure(r.Records()[1]);
    ASSERT_EQ(f.Points.size(), c.figurePoints) << c.name;
    ExpectNear(f.Points[0].P, c.first, c.name);
    p->device->Play(r.Records()[1]);
    ExpectNear(p->device->OutputPos(), c.after, c.name);
  }
}

TEST(EmfDevice, ClipFollowsSaveAndRestore) {
  // Save; clip A; Save; clip B; Restore leaves A.
  TEmfRecordBuilder a = TEmfWriter::Box(EmrIntersectClipRect, {0, 0, 50, 50});
  TEmfRecordBuilder b = TEmfWriter::Box(EmrIntersectClipRect, {10, 10, 20, 20});
  // The first save holds no clip and the second holds A. Restore -1 pops to the second save, so
  // only A remains.
  auto p = Play({TEmfRecordBuilder(EmrSaveDC), a, TEmfRecordBuilder(EmrSaveDC), b,
                 TEmfWriter::Value(EmrRestoreDC, static_cast<std::uint32_t>(-1))});
  ASSERT_EQ(p->device->State().Clip.size(), 1u);
  // Point 2 of A's contour is its far corner, (50, 50).
  ExpectNear(p->device->State().Clip[0].Contours[0][2], {50, 50}, "clip A");
  auto q = Play({a, b});
  // Without saves, each intersection adds its own entry instead of replacing the clip.
  EXPECT_EQ(q->device->State().Clip.size(), 2u);  // two intersections nest
}

}  // namespace
}  // namespace glint
