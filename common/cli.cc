/*
 * Answers the standard options every tool takes and prints usage errors on standard error;
 * AnswerStandardOptions runs first, while UsageError and UnexpectedArgument serve the tool's later
 * argument checks.
 */
#include "common/cli.h"

#include <cstdio>
#include <cstring>
#include <string>

#ifndef TALVO_VERSION
#error "TALVO_VERSION comes from the top CMakeLists.txt (project VERSION)"
#endif

namespace talvo::cli {

const char* Version() { return TALVO_VERSION; }

int AnswerStandardOptions(const Usage& usage, int argc, char** argv) {
  bool version = false;
  // Help wins over a --version anywhere on the line: the first help flag answers at once.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage.synopsis, stdout);
      std::fputs("\n", stdout);
      std::fputs(usage.help, stdout);
      std::fputs("\n"
                 "  -h, --help   this text\n"
                 "  --version    the version of the tree\n",
                 stdout);
      // A failed flush of standard output turns the answer into exit code 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (std::strcmp(argv[i], "--version") == 0) version = true;
  }
  // -1 tells the caller to go on with its own parsing.
  if (!version) return -1;
  std::printf("%s (TALVO add-on modules) %s\n", usage.program, Version());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int UsageError(const Usage& usage, std::string_view why) {
  if (!why.empty()) std::fprintf(stderr, "%s: %.*s\n", usage.program, static_cast<int>(why.size()), why.data());
  std::fputs(usage.synopsis, stderr);
  std::fprintf(stderr, "Try '%s --help' for more.\n", usage.program);
  return 2;
}

int UnexpectedArgument(const Usage& usage, std::string_view arg) {
  // A lone "-" counts as an argument, not as an option.
  const bool option = arg.size() > 1 && arg[0] == '-';
  return UsageError(usage, (option ? "unknown option " : "unexpected argument ") + std::string(arg));
}

}  // namespace talvo::cli
