// Feeds arbitrary bytes to the metafile canvas as a metafile file: old-style files are converted
// first, then every record is converted into movie objects, with the reference bitmap for the
// records that need it. Any outcome but a clean run or a clear error is a finding.
#include <cstddef>
#include <cstdint>
#include <span>

#include "movie/FlashCanvas.h"
#include "movie/FlashMovie.h"
#include "platform/emf/WmfConverter.h"
#include "swf/core/SWFErrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    glint::TFlashMovie movie(0, 0, 200, 200, 12, glint::TSystemCoord::Pixels);
    movie.Canvas().EmbedFonts = false;  // no glyph outlines: keeps each run short
    movie.Canvas().DrawMetafile(bytes, 1);
  } catch (const glint::EEmfError&) {
  } catch (const glint::ESWFRangeError&) {
  }
  return 0;
}
