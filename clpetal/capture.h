// Call captures: the host's cl2ptl calls as a file. Per call a length N (u32, little endian)
// and N bytes (a text with its terminating zero, a header as its three bytes), or N =
// 0xFFFFFFFF for a null pointer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::clpetal {

constexpr uint32_t kNullCall = 0xFFFFFFFF;

using Call = std::optional<std::string>;  // none: a null pointer

/// Where a call lies in a capture: its bytes start at `offset`; `size` is kNullCall for a null
/// pointer.
struct CallSpan {
  size_t offset = 0;
  uint32_t size = kNullCall;
};

/// Finds the calls of a capture without copying them; false and a message when the capture is
/// cut short.
bool IndexCapture(std::string_view bytes, std::vector<CallSpan>* calls, std::string* error);

/// The bytes of one call of `bytes`, for a reader that takes a header as three bytes and a text
/// up to its zero: where they lie when such a reader stays inside them (three bytes or more,
/// the last one zero), else a copy in `room` with three NULs behind it. Null for a null pointer.
const char* CallBytes(std::string_view bytes, const CallSpan& call, std::string* room);

/// Reads a capture. Every call's bytes are followed by three zero bytes in the result, so that
/// a reader of a header or a text never runs past the end of a short or unterminated call.
bool ReadCapture(std::string_view bytes, std::vector<Call>* calls, std::string* error);

std::string WriteCapture(const std::vector<Call>& calls);

/// Helpers for building captures: a text with its zero, a header of level and record kind.
Call TextCall(std::string_view text);
Call HeaderCall(int level, int kind);

}  // namespace talvo::clpetal
