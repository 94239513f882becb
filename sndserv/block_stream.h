// Feeding one of the system's codecs (an ACM stream) the way it must be fed: whole units (a
// block of the source, or the samples that make one block of the target), in pieces of a
// bounded size, and never an empty source, which the system's converter refuses ("source
// smaller than block align"); at the end of a recording the rest is padded with silence to a
// whole unit so that its last block is written too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sndserv/ports.h"

namespace sndserv {

/// One conversion step of a codec.
class StreamCodec {
 public:
  virtual ~StreamCodec() = default;
  /// Converts up to `n` bytes (n > 0) and appends the result; `*used` is how many source bytes
  /// it took. `end` marks the stream's last call.
  virtual Status Run(const uint8_t* src, size_t n, bool end, std::string* out, size_t* used) = 0;
};

class BlockStream : public Converter {
 public:
  BlockStream(std::unique_ptr<StreamCodec> codec, const WaveFormat& from, const WaveFormat& to);
  Status Convert(const uint8_t* data, size_t size, bool end, std::string* out) override;

  /// Source bytes that make whole target blocks (or one source block).
  size_t unit() const { return unit_; }

 private:
  std::unique_ptr<StreamCodec> codec_;
  size_t unit_ = 1;
  size_t piece_ = 1;           // the most given to the codec at once
  bool pad_ = false;           // the target is made of blocks: the rest is padded at the end
  char silence_ = 0;           // a byte of silence in the source
  std::string held_;
};

}  // namespace sndserv
