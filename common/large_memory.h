// Large blocks of memory (a model's lists, a whole file read at once). On the machines we run
// on, the first touch of fresh memory costs more than filling it when it comes page by page;
// large pages, where the system has them, make that cost small.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>

namespace talvo {

/// Asks the system to back the block with large pages when it is large enough to hold some.
/// Changes nothing that the block holds; a system without them ignores the request.
void AdviseLargePages(void* data, size_t bytes);

/// The standard allocator, with the request above for every allocation of 4 MB and more.
template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}

  T* allocate(size_t n) {
    T* p = std::allocator<T>().allocate(n);
    if (n >= (size_t{4} << 20) / sizeof(T)) AdviseLargePages(p, n * sizeof(T));
    return p;
  }
  void deallocate(T* p, size_t n) { std::allocator<T>().deallocate(p, n); }
  template <class U>
  bool operator==(const LargeAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const LargeAllocator<U>&) const { return false; }
};

/// The standard heap as a memory resource, with the request above for every block of 4 MB and
/// more: the upstream of the monotonic resources that hold a large model's many small lists.
std::pmr::memory_resource* LargePageResource();

}  // namespace talvo
