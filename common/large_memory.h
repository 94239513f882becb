// Large blocks of memory (a model's lists, a whole file read at once). On the machines we run
// on, the first touch of fresh memory costs more than filling it when it comes page by page;
// large pages, where the system has them, make that cost small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <memory_resource>

namespace talvo {

/// Asks the system to back the block with large pages when it is large enough to hold some.
/// Changes nothing that the block holds; a system without them ignores the request.
void AdviseLargePages(void* data, size_t bytes);

/// Blocks of this size and more are large: they come from LargePageResource below.
constexpr size_t kLargeBlock = size_t{256} << 10;

/// The standard heap as a memory resource. A large block is made of whole large pages where
/// the system has them, each one touched first costing less than the small pages it spans: the
/// upstream of the monotonic resources that hold a large model's many small lists, and of the
/// large lists themselves.
std::pmr::memory_resource* LargePageResource();

/// The standard allocator for small blocks; large ones come from LargePageResource.
template <class T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <class U>
  LargeAllocator(const LargeAllocator<U>&) {}

  T* allocate(size_t n) {
    if (n < kLargeBlock / sizeof(T)) return std::allocator<T>().allocate(n);
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(LargePageResource()->allocate(n * sizeof(T), alignof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n < kLargeBlock / sizeof(T)) return std::allocator<T>().deallocate(p, n);
    LargePageResource()->deallocate(p, n * sizeof(T), alignof(T));
  }
  template <class U>
  bool operator==(const LargeAllocator<U>&) const { return true; }
  template <class U>
  bool operator!=(const LargeAllocator<U>&) const { return false; }
};

}  // namespace talvo
