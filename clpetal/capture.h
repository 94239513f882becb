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

/// Reads a capture. Every call's bytes are followed by three zero bytes in the result, so that
/// a reader of a header or a text never runs past the end of a short or unterminated call.
bool ReadCapture(std::string_view bytes, std::vector<Call>* calls, std::string* error);

std::string WriteCapture(const std::vector<Call>& calls);

/// Helpers for building captures: a text with its zero, a header of level and record kind.
Call TextCall(std::string_view text);
Call HeaderCall(int level, int kind);

}  // namespace talvo::clpetal
