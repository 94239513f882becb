/*
 * Computes keyed SipHash-2-4 and rebuilds the KeyIndex slot table. Each index takes its two key
 * words from RandomBits when built, and Grow places groups again from their stored hashes, so
 * rehashing needs no key text.
 */
#include "dbclimp/key_index.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <random>

namespace talvo::dbclimp {

namespace {

uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

uint64_t Load64(const unsigned char* p) {
  uint64_t v = 0;
  // Little-endian: p[0] lands in the lowest byte.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct SipState {
  uint64_t v0, v1, v2, v3;
  void Round() {
    v0 += v1;
    v1 = Rotl(v1, 13);
    v1 ^= v0;
    v0 = Rotl(v0, 32);
    v2 += v3;
    v3 = Rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = Rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = Rotl(v1, 17);
    v1 ^= v2;
    v2 = Rotl(v2, 32);
  }
  void Compress(uint64_t m) {
    v3 ^= m;
    Round();
    Round();
    v0 ^= m;
  }
};

// 64 random bits: the system's random source, mixed with the clock and a counter in case that
// source is weak.
uint64_t RandomBits() {
  // The counter makes two calls within one clock tick differ.
  static std::atomic<uint64_t> counter{0};
  uint64_t bits = 0;
  try {
    std::random_device device;
    bits = (static_cast<uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
    // No random source: the clock and the counter below stand in.
  }
  bits ^= static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  bits ^= ++counter * 0x9E3779B97F4A7C15ULL;
  return SipHash24(bits, ~bits, "dbclimp");
}

}  // namespace

uint64_t SipHash24(uint64_t k0, uint64_t k1, std::string_view text) {
  SipState s{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1, 0x6c7967656e657261ULL ^ k0,
             0x7465646279746573ULL ^ k1};
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) s.Compress(Load64(p + i));
  // The last word holds the length modulo 256 in its top byte and the 0 to 7 leftover bytes below;
  // a 10-byte text compresses one full word, then 10 << 56 with bytes 8 and 9.
  uint64_t last = static_cast<uint64_t>(n) << 56;
  for (size_t k = 0; i + k < n; ++k) last |= static_cast<uint64_t>(p[i + k]) << (8 * k);
  s.Compress(last);
  s.v2 ^= 0xff;
  for (int r = 0; r < 4; ++r) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

KeyIndex::KeyIndex() : k0_(RandomBits()), k1_(RandomBits()) {}

void KeyIndex::Grow() {
  size_t n = slots_.empty() ? 16 : slots_.size() * 2;
  while (n < 2 * (hashes_.size() + 1)) n *= 2;
  slots_.assign(n, kNone);
  mask_ = n - 1;
  for (uint32_t g = 0; g < hashes_.size(); ++g) {
    size_t at = static_cast<size_t>(hashes_[g]) & mask_;
    while (slots_[at] != kNone) at = (at + 1) & mask_;
    slots_[at] = g;
  }
}

}  // namespace talvo::dbclimp
