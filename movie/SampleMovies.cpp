// Two generated movies: a minimal valid one for demos and smoke tests, and a large one made of
// shape- and bitmap-sized tags for measuring reading speed.
#include "movie/SampleMovies.h"

#include <zlib.h>

#include <random>

#include "movie/FlashEdges.h"
#include "swf/read/SWFStreams.h"
#include "swf/tags/ControlTags.h"
#include "swf/tags/DisplayListTags.h"
#include "swf/tags/ShapeTags.h"

namespace glint {

namespace {

// Compression is set before MakeStream, and both come before SaveToStream writes into the memory
// stream whose bytes become the result.
std::vector<std::uint8_t> SaveMovie(TSWFStreamReader& movie, bool compressed) {
  movie.SetCompressed(compressed);
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  return std::move(out.Bytes());
}

void AddRecord(TSWFStreamReader& movie, std::unique_ptr<TSWFObject> object, std::uint16_t frame) {
  // The record is keyed by the object's own TagCode; records are written in the order they are
  // pushed into TagList.
  auto rec = std::make_unique<TSWFTagInfo>(object->TagCode, false);
  rec->FrameNumber = frame;
  rec->SetObject(std::move(object));
  movie.TagList.push_back(std::move(rec));
}

void SetUpHeader(TSWFStreamReader& movie, std::uint16_t frames) {
  movie.SetVersion(8);
  // The stage is 550 × 400 pixels at 20 twips per pixel, so the rectangle is 11000 × 8000 twips.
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
  // The background and the only ShowFrame belong to frame 1; End is recorded under frame 2, after
  // that ShowFrame.
  AddRecord(movie, std::move(bg), 1);
  AddRecord(movie, std::make_unique<TSWFShowFrame>(), 1);
  AddRecord(movie, std::make_unique<TSWFEnd>(), 2);
  return SaveMovie(movie, compressed);
}

namespace {

// A DefineShape3 with one solid fill and a random outline of about 250 straight edges (~3 KB).
std::unique_ptr<TSWFObject> RandomShape(std::uint16_t id, std::mt19937& rng) {
  auto shape = std::make_unique<TSWFDefineShape3>();
  shape->CharacterId = id;
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.SetRGBA(static_cast<TSWFRGBAValue>(rng()) | 0xFF000000u);
  shape->FillStyles.push_back(std::move(fill));
  TFlashEdges edges(shape->Edges);
  edges.MoveTo(static_cast<std::int32_t>(rng() % 8000), static_cast<std::int32_t>(rng() % 8000));
  // The cast assumes MoveTo produced a style change record as the first edge; fill style 1 is the
  // one just pushed, since SWF fill indices start at 1.
  static_cast<TSWFStyleChangeRecord&>(*shape->Edges[0]).SetFill1(1);
  // Every point lies in 0..7999 twips on both axes, inside the 8000-twip stage height.
  for (int i = 0; i < 250; ++i) edges.LineTo(static_cast<std::int32_t>(rng() % 8000), static_cast<std::int32_t>(rng() % 8000));
  edges.CloseShape();
  // The bounds are taken after CloseShape, so they include the closing edge.
  shape->ShapeBounds.SetRect(edges.GetBounds());
  return shape;
}

// A DefineBitsLossless2 body: ID, format 5 (ARGB), 100 x 150 pixels, zlib data (~60 KB of input).
std::unique_ptr<TSWFObject> RandomBitmap(std::uint16_t id, std::mt19937& rng) {
  std::vector<std::uint8_t> pixels(100 * 150 * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    std::uint32_t v = rng();
    // Byte 0 is set to 0xFF in each pixel. The low four bits of byte 2 are cleared. Byte 3 follows
    // the position: i >> 6 changes every 64 bytes, so 16 pixels in a row share it.
    pixels[i] = 0xFF;
    pixels[i + 1] = static_cast<std::uint8_t>(v);
    pixels[i + 2] = static_cast<std::uint8_t>((v >> 8) & 0xF0);
    pixels[i + 3] = static_cast<std::uint8_t>(i >> 6);
  }
  // compressBound is zlib's worst-case output size; n goes in as the capacity and comes back as
  // the bytes written.
  std::vector<std::uint8_t> packed(compressBound(pixels.size()));
  uLongf n = packed.size();
  compress2(packed.data(), &n, pixels.data(), pixels.size(), Z_BEST_SPEED);
  auto tag = std::make_unique<TSWFByteCodeTag>(36);
  // The ID is written low byte first, then format 5, then width 100 and height 150 as 16-bit
  // little-endian values.
  const std::uint8_t head[7] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), 5, 100, 0, 150, 0};
  packed.resize(n);
  // The buffer is trimmed to the compressed size, then the 7-byte header goes in front.
  packed.insert(packed.begin(), head, head + 7);
  tag->Data = std::move(packed);
  return tag;
}

}  // namespace

std::vector<std::uint8_t> MakeLargeSampleMovie(std::uint64_t bytes, bool compressed) {
  TSWFStreamReader movie;
  // The fixed seed makes every call with the same arguments produce the same bytes.
  std::mt19937 rng(12345);
  std::uint64_t total = 0;
  std::uint16_t frame = 1;
  std::uint16_t id = 1;
  // The frame limit keeps frame numbers within 16 bits, and the ID limit stops IDs before they
  // wrap; each pass uses two IDs. Since the check runs once per pass, the size can go one frame
  // past bytes. With bytes 0 the movie holds only End.
  while (total < bytes && frame < 65535 && id < 65000) {
    // A shape definition and a bitmap definition, then a ShowFrame.
    for (auto make : {RandomShape, RandomBitmap}) {
      auto tag = make(id++, rng);
      total += tag->ToBytes().size();
      AddRecord(movie, std::move(tag), frame);
    }
    AddRecord(movie, std::make_unique<TSWFShowFrame>(), frame++);
    // Counted as a 2-byte ShowFrame with an empty body.
    total += 2;
  }
  AddRecord(movie, std::make_unique<TSWFEnd>(), frame);
  // The header is set after the loop because only then is the frame count known; frame has already
  // been incremented past the last ShowFrame.
  SetUpHeader(movie, static_cast<std::uint16_t>(frame - 1));
  return SaveMovie(movie, compressed);
}

}  // namespace glint
