// Process-wide memory settings for the command-line tools.
#pragma once

#include <cstddef>

namespace glint {

// Asks the C library to grow its heap in large steps backed by transparent huge pages, with
// `bytes` of heap set aside up front (address space only: pages are taken when first used).
// A run that builds millions of small objects (a compile, a movie of many shapes) then takes
// few page faults instead of one per 4 KB. Does nothing where the C library or the kernel
// cannot do it.
void PreferLargePages(std::size_t bytes);

}  // namespace glint
