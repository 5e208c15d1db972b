// Movies with sound and video: what swf-parser reads in them, the stream sound kept in step with
// the timeline, and Ruffle playing them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "MediaTestSupport.h"
#include "media/MediaErrors.h"
#include "movie/FlashMovie.h"
#include "movie/FlashSound.h"
#include "movie/FlashVideo.h"
#include "support/TestSupport.h"
#include "swf/tags/SoundTags.h"

namespace glint::test {
namespace {

// A tag's code plus a pointer into the movie body's own bytes, not a copy. Word reads a
// little-endian 16-bit value at `at` without bounds checks, so the caller must know the body holds
// at+2 bytes.
struct TagView {
  std::uint16_t code;
  const std::uint8_t* body;
  std::uint32_t size;
  std::uint16_t Word(std::size_t at) const { return static_cast<std::uint16_t>(body[at] | body[at + 1] << 8); }
};

// The tags of a movie body, as framed in the file.
std::vector<TagView> BodyTags(TFlashMovie& movie) {
  // Walks the body from its first tag, with no file header to skip.
  std::vector<TagView> tags;
  const Bytes& b = movie.GetBodyStream().Bytes();
  for (std::size_t pos = 0; pos + 2 <= b.size();) {
    // An SWF tag header is a little-endian word: the code in the top 10 bits and the length in the
    // low 6. For example, ShowFrame with no body is 1 << 6 = 0x0040.
    const std::uint16_t word = static_cast<std::uint16_t>(b[pos] | b[pos + 1] << 8);
    std::uint32_t length = word & 63;
    pos += 2;
    // A short length of 63 means a 32-bit length follows the word.
    if (length == 63) {
      // The top byte is widened to 32 bits before the shift of 24, so that a byte of 0x80 or more
      // does not shift into the sign bit of an int.
      length = b[pos] | b[pos + 1] << 8 | b[pos + 2] << 16 | static_cast<std::uint32_t>(b[pos + 3]) << 24;
      pos += 4;
    }
    // A tag that runs past the body fails the test and ends the walk, so no tag view points
    // outside the buffer.
    EXPECT_LE(pos + length, b.size()) << "tag " << (word >> 6) << " runs past the body";
    if (pos + length > b.size()) break;
    tags.push_back({static_cast<std::uint16_t>(word >> 6), b.data() + pos, length});
    pos += length;
  }
  return tags;
}

// Writes the finished movie to memory and stores it under name; the name is returned so a caller
// can use it as a path.
std::string Save(TFlashMovie& movie, const std::string& name) {
  TMemoryStream file;
  movie.SaveToStream(file);
  WriteOutput(name, file.Bytes());
  return name;
}

// Builds one swf-parser assertion object. json is inserted as-is, so string values must carry
// their own quotes, as in "\"Mp3\"".
std::string Check(const std::string& path, const std::string& json) {
  return R"({"path":")" + path + R"(","equals":)" + json + "}";
}

// A 220 to 880 Hz sweep encoded by lame; the rate only changes if lameArgs include --resample.
std::string Mp3(const std::string& name, int rate, int channels, double seconds, const std::string& lameArgs) {
  return MakeMedia(name + ".mp3", "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                      " -b 16 -t wav - synth " + std::to_string(seconds) +
                                      " sine 220-880 | lame --quiet --noreplaygain " + lameArgs + " - {out}");
}

// args come before the output name, so they set the WAV's rate, channels, size and encoding.
std::string Wav(const std::string& name, const std::string& args, double seconds = 1) {
  return MakeMedia(name + ".wav", "sox -n " + args + " {out} synth " + std::to_string(seconds) + " sine 440");
}

// Each file becomes a DefineSound plus a StartSound with loop count 2 and one envelope point, over
// 3 frames. The rate column is swf-parser's nominal figure, 44000 for a 44100 Hz file.
TEST(SoundMovie, EventSoundsFromEveryKindOfFile) {
  GLINT_NEED_TOOLS("sox", "lame");
  struct Case {
    std::string name, file;
    int compressBits;
    const char* format;  // swf-parser's name
    int rate;            // swf-parser's rate
    bool is16, stereo;
    bool play;
  };
  // The rows show compressBits applied to PCM: 0 keeps it uncompressed, 16-bit as little-endian
  // and 8-bit as native-endian, while 4 gives ADPCM. MS and IMA ADPCM sources come out as ADPCM
  // with 3 or 0 alike.
  const Case cases[] = {
      {"mp3", Mp3("event", 44100, 2, 1.5, "-b 128"), 4, "\"Mp3\"", 44000, true, true, true},
      {"mp3-22k-mono", Mp3("event22", 22050, 1, 1, "-b 32 -m m --resample 22.05"), 4, "\"Mp3\"", 22000, true, false, false},
      {"pcm16-raw", Wav("e-pcm16", "-r 44100 -c 2 -b 16 -e signed"), 0, "\"UncompressedLittleEndian\"", 44000, true, true, false},
      {"pcm8-raw", Wav("e-pcm8", "-r 11025 -c 1 -b 8 -e unsigned"), 0, "\"UncompressedNativeEndian\"", 11000, false, false, false},
      {"pcm16-adpcm", Wav("e-pcm16m", "-r 22050 -c 1 -b 16 -e signed"), 4, "\"Adpcm\"", 22000, true, false, true},
      {"ms-adpcm", Wav("e-ms", "-r 22050 -c 2 -e ms-adpcm"), 3, "\"Adpcm\"", 22000, true, true, false},
      {"ima-adpcm", Wav("e-ima", "-r 11025 -c 1 -e ima-adpcm"), 0, "\"Adpcm\"", 11000, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
    TFlashSound& sound = movie.AddSound(c.file);
    sound.SetWaveCompressBits(static_cast<std::uint8_t>(c.compressBits));
    TSWFStartSound* start = sound.StartSound();
    ASSERT_NE(start, nullptr);
    start->SetLoopCount(2);
    start->AddEnvelope(0, 32768, 0);
    movie.ShowFrame(3);
    movie.MakeStream();
    const std::string name = "media-event-" + c.name + ".swf";
    Save(movie, name);
    auto tags = BodyTags(movie);
    // DefineSound (14) must come before the StartSound (15) that refers to it.
    ASSERT_GE(tags.size(), 2u);
    EXPECT_EQ(tags[0].code, 14);
    EXPECT_EQ(tags[1].code, 15);
    const std::string s = "tags.0.";
    std::string json = "{" + std::string(c.play ? R"("play":true,"frames":3,)" : "") + R"("parser":[)" +
                       Check(s + "type", "\"DefineSound\"") + "," + Check(s + "id", "1") + "," +
                       Check(s + "format", c.format) + "," + Check(s + "soundRate", std::to_string(c.rate)) + "," +
                       Check(s + "soundSize", c.is16 ? "16" : "8") + "," +
                       Check(s + "soundType", c.stereo ? "\"Stereo\"" : "\"Mono\"") + "," +
                       Check(s + "sampleCount", std::to_string(sound.SampleCount)) + "," +
                       Check("tags.1.soundId", "1") + "," + Check("tags.1.soundInfo.loopCount", "2") + "," +
                       Check("header.frame_count", "3") + "]}";
    WriteExpect(name, json);
  }
}

// SWF uncompressed sound has codes only for 5.5, 11, 22 and 44 kHz, so a 48000 Hz WAV must be
// refused when loaded, with the rate named in the message.
TEST(SoundMovie, RatesWithoutASWFCodeAreRefusedForUncompressedSound) {
  GLINT_NEED_TOOLS("sox");
  const std::string path = Wav("r48k", "-r 48000 -c 2 -b 16 -e signed", 0.2);
  ASSERT_FALSE(path.empty());
  try {
    TFlashSound sound(nullptr, path);
    ADD_FAILURE() << "no error";
  } catch (const EMediaFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("48000 Hz"), std::string::npos) << e.what();
  }
}

// Cumulative samples of the stream blocks after each frame; also checks that every MP3 block holds
// whole frames whose count matches its sample count.
std::vector<std::uint64_t> StreamSamples(TFlashMovie& movie, std::uint16_t samplesPerFrame) {
  std::vector<std::uint64_t> after;
  // pending sums the sample counts of stream blocks (19) since the last ShowFrame (1). At each
  // ShowFrame it moves into total, so after[n-1] holds the samples delivered by the end of frame
  // n.
  std::uint64_t total = 0, pending = 0;
  for (const TagView& t : BodyTags(movie)) {
    if (t.code == 19) {
      EXPECT_GE(t.size, 4u);
      // An MP3 stream block begins with its sample count and a 16-bit seek, then the frames; a
      // 4-byte body holds no frames.
      const std::uint16_t count = t.Word(0);
      pending += count;
      if (t.size > 4) {
        TMPEGaudio frames;
        frames.Analyse(std::span<const std::uint8_t>(t.body + 4, t.size - 4), false);
        // A block must hold whole frames: for 3 frames at 1152 samples the count is 3456.
        EXPECT_EQ(frames.FrameCount() * samplesPerFrame, count);
        EXPECT_TRUE(frames.Warnings.empty());
        // DataOffset 0 and DataSize equal to the rest of the body mean the block starts and ends
        // on frame boundaries.
        EXPECT_EQ(frames.DataOffset, 0u);
        EXPECT_EQ(frames.DataSize, t.size - 4);
      }
    } else if (t.code == 1) {
      total += pending;
      pending = 0;
      after.push_back(total);
    }
  }
  return after;
}

TEST(SoundMovie, StreamingMP3StaysInStepWithTheTimeline) {
  GLINT_NEED_TOOLS("sox", "lame");
  const struct { const char* name; int rate; const char* lame; std::uint16_t spf; } clips[] = {
      {"44k", 44100, "-b 64 -m m", 1152},
      {"22k", 22050, "-b 32 -m m --resample 22.05", 576},
  };
  for (const auto& clip : clips) {
    const std::string path = Mp3(std::string("stream60-") + clip.name, clip.rate, 1, 60, clip.lame);
    ASSERT_FALSE(path.empty());
    for (int fps : {12, 24, 30}) {
      SCOPED_TRACE(testing::Message() << clip.name << " at " << fps << " fps");
      TFlashMovie movie(0, 0, 100, 100, fps, TSystemCoord::Pixels);
      TFlashSound& sound = movie.BackgroundSound();
      sound.LoadFromFile(path);
      sound.Loop = false;
      // 60 s of sound plus a second for the encoder's padding: 732 frames at 12 fps.
      const int frames = 61 * fps;  // the clip and the encoder's padding
      movie.ShowFrame(static_cast<std::uint16_t>(frames));
      movie.MakeStream();
      const auto after = StreamSamples(movie, clip.spf);
      ASSERT_EQ(after.size(), static_cast<std::size_t>(frames));
      const std::uint64_t total = sound.SampleCount;
      int checked = 0;
      for (int n = 1; n <= frames; ++n) {
        // Samples the clock has reached after frame n: at 44100 Hz and 12 fps, frame 2 is due
        // 7350.
        const double due = double(n) * clip.rate / fps;
        if (due > double(total)) break;  // the sound has ended
        // Delivered samples may lag the clock but never lead it, and never by a whole MP3 frame or
        // more.
        const double behind = due - double(after[static_cast<std::size_t>(n - 1)]);
        ASSERT_GE(behind, 0) << "frame " << n;
        ASSERT_LT(behind, clip.spf) << "frame " << n;
        ++checked;
      }
      // All but about two frames of the 60 s must fall within the checked range.
      EXPECT_GT(checked, 60 * fps - 2);
      // The last delivered count plus at most one frame reaches the sound's total.
      EXPECT_GE(after.back() + clip.spf, total);  // nothing of the sound was lost
    }
  }
}

TEST(SoundMovie, MP3BlocksCarryTheFramesOwed) {
  GLINT_NEED_TOOLS("sox", "lame");
  // 44 100 Hz at 12 fps is 3675 samples a frame, 3.19 MP3 frames: blocks of 3 frames until the
  // samples owed reach a whole frame, each block's seek saying how many were owed before it.
  const std::string path = Mp3("stream60-44k", 44100, 1, 60, "-b 64 -m m");
  ASSERT_FALSE(path.empty());
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  movie.BackgroundSound().LoadFromFile(path);
  movie.ShowFrame(7);
  movie.MakeStream();
  std::vector<int> frames, seeks;
  for (const TagView& t : BodyTags(movie)) {
    if (t.code != 19) continue;
    frames.push_back(t.Word(0) / 1152);
    // The seek is read as a signed 16-bit word following the sample count.
    seeks.push_back(static_cast<std::int16_t>(t.Word(2)));
  }
  // Each frame leaves 3675 - 3456 = 219 samples owed, so seeks climb 219, 438 and so on up to
  // 1095. Frame six then owes 3675 + 1095 = 4770, which is 4 frames (4608) with 162 left, giving
  // the 4-frame block and the seek of 162.
  EXPECT_EQ(frames, (std::vector<int>{3, 3, 3, 3, 3, 4, 3}));
  EXPECT_EQ(seeks, (std::vector<int>{0, 219, 438, 657, 876, 1095, 162}));
}

TEST(SoundMovie, StreamHeadAndPlayedStreams) {
  GLINT_NEED_TOOLS("sox", "lame");
  struct Case {
    std::string name, file;
    int compressBits;
    const char* format;
    std::uint16_t samplesPerFrame;
  };
  // samplesPerFrame is rate / 12 fps: 3675, 1837.5 given as 1838, and 918.75 given as 919.
  const Case cases[] = {
      {"mp3", Mp3("stream3", 44100, 2, 3, "-b 96 --resample 44.1"), 4, "\"Mp3\"", 3675},
      {"adpcm", Wav("s-adpcm", "-r 22050 -c 1 -b 16 -e signed", 3), 4, "\"Adpcm\"", 1838},
      {"pcm", Wav("s-pcm", "-r 11025 -c 2 -b 16 -e signed", 3), 0, "\"UncompressedLittleEndian\"", 919},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty());
    TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
    TFlashSound& sound = movie.BackgroundSound();
    sound.LoadFromFile(c.file);
    sound.SetWaveCompressBits(static_cast<std::uint8_t>(c.compressBits));
    sound.Loop = false;
    movie.ShowFrame(30);
    movie.MakeStream();
    const std::string name = "media-stream-" + c.name + ".swf";
    Save(movie, name);
    auto tags = BodyTags(movie);
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0].code, 45);  // swf-parser reports both heads as SoundStreamHead
    // Block lengths follow the clock: 22050 / 12 = 1837.5 gives 1837 and 1838 in turn.
    if (c.name == "pcm") {
      // At 11025 Hz stereo 16-bit a sample is 4 bytes, and the first 12 blocks span one second at
      // 12 fps, so however they split, their bodies must total 11025 x 4 = 44100 bytes.
      std::uint64_t bytes = 0;
      int blocks = 0;
      for (const TagView& t : tags)
        if (t.code == 19 && blocks < 12) bytes += t.size, ++blocks;
      EXPECT_EQ(bytes, 11025u * 4);  // one second exactly
    }
    WriteExpect(name, R"({"play":true,"frames":30,"parser":[)" + Check("tags.0.type", "\"SoundStreamHead\"") + "," +
                          Check("tags.0.streamFormat", c.format) + "," +
                          Check("tags.0.streamSampleCount", std::to_string(c.samplesPerFrame)) + "," +
                          Check("tags.1.type", "\"SoundStreamBlock\"") + "," + Check("header.frame_count", "30") + "]}");
  }
}

// smptebars: seven bars over the top two thirds, from left: grey, yellow, cyan, green, magenta,
// red, blue (75 %).
const std::uint32_t kBars[7] = {0xBFBFBF, 0xBFBF00, 0x00BFBF, 0x00BF00, 0xBF00BF, 0xBF0000, 0x0000BF};

// One probe per bar at its centre column, width x (2i + 1) / 14, and at a third of the height. For
// width 160 the columns are 11, 34, ... 148, and y is 40.
std::string BarPixels(int width, int height) {
  std::string pixels;
  for (int i = 0; i < 7; ++i) {
    const int x = width * (2 * i + 1) / 14, y = height / 3;
    const std::uint32_t c = kBars[i];
    // The colour is split from 0xRRGGBB into three components.
    pixels += (i ? "," : "") + std::string(R"({"x":)") + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
              R"(,"rgb":[)" + std::to_string(c >> 16) + "," + std::to_string((c >> 8) & 255) + "," +
              std::to_string(c & 255) + R"(],"tol":48})";
  }
  return pixels;
}

TEST(VideoMovie, EmbeddedVideoPlaysWithItsSound) {
  GLINT_NEED_TOOLS("ffmpeg");
  struct Case {
    const char* name;
    const char* codecArgs;
    const char* codec;  // swf-parser's name
    bool withSound;
    int frames;
  };
  const Case cases[] = {
      {"h263-mp3", "-c:v flv1 -q:v 2 -c:a libmp3lame -ar 22050", "\"Sorenson\"", true, 24},
      {"h263-nellymoser", "-c:v flv1 -q:v 2 -c:a nellymoser -ar 22050", "\"Sorenson\"", true, 24},
      {"screen", "-c:v flashsv -g 8", "\"Screen\"", false, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sine input is added only for rows with sound, and -shortest trims the output to the
    // shorter input.
    const std::string audio = c.withSound ? " -f lavfi -i sine=f=440:r=22050:d=2" : "";
    const std::string path = MakeMedia(std::string(c.name) + "-bars.flv",
                                       "ffmpeg -v error -f lavfi -i smptebars=size=160x120:rate=12:duration=2" + audio +
                                           " " + c.codecArgs + " -shortest -y -f flv {out}");
    ASSERT_FALSE(path.empty());
    TFlashMovie movie(0, 0, 160, 120, 12, TSystemCoord::Pixels);
    TFlashVideo& video = movie.AddVideo(path);
    TFlashPlaceVideo& place = movie.PlaceVideo(video, 1);
    place.WithSound = c.withSound;
    movie.ShowFrame(static_cast<std::uint16_t>(c.frames));
    movie.MakeStream();
    const std::string name = std::string("media-video-") + c.name + ".swf";
    Save(movie, name);
    // Each movie frame: (sound block), VideoFrame, placement, ShowFrame; the head on the first.
    int videoFrames = 0, blocks = 0, heads = 0;
    for (const TagView& t : BodyTags(movie)) {
      videoFrames += t.code == 61;
      blocks += t.code == 19;
      // Either head tag (18 or 45) counts, since one head is expected whichever form is written.
      heads += t.code == 18 || t.code == 45;
    }
    EXPECT_EQ(videoFrames, video.FrameCount());
    EXPECT_EQ(heads, c.withSound ? 1 : 0);
    // With the video's sound placed, each of the movie frames carries one block.
    EXPECT_EQ(blocks, c.withSound ? c.frames : 0);
    WriteExpect(name, R"({"play":true,"frames":)" + std::to_string(c.frames) + R"(,"pixels":[)" + BarPixels(160, 120) +
                          R"(],"parser":[)" + Check("tags.0.type", "\"DefineVideoStream\"") + "," +
                          Check("tags.0.codec", c.codec) + "," + Check("tags.0.width", "160") + "," +
                          Check("tags.0.height", "120") + "," +
                          Check("tags.0.frameCount", std::to_string(video.FrameCount())) + "]}");
  }
}

// A 10-frame clip placed at movie frame 3 and shown for 22 more frames. Each VideoFrame is written
// once with FrameNum 0 to 9. Placement ratios advance one a frame, wrapping from 9 to 0 when
// looping (22 ratios); without looping only 10 placements carry one.
TEST(VideoMovie, LoopingVideoWritesEachFrameOnceAndMovesTheRatio) {
  GLINT_NEED_TOOLS("ffmpeg");
  const std::string path = MakeMedia("loop10.flv", "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=1 "
                                                   "-c:v flv1 -y -f flv {out}");
  ASSERT_FALSE(path.empty());
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    TFlashMovie movie(0, 0, 64, 48, 12, TSystemCoord::Pixels);
    TFlashVideo& video = movie.AddVideo(path);
    ASSERT_EQ(video.FrameCount(), 10);
    movie.ShowFrame(3);
    TFlashPlaceVideo& place = movie.PlaceVideo(video, 1);
    place.Loop = loop;
    EXPECT_EQ(place.StartFrame, 3);
    movie.ShowFrame(22);
    movie.MakeStream();
    std::vector<int> frameNums, ratios;
    for (const TagView& t : BodyTags(movie)) {
      // VideoFrame body: a 16-bit stream id, then FrameNum at offset 2.
      if (t.code == 61) frameNums.push_back(t.Word(2));
      if (t.code == 26) {
        // PlaceObject2: flags, depth, (character), ratio.
        const std::uint8_t flags = t.body[0];
        // After the flags byte and the 2-byte depth, a 2-byte character id is present when flag
        // 0x02 is set; the ratio is read at the next offset when flag 0x10 is set.
        std::size_t at = 3 + ((flags & 2) ? 2 : 0);
        if (flags & 0x10) ratios.push_back(t.Word(at));
      }
    }
    std::vector<int> expectFrames, expectRatios;
    for (int i = 0; i < 10; ++i) expectFrames.push_back(i);
    for (int n = 0; n < (loop ? 22 : 10); ++n) expectRatios.push_back(n % 10);
    EXPECT_EQ(frameNums, expectFrames);
    EXPECT_EQ(ratios, expectRatios);
    Save(movie, std::string("media-video-loop") + (loop ? "" : "-once") + ".swf");
  }
}

// The background MP3 and the video's own sound would both need the main timeline's single stream
// sound, so MakeStream must throw logic_error.
TEST(VideoMovie, OneStreamSoundPerTimeline) {
  GLINT_NEED_TOOLS("ffmpeg", "sox", "lame");
  const std::string flv = MakeMedia("av.flv", "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=12:duration=1 -f lavfi "
                                              "-i sine=f=440:r=22050:d=1 -c:v flv1 -c:a libmp3lame -ar 22050 -shortest -y -f flv {out}");
  const std::string mp3 = Mp3("bg", 44100, 1, 1, "-b 64 -m m");
  ASSERT_FALSE(flv.empty());
  ASSERT_FALSE(mp3.empty());
  TFlashMovie movie(0, 0, 64, 48, 12, TSystemCoord::Pixels);
  movie.BackgroundSound().LoadFromFile(mp3);
  TFlashVideo& video = movie.AddVideo(flv);
  movie.PlaceVideo(video, 1).WithSound = true;
  movie.ShowFrame(2);
  EXPECT_THROW(movie.MakeStream(), std::logic_error);
}

// A second MakeStream on the same movie must give a byte-identical body, so a build cannot depend
// on anything an earlier build left behind.
TEST(VideoMovie, BuildingTwiceGivesTheSameFile) {
  GLINT_NEED_TOOLS("ffmpeg");
  const std::string flv = MakeMedia("av.flv", "ffmpeg -v error -f lavfi -i testsrc=size=64x48:rate=12:duration=1 -f lavfi "
                                              "-i sine=f=440:r=22050:d=1 -c:v flv1 -c:a libmp3lame -ar 22050 -shortest -y -f flv {out}");
  ASSERT_FALSE(flv.empty());
  TFlashMovie movie(0, 0, 64, 48, 12, TSystemCoord::Pixels);
  TFlashVideo& video = movie.AddVideo(flv);
  movie.PlaceVideo(video, 1).WithSound = true;
  movie.ShowFrame(30);
  movie.MakeStream();
  const Bytes first = movie.GetBodyStream().Bytes();
  movie.MakeStream();
  EXPECT_EQ(movie.GetBodyStream().Bytes(), first);
}

TEST(VideoMovie, UnusableFilesAreClearErrors) {
  // The bytes do not start with the FLV signature, so AddVideo must fail with a format error.
  const std::string notFlv = MediaScratchFile("not.flv", {'F', 'W', 'S', 6, 0, 0, 0, 0, 0, 0});
  // Sound only: an MP3 frame in one audio tag.
  Bytes audioOnly = {'F', 'L', 'V', 1, 4, 0, 0, 0, 9, 0, 0, 0, 0, 8, 0, 0x01, 0xA2, 0, 0, 0, 0, 0, 0, 0, 0x2F};
  const Bytes frame = {0xFF, 0xFB, 0x90, 0x44};
  audioOnly.insert(audioOnly.end(), frame.begin(), frame.end());
  audioOnly.resize(audioOnly.size() + 413, 0);
  audioOnly.insert(audioOnly.end(), {0, 0, 0x01, 0xAD});
  TFlashVideo soundOnly;
  try {
    soundOnly.LoadFromBytes(audioOnly);
    ADD_FAILURE() << "no error";
  } catch (const EMediaFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("no video frames"), std::string::npos) << e.what();
  }
  // The failed load must leave the object with no frames.
  EXPECT_EQ(soundOnly.FrameCount(), 0);
  TFlashMovie movie(0, 0, 64, 48, 12, TSystemCoord::Pixels);
  EXPECT_THROW(movie.AddVideo(notFlv), EMediaFormatError);
  // Missing files raise a stream error, not a format error.
  EXPECT_THROW(movie.AddVideo(MediaScratchDir() + "/missing.flv"), EStreamError);
  EXPECT_THROW(movie.AddSound(MediaScratchDir() + "/missing.wav"), EStreamError);
}

}  // namespace
}  // namespace glint::test
