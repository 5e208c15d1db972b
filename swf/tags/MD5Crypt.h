// The MD5-based crypt string ("$1$salt$hash") that protected movies and the debugger tags store.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace glint {

// MD5 digest of a byte string.
std::array<std::uint8_t, 16> MD5Digest(std::string_view data);

// "$1$" + salt + "$" + 22 characters. A salt beginning with "$1$" loses that prefix; of the rest
// the first two characters are used. With fewer than two, two characters are drawn from the
// operating system's random source.
std::string MD5Crypt(std::string_view password, std::string_view salt = {});

}  // namespace glint
