#include "common/large_memory.h"

#include <cstdint>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace talvo {

void AdviseLargePages(void* data, size_t bytes) {
#if defined(MADV_HUGEPAGE)
  // Only the whole large pages inside the block.
  const uintptr_t page = uintptr_t{2} << 20;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  // Windows gives large pages only to programs with a privilege of their own.
  (void)data;
  (void)bytes;
#endif
}

}  // namespace talvo
