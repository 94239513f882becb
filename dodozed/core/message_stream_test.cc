/*
 * Checks each payload form of the decoder on hand-built inputs. It also checks that captured
 * messages go through EncodeMessageStream and then DecodeMessageStream unchanged.
 */
#include "dodozed/core/message_stream.h"

#include <gtest/gtest.h>

namespace dodozed {
namespace {

std::vector<StreamMessage> Decode(const std::string& s) { return DecodeMessageStream(talvo::ByteView(s.data(), s.size())); }

TEST(MessageStreamTest, FormsOfThePayload) {
  using S = std::string;
  // Each case gives an input and the code, payload and repeat count expected of the first decoded
  // message. Any further bytes, such as "ignored", may decode into further messages that the test
  // does not check.
  struct Case {
    const char* what;
    std::string input;
    uint32_t code;
    std::string payload;
    uint32_t times;
  } cases[] = {
      {"no record", S("\x03", 1), 3, "", 1},
      {"whole name row, cut input padded with zeros", S("\x05\x01\x02", 3), 5, S("\x01\x02") + S(70, '\0'), 1},
      {"short name row", S("\x25\x02xy", 4) + "ignored", 5, "xy" + S(70, '\0'), 1},
      {"sized, shorter than its record", S("\x45\x03\x00" "abcd", 6), 5, "abc", 1},
      {"sized beyond the input", S("\x45\x10\x00" "ab", 5), 5, "ab", 1},
      {"filled name row", S("\x65" "A", 2), 5, "A" + S(71, '\xFF'), 1},
      {"text line up to its zero byte", S("\x0F" "line\0rest", 10), 15, S("line\0", 5), 1},
      {"text line without a zero byte", S("\x0F" "line", 5), 15, S("line\0", 5), 1},
      {"dwData in full", S("\x1F\x02\x00\x01\x00", 5), 65538, "", 1},
      {"dwData cut short", S("\x1F\x02", 2), 0, "", 1},
      {"repeated", S("\x83\x02", 2), 3, "", 24},
  };
  for (const Case& c : cases) {
    std::vector<StreamMessage> m = Decode(c.input);
    // Makes sure m[0] exists before the checks below read it, because each case asserts on the
    // first message only.
    ASSERT_GE(m.size(), 1u) << c.what;
    EXPECT_EQ(m[0].code, c.code) << c.what;
    EXPECT_EQ(m[0].payload, c.payload) << c.what;
    EXPECT_EQ(m[0].times, c.times) << c.what;
  }
}

// The messages come from a real capture through ParseCapture. The test checks that code and bytes
// survive, whatever form the encoder picks for each one.
TEST(MessageStreamTest, CapturesEncodeAndDecodeToTheSameMessages) {
  std::string capture;
  AppendCaptureMessage(&capture, 0, {});
  AppendCaptureMessage(&capture, 7, std::string(833, '\0'));                                 // all zero
  AppendCaptureMessage(&capture, 7, "C:\\model" + std::string(824, '\0'));                   // short form
  AppendCaptureMessage(&capture, 2, std::string(152, 'x'));                                  // whole form
  AppendCaptureMessage(&capture, 5, "too short");                                            // sized form
  // Code 15 is the text line, as the decode cases show. One trailing zero permits the whole form.
  AppendCaptureMessage(&capture, 15, std::string("a line\0", 7));                            // text whole
  // With no zero byte, and likewise with an empty text or two zeros, the encoder must use the
  // sized form. Decoding would otherwise stop early or add a zero.
  AppendCaptureMessage(&capture, 15, "no zero byte");                                        // text sized
  AppendCaptureMessage(&capture, 15, {});                                                    // empty text
  AppendCaptureMessage(&capture, 15, std::string("two\0zeros\0", 10));
  // Above 0x1F, so it takes the escape plus a four-byte code.
  AppendCaptureMessage(&capture, 65538, "x");
  // Code 3 has no record, so an empty payload encodes as one head byte.
  AppendCaptureMessage(&capture, 3, {});
  std::vector<CaptureMessage> messages;
  ASSERT_TRUE(ParseCapture(capture, &messages).ok());
  std::string encoded = EncodeMessageStream(messages);
  // Trailing zeros are dropped on encode, so the encoded stream comes out more than 800 bytes
  // smaller than the capture.
  EXPECT_LT(encoded.size(), capture.size() - 800);  // zero-filled records stay small
  std::vector<StreamMessage> back = Decode(encoded);
  // Encoding never sets the repeat bit, so each message comes back exactly once with times equal
  // to 1.
  ASSERT_EQ(back.size(), messages.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(back[i].code, messages[i].code) << i;
    EXPECT_EQ(back[i].payload,
              std::string(reinterpret_cast<const char*>(messages[i].payload.data()), messages[i].payload.size()))
        << i;
    EXPECT_EQ(back[i].times, 1u) << i;
  }
}

}  // namespace
}  // namespace dodozed
