// capgen: writes captures of the exporter's message stream.
//   capgen sample OUT
//   capgen synthetic [--names N] [--defrefs N] [--diagrams N] [--seed N] OUT
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "captures.h"
#include "common/cli.h"
#include "common/filesystem.h"

namespace {

// Every error path prints this same usage text.
const talvo::cli::Usage kUsage = {
    "capgen",
    "usage: capgen sample OUT\n"
    "       capgen synthetic [--names N] [--defrefs N] [--diagrams N] [--seed N] OUT\n",
    "Writes a capture of the host's messages to the exporter into the file OUT.\n"
    "\n"
    "  sample       the sample model \"Nordwind Trading\"\n"
    "  synthetic    a generated model of the given size:\n"
    "    --names N      names (default 100000)\n"
    "    --defrefs N    occurrences of the names in diagrams (default 500000)\n"
    "    --diagrams N   diagrams (default 20000)\n"
    "    --seed N       another model of the same size (default 1)\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

// Accepts only a whole decimal string from 0 to 100000000: "" and "12x" fail because of the end
// checks, "-1" fails the range check, "0" passes, and strtol's skipping of leading blanks lets "
// 5" pass.
bool ParseCount(const char* s, int32_t* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // The upper bound keeps the value in range for the int32_t cast below.
  if (!*s || *end || v < 0 || v > 100000000) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-negative result means a standard option was handled, and its code ends the program.
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc < 2) return Usage();
  std::string mode = argv[1];
  if (mode != "sample" && mode != "synthetic") return talvo::cli::UnexpectedArgument(kUsage, mode);
  if (argc < 3) return Usage("no output file given");
  std::string capture;
  std::string out;
  if (mode == "sample") {
    // argc is above 3 here, so argv[3] exists and is the first extra argument.
    if (argc != 3) return talvo::cli::UnexpectedArgument(kUsage, argv[3]);
    capture = capgen::SampleCapture();
    out = argv[2];
  } else {
    capgen::SyntheticSize size;
    int i = 2;
    // Takes "--opt value" pairs while the current argument starts with "--" and has a following
    // argument; for "synthetic --names 10 out" one pair is read and the loop stops at i = 4 on
    // "out".
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
      const std::string opt = argv[i];
      int32_t v = 0;
      if (opt != "--names" && opt != "--defrefs" && opt != "--diagrams" && opt != "--seed")
        return talvo::cli::UnexpectedArgument(kUsage, opt);
      if (!ParseCount(argv[i + 1], &v)) return Usage("not a count: " + opt + " " + argv[i + 1]);
      if (opt == "--names") size.names = v;
      else if (opt == "--defrefs") size.defrefs = v;
      else if (opt == "--diagrams") size.diagrams = v;
      else size.seed = static_cast<uint32_t>(v);
    }
    // The loop stopped on an option with no value, as in "synthetic --seed" or "synthetic --names
    // 10 --seed".
    if (i < argc && std::strncmp(argv[i], "--", 2) == 0) return Usage(std::string(argv[i]) + " needs a value");
    if (i >= argc) return Usage("no output file given");
    // More than one argument remains, so the first one after the output name is reported.
    if (i != argc - 1) return talvo::cli::UnexpectedArgument(kUsage, argv[i + 1]);
    out = argv[i];
    capture = capgen::SyntheticCapture(size);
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
