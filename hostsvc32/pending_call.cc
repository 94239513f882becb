/*
 * Builds a command from a sequence of host buffers. A start buffer resets the name and slots, each
 * argument buffer fills the next slot and remembers where the caller's buffer lies, and any other
 * kind executes and becomes the result buffer with its word zeroed. Answers are later written back
 * into the remembered caller buffers.
 */
#include "hostsvc32/pending_call.h"

#include <cstring>

namespace hostsvc32 {
namespace {

// Copies the zero-terminated text at `src` into a field of `size` bytes, cutting it at
// size - 1 characters; reads nothing after the terminator or the cut.
void CopyText(char* field, size_t size, const unsigned char* src) {
  size_t n = 0;
  while (n + 1 < size && src[n] != 0) {
    field[n] = static_cast<char>(src[n]);
    ++n;
  }
  std::memset(field + n, 0, size - n);
}

}  // namespace

bool PendingCall::Take(unsigned char* buffer) {
  switch (buffer[0]) {
    case kStartCall:
      CopyText(name, kNameSize, buffer + 1);
      count = 0;
      std::memset(caller, 0, sizeof caller);
      std::memset(text, 0, sizeof text);
      std::memset(value, 0, sizeof value);
      return false;
    case kTextArgument:
    case kValueArgument:
      if (count < 0 || count >= static_cast<int32_t>(kSlotCount)) break;  // a sixth argument executes
      caller[count] = buffer + 1;
      if (buffer[0] == kTextArgument) {
        CopyText(text[count], kTextSize, buffer + 1);
      } else {
        // Four bytes after the kind byte, least significant first: bytes 01 02 00 00 give 0x201.
        value[count] = static_cast<uint32_t>(buffer[1]) | (static_cast<uint32_t>(buffer[2]) << 8) |
                       (static_cast<uint32_t>(buffer[3]) << 16) | (static_cast<uint32_t>(buffer[4]) << 24);
      }
      ++count;
      return false;
    default:
      break;
  }
  result = buffer;
  // Zeroing the word first means that a command which sets no result answers 0.
  SetResult(0);
  return true;
}

void PendingCall::SetResult(int32_t v) {
  if (!result) return;
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) result[i] = static_cast<unsigned char>((u >> (8 * i)) & 0xFF);
}

void PendingCall::WriteAnswer(size_t slot, const std::string& answer, size_t capacity) {
  if (slot >= kSlotCount || !caller[slot] || capacity == 0) return;
  // With a capacity of 256, a 300-character answer leaves 255 characters and a terminator.
  size_t n = answer.size() < capacity - 1 ? answer.size() : capacity - 1;
  std::memcpy(caller[slot], answer.data(), n);
  caller[slot][n] = 0;
}

void PendingCall::WriteBytes(size_t slot, const char* data, size_t n) {
  if (slot >= kSlotCount || !caller[slot] || n == 0) return;
  std::memcpy(caller[slot], data, n);
}

}  // namespace hostsvc32
