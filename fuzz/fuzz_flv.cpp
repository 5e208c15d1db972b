// Feeds arbitrary bytes to the FLV reader and, when they load, writes the video character, every
// frame's data (up to 64) and a few frames of a placement with sound. Any outcome but a clean write
// or an EMediaFormatError is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/MediaErrors.h"
#include "movie/FlashMovie.h"
#include "movie/FlashVideo.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    glint::TFlashMovie movie(0, 0, 100, 100, 12, glint::TSystemCoord::Pixels);
    auto video = std::make_unique<glint::TFlashVideo>(&movie);
    video->LoadFromBytes(std::vector<std::uint8_t>(data, data + size));
    glint::TFlashVideo& v = movie.AddCharacter(std::move(video), &movie.Videos());
    for (std::uint16_t i = 0; i < v.FrameCount() && i < 64; ++i) v.FrameData(i);
    movie.PlaceVideo(v, 1).WithSound = true;
    movie.ShowFrame(4);
    movie.MakeStream();
  } catch (const glint::EMediaFormatError&) {
  }
  return 0;
}
