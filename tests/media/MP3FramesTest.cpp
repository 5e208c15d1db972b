// MP3 frame walking against ffprobe over files made by lame, and hostile MPEG streams.
#include <gtest/gtest.h>

#include <cmath>

#include "MediaTestSupport.h"
#include "media/MPEGaudio.h"
#include "media/MediaErrors.h"
#include "media/SoundReader.h"
#include "platform/Streams.h"

namespace glint::test {
namespace {

// One lame configuration and what the analyser must report for the file it makes. sox synthesises
// at sourceRate, lame resamples to rate (see Kilohertz), and the remaining fields are the expected
// frame size, Info frame and tags.
struct LameCase {
  const char* name;
  int sourceRate;
  int channels;
  const char* lameArgs;
  std::uint32_t rate;       // expected sample rate
  std::uint16_t samplesPerFrame;
  bool vbrHeader;           // an Xing/Info frame first (lame leaves it out when a frame is too small for it)
  // Which tags lame was asked to write; when id3v1 is set the test also checks the title read from
  // it.
  bool id3v2, id3v1;
};

// The rows cover MPEG-1 rates (1152 samples a frame) and MPEG-2 and 2.5 rates (576), CBR and VBR,
// mono and stereo, and each tag layout. With "-t" no Info frame is written, so vbrHeader is false
// there.
const LameCase kLameCases[] = {
    {"cbr128-44k-stereo", 44100, 2, "-b 128", 44100, 1152, true, false, false},
    {"cbr64-44k-mono", 44100, 1, "-b 64 -m m", 44100, 1152, true, false, false},
    {"vbr-44k-stereo", 44100, 2, "-V 4", 44100, 1152, true, false, false},
    {"cbr-48k", 48000, 2, "-b 160", 48000, 1152, true, false, false},
    {"cbr-32k-mono", 32000, 1, "-b 48 -m m", 32000, 1152, true, false, false},
    {"mpeg2-22k", 22050, 2, "-b 64", 22050, 576, true, false, false},
    {"mpeg2-24k-vbr", 24000, 1, "-V 6 -m m", 24000, 576, true, false, false},
    {"mpeg2-16k", 16000, 1, "-b 32 -m m", 16000, 576, false, false, false},
    {"mpeg25-11k", 11025, 1, "-b 16 -m m", 11025, 576, false, false, false},
    {"mpeg25-8k", 8000, 1, "-b 8 -m m", 8000, 576, false, false, false},
    {"mpeg25-12k-stereo", 12000, 2, "-b 24", 12000, 576, false, false, false},
    {"no-info-frame", 44100, 2, "-b 128 -t", 44100, 1152, false, false, false},
    {"id3v2", 44100, 2, "-b 96 --id3v2-only --tt Title --ta Artist", 44100, 1152, true, true, false},
    {"id3v1", 44100, 2, "-b 96 --id3v1-only --tt Title --ta Artist", 44100, 1152, true, false, true},
    {"both-id3-vbr", 22050, 2, "-V 2 --add-id3v2 --tt Title --ta Artist", 22050, 576, true, true, true},
};

// Formats a rate in kHz the way lame's --resample takes it, with no trailing zeros: 48000 gives
// "48", 44100 gives "44.1", 22050 gives "22.05".
std::string Kilohertz(std::uint32_t rate) {
  std::string s = std::to_string(rate / 1000);
  if (rate % 1000) {
    // Adding 1000 keeps the leading zeros of the remainder. For 22050: 50 + 1000 = 1050, substr(1)
    // gives "050", and stripping trailing zeros leaves "05".
    std::string fraction = std::to_string(rate % 1000 + 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    s += "." + fraction;
  }
  return s;
}

// Builds a shell pipeline: sox writes a 300 to 3000 Hz sweep as 16-bit WAV to stdout, and lame
// resamples and encodes it with the row's arguments. The file name comes from the case name, so
// each row gets its own file.
std::string LameFile(const LameCase& c, double seconds = 2.5) {
  const std::string cmd = "sox -n -r " + std::to_string(c.sourceRate) + " -c " + std::to_string(c.channels) +
                          " -b 16 -t wav - synth " + std::to_string(seconds) +
                          " sine 300-3000 | lame --quiet --noreplaygain --resample " + Kilohertz(c.rate) + " " + c.lameArgs + " - {out}";
  return MakeMedia(std::string(c.name) + ".mp3", cmd);
}

// For each lame case, rate, channels and frame count must agree with ffprobe, and samples per
// frame, the Info frame and the tags must agree with the row.
TEST(MP3Frames, AgreesWithFfprobeOverLameFiles) {
  GLINT_NEED_TOOLS("sox", "lame", "ffprobe");
  for (const LameCase& c : kLameCases) {
    SCOPED_TRACE(c.name);
    const std::string path = LameFile(c);
    ASSERT_FALSE(path.empty());
    TMPEGaudio mp3;
    const Bytes bytes = ReadWholeFile(path);
    mp3.Analyse(bytes);
    auto probe = Probe(path);
    EXPECT_EQ(mp3.SampleRate(), c.rate);
    EXPECT_EQ(std::to_string(mp3.SampleRate()), probe["sample_rate"]);
    EXPECT_EQ(std::to_string(mp3.Channels()), probe["channels"]);
    EXPECT_EQ(mp3.Channels(), c.channels);
    EXPECT_EQ(mp3.SamplesPerFrame(), c.samplesPerFrame);
    EXPECT_EQ(std::to_string(mp3.FrameCount()), probe["nb_read_packets"]);
    EXPECT_EQ(mp3.VBR.Present, c.vbrHeader);
    // A VBR frame count of 0 means the header had no frames field (see
    // XingFlagsSayWhichFieldsArePresent), so only a nonzero count is compared.
    if (mp3.VBR.Present && mp3.VBR.Frames) {
      EXPECT_EQ(mp3.VBR.Frames, mp3.FrameCount());
    }
    EXPECT_EQ(mp3.ID3v2.Present, c.id3v2);
    EXPECT_EQ(mp3.ID3v1.Present, c.id3v1);
    if (c.id3v1) {
      EXPECT_EQ(mp3.ID3v1.Title, "Title");
    }
    // ffprobe leaves out the encoder's delay and padding that the Info frame records, which
    // together stay below two frames.
    const double probed = std::stod(probe["duration"]);
    // One frame in seconds: 1152 / 44100 is about 26.1 ms, so at 44.1 kHz the tolerance is about
    // 52 ms.
    const double frame = static_cast<double>(c.samplesPerFrame) / c.rate;
    EXPECT_LE(std::fabs(mp3.Duration() - probed), 2 * frame) << "ours " << mp3.Duration() << " ffprobe " << probed;
    // gtest evaluates the streamed message only on failure, so front() is called only when
    // Warnings is not empty.
    EXPECT_TRUE(mp3.Warnings.empty()) << mp3.Warnings.front();
    // The frames tile the audio exactly.
    std::uint32_t expect = mp3.DataOffset;
    for (const TMPEGFrame& f : mp3.Frames) {
      ASSERT_EQ(f.Position, expect);
      expect += f.Length;
    }
    EXPECT_EQ(expect, mp3.DataOffset + mp3.DataSize);
  }
}

// A tiny MPEG-1 layer III stream of `frames` silent 128 kbit/s frames at 44.1 kHz (417 bytes each,
// no padding), each starting with its header.
Bytes SilentFrames(int frames, std::uint8_t third = 0x90, std::uint8_t fourth = 0x44) {
  // Every byte after the four-byte header stays zero. The default third and fourth bytes decode as
  // 128 kbit/s, 44.1 kHz, unpadded, 417 bytes (first row of HeaderFieldsAndLengths). Callers
  // change the third byte to make invalid headers.
  Bytes out;
  for (int i = 0; i < frames; ++i) {
    Bytes frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = third;
    frame[3] = fourth;
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

TEST(MP3Frames, HeaderFieldsAndLengths) {
  struct Row {
    std::uint8_t b1, b2;
    std::uint8_t version, layer;
    std::uint32_t bitRate, rate, length;
    std::uint16_t samples;
  };
  const Row rows[] = {
      {0xFB, 0x90, 3, 3, 128000, 44100, 417, 1152},  // MPEG-1 layer III
      {0xFB, 0x92, 3, 3, 128000, 44100, 418, 1152},  // padded
      {0xF3, 0x90, 2, 3, 80000, 22050, 261, 576},    // MPEG-2 layer III: 72 x 80000 / 22050
      {0xE3, 0x40, 0, 3, 32000, 11025, 208, 576},    // MPEG-2.5
      {0xFD, 0x90, 3, 2, 160000, 44100, 522, 1152},  // MPEG-1 layer II
      {0xF5, 0x90, 2, 2, 80000, 22050, 522, 1152},   // MPEG-2 layer II: 144 x, not 72 x
      {0xFF, 0x90, 3, 1, 288000, 44100, 312, 384},   // MPEG-1 layer I: (12 x 288000 / 44100) x 4
      {0xF7, 0x90, 2, 1, 144000, 22050, 312, 384},   // MPEG-2 layer I: 4-byte slots, 12 x
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << int(r.b1) << " " << int(r.b2));
    // Only bytes 1 and 2 vary between rows; the sync byte and the fourth byte are the same for all
    // of them.
    const std::uint8_t h[4] = {0xFF, r.b1, r.b2, 0x44};
    TMPEGFrameHeader header;
    // ASSERT stops this row if the header is not kValid, so its fields are never compared.
    ASSERT_EQ(DecodeMPEGHeader(h, header), TMPEGHeaderStatus::kValid);
    EXPECT_EQ(header.Version, r.version);
    EXPECT_EQ(header.Layer, r.layer);
    EXPECT_EQ(header.BitRate, r.bitRate);
    EXPECT_EQ(header.SampleRate, r.rate);
    EXPECT_EQ(header.FrameLength, r.length);
    EXPECT_EQ(header.SamplesPerFrame, r.samples);
  }
}

// Each row either expects EMediaFormatError with a message containing `error`, or expects a result
// with a frame count and, optionally, text found in the first warning.
TEST(MP3Frames, HostileStreams) {
  const Bytes good = SilentFrames(6);
  // b is taken by value, so each call returns a modified copy and `good` stays intact for the
  // other rows.
  auto with = [](Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), bytes);
    return b;
  };
  struct Row {
    const char* name;
    Bytes bytes;
    const char* error;    // expected error text, or null for a result
    std::uint32_t frames; // frames found when no error
    const char* warning;  // expected warning text, or null
  };
  // Six 417-byte frames minus 100 bytes is 2402 bytes: five whole frames and 317 bytes of the
  // sixth, hence 5 frames and a truncation warning.
  Bytes truncated(good.begin(), good.end() - 100);
  // A third byte of 0x9C sets the sample-rate bits to the reserved value 11. A third byte of 0x00
  // sets bitrate index 0, which is free format.
  Bytes reservedRate = SilentFrames(4, 0x9C);
  Bytes freeFormat = SilentFrames(4, 0x00);
  // An ID3v2 header whose synchsafe size (0x7F << 7 | 0x7F = 16383 bytes) reaches far past the 10
  // bytes present.
  Bytes id3Past = {'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F};
  const Row rows[] = {
      {"clean", good, nullptr, 6, nullptr},
      {"garbage between frames", with(good, 417 * 3, {1, 2, 3, 0xFF, 0xFB, 9}), nullptr, 6, "bytes of garbage at offset 1251"},
      {"junk before the first frame", with(good, 0, {0, 0xFF, 0x12, 7}), nullptr, 6, "before the first frame"},
      {"truncated last frame", truncated, nullptr, 5, "is truncated"},
      {"reserved sample rate", reservedRate, "reserved sample rate", 0, nullptr},
      {"free format", freeFormat, "free-format", 0, nullptr},
      {"no frame at all", Bytes(5000, 0x55), "no frame found", 0, nullptr},
      {"empty", Bytes{}, "no frame found", 0, nullptr},
      {"ID3v2 past the end", id3Past, "ID3v2 tag claims", 0, nullptr},
  };
  // An error row that returns normally is flagged by ADD_FAILURE. An exception of any other type
  // escapes the loop and fails the test.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TMPEGaudio mp3;
    if (r.error) {
      try {
        mp3.Analyse(r.bytes);
        ADD_FAILURE() << "no error";
      } catch (const EMediaFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(r.error), std::string::npos) << e.what();
      }
      continue;
    }
    mp3.Analyse(r.bytes);
    EXPECT_EQ(mp3.FrameCount(), r.frames);
    if (r.warning) {
      ASSERT_FALSE(mp3.Warnings.empty());
      // Only the first warning is checked.
      EXPECT_NE(mp3.Warnings.front().find(r.warning), std::string::npos) << mp3.Warnings.front();
    } else {
      EXPECT_TRUE(mp3.Warnings.empty());
    }
  }
}

TEST(MP3Frames, XingFlagsSayWhichFieldsArePresent) {
  // An Info frame with only the bytes field (flag 2): the bytes sit where the frame count would be.
  Bytes stream = SilentFrames(4);
  // The Xing tag sits after the 4-byte header and the 32 bytes of MPEG-1 stereo side information.
  const std::size_t at = 4 + 32;
  // The flags word is big-endian 2, the bytes field alone, so the next four bytes are read as a
  // byte count of 0x1234 rather than as a frame count.
  const std::uint8_t info[] = {'X', 'i', 'n', 'g', 0, 0, 0, 2, 0, 0, 0x12, 0x34};
  std::copy(std::begin(info), std::end(info), stream.begin() + at);
  TMPEGaudio mp3;
  mp3.Analyse(stream);
  EXPECT_TRUE(mp3.VBR.Present);
  EXPECT_EQ(mp3.VBR.Frames, 0u);
  EXPECT_EQ(mp3.VBR.Bytes, 0x1234u);
  EXPECT_EQ(mp3.FrameCount(), 3u);  // the summary frame is not sound
  // Audio starts after the one 417-byte summary frame.
  EXPECT_EQ(mp3.DataOffset, 417u);
  // A bitrate must still come out even though the header gave no frame count.
  EXPECT_GT(mp3.BitRate(), 0u);
}

}  // namespace
}  // namespace glint::test
