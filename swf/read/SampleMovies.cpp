// Two generated movies: a minimal valid one for demos and smoke tests, and a large one made of
// shape- and bitmap-sized tags for measuring reading speed.
#include <random>

#include "swf/read/SWFStreams.h"
#include "swf/tags/ControlTags.h"
#include "swf/tags/DisplayListTags.h"

namespace glint {

namespace {

// Sets the compression flag before MakeStream builds the movie, then copies the saved bytes out of
// a memory stream.
std::vector<std::uint8_t> SaveMovie(TSWFStreamReader& movie, bool compressed) {
  movie.SetCompressed(compressed);
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  return std::move(out.Bytes());
}

void AddRecord(TSWFStreamReader& movie, std::unique_ptr<TSWFObject> object, std::uint16_t frame) {
  // The record takes the object's TagCode here, before SetObject moves the object in and leaves
  // `object` empty.
  auto rec = std::make_unique<TSWFTagInfo>(object->TagCode, false);
  rec->FrameNumber = frame;
  rec->SetObject(std::move(object));
  movie.TagList.push_back(std::move(rec));
}

void SetUpHeader(TSWFStreamReader& movie, std::uint16_t frames) {
  movie.SetVersion(8);
  // The stage is 550 by 400 pixels, given in twips at 20 per pixel (11000 by 8000).
  movie.SetMovieRectTwips({0, 0, 550 * 20, 400 * 20});
  movie.SetFrameRate(24);
  movie.SetFrameCount(frames);
}

}  // namespace

std::vector<std::uint8_t> MakeSampleMovie(bool compressed) {
  TSWFStreamReader movie;
  SetUpHeader(movie, 1);
  auto bg = std::make_unique<TSWFSetBackgroundColor>();
  bg->Color.SetRGBRec(MakeSWFRGB(0x33, 0x66, 0x99));
  AddRecord(movie, std::move(bg), 1);
  AddRecord(movie, std::make_unique<TSWFShowFrame>(), 1);
  AddRecord(movie, std::make_unique<TSWFEnd>(), 2);
  return SaveMovie(movie, compressed);
}

std::vector<std::uint8_t> MakeLargeSampleMovie(std::uint64_t bytes, bool compressed) {
  TSWFStreamReader movie;
  // The fixed seed gives the same bytes on every run, so timings compare like with like.
  std::mt19937 rng(12345);
  auto fill = [&rng](std::vector<std::uint8_t>& data) {
    // Each generator value fills four bytes, low byte first. A final partial word is cut short, so
    // a 3000-byte tag takes 750 values.
    for (std::size_t i = 0; i < data.size(); i += 4) {
      std::uint32_t v = rng();
      for (std::size_t k = 0; k < 4 && i + k < data.size(); ++k) data[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  };
  std::uint64_t total = 0;
  std::uint16_t frame = 1;
  std::uint16_t id = 1;
  // Stopping before frame 65535 keeps the 16-bit frame counter from wrapping.
  while (total < bytes && frame < 65535) {
    // A shape-sized definition (DefineShape3) and a bitmap-sized one (DefineBitsLossless2),
    // each starting with its character ID, then a ShowFrame.
    for (auto [code, size] : {std::pair<std::uint16_t, std::size_t>{32, 3000}, {36, 60000}}) {
      auto tag = std::make_unique<TSWFByteCodeTag>(code);
      tag->Data.resize(size);
      fill(tag->Data);
      // The random bytes are overwritten with the ID, low byte first, so each definition has its
      // own character ID.
      tag->Data[0] = static_cast<std::uint8_t>(id);
      tag->Data[1] = static_cast<std::uint8_t>(id >> 8);
      ++id;
      // Each tag is counted with a 6-byte long record header, which SWF needs for bodies of 63
      // bytes or more.
      total += size + 6;
      AddRecord(movie, std::move(tag), frame);
    }
    AddRecord(movie, std::make_unique<TSWFShowFrame>(), frame++);
    // ShowFrame has no body, so only its 2-byte short header is counted.
    total += 2;
  }
  AddRecord(movie, std::make_unique<TSWFEnd>(), frame);
  // The header is set last because the frame count is only known now. `frame` was advanced past
  // the last ShowFrame, so one loop gives frame 2 and a count of 1.
  SetUpHeader(movie, static_cast<std::uint16_t>(frame - 1));
  return SaveMovie(movie, compressed);
}

}  // namespace glint
