/*
 * Reads and writes the capture format. CheckCapture walks the bytes header by header to prove they
 * split into whole messages and counts them by code. ParseCapture runs that check first and only
 * then collects views with ForEachCaptureMessage, so a bad file leaves the list empty.
 * AppendCaptureMessage writes the same eight-byte header and payload.
 */
#include "dodozed/core/capture.h"

#include "common/format.h"

namespace dodozed {

talvo::Status CheckCapture(std::string_view bytes, CaptureCounts* counts) {
  *counts = CaptureCounts();
  talvo::ByteView v(bytes.data(), bytes.size());
  size_t pos = 0;
  size_t index = 0;
  while (pos < bytes.size()) {
    ++index;
    if (!v.Has(pos, 8)) {
      return talvo::Status::Error(
          talvo::Fmt("capture is cut short in the header of message %d (offset %d)", index, pos));
    }
    uint32_t code = v.U32(pos);
    uint32_t size = v.U32(pos + 4);
    // Has compares the announced size with the bytes left, so a size such as 0xFFFFFFF0 fails here
    // instead of moving pos past the end.
    if (!v.Has(pos + 8, size)) {
      return talvo::Status::Error(talvo::Fmt(
          "capture is cut short in the payload of message %d (offset %d, %d bytes announced)", index, pos, size));
    }
    // Codes 18 and above share the last bucket.
    ++counts->by_code[code < 18 ? code : 18];
    pos += 8 + static_cast<size_t>(size);
  }
  counts->total = index;
  return talvo::Status::Ok();
}

talvo::Status ParseCapture(std::string_view bytes, std::vector<CaptureMessage>* messages) {
  messages->clear();
  CaptureCounts counts;
  talvo::Status st = CheckCapture(bytes, &counts);
  if (!st.ok()) return st;
  messages->reserve(counts.total);
  ForEachCaptureMessage(bytes, [messages](uint32_t code, talvo::ByteView payload) {
    messages->push_back(CaptureMessage{code, payload});
  });
  return talvo::Status::Ok();
}

void AppendCaptureMessage(std::string* capture, uint32_t code, std::string_view payload) {
  talvo::PutU32(capture, code);
  talvo::PutU32(capture, static_cast<uint32_t>(payload.size()));
  capture->append(payload.data(), payload.size());
}

}  // namespace dodozed
