// Two generated movies: a minimal valid one for demos and smoke tests, and a large one for
// measuring reading speed.
#pragma once

#include <cstdint>
#include <vector>

namespace glint {

// A small valid movie: 550 x 400 pixels, 24 fps, a background colour, one ShowFrame and End.
std::vector<std::uint8_t> MakeSampleMovie(bool compressed = false);
// An uncompressed movie of about `bytes` bytes made of shape-like and lossless-bitmap-like tags
// (raw bodies with the right framing, one per frame), for measuring reading speed.
std::vector<std::uint8_t> MakeLargeSampleMovie(std::uint64_t bytes, bool compressed = false);

}  // namespace glint
