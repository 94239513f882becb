/*
 * A fixed-capacity circular byte queue: Write appends at the tail and Read takes from the head,
 * each copying in at most two pieces when the data wraps past the end of the vector.
 */
#include "sndserv/ring_buffer.h"

#include <algorithm>
#include <cstring>

namespace sndserv {

size_t RingBuffer::Write(const uint8_t* data, size_t n) {
  n = std::min(n, free());
  // The tail is the index just past the newest byte. With capacity 8, head 6 and size 1 it is 7,
  // so writing 3 bytes puts one at index 7 and two at indices 0 and 1. The `? 1` only keeps the
  // modulo defined for a zero capacity, where n is already 0.
  size_t tail = (head_ + size_) % (data_.empty() ? 1 : data_.size());
  size_t first = std::min(n, data_.size() - tail);
  if (first) std::memcpy(&data_[tail], data, first);
  if (n > first) std::memcpy(&data_[0], data + first, n - first);
  size_ += n;
  return n;
}

// With capacity 8, head 6 and size 3, reading 5 bytes gives 3: indices 6 and 7, then index 0. The
// head moves to 1.
size_t RingBuffer::Read(uint8_t* out, size_t n) {
  n = std::min(n, size_);
  size_t first = std::min(n, data_.size() - head_);
  if (first) std::memcpy(out, &data_[head_], first);
  if (n > first) std::memcpy(out + first, &data_[0], n - first);
  size_ -= n;
  head_ = data_.empty() ? 0 : (head_ + n) % data_.size();
  return n;
}

}  // namespace sndserv
