// Feeds arbitrary bytes to the PNG reader; any outcome but a clean load or an EImageError is a
// finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "media/PNGImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    // The reader accepts up to 2^26 pixels, which takes seconds to decode under the sanitizers; the
    // limits themselves are covered by the unit tests, so the fuzzer skips pictures beyond 4 M pixels.
    const glint::TPNGInfo info = glint::ScanPNG(bytes);
    if (std::uint64_t(info.Width) * std::uint64_t(info.Height) > (1u << 22)) return 0;
    glint::TBMPReader bitmap;
    glint::ReadPNG(bytes, bitmap);
  } catch (const glint::EImageError&) {
  }
  return 0;
}
