// A fixed-size byte queue between two stages of the sound pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sndserv {

class RingBuffer {
 public:
  /// `buffers` pieces of `buffer_bytes` each, as the pipeline's settings give them.
  RingBuffer(int buffers, size_t buffer_bytes) : data_(static_cast<size_t>(buffers) * buffer_bytes) {}

  size_t capacity() const { return data_.size(); }
  size_t size() const { return size_; }
  size_t free() const { return data_.size() - size_; }
  void Clear() { head_ = size_ = 0; }

  /// Stores as much of `data` as fits; returns how much that was.
  size_t Write(const uint8_t* data, size_t n);
  /// Takes up to `n` bytes from the front; returns how many.
  size_t Read(uint8_t* out, size_t n);

 private:
  std::vector<uint8_t> data_;
  size_t head_ = 0;  // index of the oldest byte
  size_t size_ = 0;
};

}  // namespace sndserv
