// The error of the sound and video readers.
#pragma once

#include <stdexcept>
#include <string>

namespace glint {

// A WAV, MP3 or FLV file (or the audio inside one) cannot be used: not the format, truncated
// beyond use, or asking for something unsupported. The message names the file part and offset.
class EMediaFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace glint
