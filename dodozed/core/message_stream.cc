/*
 * Turns the compact fuzzer stream into messages and turns captured messages back into that stream.
 * Decoding walks the input one head byte at a time, reading the code, an optional repeat count and
 * then the payload in one of four forms. Encoding picks a form for each message so that decoding
 * gives back the same code and bytes. Both directions use RecordSizeOf, so the padding on decode
 * and the form chosen on encode always agree.
 */
#include "dodozed/core/message_stream.h"

#include <algorithm>

#include "dodozed/core/main_form.h"
#include "dodozed/core/records.h"

namespace dodozed {

namespace {

// The values of the two form bits, (h >> 5) & 3, in the head byte.
enum Form : unsigned { kWhole = 0, kShort = 1, kSized = 2, kFilled = 3 };
// Serves as the mask for the code bits and also as the escape value meaning that a four-byte code
// follows.
constexpr unsigned char kRawCode = 0x1F;
constexpr unsigned char kRepeat = 0x80;

}  // namespace

// Codes not listed here, including the text line, get 0. They are never padded, and the encoder
// cannot give them the short form.
size_t RecordSizeOf(uint32_t code) {
  switch (code) {
    case kMsgModelRow:
    case kMsgPresentationRow:
    case kMsgTextBlockStart: return kDiagramRecordSize;
    case kMsgNamesStart: return kNamesHeaderSize;
    case kMsgNamesRow: return kNameRecordSize;
    case kMsgModelHeader: return kModelHeaderRecordSize;
    case kMsgDefRefRow: return kDefRefRecordSize;
    case kMsgPbObject: return kPbObjectRecordSize;
    default: return 0;
  }
}

// Every read is clamped to the input, so any bytes decode. Each pass consumes at least the head
// byte, so the loop always ends.
std::vector<StreamMessage> DecodeMessageStream(talvo::ByteView in) {
  std::vector<StreamMessage> out;
  const size_t size = in.size();
  size_t pos = 0;
  // Copies at most n bytes, and fewer where the input ends, then advances pos past them.
  auto take = [&](size_t n) {  // up to n bytes from the input
    size_t k = std::min(n, size - pos);
    std::string s(reinterpret_cast<const char*>(in.data() + pos), k);
    pos += k;
    return s;
  };
  while (pos < size) {
    const uint8_t h = in.U8(pos++);
    StreamMessage m;
    m.code = h & kRawCode;
    if (m.code == kRawCode) {
      m.code = in.U32(pos);  // 0 where fewer than four bytes are left
      pos = std::min(size, pos + 4);
    }
    // A repeat byte r gives (r + 1) * 8 sends, for example r = 2 gives 24. Without the repeat bit,
    // times stays 1.
    if (h & kRepeat) m.times = (static_cast<uint32_t>(in.U8(pos++)) + 1) * 8;
    // Reading the repeat byte can move pos one past size. Clamping here keeps size - pos in take
    // from wrapping around.
    pos = std::min(pos, size);
    const size_t record = RecordSizeOf(m.code);
    switch ((h >> 5) & 3) {
      case kWhole:
      case kFilled:
        // A text line keeps its first zero byte. If the input ends before one appears, a zero is
        // appended, so "line" decodes as "line\0".
        if (m.code == kMsgTextLine) {
          size_t n = 0;
          while (pos + n < size && in.U8(pos + n) != 0) ++n;
          m.payload = take(n + 1);
          if (m.payload.size() == n) m.payload.push_back('\0');
        } else {
          m.payload = take(record);
        }
        // Pads short payloads up to the record size, never cutting them. In the filled form, a
        // name row from "A" becomes "A" followed by 71 bytes of 0xFF.
        m.payload.resize(std::max(m.payload.size(), record), ((h >> 5) & 3) == kFilled ? '\xFF' : '\0');
        break;
      case kShort: {
        size_t k = in.U8(pos);
        pos = std::min(size, pos + 1);
        m.payload = take(k);
        m.payload.resize(std::max(m.payload.size(), record), '\0');
        break;
      }
      case kSized: {
        // The sized form is never padded. Its length is the 16-bit value, or fewer bytes where the
        // input ends.
        size_t n = in.U16(pos);
        pos = std::min(size, pos + 2);
        m.payload = take(n);
        break;
      }
    }
    out.push_back(std::move(m));
  }
  return out;
}

std::string EncodeMessageStream(const std::vector<CaptureMessage>& messages) {
  std::string out;
  for (const CaptureMessage& m : messages) {
    const std::string payload(reinterpret_cast<const char*>(m.payload.data()), m.payload.size());
    const size_t record = RecordSizeOf(m.code);
    // Codes of 0x1F and above, including 0x1F itself, go in the head as the escape, and the full
    // code is written after it.
    unsigned char code = m.code < kRawCode ? static_cast<unsigned char>(m.code) : kRawCode;
    std::string raw_code;
    if (code == kRawCode) talvo::PutU32(&raw_code, m.code);
    // If every byte is zero, npos + 1 wraps around to 0.
    size_t used = payload.find_last_not_of('\0') + 1;  // 0 when all are zero bytes
    // Only a text line whose single zero byte is its last byte can use the whole form, because
    // decoding stops at the first zero.
    if (m.code == kMsgTextLine && !payload.empty() && payload.find('\0') == payload.size() - 1) {
      out += static_cast<char>(code | kWhole << 5);
      out += raw_code + payload;
    } else if (m.code != kMsgTextLine && payload.size() == record && (record == 0 || used > 255)) {
      out += static_cast<char>(code | kWhole << 5);
      out += raw_code + payload;
    } else if (m.code != kMsgTextLine && payload.size() == record) {
      out += static_cast<char>(code | kShort << 5);
      out += raw_code + static_cast<char>(used) + payload.substr(0, used);
    } else {
      out += static_cast<char>(code | kSized << 5);
      out += raw_code;
      talvo::PutU16(&out, static_cast<uint16_t>(payload.size()));
      out += payload;
    }
  }
  return out;
}

}  // namespace dodozed
