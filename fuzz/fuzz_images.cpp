// Feeds arbitrary bytes to the BMP reader and the JPEG codec. The first byte picks the reader; any
// outcome but a clean load or an EImageError is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/ImageReader.h"
#include "media/JPEGImage.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::vector<std::uint8_t> bytes(data + 1, data + size);
  try {
    if (data[0] & 1) {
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
