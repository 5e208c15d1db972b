#include "platform/Memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#define GLINT_LARGE_PAGES 1
#endif

namespace glint {

void PreferLargePages(std::size_t bytes) {
#ifdef GLINT_LARGE_PAGES
  constexpr std::uintptr_t kHuge = 2u << 20;
  if (bytes < 2 * kHuge) return;
  // Large blocks from the heap too (not from mappings of their own, which are new pages on
  // every growth), and freed memory kept for reuse instead of handed back.
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Extend the heap once, mark the range for huge pages, and give it back to the allocator:
  // later allocations are carved from it.
  void* block = std::malloc(bytes);
  if (!block) return;
  const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  std::free(block);
#else
  (void)bytes;
#endif
}

}  // namespace glint
