// Exceptions of the SWF core.
#pragma once

#include <stdexcept>
#include <string>

namespace glint {

// Malformed input: a SWF file, tag body or record that cannot be what it claims to be
// (truncated data, a count larger than the bytes left, an impossible value).
class ESWFFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value that the SWF format cannot store in its field (a coordinate beyond the 31-bit RECT
// range, a branch that does not fit 16 bits, more items than a count field holds).
class ESWFRangeError : public std::range_error {
 public:
  using std::range_error::range_error;
};

}  // namespace glint
