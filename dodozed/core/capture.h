// Capture files: the host's WM_COPYDATA stream as a file. Each message is dwData (u32 LE),
// cbData (u32 LE), then cbData bytes of payload.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/status.h"

namespace dodozed {

struct CaptureMessage {
  uint32_t code = 0;
  talvo::ByteView payload{nullptr, 0};  // points into the capture's bytes
};

/// How many messages of each code a capture holds (codes above 17 are counted together).
struct CaptureCounts {
  size_t total = 0;
  size_t by_code[19] = {};
  size_t Of(uint32_t code) const { return by_code[code < 18 ? code : 18]; }
};

/// Checks that the bytes of a capture split into whole messages, and counts them.
talvo::Status CheckCapture(std::string_view bytes, CaptureCounts* counts);

/// Calls f(code, payload) for each message of a capture that CheckCapture accepted.
template <class F>
void ForEachCaptureMessage(std::string_view bytes, F f) {
  talvo::ByteView v(bytes.data(), bytes.size());
  for (size_t pos = 0; pos + 8 <= bytes.size();) {
    uint32_t size = v.U32(pos + 4);
    if (!v.Has(pos + 8, size)) return;
    f(v.U32(pos), talvo::ByteView(bytes.data() + pos + 8, size));
    pos += 8 + static_cast<size_t>(size);
  }
}

/// Splits the bytes of a capture into its messages (views into `bytes`, which must outlive
/// them). A message whose header or payload runs past the end is an error; nothing is kept.
talvo::Status ParseCapture(std::string_view bytes, std::vector<CaptureMessage>* messages);

/// Appends one message to a capture being built.
void AppendCaptureMessage(std::string* capture, uint32_t code, std::string_view payload);

}  // namespace dodozed
