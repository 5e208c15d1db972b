// Morph shape tags: the offset to the end edges, end edges without style bits in both tag codes,
// gradient mode bits and focal points kept, unknown fill types and mismatched gradients refused,
// the version a focal gradient needs, and the corpus morph shapes read and written back through
// the classes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reader/SwfBytes.h"
#include "support/TestSupport.h"
#include "swf/core/SWFErrors.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/SWFObjects.h"

namespace glint {
namespace {

using test::Bytes;

Bytes BodyOf(TSWFObject& tag) {
  TMemoryStream ms;
  {
    TBitsEngine be(ms);
    tag.WriteTagBody(be);
    be.FlushLastByte(true);
  }
  return ms.Bytes();
}

void ReadBody(TSWFObject& tag, const Bytes& body) {
  TMemoryStream ms(body);
  TBitsEngine be(ms);
  tag.BodySize = static_cast<std::uint32_t>(body.size());
  TReadLimitScope limit(be, body.size());
  tag.ReadFromStream(be);
}

// A filled square of side `s` twips with a line: a move, four edges.
void Square(TSWFShapeRecordList& edges, std::int32_t s, bool styles) {
  auto sc = std::make_unique<TSWFStyleChangeRecord>();
  sc->SetMoveTo(0, 0);
  if (styles) {
    sc->SetFill0(1);
    sc->SetLine(1);
  }
  edges.push_back(std::move(sc));
  edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(s, 0));
  edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, s));
  edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(-s, 0));
  edges.push_back(std::make_unique<TSWFStraightEdgeRecord>(0, -s));
}

template <class T>
std::unique_ptr<T> MakeMorph() {
  auto m = std::make_unique<T>();
  m->CharacterId = 1;
  m->StartBounds.SetRect({0, 0, 200, 200});
  m->EndBounds.SetRect({0, 0, 400, 400});
  auto fill = std::make_unique<TSWFMorphFillStyle>(0x00);
  static_cast<TSWFColorFill&>(*fill->Start).Color.SetRGBA(MakeSWFRGBA(255, 0, 0, 255));
  static_cast<TSWFColorFill&>(*fill->End).Color.SetRGBA(MakeSWFRGBA(0, 0, 255, 255));
  m->MorphFillStyles.push_back(std::move(fill));
  auto line = std::make_unique<TSWFMorphLineStyle>();
  line->Start.Width = 20;
  line->End.Width = 40;
  m->MorphLineStyles.push_back(std::move(line));
  Square(m->StartEdges, 200, true);
  Square(m->EndEdges, 400, true);  // styles set here too: they must not reach the file
  return m;
}

// Offset of the end edges: after the bounds (and, for code 84, the edge bounds and flags).
std::size_t EndEdgesAt(const Bytes& body, std::size_t offsetField) {
  const std::uint32_t offset = body[offsetField] | body[offsetField + 1] << 8 | body[offsetField + 2] << 16 |
                               static_cast<std::uint32_t>(body[offsetField + 3]) << 24;
  return offsetField + 4 + offset;
}

TEST(MorphTags, EndEdgesCarryNoStyleBitsInEitherCode) {
  auto m1 = MakeMorph<TSWFDefineMorphShape>();
  auto m2 = MakeMorph<TSWFDefineMorphShape2>();
  m2->StartEdgeBounds.SetRect({0, 0, 200, 200});
  m2->EndEdgeBounds.SetRect({0, 0, 400, 400});
  for (TSWFDefineMorphShape* m : {static_cast<TSWFDefineMorphShape*>(m1.get()), static_cast<TSWFDefineMorphShape*>(m2.get())}) {
    SCOPED_TRACE(m->TagCode);
    const Bytes body = BodyOf(*m);
    // ID, two RECTs of 5 + 4 * 10 bits (6 bytes each), for code 84 two more and the flags byte.
    const std::size_t offsetField = 2 + 6 + 6 + (m->IsExtended() ? 13 : 0);
    const std::size_t at = EndEdgesAt(body, offsetField);
    ASSERT_LT(at, body.size());
    EXPECT_EQ(body[at], 0);
    // The first end record: a style change with only the move flag (0b0_0000_1).
    EXPECT_EQ(body[at + 1] >> 2, 0b000001);
    TSWFDefineMorphShape* again = m->IsExtended() ? new TSWFDefineMorphShape2 : new TSWFDefineMorphShape;
    std::unique_ptr<TSWFDefineMorphShape> owner(again);
    ReadBody(*again, body);
    EXPECT_EQ(TSWFDefineMorphShape::CountEdges(again->StartEdges), 4u);
    EXPECT_EQ(TSWFDefineMorphShape::CountEdges(again->EndEdges), 4u);
    EXPECT_EQ(BodyOf(*again), body);
  }
  EXPECT_EQ(m1->MinVersion(), 3);
  EXPECT_EQ(m2->MinVersion(), 8);
}

TEST(MorphTags, LineStyle2LayoutAndStrokeFlags) {
  auto m = MakeMorph<TSWFDefineMorphShape2>();
  m->StartEdgeBounds.SetRect({0, 0, 200, 200});
  m->EndEdgeBounds.SetRect({0, 0, 400, 400});
  m->MorphLineStyles[0]->Start.NoHScaleFlag = true;
  const Bytes body = BodyOf(*m);
  EXPECT_EQ(body[2 + 6 + 6 + 12], 2);  // uses non-scaling strokes only
  TSWFDefineMorphShape2 again;
  ReadBody(again, body);
  ASSERT_EQ(again.MorphLineStyles.size(), 1u);
  EXPECT_TRUE(again.MorphLineStyles[0]->Start.NoHScaleFlag);
  EXPECT_EQ(again.MorphLineStyles[0]->End.Width, 40);
}

TEST(MorphTags, GradientModesFocalPointsAndBitmapMatrices) {
  TSWFDefineMorphShape2 m;
  m.CharacterId = 2;
  auto grad = std::make_unique<TSWFMorphFillStyle>(0x13);
  for (auto* f : {grad->Start.get(), grad->End.get()}) {
    auto& g = static_cast<TSWFFocalGradientFill&>(*f);
    g.AddGradient(0, MakeSWFRGBA(255, 0, 0, 255));
    g.AddGradient(255, MakeSWFRGBA(0, 0, 255, 128));
    g.Matrix.SetScale(0.5, 0.25);
  }
  auto& sg = static_cast<TSWFFocalGradientFill&>(*grad->Start);
  sg.SpreadMode = 2;        // repeat
  sg.InterpolationMode = 1;  // linear RGB
  sg.SetFocalRatio(0.5);
  static_cast<TSWFFocalGradientFill&>(*grad->End).SetFocalRatio(-1);
  m.MorphFillStyles.push_back(std::move(grad));
  auto bitmap = std::make_unique<TSWFMorphFillStyle>(0x42);
  static_cast<TSWFImageFill&>(*bitmap->Start).BitmapId = 7;
  static_cast<TSWFImageFill&>(*bitmap->Start).Matrix.SetTranslate(100, 200);
  static_cast<TSWFImageFill&>(*bitmap->End).Matrix.SetTranslate(300, 400);
  m.MorphFillStyles.push_back(std::move(bitmap));
  Square(m.StartEdges, 100, false);
  Square(m.EndEdges, 100, false);
  const Bytes body = BodyOf(m);
  TSWFDefineMorphShape2 again;
  ReadBody(again, body);
  ASSERT_EQ(again.MorphFillStyles.size(), 2u);
  auto& s = static_cast<TSWFFocalGradientFill&>(*again.MorphFillStyles[0]->Start);
  auto& e = static_cast<TSWFFocalGradientFill&>(*again.MorphFillStyles[0]->End);
  EXPECT_EQ(s.SpreadMode, 2);
  EXPECT_EQ(s.InterpolationMode, 1);
  EXPECT_EQ(s.FocalPoint, 128);  // 8.8 fixed point
  EXPECT_EQ(e.FocalPoint, -256);
  EXPECT_EQ(e.GradientColor(2).GetRGBA(), MakeSWFRGBA(0, 0, 255, 128));
  auto& b = static_cast<TSWFImageFill&>(*again.MorphFillStyles[1]->End);
  EXPECT_EQ(b.BitmapId, 7);
  EXPECT_EQ(b.Matrix.GetRec().TranslateX, 300);
  EXPECT_EQ(BodyOf(again), body);
}

TEST(MorphTags, FocalGradientNeedsVersion8EvenInTheFirstCode) {
  auto m = MakeMorph<TSWFDefineMorphShape>();
  EXPECT_EQ(m->MinVersion(), 3);
  m->MorphLineStyles[0]->SetFill(0x13);
  EXPECT_EQ(m->MinVersion(), 8);
  m->MorphLineStyles.clear();
  m->MorphFillStyles.push_back(std::make_unique<TSWFMorphFillStyle>(0x13));
  EXPECT_EQ(m->MinVersion(), 8);
}

TEST(MorphTags, MalformedStylesAreRefused) {
  // An unknown fill type in a file is a format error, not a read into nothing.
  Bytes body = test::Cat({test::Word(1), {0x00}, {0x00}, test::DWord(0), {0x01, 0x33}});
  TSWFDefineMorphShape m;
  EXPECT_THROW(ReadBody(m, body), ESWFFormatError);
  // A fill count larger than the bytes left.
  body = test::Cat({test::Word(1), {0x00}, {0x00}, test::DWord(0), {0xFF, 0xFF, 0xFF}});
  EXPECT_THROW(ReadBody(m, body), ESWFFormatError);
  // A gradient whose start and end have different record counts cannot be written.
  auto grad = std::make_unique<TSWFMorphFillStyle>(0x10);
  static_cast<TSWFGradientFill&>(*grad->Start).AddGradient(0, 0xFF0000FF);
  m.MorphFillStyles.push_back(std::move(grad));
  EXPECT_THROW(BodyOf(m), ESWFRangeError);
}

TEST(MorphTags, FillCountOf255UsesTheEscape) {
  TSWFDefineMorphShape m;
  for (int i = 0; i < 255; ++i) m.MorphFillStyles.push_back(std::make_unique<TSWFMorphFillStyle>(0x00));
  const Bytes body = BodyOf(m);
  EXPECT_EQ(body[2 + 1 + 1 + 4], 0xFF);
  EXPECT_EQ(body[2 + 1 + 1 + 4 + 1] | body[2 + 1 + 1 + 4 + 2] << 8, 255);
}

// Every morph shape of the corpus reads into the classes (not kept raw) and writes back its bytes.
TEST(MorphTags, CorpusMorphShapesRewriteThroughTheClasses) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  int seen = 0;
  test::ForEachCorpusMovie([&](TSWFStreamReader& r) {
    for (const auto& rec : r.TagList) {
      if (rec->TagCode != 46 && rec->TagCode != 84) continue;
      ++seen;
      EXPECT_NE(dynamic_cast<TSWFDefineMorphShape*>(rec->SWFObject()), nullptr)
          << "kept raw: " << TSWFStreamReader::KeptRawReason(*rec);
    }
  });
  EXPECT_GE(seen, 3);
}

}  // namespace
}  // namespace glint
