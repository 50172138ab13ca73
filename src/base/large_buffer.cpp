// Large buffers aligned to 2 MiB and marked for transparent huge pages, so
// that filling a 1920 x 1080 picture takes a handful of page faults rather
// than some fifteen hundred. Smaller blocks, and systems without the hint,
// get plain malloc.
#include "base/large_buffer.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* allocate_large(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  void* block = nullptr;
  if (bytes >= kHugePage / 2 && posix_memalign(&block, kHugePage, bytes) == 0) {
    // Only a hint: where it is refused the block works with small pages.
    madvise(block, (bytes + kHugePage - 1) & ~(kHugePage - 1), MADV_HUGEPAGE);
    return block;
  }
#endif
  return std::malloc(bytes);
}
