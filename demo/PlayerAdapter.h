// Hands a finished movie to the player: the player takes an uncompressed ("FWS") movie, so a
// compressed one is inflated first, with the checks a reader makes on a file from outside.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Streams.h"

namespace glint {

// Largest movie the adapter inflates (the declared length of a "CWS" file).
inline constexpr std::uint32_t kMaxPlayerMovieLength = 64u << 20;

// Returns the movie as "FWS". A "CWS" movie becomes "FWS" with its version byte and declared
// length L unchanged, followed by the inflated body of exactly L - 8 bytes; an "FWS" movie is
// returned as it is. Throws ESWFFormatError for a signature that is neither, a header cut short,
// a declared length below the header or above maxLength, a compressed body that is damaged, ends
// before L - 8 bytes or holds more than that, and an "FWS" movie shorter than its declared length.
std::vector<std::uint8_t> MovieForPlayer(std::span<const std::uint8_t> movie,
                                         std::uint32_t maxLength = kMaxPlayerMovieLength);

// The movie from the stream's position to its end, made ready for the player as above. The stream
// is read, not kept.
std::vector<std::uint8_t> LoadMovieFromStream(TStream& stream);

}  // namespace glint
