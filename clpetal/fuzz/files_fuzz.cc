// libFuzzer target: the files the headless tools are given: call captures (clpetal-cli) and
// class model files (clpetal-check).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "clpetal/capture.h"
#include "clpetal/checker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvo::clpetal;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<Call> calls;
  std::string error;
  (void)ReadCapture(in, &calls, &error);
  CheckStats stats;
  (void)CheckModelFile(in, &error, &stats);
  return 0;
}
