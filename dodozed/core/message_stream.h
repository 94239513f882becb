// A compact form of the host's message stream, made for the fuzzer: any bytes decode into a
// stream, and whole records are the common case, so that mutated inputs reach what each record
// does in the model (a capture's explicit sizes would rarely survive a mutation).
//
// Each message begins with a head byte h:
//   h & 0x1F    the code; 0x1F means that the next four bytes (little-endian) are dwData.
//   h & 0x80    repeat: the next byte r; the message is sent (r + 1) x 8 times.
//   h >> 5 & 3  the form of the payload:
//     0 whole:  the code's record (the text line: up to and including its zero byte), padded
//               with zero bytes where the input ends first;
//     1 short:  a count byte k, then k bytes, padded with zero bytes to the record's size;
//     2 sized:  a 16-bit little-endian size n, then n bytes (fewer where the input ends);
//     3 filled: as whole, padded with 0xFF bytes (texts that fill their fields).
// Codes without a record have an empty payload in the forms 0 and 3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "dodozed/core/capture.h"

namespace dodozed {

struct StreamMessage {
  uint32_t code = 0;
  std::string payload;
  uint32_t times = 1;  // how often it is sent in a row
};

/// Size of the record that a code carries (0 for none and for the text line).
size_t RecordSizeOf(uint32_t code);

/// The messages of a compact stream; never fails.
std::vector<StreamMessage> DecodeMessageStream(talvo::ByteView bytes);

/// The compact form of a capture's messages (each sent once); decodes to the same messages
/// (a payload that is no whole record is cut at 65535 bytes).
std::string EncodeMessageStream(const std::vector<CaptureMessage>& messages);

}  // namespace dodozed
