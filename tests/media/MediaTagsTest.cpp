// Sound and video tags: each row written, compared with its bytes, read back, written again and
// copied; and the faults of the older layouts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "swf/core/BitsEngine.h"
#include "swf/tags/SoundTags.h"
#include "swf/tags/TagTable.h"
#include "swf/tags/VideoTags.h"

namespace glint {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One tag case: the MinVersion the tag must report, a factory that builds it, and the exact body
// bytes WriteTagBody must produce.
struct Row {
  const char* name;
  std::uint8_t minVersion;
  std::function<std::unique_ptr<TSWFObject>()> make;
  Bytes body;
};

// Writes the tag body alone, without its tag header. FlushLastByte emits a partly filled last
// byte, so bit-packed fields appear in the result.
Bytes Body(TSWFObject& tag) {
  TMemoryStream s;
  TBitsEngine be(s);
  tag.WriteTagBody(be);
  be.FlushLastByte(true);
  return s.Bytes();
}

// Reads a body into a fresh tag for code, limited to the body's size. Stream blocks get their
// compression first because their layout depends on it: compression 2 reads a sample count and a
// seek before the data.
std::unique_ptr<TSWFObject> Read(std::uint16_t code, const Bytes& body, std::uint8_t compression = 0) {
  auto tag = CreateTagObject(code);
  if (auto* block = dynamic_cast<TSWFSoundStreamBlock*>(tag.get())) block->StreamSoundCompression = compression;
  TMemoryStream s(body);
  TBitsEngine be(s);
  TReadLimitScope limit(be, body.size());
  tag->ReadFromStream(be);
  return tag;
}

// Built once on first call. FieldsReadBack picks rows 1, 5 and 14 by position, so inserting a row
// before them shifts what that test reads.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {"DefineSound ADPCM", 1, [] {
         auto t = std::make_unique<TSWFDefineSound>();
         t->SoundId = 3; t->SoundFormat = 1; t->SoundRate = 2; t->SoundSize = true; t->SoundType = false;
         t->SoundSampleCount = 0x10000; t->Data = {9, 8};
         return t;
       }, {3, 0, 0b0001'10'1'0, 0, 0, 1, 0, 9, 8}},
      {"DefineSound MP3 with seek", 4, [] {
         auto t = std::make_unique<TSWFDefineSound>();
         t->SoundId = 1; t->SoundFormat = 2; t->SoundRate = 3; t->SoundSize = true; t->SoundType = true;
         t->SoundSampleCount = 1152; t->SeekSamples = 0x0102; t->Data = {0xFF, 0xFB};
         // The MP3 form adds a signed 16-bit seek after the count: 1152 = 0x0480 gives 0x80, 4,
         // and 0x0102 gives 2, 1.
         return t;
       }, {1, 0, 0b0010'11'1'1, 0x80, 4, 0, 0, 2, 1, 0xFF, 0xFB}},
      {"DefineSound PCM little-endian", 4, [] {
         auto t = std::make_unique<TSWFDefineSound>();
         t->SoundId = 2; t->SoundFormat = 3; t->SoundRate = 1; t->SoundSize = true;
         t->SoundSampleCount = 1;
         return t;
       }, {2, 0, 0b0011'01'1'0, 1, 0, 0, 0}},
      {"DefineSound Nellymoser", 6, [] {
         auto t = std::make_unique<TSWFDefineSound>();
         t->SoundId = 2; t->SoundFormat = 6;
         return t;
       }, {2, 0, 0b0110'00'0'0, 0, 0, 0, 0}},
      {"StartSound plain", 1, [] {
         auto t = std::make_unique<TSWFStartSound>();
         t->SoundId = 7;
         return t;
       }, {7, 0, 0}},
      {"StartSound every field", 1, [] {
         auto t = std::make_unique<TSWFStartSound>();
         t->SoundId = 7; t->SyncStop = true; t->SyncNoMultiple = true;
         t->SetInPoint(0x01020304); t->SetOutPoint(0x0A0B0C0D); t->SetLoopCount(5);
         t->AddEnvelope(44100, 0x8000, 0x4000);
         t->AddEnvelope(0, 1, 2);
         return t;
       }, {7, 0, 0b00'1'1'1'1'1'1, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 5, 0, 2,
           0x44, 0xAC, 0, 0, 0, 0x80, 0, 0x40, 0, 0, 0, 0, 1, 0, 2, 0}},
      {"StartSound stop only", 1, [] {
         auto t = std::make_unique<TSWFStartSound>();
         t->SoundId = 1; t->SyncStop = true;
         return t;
       }, {1, 0, 0b00'1'0'0'0'0'0}},
      {"StartSound loops only", 1, [] {
         auto t = std::make_unique<TSWFStartSound>();
         t->SoundId = 1; t->SetLoopCount(3);
         return t;
       }, {1, 0, 0b00'0'0'0'1'0'0, 3, 0}},
      {"SoundStreamHead ADPCM", 1, [] {
         auto t = std::make_unique<TSWFSoundStreamHead>();
         t->PlaybackSoundRate = 2; t->PlaybackSoundSize = true; t->PlaybackSoundType = false;
         t->StreamSoundCompression = 1; t->StreamSoundRate = 2; t->StreamSoundSize = true; t->StreamSoundType = false;
         t->StreamSoundSampleCount = 1838;
         return t;
       }, {0b0000'10'1'0, 0b0001'10'1'0, 0x2E, 0x07}},
      {"SoundStreamHead MP3 with latency", 4, [] {
         auto t = std::make_unique<TSWFSoundStreamHead>();
         t->PlaybackSoundRate = 3; t->PlaybackSoundSize = true; t->PlaybackSoundType = true;
         t->StreamSoundCompression = 2; t->StreamSoundRate = 3; t->StreamSoundSize = true; t->StreamSoundType = true;
         t->StreamSoundSampleCount = 3675; t->LatencySeek = -3;
         return t;
       }, {0b0000'11'1'1, 0b0010'11'1'1, 0x5B, 0x0E, 0xFD, 0xFF}},
      {"SoundStreamHead2 PCM", 3, [] {
         auto t = std::make_unique<TSWFSoundStreamHead2>();
         t->StreamSoundSampleCount = 459;
         return t;
       }, {0, 0, 0xCB, 0x01}},
      {"SoundStreamHead2 Nellymoser", 6, [] {
         auto t = std::make_unique<TSWFSoundStreamHead2>();
         t->StreamSoundCompression = 6; t->StreamSoundRate = 2;
         return t;
       }, {0, 0b0110'10'0'0, 0, 0}},
      {"SoundStreamBlock raw", 1, [] {
         auto t = std::make_unique<TSWFSoundStreamBlock>();
         t->Data = {1, 2, 3};
         return t;
       }, {1, 2, 3}},
      {"DefineVideoStream H.263", 6, [] {
         auto t = std::make_unique<TSWFDefineVideoStream>();
         t->CharacterId = 4; t->NumFrames = 300; t->Width = 320; t->Height = 240; t->CodecID = 2;
         // Id, frame count 300 = 0x012C, width 320 = 0x0140, height 240 = 0x00F0, flags, codec.
         return t;
       }, {4, 0, 0x2C, 1, 0x40, 1, 0xF0, 0, 0, 2}},
      {"DefineVideoStream screen, deblocking 5, smoothing", 7, [] {
         auto t = std::make_unique<TSWFDefineVideoStream>();
         t->CharacterId = 1; t->NumFrames = 1; t->Width = 16; t->Height = 16; t->CodecID = 3;
         t->VideoFlagsDeblocking = 5; t->VideoFlagsSmoothing = true;
         // Deblocking takes 3 bits above the smoothing bit: 5 is 101, then smoothing 1.
         return t;
       }, {1, 0, 1, 0, 16, 0, 16, 0, 0b0000'101'1, 3}},
      {"DefineVideoStream VP6", 8, [] {
         auto t = std::make_unique<TSWFDefineVideoStream>();
         t->CharacterId = 1; t->CodecID = 4; t->VideoFlagsDeblocking = 4;
         return t;
       }, {1, 0, 0, 0, 0, 0, 0, 0, 0b0000'100'0, 4}},
      {"VideoFrame", 6, [] {
         auto t = std::make_unique<TSWFVideoFrame>();
         t->StreamID = 4; t->FrameNum = 0x0102; t->Data = {0, 0, 0x84};
         return t;
       }, {4, 0, 2, 1, 0, 0, 0x84}},
  };
  return rows;
}

// Each row must write its bytes, read back and rewrite the same bytes with the same MinVersion,
// and give the same bytes again after Assign into a fresh tag.
TEST(MediaTags, WriteReadWriteAndCopyEveryRow) {
  for (const Row& r : Rows()) {
    SCOPED_TRACE(r.name);
    auto tag = r.make();
    EXPECT_EQ(tag->MinVersion(), r.minVersion);
    EXPECT_EQ(Body(*tag), r.body);
    auto back = Read(tag->TagCode, r.body);
    EXPECT_EQ(Body(*back), r.body);
    EXPECT_EQ(back->MinVersion(), r.minVersion);
    auto copy = CreateTagObject(tag->TagCode);
    copy->Assign(*tag);
    EXPECT_EQ(Body(*copy), r.body);
  }
}

TEST(MediaTags, FieldsReadBack) {
  auto sound = Read(14, Rows()[1].body);
  auto& s = dynamic_cast<TSWFDefineSound&>(*sound);
  EXPECT_EQ(s.SoundFormat, 2);
  EXPECT_EQ(s.SoundRate, 3);
  EXPECT_EQ(s.SeekSamples, 0x0102);
  EXPECT_EQ(s.SoundSampleCount, 1152u);
  EXPECT_EQ(s.Data, (Bytes{0xFF, 0xFB}));

  auto start = Read(15, Rows()[5].body);
  auto& st = dynamic_cast<TSWFStartSound&>(*start);
  EXPECT_EQ(st.InPoint, 0x01020304u);
  EXPECT_EQ(st.OutPoint, 0x0A0B0C0Du);
  EXPECT_EQ(st.LoopCount, 5);
  ASSERT_EQ(st.Envelopes.size(), 2u);
  EXPECT_EQ(st.Envelopes[0], (TSWFSoundEnvelope{44100, 0x8000, 0x4000}));

  // Deblocking takes 3 bits: levels 4 and 5 survive a read and a write.
  auto video = Read(60, Rows()[14].body);
  EXPECT_EQ(dynamic_cast<TSWFDefineVideoStream&>(*video).VideoFlagsDeblocking, 5);
  EXPECT_TRUE(dynamic_cast<TSWFDefineVideoStream&>(*video).VideoFlagsSmoothing);

  // An MP3 block made by the writer starts with its sample count and seek.
  auto block = Read(19, {0x80, 4, 0xF0, 0xFF, 0xFF, 0xFB}, 2);
  auto& b = dynamic_cast<TSWFSoundStreamBlock&>(*block);
  // 0x80, 4 is 0x0480 = 1152, and 0xF0, 0xFF read as signed 16 bits is -16.
  EXPECT_EQ(b.SampleCount, 1152);
  EXPECT_EQ(b.SeekSamples, -16);
  EXPECT_EQ(b.Data, (Bytes{0xFF, 0xFB}));
}

TEST(MediaTags, EdgeCasesOfTheSoundInfo) {
  // An envelope flag with no points is written as no envelope.
  TSWFStartSound t;
  t.SoundId = 1;
  t.HasEnvelope = true;
  EXPECT_EQ(Body(t), (Bytes{1, 0, 0}));
  // Setting a value of 0 clears its flag.
  t.SetLoopCount(4);
  t.SetLoopCount(0);
  EXPECT_FALSE(t.HasLoops);
  // More envelope points than the count byte holds is an error, not a wrapped count.
  for (int i = 0; i < 256; ++i) t.AddEnvelope(i, 0, 0);
  EXPECT_THROW(Body(t), ESWFRangeError);
}

TEST(MediaTags, TruncatedBodiesAreFormatErrors) {
  // Each body stops short of a field its own flags or layout require. For example, the
  // DefineVideoStream body has 9 of its 10 bytes, and the VideoFrame body lacks its frame number.
  const struct { std::uint16_t code; Bytes body; } cases[] = {
      {14, {1, 0, 0x2F, 0, 0, 0}},                  // DefineSound without its sample count
      {14, {1, 0, 0x2F, 0, 0, 0, 0, 1}},            // MP3 without its seek word
      {15, {1, 0, 0x08, 3, 0, 0, 0, 0}},            // three envelope points, one half there
      {15, {1, 0, 0x01, 1, 2}},                     // in point cut
      {18, {0, 0x20}},
      {60, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {61, {1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_THROW(Read(c.code, c.body), ESWFFormatError);
  }
}

}  // namespace
}  // namespace glint
