// function32 COMMAND [ARG...]: runs one Function32 command on this machine, as the host calls
// it: the name, then each argument in its own buffer (text, or `-v N` for a four-byte value
// such as a window handle), then the execute call. The shell's file operations are done by our
// own code, message boxes are lines on standard error answered with their default button, the
// decision form answers with its first choice and the other dialogs are cancelled.
// Prints "result: N", then one line "answer K: TEXT" for each text argument whose buffer the
// command wrote (K counts the arguments from 0).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "hostsvc32/function32.h"
#include "hostsvc32/pending_call.h"
#include "hostsvc32/platform.h"
#include "hostsvc32/posix/shell_posix.h"

namespace {

// Room for the longest answer of any command ("ModuleFolder" asks for 1025 bytes, a text
// argument is kept up to 4095 characters).
constexpr size_t kBufferSize = 4200;

std::vector<unsigned char> Buffer(unsigned char kind, const std::string& text) {
  std::vector<unsigned char> b(kBufferSize > text.size() + 2 ? kBufferSize : text.size() + 2, 0);
  b[0] = kind;
  std::memcpy(b.data() + 1, text.data(), text.size());
  return b;
}

int Usage() {
  std::fprintf(stderr, "usage: function32 COMMAND [ARG | -v VALUE]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  auto fs = talvo::NewSystemFileSystem();
  auto platform = hostsvc32::NewSystemPlatform();
  hostsvc32::PosixShell shell(*fs);
  talvo::StderrMessageBox boxes;
  hostsvc32::HeadlessDialogs dialogs(boxes);
  hostsvc32::Function32Host host({*fs, *platform, shell, dialogs, boxes});

  std::vector<unsigned char> name = Buffer(hostsvc32::kStartCall, argv[1]);
  host.Call(name.data());
  struct Argument {
    int index;
    std::string given;
    std::vector<unsigned char> buffer;
  };
  std::list<Argument> texts;
  int index = 0;
  for (int i = 2; i < argc; ++i, ++index) {
    if (std::strcmp(argv[i], "-v") == 0) {
      if (++i >= argc) return Usage();
      char* end = nullptr;
      unsigned long v = std::strtoul(argv[i], &end, 0);
      if (!*argv[i] || *end) return Usage();
      std::vector<unsigned char> b = Buffer(hostsvc32::kValueArgument, std::string(4, '\0'));
      for (int k = 0; k < 4; ++k) b[1 + k] = static_cast<unsigned char>(v >> (8 * k));
      host.Call(b.data());
      continue;
    }
    texts.push_back({index, argv[i], Buffer(hostsvc32::kTextArgument, argv[i])});
    host.Call(texts.back().buffer.data());
  }
  std::vector<unsigned char> execute(8, 0);
  host.Call(execute.data());
  int32_t result = static_cast<int32_t>(execute[0] | (execute[1] << 8) | (execute[2] << 16) |
                                        (static_cast<uint32_t>(execute[3]) << 24));
  std::printf("result: %d\n", result);
  for (const Argument& a : texts) {
    std::string now(reinterpret_cast<const char*>(a.buffer.data() + 1));
    if (now != a.given) std::printf("answer %d: %s\n", a.index, now.c_str());
  }
  return 0;
}
