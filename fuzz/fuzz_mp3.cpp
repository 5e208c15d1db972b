// Feeds arbitrary bytes to the MPEG audio frame walker. Any outcome but an analysis whose frames
// lie inside the input, or an EMediaFormatError, is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/MPEGaudio.h"
#include "media/MediaErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    glint::TMPEGaudio mp3;
    mp3.Analyse(std::span<const std::uint8_t>(data, size));
    for (const glint::TMPEGFrame& f : mp3.Frames)
      if (std::size_t{f.Position} + f.Length > size) std::abort();
    if (std::size_t{mp3.DataOffset} + mp3.DataSize > size) std::abort();
  } catch (const glint::EMediaFormatError&) {
  }
  return 0;
}
