/*
 * Gathers incoming bytes in a buffer and gives the codec whole units only, at most one piece per
 * call; on the last call the rest is padded with silence to a whole unit, or cut to whole units,
 * and given once with the end flag set.
 */
#include "sndserv/block_stream.h"

#include <algorithm>
#include <utility>

namespace sndserv {

namespace {
constexpr size_t kPieceBytes = 32 * 1024;
}  // namespace

BlockStream::BlockStream(std::unique_ptr<StreamCodec> codec, const WaveFormat& from, const WaveFormat& to)
    : codec_(std::move(codec)) {
  unit_ = from.block_align ? from.block_align : 1;
  if (from.is_linear() && !to.is_linear() && to.SamplesPerBlock() > 0) unit_ *= to.SamplesPerBlock();
  // A piece is the most whole units that fit 32 KiB, and at least one unit: for a 640-byte unit,
  // 32768 / 640 * 640 = 32640.
  piece_ = std::max(unit_, kPieceBytes / unit_ * unit_);
  pad_ = !to.is_linear();
  silence_ = from.is_pcm() && from.bits_per_sample == 8 ? static_cast<char>(0x80) : 0;
}

Status BlockStream::Convert(const uint8_t* data, size_t size, bool end, std::string* out) {
  if (size) held_.append(reinterpret_cast<const char*>(data), size);
  // At the end the loop stops once a piece or less is left, so that rest goes in the final call
  // marked as the end.
  while (held_.size() >= unit_ && !(end && held_.size() <= piece_)) {
    const size_t n = std::min(held_.size() / unit_ * unit_, piece_);
    size_t used = 0;
    Status s = codec_->Run(reinterpret_cast<const uint8_t*>(held_.data()), n, false, out, &used);
    if (!s.ok()) return s;
    if (used == 0 || used > n) return Status::Error("the converter takes no data");
    held_.erase(0, used);
  }
  if (!end) return Status::Ok();
  // The rest: padded to a whole block of the target, or (a source in blocks) whole blocks only.
  if (pad_) {
    held_.resize((held_.size() + unit_ - 1) / unit_ * unit_, silence_);
  } else {
    held_.resize(held_.size() / unit_ * unit_);
  }
  Status s = Status::Ok();
  if (!held_.empty()) {
    size_t used = 0;
    s = codec_->Run(reinterpret_cast<const uint8_t*>(held_.data()), held_.size(), true, out, &used);
  }
  held_.clear();
  return s;
}

}  // namespace sndserv
