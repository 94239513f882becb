// function32 COMMAND [ARG...] on Windows: runs one Function32 command through hostsvc32.dll
// (loaded from this program's folder), as the host calls it: the name, then each argument in
// its own buffer (text, or `-v N` for a four-byte value), then the execute call. Message boxes
// and dialogs are the library's own, on the screen. Prints "result: N", then one line
// "answer K: TEXT" for each text argument whose buffer the command wrote.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

using Function32Fn = void(WINAPI*)(unsigned char*);

// Room for the longest answer of any command.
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
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  std::string dir(self, n);
  dir.erase(dir.find_last_of("\\/") + 1);
  HMODULE lib = LoadLibraryExA((dir + "hostsvc32.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!lib) {
    std::fprintf(stderr, "function32: cannot load %shostsvc32.dll (error %lu)\n", dir.c_str(), GetLastError());
    return 1;
  }
  auto call = reinterpret_cast<Function32Fn>(reinterpret_cast<void*>(GetProcAddress(lib, "Function32")));
  if (!call) return 1;

  // The buffer kinds the library reads: 1 the name, 2 a text, 3 a value, 0 the execute call.
  std::vector<unsigned char> name = Buffer(1, argv[1]);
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
      if (++i >= argc) return Usage();
      char* end = nullptr;
      unsigned long v = std::strtoul(argv[i], &end, 0);
      if (!*argv[i] || *end) return Usage();
      values.push_back(Buffer(3, std::string(4, '\0')));
      for (int k = 0; k < 4; ++k) values.back()[1 + k] = static_cast<unsigned char>(v >> (8 * k));
      call(values.back().data());
      continue;
    }
    texts.push_back({index, argv[i], Buffer(2, argv[i])});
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
