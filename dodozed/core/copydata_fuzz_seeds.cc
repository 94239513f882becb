// copydata_fuzz_seeds CAPTURE DIR: seeds for the message-stream fuzzer from a capture: the whole
// stream and every distinct message alone, in the fuzzer's compact form. Each seed is checked
// to decode back to the messages it was made from.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "dodozed/core/capture.h"
#include "dodozed/core/message_stream.h"

namespace {

// True only when decoding gave back exactly the seed: the same number of messages, each with equal
// code and payload bytes and a repeat count of one, because each captured message stands for a
// single send.
bool Same(const std::vector<dodozed::CaptureMessage>& a, const std::vector<dodozed::StreamMessage>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    std::string payload(reinterpret_cast<const char*>(a[i].payload.data()), a[i].payload.size());
    if (a[i].code != b[i].code || payload != b[i].payload || b[i].times != 1) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: copydata_fuzz_seeds CAPTURE DIR\n");
    return 2;
  }
  auto fs = talvo::NewSystemFileSystem();
  std::string bytes;
  std::vector<dodozed::CaptureMessage> messages;
  talvo::Status st = fs->Read(argv[1], &bytes);
  if (st.ok()) st = dodozed::ParseCapture(bytes, &messages);
  if (!st.ok()) {
    std::fprintf(stderr, "copydata_fuzz_seeds: %s\n", st.message().c_str());
    return 1;
  }
  // Seed 0 is the whole stream; then one seed follows per distinct message, in first-seen order.
  std::vector<std::vector<dodozed::CaptureMessage>> seeds = {messages};
  std::set<std::string> seen;
  for (const dodozed::CaptureMessage& m : messages) {
    // The key joins code and raw payload, so equal payloads under different codes stay distinct;
    // the colon cannot blur keys because the code part holds only digits.
    std::string key = std::to_string(m.code) + ":" +
                      std::string(reinterpret_cast<const char*>(m.payload.data()), m.payload.size());
    if (seen.insert(key).second) seeds.push_back({m});
  }
  int n = 0;
  for (const auto& seed : seeds) {
    std::string encoded = dodozed::EncodeMessageStream(seed);
    // The round trip makes sure no seed is written that the fuzzer would read as different
    // messages.
    if (!Same(seed, dodozed::DecodeMessageStream(talvo::ByteView(encoded.data(), encoded.size())))) {
      std::fprintf(stderr, "copydata_fuzz_seeds: seed %d does not decode to its messages\n", n);
      return 1;
    }
    // Seeds are numbered from 0 in the order written; n counts only those that passed.
    std::string path = std::string(argv[2]) + "/seed-" + std::to_string(n++);
    st = fs->Write(path, encoded);
    if (!st.ok()) {
      std::fprintf(stderr, "copydata_fuzz_seeds: %s\n", st.message().c_str());
      return 1;
    }
  }
  // The whole stream is encoded again here only to report its size.
  std::printf("copydata_fuzz_seeds: %d seeds from %zu messages (whole stream %zu bytes)\n", n, messages.size(),
              dodozed::EncodeMessageStream(messages).size());
  return 0;
}
