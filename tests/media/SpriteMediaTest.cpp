// Sound and video on a sprite's own timeline: the sprite's stream sound (head at its start, a
// block before each of its frames), and a video placed in the sprite (its placements and sound in
// the sprite, its frame data ahead of it, nothing of it on the main timeline). Played in Ruffle.
#include <gtest/gtest.h>

#include <algorithm>

#include "MediaTestSupport.h"
#include "movie/FlashObjects.h"
#include "movie/FlashSound.h"
#include "movie/FlashVideo.h"
#include "support/TestSupport.h"
#include "swf/tags/SoundTags.h"

namespace glint::test {
namespace {

Bytes Save(TFlashMovie& movie) {
  movie.MakeStream();
  TMemoryStream file;
  movie.SaveToStream(file);
  return file.Bytes();
}

std::size_t Count(const std::vector<std::uint16_t>& codes, std::uint16_t code) {
  return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
}

// The top-level tags of a saved movie and the tags of its first DefineSprite.
struct TTimelines {
  std::vector<TTagBytes> Root, Sprite;
};

TTimelines Timelines(const Bytes& file) {
  TTimelines t;
  const std::size_t rect = 8 + ((file[8] >> 3) * 4 + 5 + 7) / 8;
  t.Root = SplitTags(file, rect + 4);
  for (const auto& tag : t.Root)
    if (tag.Code == 39 && t.Sprite.empty()) t.Sprite = SplitTags(tag.Body, 4);
  return t;
}

TEST(SpriteMedia, StreamSoundPlaysOnTheSpritesTimeline) {
  GLINT_NEED_TOOLS("sox");
  const std::string wav = MakeMedia("sprite-stream.wav", "sox -n -r 22050 -c 1 -b 16 -e signed {out} synth 1 sine 440");
  ASSERT_FALSE(wav.empty());
  TFlashMovie movie(0, 0, 100, 100, 12, TSystemCoord::Pixels);
  TFlashShape& square = movie.AddRectangle(0, 0, 20, 20);
  TFlashSprite& sprite = movie.AddSprite();
  sprite.StreamSound().LoadFromFile(wav);
  sprite.PlaceObject(square, 1);
  sprite.ShowFrame(4);
  movie.PlaceObject(sprite, 1);
  movie.ShowFrame();
  // Loaded but not asked for: nothing is streamed.
  EXPECT_EQ(Count(Codes(Timelines(Save(movie)).Sprite), 19), 0u);

  sprite.HasStreamSound = true;
  EXPECT_GE(sprite.MinVersion(), 3);
  const Bytes file = Save(movie);
  const TTimelines t = Timelines(file);
  const auto codes = Codes(t.Sprite);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), 45);  // SoundStreamHead2 first
  std::size_t blocks = 0;
  for (std::size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == 1) {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(codes[i - 1], 19) << "a block before each ShowFrame";
      ++blocks;
    }
  EXPECT_EQ(blocks, 4u);
  // The main timeline streams nothing.
  for (const auto& tag : t.Root) EXPECT_TRUE(tag.Code != 18 && tag.Code != 19 && tag.Code != 45) << tag.Code;
  WriteOutput("sprite-stream-sound.swf", file);
  WriteExpect("sprite-stream-sound.swf", R"({"play":true,"frames":4})");
}

TEST(SpriteMedia, VideoPlacedInASpritePlaysThere) {
  GLINT_NEED_TOOLS("ffmpeg");
  // The same file as the main timeline's video test.
  const std::string path = MakeMedia("h263-mp3-bars.flv",
                                     "ffmpeg -v error -f lavfi -i smptebars=size=160x120:rate=12:duration=2 -f lavfi -i "
                                     "sine=f=440:r=22050:d=2 -c:v flv1 -q:v 2 -c:a libmp3lame -ar 22050 -shortest -y -f flv {out}");
  ASSERT_FALSE(path.empty());
  TFlashMovie movie(0, 0, 200, 140, 12, TSystemCoord::Pixels);
  movie.BackgroundColor().SetRGB(0xFFFFFF);
  TFlashVideo& video = movie.AddVideo(path);
  TFlashSprite& sprite = movie.AddSprite();
  sprite.ShowFrame();  // the video starts on the sprite's second frame
  TFlashPlaceVideo& place = sprite.PlaceVideo(video, 1);
  place.WithSound = true;
  EXPECT_EQ(place.StartFrame, 1);
  sprite.ShowFrame(static_cast<std::uint16_t>(video.FrameCount()));
  movie.PlaceObject(sprite, 1).SetTranslate(40, 20);
  movie.ShowFrame();
  // A sprite with a stream sound of its own cannot stream the video's as well.
  sprite.HasStreamSound = true;
  sprite.StreamSound();
  EXPECT_THROW(Save(movie), std::logic_error);
  sprite.HasStreamSound = false;

  const Bytes file = Save(movie);
  const TTimelines t = Timelines(file);
  const auto rootCodes = Codes(t.Root), spriteCodes = Codes(t.Sprite);
  // Frame data just ahead of the sprite; one root frame with only the sprite's placement.
  EXPECT_EQ(Count(rootCodes, 61), static_cast<std::size_t>(video.FrameCount()));
  EXPECT_EQ(Count(rootCodes, 26), 1u);
  EXPECT_EQ(Count(rootCodes, 18) + Count(rootCodes, 19), 0u);
  EXPECT_EQ(Count(spriteCodes, 61), 0u);
  EXPECT_EQ(Count(spriteCodes, 18), 1u);
  EXPECT_EQ(Count(spriteCodes, 19), static_cast<std::size_t>(video.FrameCount()));
  EXPECT_EQ(Count(spriteCodes, 26), static_cast<std::size_t>(video.FrameCount()));
  // The sprite's first frame has no video yet.
  EXPECT_EQ(spriteCodes.front(), 1);
  // Copies of the sprite take copies of its video placements, owned by the movie.
  const std::size_t placed = movie.PlacedVideoCount();
  TFlashSprite& copy = movie.AddSprite();
  copy.Assign(sprite);
  EXPECT_EQ(movie.PlacedVideoCount(), placed + 1);
  ASSERT_EQ(copy.VideoPlacements().size(), 1u);
  EXPECT_EQ(copy.VideoPlacements()[0]->Sprite, &copy);
  EXPECT_EQ(copy.VideoPlacements()[0]->StartFrame, 1);

  WriteOutput("sprite-video.swf", file);
  // Frame 3 of the movie is the video's second frame; the bars at (40, 20) + (x, 40).
  const std::uint32_t bars[] = {0xBFBFBF, 0xBFBF00, 0x00BFBF, 0x00BF00, 0xBF00BF, 0xBF0000, 0x0000BF};
  std::string pixels;
  for (int i = 0; i < 7; ++i) {
    const std::uint32_t c = bars[i];
    pixels += (i ? "," : "") + std::string(R"({"x":)") + std::to_string(40 + 160 * (2 * i + 1) / 14) +
              R"(,"y":60,"rgb":[)" + std::to_string(c >> 16) + "," + std::to_string((c >> 8) & 255) + "," +
              std::to_string(c & 255) + R"(],"tol":48})";
  }
  WriteExpect("sprite-video.swf", R"({"frames":3,"pixels":[)" + pixels + "]}");
}

}  // namespace
}  // namespace glint::test
