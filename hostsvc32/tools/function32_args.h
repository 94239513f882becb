// The command line of function32 made into the host's sequence of calls: the name, then each
// argument in its own buffer (text, or `-v N` for a four-byte value such as a window handle),
// then the execute call. Prints "result: N", then one line "answer K: TEXT" for each text
// argument whose buffer the command wrote (K counts the arguments from 0).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "common/cli.h"
#include "hostsvc32/pending_call.h"

namespace hostsvc32::tools {

// Room for the longest answer of any command ("ModuleFolder" asks for 1025 bytes, a text
// argument is kept up to 4095 characters).
constexpr size_t kBufferSize = 4200;

inline std::vector<unsigned char> Buffer(unsigned char kind, const std::string& text) {
  std::vector<unsigned char> b(kBufferSize > text.size() + 2 ? kBufferSize : text.size() + 2, 0);
  b[0] = kind;
  std::memcpy(b.data() + 1, text.data(), text.size());
  return b;
}

inline const talvo::cli::Usage kUsage = {
    "function32", "usage: function32 COMMAND [ARG | -v VALUE]...\n",
    "Runs one command of Function32 as the host calls it: the command's name, then each\n"
    "argument in a buffer of its own, then the execute call. Prints \"result: N\", then a line\n"
    "\"answer K: TEXT\" for each text argument whose buffer the command wrote (K counts the\n"
    "arguments from 0).\n"
    "\n"
    "  COMMAND    the name of a command of Function32 (DirectoryExists, CopyFolder, ...)\n"
    "  ARG        a text argument, passed as it is\n"
    "  -v VALUE   a four-byte value argument, such as a window handle (decimal, or 0x and hex)\n"
    "\n"
    "The arguments after COMMAND are the command's own: --help there is a text argument.\n"};

inline int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

/// The value of `-v VALUE` (decimal, or 0x and hex); false when the text is none.
inline bool ParseValue(const char* text, unsigned long* value) {
  char* end = nullptr;
  *value = std::strtoul(text, &end, 0);
  return *text && !*end;
}

/// The command line, before anything is set up or called: answers --help, -h and --version in
/// the place of the command (the arguments after it are the command's own, passed as they
/// are) and refuses a wrong one. Returns the exit code when it answered or refused, else -1.
inline int CheckCommandLine(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc < 2 ? argc : 2, argv); rc >= 0) return rc;
  if (argc < 2) return Usage("no command given");
  // A command's name begins with a letter: a first argument with a dash is an option we lack.
  if (argv[1][0] == '-') return talvo::cli::UnexpectedArgument(kUsage, argv[1]);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "-v") != 0) continue;
    unsigned long v;
    if (++i >= argc) return Usage("-v needs a value");
    if (!ParseValue(argv[i], &v)) return Usage(std::string("not a value: -v ") + argv[i]);
  }
  return -1;
}

/// Runs argv[1] with the arguments argv[2..] through `call` (one buffer a call) and prints the
/// result and the answers. Every buffer lives until the end, as the host's do.
/// REQUIRES: CheckCommandLine(argc, argv) == -1.
template <class Call>
int RunCommandLine(int argc, char** argv, Call call) {
  std::vector<unsigned char> name = Buffer(kStartCall, argv[1]);
  call(name.data());
  struct Argument {
    int index;
    std::string given;
    std::vector<unsigned char> buffer;
  };
  std::list<Argument> texts;
  std::list<std::vector<unsigned char>> values;
  int index = 0;
  for (int i = 2; i < argc; ++i, ++index) {
    if (std::strcmp(argv[i], "-v") == 0) {
      unsigned long v = 0;
      ParseValue(argv[++i], &v);  // checked by CheckCommandLine
      values.push_back(Buffer(kValueArgument, std::string(4, '\0')));
      for (int k = 0; k < 4; ++k) values.back()[1 + k] = static_cast<unsigned char>(v >> (8 * k));
      call(values.back().data());
      continue;
    }
    texts.push_back({index, argv[i], Buffer(kTextArgument, argv[i])});
    call(texts.back().buffer.data());
  }
  std::vector<unsigned char> execute(8, 0);
  call(execute.data());
  int32_t result = static_cast<int32_t>(execute[0] | (execute[1] << 8) | (execute[2] << 16) |
                                        (static_cast<uint32_t>(execute[3]) << 24));
  std::printf("result: %d\n", static_cast<int>(result));
  for (const Argument& a : texts) {
    std::string now(reinterpret_cast<const char*>(a.buffer.data() + 1));
    if (now != a.given) std::printf("answer %d: %s\n", a.index, now.c_str());
  }
  return 0;
}

}  // namespace hostsvc32::tools
