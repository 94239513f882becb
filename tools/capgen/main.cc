// capgen: writes captures of the exporter's message stream.
//   capgen sample OUT
//   capgen synthetic [--names N] [--defrefs N] [--diagrams N] [--seed N] OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "captures.h"
#include "common/filesystem.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: capgen sample OUT\n"
               "       capgen synthetic [--names N] [--defrefs N] [--diagrams N] [--seed N] OUT\n");
  return 2;
}

bool ParseCount(const char* s, int32_t* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < 0 || v > 100000000) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string mode = argv[1];
  std::string capture;
  std::string out;
  if (mode == "sample" && argc == 3) {
    capture = capgen::SampleCapture();
    out = argv[2];
  } else if (mode == "synthetic") {
    capgen::SyntheticSize size;
    int i = 2;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
      int32_t v = 0;
      if (!ParseCount(argv[i + 1], &v)) return Usage();
      if (std::strcmp(argv[i], "--names") == 0) size.names = v;
      else if (std::strcmp(argv[i], "--defrefs") == 0) size.defrefs = v;
      else if (std::strcmp(argv[i], "--diagrams") == 0) size.diagrams = v;
      else if (std::strcmp(argv[i], "--seed") == 0) size.seed = static_cast<uint32_t>(v);
      else return Usage();
    }
    if (i != argc - 1) return Usage();
    out = argv[i];
    capture = capgen::SyntheticCapture(size);
  } else {
    return Usage();
  }
  auto fs = talvo::NewSystemFileSystem();
  talvo::Status st = fs->Write(out, capture);
  if (!st.ok()) {
    std::fprintf(stderr, "capgen: %s\n", st.message().c_str());
    return 1;
  }
  std::printf("%s: %zu bytes\n", out.c_str(), capture.size());
  return 0;
}
