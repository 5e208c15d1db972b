// Shape tags, styles and records: byte round trips for every DefineShape version and style kind,
// the record encodings, and the cases where a literal encoding would corrupt the stream.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shapes/ShapeTestUtil.h"
#include "swf/core/SWFErrors.h"

namespace glint {
namespace {

using test::As;
using test::ReadShape;
using test::ShapeBody;

// Builds an empty shape of the class that the tag factory picks for the given code (2, 22, 32 or
// 83 here), with character id 7 and fixed bounds. Round trips compare the id and bounds after
// reading back, and the malformed-body test encodes the same rectangle again to find the offsets
// that follow it.
std::unique_ptr<TSWFDefineShape> NewShape(std::uint16_t code) {
  auto obj = CreateTagObject(code);
  auto* s = dynamic_cast<TSWFDefineShape*>(obj.get());
  // Ownership moves from the base-typed pointer to a pointer typed as the shape class, so callers
  // reach the shape members without another cast.
  obj.release();
  auto shape = std::unique_ptr<TSWFDefineShape>(s);
  shape->CharacterId = 7;
  shape->ShapeBounds.SetRect({-20, -40, 2000, 1500});
  return shape;
}

// Creates a gradient fill of the given type through the fill factory and gives it a scaled and
// translated matrix, three records at ratios 0, 128 and 255, and non-zero spread and interpolation
// modes. The returned reference stays valid after the push because only the owning pointer moves
// into the list, not the object.
TSWFGradientFill& AddGradient(TSWFFillStyleList& fills, std::uint8_t type) {
  auto f = CreateFillStyle(type);
  f->FillStyleType = type;
  auto& g = dynamic_cast<TSWFGradientFill&>(*f);
  g.Matrix.SetScale(0.05, 0.03);
  g.Matrix.SetTranslate(1000, 700);
  // Gradient records are indexed from 1 when read, so record 2 is this middle one with ratio 128
  // and colour (0, 255, 0, 100), which is what the style test expects.
  g.AddGradient(0, MakeSWFRGBA(255, 0, 0, 255));
  g.AddGradient(128, MakeSWFRGBA(0, 255, 0, 100));
  g.AddGradient(255, MakeSWFRGBA(0, 0, 255, 255));
  g.SpreadMode = 1;
  g.InterpolationMode = 1;
  fills.push_back(std::move(f));
  return g;
}

void AddSolid(TSWFDefineShape& s) {
  auto f = std::make_unique<TSWFColorFill>();
  // Alpha 0x80 survives only in tags that write RGBA colours; DefineShape and DefineShape2 read it
  // back as 0xFF.
  f->Color.SetRGBA(MakeSWFRGBA(0x33, 0x66, 0x99, 0x80));
  s.FillStyles.push_back(std::move(f));
}
void AddLinear(TSWFDefineShape& s) { AddGradient(s.FillStyles, 0x10); }
void AddRadial(TSWFDefineShape& s) { AddGradient(s.FillStyles, 0x12); }
void AddFocal(TSWFDefineShape& s) {
  // The cast holds because type 0x13 makes the factory create a focal gradient. A ratio of -0.75
  // is stored as -0.75 × 256 = -192.
  static_cast<TSWFFocalGradientFill&>(AddGradient(s.FillStyles, 0x13)).SetFocalRatio(-0.75);
}
void AddBitmap(TSWFDefineShape& s) {
  auto f = std::make_unique<TSWFImageFill>();
  f->FillStyleType = 0x42;
  f->BitmapId = 3;
  f->Matrix.SetScale(20, 20);
  f->Matrix.SetSkew(0.5, -0.25);
  s.FillStyles.push_back(std::move(f));
}
void AddLine(TSWFDefineShape& s) {
  auto l = std::make_unique<TSWFLineStyle>();
  l->Width = 40;
  l->Color.SetRGBA(MakeSWFRGBA(10, 20, 30, 200));
  s.LineStyles.push_back(std::move(l));
}
// Exercises the LINESTYLE2 fields: cap and join styles, a miter factor that is written only
// because join style 2 is used, and three flags. NoVScaleFlag is left false so the reader can be
// seen not to set it.
void AddLine2Miter(TSWFDefineShape& s) {
  auto l = std::make_unique<TSWFLineStyle2>();
  l->Width = 60;
  l->StartCapStyle = 2;
  l->EndCapStyle = 1;
  l->JoinStyle = 2;
  l->MiterLimitFactor = 3.5f;
  l->NoHScaleFlag = true;
  l->PixelHintingFlag = true;
  l->NoClose = true;
  l->Color.SetRGBA(MakeSWFRGBA(1, 2, 3, 4));
  s.LineStyles.push_back(std::move(l));
}
// A LINESTYLE2 whose stroke is a fill: with HasFillFlag set, the line style holds a fill obtained
// from GetFillStyle with type 0x10, and the read-back test expects that type.
void AddLine2Filled(TSWFDefineShape& s) {
  auto l = std::make_unique<TSWFLineStyle2>();
  l->Width = 100;
  l->JoinStyle = 1;
  l->HasFillFlag = true;
  auto& g = dynamic_cast<TSWFGradientFill&>(*l->GetFillStyle(0x10));
  g.AddGradient(0, MakeSWFRGBA(9, 9, 9, 9));
  g.AddGradient(255, MakeSWFRGBA(200, 100, 50, 255));
  s.LineStyles.push_back(std::move(l));
}

// An outline with every record kind: moves, the three straight forms, curves and a style change
// carrying new styles.
void AddOutline(TSWFDefineShape& s, bool newStyles) {
  // The first run closes on itself. From the move to (100, -200) the deltas sum to x = 500 + 0 -
  // 250 - 250 = 0 and y = 0 + 300 + 80 - 380 = 0. Indexes are set only when the shape has a list
  // of that kind, since index 1 names the first style and an index with no list is dropped on
  // write.
  auto first = std::make_unique<TSWFStyleChangeRecord>();
  if (!s.FillStyles.empty()) first->SetFill1(1);
  if (!s.LineStyles.empty()) first->SetLine(1);
  first->SetMoveTo(100, -200);
  s.Edges.push_back(std::move(first));
  s.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(500, 0));
  s.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 300));
  s.Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(-100, 100, -150, -20));
  s.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(-250, -380));
  // The second run starts with a record that brings its own fill and line lists, so index 1 below
  // refers to these new styles. Its deltas near 30000 need wide bit fields and again sum to zero:
  // 30000 - 1 - 29999 and 1 + 30000 - 30001.
  if (newStyles) {
    auto change = std::make_unique<TSWFStyleChangeRecord>();
    auto fill = std::make_unique<TSWFColorFill>();
    fill->Color.SetRGB(0x00FF00);
    change->NewFillStyles().push_back(std::move(fill));
    auto line = std::make_unique<TSWFLineStyle>();
    line->Width = 20;
    change->NewLineStyles().push_back(std::move(line));
    change->SetFill0(1);
    change->SetLine(1);
    change->SetMoveTo(-1000, 50);
    s.Edges.push_back(std::move(change));
    s.Edges.push_back(std::make_unique<TSWFCurvedEdgeRecord>(30000, 1, -1, 30000));
    s.Edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(-29999, -30001));
  }
  // Every outline built here ends with an explicit end record; the end-record test shows what
  // happens to lists without one.
  s.Edges.push_back(std::make_unique<TSWFEndShapeRecord>());
}

// One parameterised case: a name that becomes the gtest case name, the tag code, and a builder
// that adds styles and the outline to a shape made by NewShape.
struct RoundTripCase {
  std::string name;
  std::uint16_t code;
  std::function<void(TSWFDefineShape&)> build;
};

// Crosses the four tag codes with every allowed style kind and both outline variants, giving 68
// cases: 14 for DefineShape, 16 each for codes 22 and 32, and 22 for DefineShape4.
std::vector<RoundTripCase> RoundTripCases() {
  struct Kind {
    const char* name;
    std::function<void(TSWFDefineShape&)> build;
    // Marks the kinds that only DefineShape4 can encode: focal gradients and LINESTYLE2.
    bool shape4Only;
  };
  const std::vector<Kind> kinds = {
      {"Solid", AddSolid, false},
      {"Linear", AddLinear, false},
      {"Radial", AddRadial, false},
      {"Bitmap", AddBitmap, false},
      {"LineOnly", AddLine, false},
      {"Focal", AddFocal, true},
      {"LineStyle2Miter", AddLine2Miter, true},
      {"LineStyle2Filled", AddLine2Filled, true},
      {"AllFillsAndLine", [](TSWFDefineShape& s) { AddSolid(s); AddLinear(s); AddRadial(s); AddBitmap(s); AddLine(s); }, false},
      {"NoStyles", [](TSWFDefineShape&) {}, false},
      {"Fills300", [](TSWFDefineShape& s) { for (int i = 0; i < 300; ++i) AddSolid(s); AddLine(s); }, false},
  };
  std::vector<RoundTripCase> cases;
  for (std::uint16_t code : {2, 22, 32, 83}) {
    for (const auto& k : kinds) {
      if (k.shape4Only && code != 83) continue;
      // 300 fills need the 0xFF escape followed by a 16-bit count, and DefineShape's one-byte
      // count has no escape; the count test shows the writer throwing there.
      if (std::string(k.name) == "Fills300" && code == 2) continue;  // no extended counts in DefineShape
      for (bool newStyles : {false, true}) {
        // The builder is copied because k refers into the local kinds vector, which is destroyed
        // when this function returns, long before the lambda runs.
        auto build = k.build;
        // Names join code, kind and suffix, for example "Code22LinearNewStyles", so each is unique
        // and contains only letters and digits, as gtest parameter names require.
        cases.push_back({"Code" + std::to_string(code) + k.name + (newStyles ? "NewStyles" : ""), code,
                         [build, newStyles](TSWFDefineShape& s) { build(s); AddOutline(s, newStyles); }});
      }
    }
  }
  return cases;
}

class ShapeRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Equal bytes after write, read and write again show that the reader keeps every field the writer
// encodes. The style counts are compared separately so that a lost style is reported directly.
TEST_P(ShapeRoundTrip, WriteReadWriteGivesTheSameBytes) {
  const auto& c = GetParam();
  auto shape = NewShape(c.code);
  // Only DefineShape4 has edge bounds, and NewShape does not set them.
  if (auto* s4 = dynamic_cast<TSWFDefineShape4*>(shape.get())) s4->EdgeBounds.SetRect({0, 0, 1900, 1400});
  c.build(*shape);
  auto first = ShapeBody(*shape);
  auto back = ReadShape(c.code, first);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->CharacterId, 7);
  EXPECT_EQ(back->ShapeBounds, shape->ShapeBounds);
  EXPECT_EQ(back->FillStyles.size(), shape->FillStyles.size());
  EXPECT_EQ(back->LineStyles.size(), shape->LineStyles.size());
  EXPECT_EQ(ShapeBody(*back), first);
  // A copy encodes the same way.
  auto copy = NewShape(c.code);
  // Assigning into a fresh shape of the same code must also reproduce the bytes.
  copy->Assign(*back);
  EXPECT_EQ(ShapeBody(*copy), first);
}

// The name generator turns each case name into the test name.
INSTANTIATE_TEST_SUITE_P(AllVersionsAndStyles, ShapeRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return info.param.name; });

// Checks individual values rather than bytes, for one DefineShape4 with a focal fill, a bitmap
// fill and both LINESTYLE2 variants.
TEST(ShapeStyles, ReadBackValuesMatchWhatWasWritten) {
  auto shape = NewShape(83);
  AddFocal(*shape);
  AddBitmap(*shape);
  AddLine2Miter(*shape);
  AddLine2Filled(*shape);
  AddOutline(*shape, false);
  auto back = ReadShape(83, ShapeBody(*shape));
  auto& focal = dynamic_cast<TSWFFocalGradientFill&>(*back->FillStyles[0]);
  EXPECT_EQ(focal.FillStyleType, 0x13);
  EXPECT_EQ(focal.FocalPoint, -192);
  EXPECT_EQ(focal.GradientCount(), 3);
  EXPECT_EQ(focal.GradientRatio(2), 128);
  EXPECT_EQ(focal.GradientColor(2).GetRGBA(), MakeSWFRGBA(0, 255, 0, 100));
  EXPECT_EQ(focal.SpreadMode, 1);
  EXPECT_EQ(focal.InterpolationMode, 1);
  auto& bitmap = dynamic_cast<TSWFImageFill&>(*back->FillStyles[1]);
  EXPECT_EQ(bitmap.FillStyleType, 0x42);
  EXPECT_EQ(bitmap.BitmapId, 3);
  auto& miter = dynamic_cast<TSWFLineStyle2&>(*back->LineStyles[0]);
  EXPECT_EQ(miter.Width, 60);
  EXPECT_EQ(miter.JoinStyle, 2);
  EXPECT_FLOAT_EQ(miter.MiterLimitFactor, 3.5f);
  EXPECT_TRUE(miter.NoHScaleFlag && miter.PixelHintingFlag && miter.NoClose);
  EXPECT_FALSE(miter.NoVScaleFlag);
  EXPECT_EQ(miter.StartCapStyle, 2);
  EXPECT_EQ(miter.EndCapStyle, 1);
  EXPECT_EQ(miter.Color.GetRGBA(), MakeSWFRGBA(1, 2, 3, 4));
  auto& filled = dynamic_cast<TSWFLineStyle2&>(*back->LineStyles[1]);
  ASSERT_TRUE(filled.HasFillFlag);
  ASSERT_NE(filled.FillStyle(), nullptr);
  EXPECT_EQ(filled.FillStyle()->FillStyleType, 0x10);
  // The stroke flags are never set on this shape, so they come from the written line styles: one
  // has NoHScaleFlag and the other has neither scale flag.
  auto& s4 = dynamic_cast<TSWFDefineShape4&>(*back);
  EXPECT_TRUE(s4.UsesNonScalingStrokes);
  EXPECT_TRUE(s4.UsesScalingStrokes);
}

// A LINESTYLE2 without a fill is width (2 bytes), two flag bytes and RGBA (4 bytes), 8 bytes in
// all; join style 2 adds the 2-byte miter factor, giving 10.
TEST(ShapeStyles, MiterFactorIsWrittenOnlyForMiterJoins) {
  for (std::uint8_t join : {0, 1, 2}) {
    TSWFLineStyle2 l;
    l.JoinStyle = join;
    l.MiterLimitFactor = 2;
    TMemoryStream out;
    TBitsEngine be(out);
    l.WriteToStream(be);
    // The join value is printed as int because a uint8_t would print as a character.
    EXPECT_EQ(out.Size(), join == 2 ? 10u : 8u) << int(join);
  }
}

TEST(ShapeStyles, Shape4WithoutLineStylesWritesZeroStrokeFlags) {
  // A default DefineShape4 with no styles and no records; byte 4 is the flag byte that holds the
  // stroke flags.
  TSWFDefineShape4 s;
  auto body = ShapeBody(s);
  // id (2), two 1-byte empty rects, the flag byte, two zero counts, the bits byte, end record.
  ASSERT_EQ(body.size(), 9u);
  EXPECT_EQ(body[4], 0);
}

// A plain line style written in DefineShape4 reads back as a LINESTYLE2 with the same width and
// colour. Re-encoding gives the first bytes again, so the conversion changes nothing in the
// encoding.
TEST(ShapeStyles, PlainLineStyleInShape4IsWrittenAsLineStyle2) {
  auto shape = NewShape(83);
  AddLine(*shape);
  auto back = ReadShape(83, ShapeBody(*shape));
  auto& l = dynamic_cast<TSWFLineStyle2&>(*back->LineStyles[0]);
  EXPECT_EQ(l.Width, 40);
  EXPECT_EQ(l.Color.GetRGBA(), MakeSWFRGBA(10, 20, 30, 200));
  EXPECT_EQ(ShapeBody(*back), ShapeBody(*shape));
}

TEST(ShapeStyles, GradientHoldsAtMostFifteenRecords) {
  TSWFGradientFill g;
  // Ratios 0, 17, …, 238 and colours 0xFF000000 + i fill all 15 slots.
  for (int i = 0; i < 15; ++i) g.AddGradient(static_cast<std::uint8_t>(i * 17), 0xFF000000u + i);
  // The sixteenth record, a count of 16, colour index 16 and ratio index 0 all throw, because
  // valid indexes run from 1 to the count.
  EXPECT_THROW(g.AddGradient(255, 0), ESWFRangeError);
  EXPECT_THROW(g.SetGradientCount(16), ESWFRangeError);
  EXPECT_THROW(g.GradientColor(16), ESWFRangeError);
  EXPECT_THROW(g.GradientRatio(0), ESWFRangeError);
  EXPECT_EQ(g.GradientCount(), 15);
  // The count byte keeps spread and interpolation apart from the count.
  g.SpreadMode = 2;
  g.InterpolationMode = 1;
  TMemoryStream out;
  TBitsEngine be(out);
  g.WriteToStream(be);
  // With an identity matrix, the type is byte 0 and the matrix is byte 1. Byte 2 is therefore the
  // count byte: spread 2 in the top two bits (0x80), interpolation 1 in the next two (0x10) and
  // count 15 in the low four, which gives 0x9F.
  EXPECT_EQ(out.Bytes()[2], 0x80 | 0x10 | 15);  // type, 1-byte identity matrix, count byte
}

TEST(ShapeStyles, FocalPointIsStoredAsEightDotEight) {
  struct {
    double ratio;
    std::int16_t stored;
    double back;
  } cases[] = {{1.5, 256, 1.0}, {1.0, 256, 1.0}, {-0.5, -128, -0.5}, {0.25, 64, 0.25}, {-3, -256, -1.0}, {0.00195, 0, 0}};
  // The cases show clamping to [-1, 1], with 1.5 and -3 storing ±256, and a ratio below 1/256
  // storing 0.
  for (const auto& c : cases) {
    TSWFFocalGradientFill f;
    f.SetFocalRatio(c.ratio);
    EXPECT_EQ(f.FocalPoint, c.stored) << c.ratio;
    EXPECT_DOUBLE_EQ(f.FocalRatio(), c.back) << c.ratio;
  }
  TSWFFocalGradientFill f;
  f.HasAlpha = true;
  f.SetFocalRatio(-0.5);
  TMemoryStream out;
  TBitsEngine be(out);
  f.WriteToStream(be);
  auto& b = out.Bytes();
  // The focal point ends the style as a little-endian 16-bit value: -0.5 × 256 = -128 = 0xFF80, so
  // the low byte 0x80 comes first, then 0xFF.
  EXPECT_EQ(b[b.size() - 2], 0x80);
  EXPECT_EQ(b[b.size() - 1], 0xFF);
}

// ---- style counts ---------------------------------------------------------------------------

std::vector<std::uint8_t> BodyWithFills(std::uint16_t code, int fills) {
  auto s = NewShape(code);
  // Empty bounds make the rect a single byte, so the fill count sits at offset 3, or at 5 in
  // DefineShape4 after its second rect and flag byte.
  s->ShapeBounds.SetRect({});
  for (int i = 0; i < fills; ++i) AddSolid(*s);
  return ShapeBody(*s);
}

TEST(ShapeStyleCounts, ExtendedCountOnlyFromDefineShape2) {
  // A count below 255 is one byte in every version. A count of 255 stays a lone 0xFF in
  // DefineShape, but from DefineShape2 on it becomes 0xFF plus a little-endian 16-bit count, so
  // 300 is written FF 2C 01 (0x012C).
  struct {
    std::uint16_t code;
    int fills;
    std::vector<std::uint8_t> countBytes;
  } cases[] = {
      {2, 254, {254}}, {2, 255, {0xFF}}, {22, 254, {254}}, {22, 255, {0xFF, 0xFF, 0x00}},
      {32, 300, {0xFF, 0x2C, 0x01}}, {83, 255, {0xFF, 0xFF, 0x00}},
  };
  for (const auto& c : cases) {
    auto body = BodyWithFills(c.code, c.fills);
    std::size_t at = c.code == 83 ? 5 : 3;  // after the id, the empty rect(s) and DefineShape4's flags
    std::vector<std::uint8_t> got(body.begin() + at, body.begin() + at + c.countBytes.size());
    EXPECT_EQ(got, c.countBytes) << c.code << " " << c.fills;
    // Each solid fill is its type byte plus RGB (4 bytes) or, from DefineShape3, RGBA (5 bytes);
    // skipping all of them must land on the zero line count.
    std::size_t fillBytes = c.code >= 32 ? 5 : 4;
    EXPECT_EQ(body[at + c.countBytes.size()], 0x00) << "first fill's type";
    EXPECT_EQ(body[at + c.countBytes.size() + c.fills * fillBytes], 0) << "line count";
    auto back = ReadShape(c.code, body);
    EXPECT_EQ(back->FillStyles.size(), static_cast<std::size_t>(c.fills));
  }
  // 256 fills do not fit DefineShape's one-byte count, so the writer throws a range error instead
  // of writing a wrong count.
  EXPECT_THROW(BodyWithFills(2, 256), ESWFRangeError);
}

// ---- records --------------------------------------------------------------------------------

std::vector<std::uint8_t> RecordBits(TSWFShapeRecord& r, std::uint8_t fillBits = 1, std::uint8_t lineBits = 1) {
  // Encodes one record on its own with the given index widths and pads the last byte, so each
  // expected value below is the record's bits followed by zero padding.
  TMemoryStream out;
  TBitsEngine be(out);
  TShapeWriteState st;
  st.FillBits = fillBits;
  st.LineBits = lineBits;
  r.WriteToStream(be, st);
  be.FlushLastByte(true);
  return out.Bytes();
}

TEST(ShapeRecordEncoding, EdgesAsSpecified) {
  struct {
    const char* name;
    std::function<std::unique_ptr<TSWFShapeRecord>()> make;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      // 11 nnnn 0 0 x: horizontal, n = 3 (field 1), x = 3
      {"horizontal", [] { return std::make_unique<TSWFStraightEdgeRecord>(3, 0); }, {0b11'0001'0'0, 0b011'00000}},
      // vertical: 11 0001 0 1 011
      {"vertical", [] { return std::make_unique<TSWFStraightEdgeRecord>(0, 3); }, {0b11'0001'0'1, 0b011'00000}},
      // general, n = 2 (field 0): 11 0000 1 01 11
      {"general", [] { return std::make_unique<TSWFStraightEdgeRecord>(1, -1); }, {0b11'0000'1'0, 0b111'00000}},
      {"zero line", [] { return std::make_unique<TSWFStraightEdgeRecord>(0, 0); }, {}},
      {"zero curve", [] { return std::make_unique<TSWFCurvedEdgeRecord>(0, 0, 0, 0); }, {}},
      // 10 0000 then four 2-bit values 01 11 00 01
      {"curve", [] { return std::make_unique<TSWFCurvedEdgeRecord>(1, -1, 0, 1); }, {0b10'0000'01, 0b110001'00}},
      // a bare style change moves to the pen (0,0): 0 00001 00000
      {"bare style change", [] { return std::make_unique<TSWFStyleChangeRecord>(); }, {0b0'00001'00, 0b000'00000}},
  };
  // Zero-length edges produce no bytes at all, as the empty expectations show; the other cases are
  // exact bit patterns including their padding.
  for (auto& c : cases) {
    auto r = c.make();
    EXPECT_EQ(RecordBits(*r), c.bytes) << c.name;
  }
}

// Writes records into a shape with the given styles and reads them back.
TSWFShapeRecordList WriteAndRead(std::uint16_t code, TSWFShapeRecordList records, int fills, int lines) {
  // The records come back ending in an end record even when the list had none, so these lists read
  // back one longer than they were written.
  auto s = NewShape(code);
  for (int i = 0; i < fills; ++i) AddSolid(*s);
  for (int i = 0; i < lines; ++i) AddLine(*s);
  s->Edges = std::move(records);
  auto back = ReadShape(code, ShapeBody(*s));
  return std::move(back->Edges);
}

// Running totals over edge records: the total pen displacement, the largest single delta seen, and
// the number of edge records. The totals are 64-bit because the huge case sums values near
// INT32_MAX.
struct PenSum {
  std::int64_t x = 0, y = 0;
  std::int32_t maxDelta = 0;
  int edges = 0;
};

// Moves in style-change records are ignored, so the totals are pure edge displacement; a curve
// moves the pen by its control delta plus its anchor delta.
PenSum SumEdges(const TSWFShapeRecordList& list) {
  PenSum p;
  for (const auto& r : list) {
    if (r->ShapeRecType == kStraightEdgeRecord) {
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(*r);
      p.x += e.X;
      p.y += e.Y;
      p.maxDelta = std::max(p.maxDelta, MaxAbsValue(e.X, e.Y));
      ++p.edges;
    } else if (r->ShapeRecType == kCurvedEdgeRecord) {
      auto& c = static_cast<const TSWFCurvedEdgeRecord&>(*r);
      p.x += c.ControlX + c.AnchorX;
      p.y += c.ControlY + c.AnchorY;
      p.maxDelta = std::max(p.maxDelta, MaxAbsValue(c.ControlX, c.ControlY, c.AnchorX, c.AnchorY));
      ++p.edges;
    }
  }
  return p;
}

TEST(ShapeRecordEncoding, OversizeEdgesAreSplitByTheWriter) {
  struct {
    const char* name;
    std::function<std::unique_ptr<TSWFShapeRecord>()> make;
    std::int64_t dx, dy;
    // minPieces is the least number of pieces: 65536 needs 2, 65535 fits in 1, and the huge line
    // needs ceil(2^31 / 65535) = 32769 because its y delta has magnitude 2^31.
    int minPieces;
  } cases[] = {
      {"line 100000", [] { return std::make_unique<TSWFStraightEdgeRecord>(100000, -70000); }, 100000, -70000, 2},
      {"line 65536", [] { return std::make_unique<TSWFStraightEdgeRecord>(0, -65536); }, 0, -65536, 2},
      {"line at the limit", [] { return std::make_unique<TSWFStraightEdgeRecord>(65535, -65535); }, 65535, -65535, 1},
      {"huge line", [] { return std::make_unique<TSWFStraightEdgeRecord>(INT32_MAX, INT32_MIN); }, INT32_MAX, INT32_MIN, 32769},
      {"curve", [] { return std::make_unique<TSWFCurvedEdgeRecord>(150000, 10, 10, 150000); }, 150010, 150010, 2},
      {"curve with a far control", [] { return std::make_unique<TSWFCurvedEdgeRecord>(-400000, 90000, 400001, 3); }, 1, 90003, 2},
  };
  // For the far-control curve the net displacement is only (1, 90003), but control deltas of
  // ±400000 still exceed the limit and force a split.
  for (auto& c : cases) {
    TSWFShapeRecordList list;
    auto first = std::make_unique<TSWFStyleChangeRecord>();
    first->SetFill1(1);
    list.push_back(std::move(first));
    list.push_back(c.make());
    list.push_back(std::make_unique<TSWFStraightEdgeRecord>(5, 7));  // must still read as written
    // Code 32 with one fill and no line styles, so SetFill1(1) names an existing style.
    auto back = WriteAndRead(32, std::move(list), 1, 0);
    PenSum sum = SumEdges(back);
    EXPECT_EQ(sum.x, c.dx + 5) << c.name;
    EXPECT_EQ(sum.y, c.dy + 7) << c.name;
    EXPECT_LE(sum.maxDelta, 65535) << c.name;
    // One more than minPieces to count the trailing (5, 7) edge.
    EXPECT_GE(sum.edges, c.minPieces + 1) << c.name;
    EXPECT_EQ(back.back()->ShapeRecType, kEndShapeRecord) << c.name;
    // The record before the end record is still the (5, 7) edge, so splitting did not change what
    // follows.
    auto& last = As<TSWFStraightEdgeRecord>(back[back.size() - 2]);
    EXPECT_EQ(last.X, 5) << c.name;
    EXPECT_EQ(last.Y, 7) << c.name;
  }
}

TEST(ShapeRecordEncoding, ForcedMoveGoesToThePen) {
  // One line style and no fills: the third record asks only for a fill, which this shape cannot
  // express, so it is written as a move; the next edge must still start where the pen is.
  TSWFShapeRecordList list;
  auto first = std::make_unique<TSWFStyleChangeRecord>();
  first->SetLine(1);
  first->SetMoveTo(100, 100);
  list.push_back(std::move(first));
  list.push_back(std::make_unique<TSWFStraightEdgeRecord>(50, 0));
  auto fillOnly = std::make_unique<TSWFStyleChangeRecord>();
  fillOnly->SetFill0(1);
  list.push_back(std::move(fillOnly));
  list.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, 50));
  list.push_back(std::make_unique<TSWFEndShapeRecord>());
  // The pen is at (100, 100) + (50, 0) = (150, 100) when the fill-only change is written, so the
  // forced move must target exactly that point.
  auto back = WriteAndRead(22, std::move(list), 0, 1);
  ASSERT_EQ(back.size(), 5u);
  auto& forced = As<TSWFStyleChangeRecord>(back[2]);
  EXPECT_TRUE(forced.StateMoveTo);
  EXPECT_FALSE(forced.StateFillStyle0);
  EXPECT_EQ(forced.X, 150);
  EXPECT_EQ(forced.Y, 100);
}

TEST(ShapeRecordEncoding, StyleChangeWithOnlyNewStylesIsNotAMove) {
  TSWFShapeRecordList list;
  list.push_back(std::make_unique<TSWFStraightEdgeRecord>(10, 10));
  auto change = std::make_unique<TSWFStyleChangeRecord>();
  change->NewFillStyles().push_back(std::make_unique<TSWFColorFill>());
  list.push_back(std::move(change));
  list.push_back(std::make_unique<TSWFStraightEdgeRecord>(10, 0));
  // The shape has no styles and no move is requested, so the record carries only the new-styles
  // flag; an end record follows the last edge, hence 4.
  auto back = WriteAndRead(32, std::move(list), 0, 0);
  ASSERT_EQ(back.size(), 4u);
  auto& r = As<TSWFStyleChangeRecord>(back[1]);
  EXPECT_TRUE(r.StateNewStyles);
  EXPECT_FALSE(r.StateMoveTo);
  ASSERT_NE(r.NewFillStylesIfAny(), nullptr);
  EXPECT_EQ(r.NewFillStylesIfAny()->size(), 1u);
}

TEST(ShapeRecordEncoding, IndexesWithoutStylesAreLeftOutButNotForgotten) {
  auto s = NewShape(22);
  auto first = std::make_unique<TSWFStyleChangeRecord>();
  first->SetLine(1);
  first->SetFill1(1);
  first->SetMoveTo(0, 0);
  s->Edges.push_back(std::move(first));
  // With no style lists the index fields are zero bits wide, so the line and fill indexes cannot
  // be written and read back as absent.
  auto noStyles = ShapeBody(*s);
  auto back = ReadShape(22, noStyles);
  auto& r = As<TSWFStyleChangeRecord>(back->Edges[0]);
  EXPECT_FALSE(r.StateLineStyle || r.StateFillStyle1);
  // The record itself keeps its indexes: once the shape has styles they are written.
  AddSolid(*s);
  AddLine(*s);
  // One fill and one line now give 1-bit fields, which have room for index 1.
  auto withStyles = ReadShape(22, ShapeBody(*s));
  auto& r2 = As<TSWFStyleChangeRecord>(withStyles->Edges[0]);
  EXPECT_TRUE(r2.StateLineStyle && r2.StateFillStyle1);
  EXPECT_EQ(r2.Line, 1);
  EXPECT_EQ(r2.Fill1, 1);
}

TEST(ShapeRecordEncoding, EndRecordsOnlyAtTheEnd) {
  struct {
    const char* name;
    std::vector<int> types;  // 0 end, 2 straight
    std::size_t readBack;
  } cases[] = {{"empty", {}, 1}, {"middle end dropped", {2, 0, 2}, 3}, {"no trailing end", {2, 2}, 3}, {"one end", {2, 0}, 2}};
  // Every list reads back with exactly one end record, at the end: a middle end record is dropped
  // and a missing one is added, so {2, 0, 2} gives two edges plus the end.
  for (const auto& c : cases) {
    TSWFShapeRecordList list;
    for (int t : c.types) {
      if (t == 0) list.push_back(std::make_unique<TSWFEndShapeRecord>());
      else list.push_back(std::make_unique<TSWFStraightEdgeRecord>(10, 20));
    }
    auto back = WriteAndRead(2, std::move(list), 0, 0);
    EXPECT_EQ(back.size(), c.readBack) << c.name;
  }
  auto empty = NewShape(2);
  // Empty bounds keep the rect to one byte, making the whole body seven bytes.
  empty->ShapeBounds.SetRect({});
  // id, empty rect, two zero counts, bits byte, six zero bits of the end record.
  EXPECT_EQ(ShapeBody(*empty), (std::vector<std::uint8_t>{7, 0, 0, 0, 0, 0, 0}));
}

// ---- reading bad input ----------------------------------------------------------------------

TEST(ShapeReading, MalformedBodiesAreFormatErrors) {
  // A valid DefineShape3 body with a solid fill, a line style and both outline runs; each case
  // damages one part of it.
  auto good = [] {
    auto s = NewShape(32);
    AddSolid(*s);
    AddLine(*s);
    AddOutline(*s, true);
    return ShapeBody(*s);
  }();
  // Offsets: id 2, rect, fill count, fill type byte.
  std::size_t rectBytes = 0;
  {
    // The rect is written on its own to learn its size, since the fill count sits right after the
    // 2-byte id and the rect.
    TMemoryStream m;
    TBitsEngine be(m);
    be.WriteRect({-20, -40, 2000, 1500});
    rectBytes = m.Size();
  }
  // In the extended-count case, 0xFF makes the reader take the next two bytes, the fill type 0x00
  // and the first colour byte 0x33, as a count of 0x3300 = 13056 fills, far more than the body
  // holds.
  std::size_t fillCount = 2 + rectBytes, fillType = fillCount + 1;
  struct {
    const char* name;
    std::function<std::vector<std::uint8_t>()> make;
  } cases[] = {
      {"unknown fill type", [&] { auto b = good; b[fillType] = 0x11; return b; }},
      {"fill count beyond the body", [&] { auto b = good; b[fillCount] = 200; return b; }},
      {"extended fill count beyond the body", [&] { auto b = good; b[fillCount] = 0xFF; return b; }},
      {"records cut short", [&] { return std::vector<std::uint8_t>(good.begin(), good.end() - 3); }},
      {"styles cut short", [&] { return std::vector<std::uint8_t>(good.begin(), good.begin() + fillType + 2); }},
  };
  // Every case must fail with a format error, not with some other exception or a read past the
  // data.
  for (auto& c : cases) EXPECT_THROW(ReadShape(32, c.make()), ESWFFormatError) << c.name;
  // The unchanged body reads, so the failures come from the damage alone.
  EXPECT_NO_THROW(ReadShape(32, good));
}

TEST(ShapeReading, DamagedBodiesNeverReadPastTheBody) {
  // Every truncation and every single-byte change of a rich DefineShape4 body either reads or
  // fails with a format error; nothing else escapes and nothing reads beyond the body.
  auto s = NewShape(83);
  AddFocal(*s);
  AddBitmap(*s);
  AddLine2Miter(*s);
  AddLine2Filled(*s);
  AddOutline(*s, true);
  auto good = ShapeBody(*s);
  // Any exception other than a format error escapes the lambda and fails the test; a successful
  // read must report an end position within the body.
  auto attempt = [](const std::vector<std::uint8_t>& body) {
    try {
      std::uint64_t end = 0;
      ReadShape(83, body, 4, &end);
      EXPECT_LE(end, body.size());
    } catch (const ESWFFormatError&) {
    }
  };
  // Every prefix, from empty up to one byte short of the full body.
  for (std::size_t n = 0; n < good.size(); ++n) attempt(std::vector<std::uint8_t>(good.begin(), good.begin() + n));
  // Each byte is flipped with four masks: the low bit, a middle bit, the high bit and all bits.
  for (std::size_t i = 0; i < good.size(); ++i)
    for (std::uint8_t x : {0x01, 0x10, 0x80, 0xFF}) {
      auto bad = good;
      bad[i] ^= x;
      attempt(bad);
    }
}

TEST(ShapeReading, TrailingBytesOfTheBodyAreSkipped) {
  auto s = NewShape(22);
  AddSolid(*s);
  AddOutline(*s, false);
  auto body = ShapeBody(*s);
  body.push_back(0xAB);
  body.push_back(0xCD);
  std::uint64_t end = 0;
  // Two extra bytes follow the shape's own data. The end position must still equal the body's
  // size, so the reader steps over them instead of stopping where the records end.
  auto back = ReadShape(22, body, 5, &end);
  EXPECT_EQ(end, body.size());
  EXPECT_EQ(back->Edges.size(), s->Edges.size());
}

TEST(ShapeTags, VersionsFollowTheTagCode) {
  EXPECT_EQ(TSWFDefineShape().MinVersion(), 1);
  EXPECT_EQ(TSWFDefineShape2().MinVersion(), 2);
  EXPECT_EQ(TSWFDefineShape3().MinVersion(), 3);
  EXPECT_EQ(TSWFDefineShape4().MinVersion(), 8);
  // A DefineShape3 object given code 22 reports version 2, so the version follows TagCode rather
  // than the object's class.
  TSWFDefineShape3 asShape2;
  asShape2.TagCode = 22;
  asShape2.HasAlpha = false;
  EXPECT_EQ(asShape2.MinVersion(), 2);
  EXPECT_FALSE(TSWFDefineShape2().HasAlpha);
  EXPECT_TRUE(TSWFDefineShape3().HasAlpha);
}

TEST(ShapeTags, ColourFormatFollowsTheTagCode) {
  struct {
    std::uint16_t code;
    bool hasAlphaField;
    std::size_t fillBytes;  // type byte and colour
  } cases[] = {{32, false, 5}, {83, false, 5}, {22, true, 4}, {2, true, 4}};
  // Each case sets HasAlpha against its code; the tag code still decides between RGB and RGBA, and
  // HasAlpha on the read-back shape follows the code.
  for (const auto& c : cases) {
    auto s = NewShape(c.code);
    s->ShapeBounds.SetRect({});
    s->HasAlpha = c.hasAlphaField;
    AddSolid(*s);
    auto body = ShapeBody(*s);
    std::size_t at = c.code == 83 ? 5 : 3;
    // at is the fill count byte; one past it and past the fill's type and colour lies the line
    // count, which is zero here.
    EXPECT_EQ(body[at + 1 + c.fillBytes], 0) << c.code << ": the line count follows the fill";
    auto back = ReadShape(c.code, body);
    auto& fill = dynamic_cast<TSWFColorFill&>(*back->FillStyles[0]);
    EXPECT_EQ(fill.Color.A(), c.fillBytes == 5 ? 0x80 : 0xFF) << c.code;
    EXPECT_EQ(back->HasAlpha, c.fillBytes == 5);
  }
}

TEST(ShapeRecordEncoding, IndexesOfNewStylesTooWideForTheOldFieldFollowInASecondRecord) {
  // The shape has no fills, so the index field before the new styles is 0 bits wide: the index
  // of the new fill must not be lost.
  TSWFShapeRecordList list;
  auto change = std::make_unique<TSWFStyleChangeRecord>();
  for (int i = 0; i < 3; ++i) change->NewFillStyles().push_back(std::make_unique<TSWFColorFill>());
  // Index 3 names the third new fill, but the fill index field in this record is sized by the
  // shape's existing fill list, which is empty.
  change->SetFill0(3);
  change->SetLine(0);
  change->SetMoveTo(10, 10);
  list.push_back(std::move(change));
  list.push_back(std::make_unique<TSWFStraightEdgeRecord>(100, 0));
  // One line style gives a 1-bit line field, so SetLine(0) fits in the first record. The fill
  // index goes into a second record written after the new styles apply, giving two change records,
  // the edge and the end.
  auto back = WriteAndRead(22, std::move(list), 0, 1);
  ASSERT_EQ(back.size(), 4u);
  auto& first = As<TSWFStyleChangeRecord>(back[0]);
  EXPECT_TRUE(first.StateNewStyles && first.StateMoveTo && first.StateLineStyle);
  EXPECT_FALSE(first.StateFillStyle0);
  auto& second = As<TSWFStyleChangeRecord>(back[1]);
  EXPECT_FALSE(second.StateNewStyles || second.StateMoveTo || second.StateLineStyle);
  EXPECT_TRUE(second.StateFillStyle0);
  EXPECT_EQ(second.Fill0, 3);
}

TEST(ShapeRecordEncoding, IndexBeyondTheStylesThrows) {
  auto s = NewShape(22);
  AddSolid(*s);
  AddSolid(*s);
  auto change = std::make_unique<TSWFStyleChangeRecord>();
  change->SetFill1(4);  // two styles give 2-bit indexes: 4 would be written as 0
  s->Edges.push_back(std::move(change));
  // The whole write fails rather than cutting the index down to its field.
  EXPECT_THROW(ShapeBody(*s), ESWFRangeError);
  As<TSWFStyleChangeRecord>(s->Edges[0]).SetFill1(3);  // fits the field: kept as it is
  // The check is against the field width, not the style count: 3 is beyond the two fills, yet it
  // is written and read back.
  auto back = ReadShape(22, ShapeBody(*s));
  EXPECT_EQ(As<TSWFStyleChangeRecord>(back->Edges[0]).Fill1, 3);
}

}  // namespace
}  // namespace glint
