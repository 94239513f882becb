#include "common/large_memory.h"

#include <algorithm>
#include <cstdint>
#include <new>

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

namespace {

class LargePages : public std::pmr::memory_resource {
#if defined(MADV_HUGEPAGE)
  // A large block starts on a large page and ends on one, so that all of it can be backed by
  // them: the part of the last page that the block does not use is never read or written.
  static constexpr size_t kPage = size_t{2} << 20;
  static size_t Alignment(size_t bytes, size_t alignment) {
    return bytes >= kLargeBlock ? std::max(alignment, kPage) : alignment;
  }
  static size_t Room(size_t bytes) {
    if (bytes < kLargeBlock) return bytes;
    if (bytes > SIZE_MAX - kPage) throw std::bad_alloc();
    return (bytes + kPage - 1) & ~(kPage - 1);
  }
#else
  static size_t Alignment(size_t, size_t alignment) { return alignment; }
  static size_t Room(size_t bytes) { return bytes; }
#endif
  void* do_allocate(size_t bytes, size_t alignment) override {
    const size_t room = Room(bytes);
    void* p = ::operator new(room, std::align_val_t(Alignment(bytes, alignment)));
    if (bytes >= kLargeBlock) AdviseLargePages(p, room);
    return p;
  }
  void do_deallocate(void* p, size_t bytes, size_t alignment) override {
    ::operator delete(p, std::align_val_t(Alignment(bytes, alignment)));
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

}  // namespace

std::pmr::memory_resource* LargePageResource() {
  // Never destroyed: resources that live until the program ends may still give blocks back.
  static LargePages* const resource = new LargePages();
  return resource;
}

}  // namespace talvo
