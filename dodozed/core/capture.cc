#include "dodozed/core/capture.h"

#include "common/format.h"

namespace dodozed {

talvo::Status ParseCapture(std::string_view bytes, std::vector<CaptureMessage>* messages) {
  messages->clear();
  talvo::ByteView v(bytes.data(), bytes.size());
  size_t pos = 0;
  size_t index = 0;
  while (pos < bytes.size()) {
    ++index;
    if (!v.Has(pos, 8)) {
      messages->clear();
      return talvo::Status::Error(
          talvo::Fmt("capture is cut short in the header of message %d (offset %d)", index, pos));
    }
    uint32_t code = v.U32(pos);
    uint32_t size = v.U32(pos + 4);
    if (!v.Has(pos + 8, size)) {
      messages->clear();
      return talvo::Status::Error(talvo::Fmt(
          "capture is cut short in the payload of message %d (offset %d, %d bytes announced)", index, pos, size));
    }
    messages->push_back(CaptureMessage{code, talvo::ByteView(bytes.data() + pos + 8, size)});
    pos += 8 + static_cast<size_t>(size);
  }
  return talvo::Status::Ok();
}

void AppendCaptureMessage(std::string* capture, uint32_t code, std::string_view payload) {
  talvo::PutU32(capture, code);
  talvo::PutU32(capture, static_cast<uint32_t>(payload.size()));
  capture->append(payload.data(), payload.size());
}

}  // namespace dodozed
