/*
 * Converts linear WAVE samples to 16-bit PCM one sample at a time, keeping the bytes of an
 * incomplete sample in partial_ between calls. Float and double samples are clamped to [-1, 1] and
 * scaled. 8-bit samples are unsigned around 128. Integers of 2 to 4 bytes are sign-extended and
 * rounded to their top 16 bits.
 */
#include "sndserv/linear_pcm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/bytes.h"

namespace sndserv {

bool PlaysDirectly(const WaveFormat& f) { return f.is_pcm() && (f.bits_per_sample == 8 || f.bits_per_sample == 16); }

namespace {

int16_t FromFloat(double v) {
  // NaN is the only value unequal to itself, and it becomes silence.
  if (!(v == v)) return 0;  // NaN
  // Example: 0.5 gives 16383.5, which lround makes 16384.
  return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// Rounds the top bits of a signed integer of `bits` bits to 16 bits (without running over).
int16_t FromInteger(int64_t v, int bits) {
  const int shift = bits - 16;
  if (shift <= 0) return static_cast<int16_t>(v << -shift);
  // Example: 24-bit 8388607 with shift 8 gives (8388607 + 128) >> 8 = 32768, which is capped to
  // 32767. Negatives cannot go below -32768, so only the top is capped.
  const int64_t r = (v + (int64_t{1} << (shift - 1))) >> shift;
  return static_cast<int16_t>(std::min<int64_t>(r, 32767));
}

}  // namespace

Status LinearToPcm16::Convert(const uint8_t* data, size_t size, bool end, std::string* out) {
  const size_t bytes = from_.bits_per_sample / 8;
  // Fewer than 8 bits per sample gives zero bytes and is refused.
  if (bytes == 0) return Status::Error("unsupported sample size");
  if (size) partial_.append(reinterpret_cast<const char*>(data), size);
  const size_t n = partial_.size() / bytes;
  const auto* p = reinterpret_cast<const unsigned char*>(partial_.data());
  const bool is_float = from_.Coding() == SampleCoding::kFloat;
  out->reserve(out->size() + 2 * n);
  for (size_t i = 0; i < n; ++i, p += bytes) {
    int16_t s = 0;
    if (is_float && bytes == 4) {
      uint32_t u = talvo::ByteView(p, 4).U32(0);
      float f;
      std::memcpy(&f, &u, sizeof f);
      s = FromFloat(f);
    } else if (is_float && bytes == 8) {
      // The 8-byte value is assembled from two 32-bit reads, low word first.
      uint64_t u = talvo::ByteView(p, 4).U32(0) | (uint64_t{talvo::ByteView(p + 4, 4).U32(0)} << 32);
      double d;
      std::memcpy(&d, &u, sizeof d);
      s = FromFloat(d);
    } else if (bytes == 1) {
      // Example: 0 gives -32768, 128 gives 0, and 255 gives 32512.
      s = static_cast<int16_t>((p[0] - 128) * 256);  // 8-bit samples are unsigned
    } else {
      // Little-endian two's complement of 2, 3 or 4 bytes.
      uint64_t u = 0;
      for (size_t b = 0; b < bytes; ++b) u |= uint64_t{p[b]} << (8 * b);
      const int bits = static_cast<int>(8 * bytes);
      // Moves the sample's sign bit to bit 63 and shifts back to sign-extend; 24-bit 0xFFFFFF
      // becomes -1.
      const int64_t v = static_cast<int64_t>(u << (64 - bits)) >> (64 - bits);
      s = FromInteger(v, bits);
    }
    talvo::PutU16(out, static_cast<uint16_t>(s));
  }
  partial_.erase(0, n * bytes);
  // On `end`, a leftover partial sample is dropped.
  if (end) partial_.clear();
  return Status::Ok();
}

}  // namespace sndserv
