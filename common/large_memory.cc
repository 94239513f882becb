#include "common/large_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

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

 public:
  void Keep(bool on) {
    std::vector<Block> out;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      keepers_ += on ? 1 : -1;
      if (keepers_ == 0) {
        out.swap(kept_);
        kept_bytes_ = 0;
      }
    }
    for (const Block& b : out) ::operator delete(b.data, std::align_val_t(b.alignment));
  }

 private:
  struct Block {
    void* data;
    size_t room, alignment;
  };
  // At most this much is kept at once; more goes back to the system.
  static constexpr size_t kKeepAtMost = size_t{256} << 20;

  void* do_allocate(size_t bytes, size_t alignment) override {
    const size_t room = Room(bytes);
    alignment = Alignment(bytes, alignment);
    if (bytes >= kLargeBlock) {
      std::lock_guard<std::mutex> lock(mutex_);
      // The block given back last first: its pages are the likeliest still to be at hand.
      for (size_t i = kept_.size(); i-- > 0;) {
        if (kept_[i].room != room || kept_[i].alignment != alignment) continue;
        void* p = kept_[i].data;
        kept_bytes_ -= room;
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
        return p;
      }
    }
    void* p = ::operator new(room, std::align_val_t(alignment));
    if (bytes >= kLargeBlock) AdviseLargePages(p, room);
    return p;
  }
  void do_deallocate(void* p, size_t bytes, size_t alignment) override {
    const size_t room = Room(bytes);
    alignment = Alignment(bytes, alignment);
    if (bytes >= kLargeBlock) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (keepers_ > 0 && room <= kKeepAtMost - kept_bytes_) {
        try {
          kept_.push_back(Block{p, room, alignment});
          kept_bytes_ += room;
          return;
        } catch (const std::bad_alloc&) {
          // Not kept: given back below.
        }
      }
    }
    ::operator delete(p, std::align_val_t(alignment));
  }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::mutex mutex_;
  int keepers_ = 0;
  std::vector<Block> kept_;
  size_t kept_bytes_ = 0;
};

LargePages* Pages() {
  // Never destroyed: resources that live until the program ends may still give blocks back.
  static LargePages* const resource = new LargePages();
  return resource;
}

}  // namespace

std::pmr::memory_resource* LargePageResource() { return Pages(); }

void LargeBuffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  char* more = static_cast<char*>(LargePageResource()->allocate(capacity, 1));
  if (size_ > 0) std::memcpy(more, data_, size_);
  Free();
  data_ = more;
  capacity_ = capacity;
}

void LargeBuffer::Free() {
  if (data_ != nullptr) LargePageResource()->deallocate(data_, capacity_, 1);
  data_ = nullptr;
  capacity_ = 0;
}

LargeBlockReuse::LargeBlockReuse() { Pages()->Keep(true); }
LargeBlockReuse::~LargeBlockReuse() { Pages()->Keep(false); }

}  // namespace talvo
