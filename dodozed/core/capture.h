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

/// Splits the bytes of a capture into its messages (views into `bytes`, which must outlive
/// them). A message whose header or payload runs past the end is an error; nothing is kept.
talvo::Status ParseCapture(std::string_view bytes, std::vector<CaptureMessage>* messages);

/// Appends one message to a capture being built.
void AppendCaptureMessage(std::string* capture, uint32_t code, std::string_view payload);

}  // namespace dodozed
