// Large blocks of memory (a model's lists, a whole file read at once). On the machines we run
// on, the first touch of fresh memory costs more than filling it when it comes page by page;
// large pages, where the system has them, make that cost small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <memory_resource>
#include <string_view>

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

/// Bytes in one block of their own, large ones from LargePageResource; nothing is written into
/// the room before its bytes are (a whole file read into it is its only writer).
class LargeBuffer {
 public:
  LargeBuffer() = default;
  ~LargeBuffer() { Free(); }
  LargeBuffer(LargeBuffer&& o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
    o.data_ = nullptr;
    o.size_ = o.capacity_ = 0;
  }
  LargeBuffer& operator=(LargeBuffer&& o) noexcept {
    if (this != &o) {
      Free();
      data_ = o.data_;
      size_ = o.size_;
      capacity_ = o.capacity_;
      o.data_ = nullptr;
      o.size_ = o.capacity_ = 0;
    }
    return *this;
  }
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  std::string_view view() const { return std::string_view(data_, size_); }
  /// Room for `capacity` bytes; the bytes held stay.
  void Reserve(size_t capacity);
  /// The first `size` bytes of the room are the bytes held (at most the capacity).
  void SetSize(size_t size) { size_ = size < capacity_ ? size : capacity_; }
  void Clear() { size_ = 0; }

 private:
  void Free();
  char* data_ = nullptr;
  size_t size_ = 0, capacity_ = 0;
};

/// While one of these lives, large blocks given back are kept, and given out again to requests
/// of the same size, instead of going back to the system: a block used again costs no first
/// touch. A run that makes and drops many large lists holds one; the last one to end returns
/// what is kept.
class LargeBlockReuse {
 public:
  LargeBlockReuse();
  ~LargeBlockReuse();
  LargeBlockReuse(const LargeBlockReuse&) = delete;
  LargeBlockReuse& operator=(const LargeBlockReuse&) = delete;
};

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
