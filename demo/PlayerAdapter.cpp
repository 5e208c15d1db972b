/*
 * Turns SWF file bytes into the uncompressed FWS form handed to the player. MovieForPlayer checks
 * the signature and declared length and copies an FWS file unchanged. For CWS it writes an FWS
 * header with the same version and length bytes, then inflates the body to exactly the declared
 * size. LoadMovieFromStream reads the rest of a stream under a size limit and passes it on, and
 * every rejection is an ESWFFormatError.
 */
#include "demo/PlayerAdapter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "swf/core/SWFErrors.h"

namespace glint {

namespace {

std::uint32_t DeclaredLength(std::span<const std::uint8_t> movie) {
  // Reads the length little-endian from bytes 4 to 7, so 10 27 00 00 gives 10000. Byte 7 is
  // widened first so a value of 0x80 or more is not shifted into an int's sign bit.
  return movie[4] | (movie[5] << 8) | (movie[6] << 16) | (static_cast<std::uint32_t>(movie[7]) << 24);
}

// Inflates `packed` into exactly `out.size()` bytes; the zlib stream must end there.
void InflateExactly(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw ESWFFormatError("movie: zlib could not start inflating");
  struct TEnd {
    z_stream& z;
    ~TEnd() { inflateEnd(&z); }
  } end{z};
  z.next_in = const_cast<Bytef*>(packed.data());
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(packed.size(), UINT32_MAX));
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // Makes one call with all the input and all the output room. Z_STREAM_END with room left means
  // too few bytes, and Z_BUF_ERROR with no input left means the body is cut short. Z_BUF_ERROR
  // with input left means the output filled first.
  int rc = inflate(&z, Z_FINISH);
  if (rc == Z_STREAM_END) {
    if (z.avail_out != 0)
      throw ESWFFormatError("movie: compressed body holds " + std::to_string(z.total_out) +
                            " bytes, the header declares " + std::to_string(out.size()));
    return;
  }
  if (rc == Z_BUF_ERROR && z.avail_in == 0)
    throw ESWFFormatError("movie: compressed body is cut short after " + std::to_string(z.total_out) + " of " +
                          std::to_string(out.size()) + " bytes");
  if (rc == Z_BUF_ERROR)
    throw ESWFFormatError("movie: compressed body holds more than the " + std::to_string(out.size()) +
                          " bytes the header declares");
  throw ESWFFormatError(std::string("movie: compressed body is damaged (") + (z.msg ? z.msg : "zlib error") + ")");
}

}  // namespace

std::vector<std::uint8_t> MovieForPlayer(std::span<const std::uint8_t> movie, std::uint32_t maxLength) {
  if (movie.size() < 8) throw ESWFFormatError("movie: shorter than the 8-byte header");
  const bool compressed = std::memcmp(movie.data(), "CWS", 3) == 0;
  if (!compressed && std::memcmp(movie.data(), "FWS", 3) != 0)
    throw ESWFFormatError("movie: signature is neither FWS nor CWS");
  const std::uint32_t length = DeclaredLength(movie);
  if (!compressed) {
    if (length > movie.size())
      throw ESWFFormatError("movie: declares " + std::to_string(length) + " bytes but has " +
                            std::to_string(movie.size()));
    return {movie.begin(), movie.end()};
  }
  // Lengths below 8 are refused because the header alone takes 8 bytes and out.subspan(8) needs
  // them. The limit is checked before allocating.
  if (length < 8) throw ESWFFormatError("movie: declared length " + std::to_string(length) + " is below the header");
  if (length > maxLength)
    throw ESWFFormatError("movie: declared length " + std::to_string(length) + " is above the limit of " +
                          std::to_string(maxLength) + " bytes");
  std::vector<std::uint8_t> out(length);
  std::memcpy(out.data(), "FWS", 3);
  std::copy(movie.begin() + 3, movie.begin() + 8, out.begin() + 3);
  InflateExactly(movie.subspan(8), std::span(out).subspan(8));
  return out;
}

std::vector<std::uint8_t> LoadMovieFromStream(TStream& stream) {
  // min keeps left at 0 when the position is past the end.
  const std::uint64_t left = stream.Size() - std::min(stream.Size(), stream.Position());
  if (left > kMaxPlayerMovieLength) throw ESWFFormatError("movie: stream is larger than the player limit");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(left));
  stream.ReadBuffer(bytes.data(), bytes.size());
  return MovieForPlayer(bytes);
}

}  // namespace glint
