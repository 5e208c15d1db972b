// Feeds arbitrary bytes to the WAV reader (or, when the first byte is odd, the MP3 reader) and,
// when they load, writes the sound as an event sound and as a few stream blocks. Any outcome but a
// clean write or an EMediaFormatError is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/MediaErrors.h"
#include "movie/FlashSound.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  try {
    glint::TFlashSound sound;
    sound.LoadFromBytes(std::move(bytes), data[0] & 1);
    sound.SetWaveCompressBits(static_cast<std::uint8_t>(data[0] >> 1 & 7));
    glint::TMemoryStream out;
    glint::TBitsEngine be(out);
    sound.WriteToStream(be);
    glint::TSWFSoundStreamHead2 head;
    sound.MakeStreamHead(head, 12 * 256);
    for (int i = 0; i < 8; ++i) sound.WriteStreamBlock(be);
  } catch (const glint::EMediaFormatError&) {
  }
  return 0;
}
