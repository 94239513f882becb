/*
 * Reads and writes call captures, where each call is a four-byte little-endian length followed by
 * that many bytes, and kNullCall stands for a null pointer. IndexCapture finds where each call
 * lies without copying it. CallBytes hands one call out where it lies, or as a padded copy, and
 * ReadCapture copies every call with three NULs behind it. WriteCapture and the two helpers
 * produce the same format.
 */
#include "clpetal/capture.h"

namespace talvo::clpetal {

namespace {

// The little-endian length at `at` (four bytes there).
uint32_t LengthAt(std::string_view bytes, size_t at) {
  // Byte i is shifted by 8*i, so 01 02 00 00 gives 513; the caller must leave four bytes at `at`.
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
    n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return n;
}

}  // namespace

bool IndexCapture(std::string_view bytes, std::vector<CallSpan>* calls, std::string* error) {
  calls->clear();
  // The calls are counted first (a walk over their lengths), so that the list is made once.
  size_t count = 0;
  // This counting pass stops quietly at a cut-short capture, only to size the reservation; the
  // second pass finds and reports the same cut.
  for (size_t at = 0; bytes.size() - at >= 4; ++count) {
    const uint32_t n = LengthAt(bytes, at);
    at += 4;
    if (n == kNullCall) continue;
    if (n > bytes.size() - at) break;
    at += n;
  }
  calls->reserve(count + 1);
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 4) {
      *error = "capture ends inside a length";
      return false;
    }
    const uint32_t n = LengthAt(bytes, pos);
    pos += 4;
    if (n == kNullCall) {
      calls->push_back(CallSpan{pos, kNullCall});
      continue;
    }
    if (n > bytes.size() - pos) {
      *error = "capture ends inside a call of " + std::to_string(n) + " bytes";
      return false;
    }
    calls->push_back(CallSpan{pos, n});
    pos += n;
  }
  return true;
}

const char* CallBytes(std::string_view bytes, const CallSpan& call, std::string* room) {
  if (call.size == kNullCall) return nullptr;
  const char* data = bytes.data() + call.offset;
  // Handed out in place only when three or more bytes end in a zero, so neither a three-byte
  // header read nor a text read passes the call's end; otherwise the copy in room is valid until
  // room changes.
  if (call.size >= 3 && data[call.size - 1] == '\0') return data;
  room->assign(data, call.size);
  room->append(3, '\0');
  return room->c_str();
}

bool ReadCapture(std::string_view bytes, std::vector<Call>* calls, std::string* error) {
  calls->clear();
  std::vector<CallSpan> spans;
  if (!IndexCapture(bytes, &spans, error)) return false;
  calls->reserve(spans.size());
  for (const CallSpan& c : spans) {
    if (c.size == kNullCall) {
      calls->emplace_back(std::nullopt);
      continue;
    }
    // The call's bytes and three NULs behind them, in one allocation.
    std::string data;
    data.reserve(static_cast<size_t>(c.size) + 3);
    data.append(bytes.data() + c.offset, c.size);
    data.append(3, '\0');
    calls->emplace_back(std::move(data));
  }
  return true;
}

std::string WriteCapture(const std::vector<Call>& calls) {
  std::string out;
  // Writes the low byte first, the order LengthAt reads back.
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  for (const Call& c : calls) {
    if (!c) {
      put(kNullCall);
    } else {
      put(static_cast<uint32_t>(c->size()));
      out += *c;
    }
  }
  return out;
}

Call TextCall(std::string_view text) {
  std::string s(text);
  s.push_back('\0');
  return s;
}

// Level as two little-endian bytes, then the kind; level 258 and kind 4 give 02 01 04.
Call HeaderCall(int level, int kind) {
  std::string s;
  s.push_back(static_cast<char>(level & 0xFF));
  s.push_back(static_cast<char>((level >> 8) & 0xFF));
  s.push_back(static_cast<char>(kind));
  return s;
}

}  // namespace talvo::clpetal
