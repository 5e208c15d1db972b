// Feeds arbitrary bytes to the BMP reader and the JPEG codec. The first byte picks the reader; any
// outcome but a clean load or an EImageError is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "media/ImageReader.h"
#include "media/JPEGImage.h"
#include "platform/Streams.h"

namespace {

// The pixel count a BMP header declares (0 when the bytes are too short to say). The reader accepts
// up to 2^28 pixels, which takes seconds to decode under the sanitizers; the size limits themselves
// are covered by the unit tests, so the fuzzer skips pictures beyond 4 M pixels.
std::uint64_t DeclaredBmpPixels(const std::uint8_t* p, std::size_t n) {
  auto le = [p](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[at + i];
    return v;
  };
  if (n < 26) return 0;
  if (le(14, 4) == 12) return std::uint64_t{le(18, 2)} * le(20, 2);
  auto dim = [](std::uint32_t v) { return static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(v)))); };
  return dim(le(18, 4)) * dim(le(22, 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  try {
    if (data[0] & 1) {
      if (DeclaredBmpPixels(bytes.data(), bytes.size()) > (1u << 22)) return 0;
      glint::TMemoryStream stream(bytes);
      glint::TBMPReader bmp;
      bmp.LoadFromStream(stream);
      if (bmp.BitCount() <= 8) bmp.CountColors();
    } else {
      glint::TJPEGImage jpeg;
      jpeg.LoadFromBytes(bytes);
      jpeg.Pixels();
    }
  } catch (const glint::EImageError&) {
  }
  return 0;
}
