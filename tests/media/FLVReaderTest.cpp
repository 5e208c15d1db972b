// The FLV reader over files made by ffmpeg, hand-made VP6 and metadata cases, and hostile files.
#include <gtest/gtest.h>

#include <cstring>

#include "MediaTestSupport.h"
#include "media/FLV.h"
#include "media/MediaErrors.h"

namespace glint::test {
namespace {

// Appends the low n bytes of v big-endian, FLV's byte order for sizes and timestamps.
void PutBE(Bytes& b, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Flags 5 announce audio and video, 1 video only; the header is padded to headerSize and followed
// by the first previous-tag-size, 0.
Bytes FLVHeader(std::uint8_t flags = 5, std::uint32_t headerSize = 9) {
  Bytes b = {'F', 'L', 'V', 1, flags};
  PutBE(b, headerSize, 4);
  b.resize(headerSize, 0);
  PutBE(b, 0, 4);
  return b;
}

// Tag layout: type, 24-bit data size, the timestamp's low 24 bits then its top byte, stream id 0,
// the data, then previous-tag-size = data + 11. claimed replaces only the size field, so a tag can
// claim more than it holds.
Bytes FLVTag(std::uint8_t type, std::uint32_t timestamp, const Bytes& data, std::uint32_t claimed = UINT32_MAX) {
  Bytes b = {type};
  PutBE(b, claimed == UINT32_MAX ? static_cast<std::uint32_t>(data.size()) : claimed, 3);
  PutBE(b, timestamp & 0xFFFFFF, 3);
  b.push_back(static_cast<std::uint8_t>(timestamp >> 24));
  PutBE(b, 0, 3);
  b.insert(b.end(), data.begin(), data.end());
  PutBE(b, static_cast<std::uint32_t>(data.size() + 11), 4);
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A Sorenson H.263 key frame header: picture start code, version 0, temporal reference 0, then the
// size code and, for codes 0 and 1, the width and height in 8 or 16 bits.
Bytes H263Frame(int sizeCode, std::uint32_t w = 0, std::uint32_t h = 0) {
  std::vector<bool> bits;
  auto put = [&](std::uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
  };
  put(1, 17);
  put(0, 5);
  put(0, 8);
  put(static_cast<std::uint32_t>(sizeCode), 3);
  if (sizeCode == 0) { put(w, 8); put(h, 8); }
  if (sizeCode == 1) { put(w, 16); put(h, 16); }
  Bytes b = {0x12};  // key frame, codec 2
  // The body is a fixed 16 bytes after the flag byte; the longest header, size code 1, needs 17 +
  // 5 + 8 + 3 + 32 = 65 bits, which is 9 bytes.
  b.resize(1 + 16, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) b[1 + i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  return b;
}

// onMetaData as an ECMA array of (name, AMF0 value bytes).
Bytes MetaData(std::initializer_list<std::pair<std::string, Bytes>> items) {
  // AMF0 string marker 2 with the 10-byte name, then ECMA array marker 8 and a 32-bit item count.
  Bytes b = {2};
  PutBE(b, 10, 2);
  for (char c : std::string("onMetaData")) b.push_back(static_cast<std::uint8_t>(c));
  b.push_back(8);
  PutBE(b, static_cast<std::uint32_t>(items.size()), 4);
  for (const auto& [name, value] : items) {
    PutBE(b, static_cast<std::uint32_t>(name.size()), 2);
    b.insert(b.end(), name.begin(), name.end());
    b.insert(b.end(), value.begin(), value.end());
  }
  // An empty name (two zero bytes) followed by object-end marker 9 closes the array.
  PutBE(b, 9, 3);
  return b;
}

// AMF0 number: marker 0, then the double's eight bytes big-endian, taken from the host bit pattern
// by memcpy.
Bytes Number(double v) {
  Bytes b = {0};
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  PutBE(b, static_cast<std::uint32_t>(bits >> 32), 4);
  PutBE(b, static_cast<std::uint32_t>(bits), 4);
  return b;
}

struct FfmpegCase {
  const char* name;
  const char* args;
  std::uint8_t codec;
  std::uint16_t width, height;
  std::uint8_t audioFormat;  // 0: no audio kept
};

TEST(FLVReader, ReadsFfmpegFiles) {
  GLINT_NEED_TOOLS("ffmpeg", "ffprobe");
  const FfmpegCase cases[] = {
      {"h263-qvga", "-f lavfi -i testsrc=size=320x240:rate=12:duration=1 -c:v flv1", 2, 320, 240, 0},
      {"h263-8bit-size", "-f lavfi -i testsrc=size=200x150:rate=10:duration=1 -c:v flv1", 2, 200, 150, 0},
      {"h263-16bit-size", "-f lavfi -i testsrc=size=400x304:rate=10:duration=1 -c:v flv1", 2, 400, 304, 0},
      {"screen", "-f lavfi -i testsrc=size=160x120:rate=8:duration=1 -c:v flashsv", 3, 160, 120, 0},
      {"screen2", "-f lavfi -i testsrc=size=96x64:rate=8:duration=1 -c:v flashsv2", 6, 96, 64, 0},
      {"h263-mp3", "-f lavfi -i testsrc=size=176x144:rate=12:duration=2 -f lavfi -i sine=f=440:r=22050:d=2 "
                   "-c:v flv1 -c:a libmp3lame -ar 22050 -shortest", 2, 176, 144, 2},
      {"h263-nellymoser", "-f lavfi -i testsrc=size=176x144:rate=12:duration=1 -f lavfi -i sine=f=440:r=22050:d=1 "
                          "-c:v flv1 -c:a nellymoser -ar 22050 -shortest", 2, 176, 144, 6},
      {"h263-adpcm", "-f lavfi -i testsrc=size=176x144:rate=12:duration=1 -f lavfi -i sine=f=440:r=22050:d=1 "
                     "-c:v flv1 -c:a adpcm_swf -ar 22050 -shortest", 2, 176, 144, 0},
  };
  for (const FfmpegCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeMedia(std::string(c.name) + ".flv", std::string("ffmpeg -v error ") + c.args + " -y -f flv {out}");
    ASSERT_FALSE(path.empty());
    TFLVData flv(path);
    auto video = Probe(path, "v:0");
    EXPECT_EQ(flv.CodecID, c.codec);
    EXPECT_EQ(flv.Width, c.width);
    EXPECT_EQ(flv.Height, c.height);
    // The reader's frame count must equal ffprobe's packet count for the video stream.
    EXPECT_EQ(std::to_string(flv.FrameCount()), video["nb_read_packets"]);
    EXPECT_TRUE(flv.HasVideo);
    ASSERT_NE(flv.MetaItem("framerate"), nullptr);
    // The frame rate is expected as the metadata rate times 256; looking it up as both framerate
    // and FrameRate expects the look-up to ignore case.
    EXPECT_EQ(flv.FrameRate, static_cast<std::uint16_t>(flv.MetaItem("FrameRate")->Number * 256));
    EXPECT_EQ(flv.AudioHeader.Format(), c.audioFormat);
    if (c.audioFormat == 0) {
      EXPECT_EQ(flv.AudioFrameCount(), 0u);
    } else {
      auto audio = Probe(path, "a:0");
      EXPECT_EQ(std::to_string(flv.AudioFrameCount()), audio["nb_read_packets"]);
    }
    if (c.audioFormat == kFLVSoundMP3) {
      ASSERT_TRUE(flv.MP3);
      EXPECT_EQ(flv.MP3->SampleRate(), 22050u);
      // MPEG-2 layer III frames at 22050 Hz carry 576 samples each.
      EXPECT_EQ(flv.MP3->SamplesPerFrame(), 576);
      EXPECT_NEAR(flv.MP3->Duration(), 2.0, 0.1);
    }
    // ADPCM (sound format 1) is expected to be dropped with a warning, which is why this case
    // expects audio format 0.
    if (std::string(c.name) == "h263-adpcm") {
      ASSERT_FALSE(flv.Warnings.empty());
      EXPECT_NE(flv.Warnings.front().find("sound format 1 is not carried over"), std::string::npos);
    }
  }
}

TEST(FLVReader, PictureSizesOfVP6AndMetadata) {
  // VP6 key frame: adjustment byte (2 columns and 4 rows cut), then the frame header with the
  // macroblock rows and columns; VP6 with alpha puts a 3-byte alpha offset in front.
  const Bytes vp6 = {0x14, 0x24, 0x00, 0x46, 8, 10, 8, 10};
  // Width and height are the macroblock counts times 16 less the cut: the first case's 10 columns
  // and 8 rows give 160 - 2 = 158 by 128 - 4 = 124; here 6 and 5 with no cut give 96 by 80.
  const Bytes vp6WithOffset = {0x14, 0x00, 0x01, 0x40, 0, 0, 5, 6, 5, 6};
  // Codec 5 with alpha: adjustment 0, the 3-byte offset, then 3 rows and 4 columns, giving 64 by
  // 48.
  const Bytes vp6a = {0x15, 0x00, 0, 0, 9, 0x00, 0x46, 3, 4, 3, 4};
  // An AMF0 date: marker 11, an eight-byte time and a two-byte zone, all of which must be skipped
  // to reach the keys after it.
  const Bytes date = {11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The first case has no metadata, so its 25 * 256 rate can come only from tags 40 ms apart; the
  // others have one frame and expect 0 unless metadata gives a rate.
  const struct { const char* name; Bytes file; std::uint16_t w, h; std::uint16_t frameRate; } cases[] = {
      {"vp6 header", Join({FLVHeader(1), FLVTag(9, 0, vp6), FLVTag(9, 40, vp6), FLVTag(9, 80, vp6)}), 158, 124, 25 * 256},
      {"vp6 with coefficient offset", Join({FLVHeader(1), FLVTag(9, 0, vp6WithOffset)}), 96, 80, 0},
      {"vp6 alpha", Join({FLVHeader(1), FLVTag(9, 0, vp6a)}), 64, 48, 0},
      {"vp6 metadata wins", Join({FLVHeader(1), FLVTag(18, 0, MetaData({{"width", Number(640)}, {"height", Number(480)}})), FLVTag(9, 0, vp6)}),
       640, 480, 0},
      {"keys after a date are read",
       Join({FLVHeader(1), FLVTag(18, 0, MetaData({{"metadatadate", date}, {"width", Number(320)}, {"height", Number(200)}, {"framerate", Number(15)}})),
             FLVTag(9, 0, vp6)}),
       320, 200, 15 * 256},
      {"h263 size code 3", Join({FLVHeader(1), FLVTag(9, 0, H263Frame(3))}), 176, 144, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFLVData flv;
    flv.LoadFromBytes(c.file);
    EXPECT_EQ(flv.Width, c.w);
    EXPECT_EQ(flv.Height, c.h);
    EXPECT_EQ(flv.FrameRate, c.frameRate);
  }
}

TEST(FLVReader, HostileFiles) {
  // Size code 5 is a fixed picture size, so the frame carries no width or height fields.
  const Bytes frame = H263Frame(5);
  Bytes pastEnd = Join({FLVHeader(1), FLVTag(9, 0, frame), FLVTag(9, 100, frame, 5000)});
  // The second tag claims 5000 bytes but holds 17, and removing the final previous-tag-size leaves
  // the file ending inside that tag; both frames are still expected.
  pastEnd.resize(pastEnd.size() - 4);
  struct Row {
    const char* name;
    Bytes file;
    const char* error;
    std::size_t frames;
    const char* warning;
  };
  // Rows with an error must throw EMediaFormatError containing it; rows without one must load,
  // keep the given number of frames and give a first warning containing the text.
  const Row rows[] = {
      {"tag size past the end", pastEnd, nullptr, 2, "runs past the end of the file"},
      {"timestamps backwards", Join({FLVHeader(1), FLVTag(9, 500, frame), FLVTag(9, 100, frame)}), nullptr, 2, "goes back from 500 to 100"},
      {"empty video tag", Join({FLVHeader(1), FLVTag(9, 0, {}), FLVTag(9, 0, frame)}), nullptr, 1, "empty tag"},
      {"cut tag header", Join({FLVHeader(1), FLVTag(9, 0, frame), Bytes{9, 0, 0}}), nullptr, 1, "cut tag header"},
      {"video size 0", Join({FLVHeader(1), FLVTag(9, 0, H263Frame(0, 0, 0))}), "picture size 0 x 0", 0, nullptr},
      {"video size 65535", Join({FLVHeader(1), FLVTag(9, 0, H263Frame(1, 65535, 65535))}), "picture size 65535 x 65535", 0, nullptr},
      {"no start code", Join({FLVHeader(1), FLVTag(9, 0, Bytes(12, 0x12))}), "no picture start code", 0, nullptr},
      {"AVC", Join({FLVHeader(1), FLVTag(9, 0, {0x17, 0, 0, 0, 0})}), "codec 7 (AVC)", 0, nullptr},
      {"header size below 9", Bytes{'F', 'L', 'V', 1, 1, 0, 0, 0, 5, 0, 0, 0, 0}, "header size 5", 0, nullptr},
      {"not FLV", Bytes{'F', 'W', 'S', 8, 0, 0, 0, 0, 0}, "no 'FLV' signature", 0, nullptr},
      {"version 2", Bytes{'F', 'L', 'V', 2, 1, 0, 0, 0, 9}, "version 2", 0, nullptr},
      {"nothing in it", FLVHeader(5), "no video and no usable audio", 0, nullptr},
      {"metadata count past the tag", Join({FLVHeader(1), FLVTag(18, 0, {2, 0, 10, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a', 8, 0xFF, 0xFF, 0xFF, 0xFF, 0, 5, 'w'}),
                                            FLVTag(9, 0, frame)}), nullptr, 1, "metadata is cut short"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TFLVData flv;
    if (r.error) {
      try {
        flv.LoadFromBytes(r.file);
        ADD_FAILURE() << "no error";
      } catch (const EMediaFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << e.what();
      }
      continue;
    }
    flv.LoadFromBytes(r.file);
    EXPECT_EQ(flv.FrameCount(), r.frames);
    // Every kept frame, a truncated one included, must lie inside the file's bytes.
    for (const TVFrame& f : flv.VideoFrames) EXPECT_LE(std::size_t{f.Position} + f.Size, r.file.size());
    ASSERT_FALSE(flv.Warnings.empty());
    EXPECT_NE(flv.Warnings.front().find(r.warning), std::string::npos) << flv.Warnings.front();
  }
}

TEST(FLVReader, FramesOutOfRangeAreErrorsNotCrashes) {
  TFLVData flv;
  flv.LoadFromBytes(Join({FLVHeader(1), FLVTag(9, 0, H263Frame(5))}));
  // Index 1 is one past the only video frame, and the file has no audio frames at all.
  EXPECT_THROW(flv.VideoFrame(1), std::out_of_range);
  EXPECT_THROW(flv.AudioFrame(0), std::out_of_range);
  EXPECT_NO_THROW(flv.VideoFrame(0));
}

}  // namespace
}  // namespace glint::test
