// The pending call of Function32: the command name and up to five arguments that the host
// hands over one buffer at a time, kept between the calls that build a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostsvc32 {

constexpr size_t kNameSize = 68;    // 67 characters and a terminator
constexpr size_t kSlotCount = 5;
constexpr size_t kTextSize = 4096;  // 4095 characters and a terminator

enum CallKind : unsigned char { kStartCall = 1, kTextArgument = 2, kValueArgument = 3 };

struct PendingCall {
  char name[kNameSize] = {};
  int32_t count = 0;
  /// Per slot: the caller's buffer at its second byte, where text answers go.
  unsigned char* caller[kSlotCount] = {};
  char text[kSlotCount][kTextSize] = {};
  uint32_t value[kSlotCount] = {};
  /// The buffer of the executing call; the result word is its first four bytes.
  unsigned char* result = nullptr;

  /// Takes one buffer of the host. Returns true when the buffer executes the pending command
  /// (it is then the result buffer). Reads at most the name or text limit (or four bytes)
  /// after the kind byte and stops at the first zero byte.
  bool Take(unsigned char* buffer);

  std::string Name() const { return std::string(name); }
  std::string Text(size_t slot) const { return slot < kSlotCount ? std::string(text[slot]) : std::string(); }
  uint32_t Value(size_t slot) const { return slot < kSlotCount ? value[slot] : 0; }
  void SetResult(int32_t v);
  /// Writes `answer` and a terminator into the caller's buffer of `slot`, at most
  /// `capacity` bytes in all. A slot that received no argument is not written.
  void WriteAnswer(size_t slot, const std::string& answer, size_t capacity);
  /// Writes exactly `n` bytes.
  void WriteBytes(size_t slot, const char* data, size_t n);
};

}  // namespace hostsvc32
