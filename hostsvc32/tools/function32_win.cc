// function32 COMMAND [ARG...] on Windows: runs one Function32 command through hostsvc32.dll
// (loaded from this program's folder), as the host calls it: the name, then each argument in
// its own buffer (text, or `-v N` for a four-byte value), then the execute call. Message boxes
// and dialogs are the library's own, on the screen. Prints "result: N", then one line
// "answer K: TEXT" for each text argument whose buffer the command wrote.
#include <windows.h>

#include <cstdio>
#include <string>

#include "hostsvc32/tools/function32_args.h"

using Function32Fn = void(WINAPI*)(unsigned char*);

int main(int argc, char** argv) {
  if (int rc = hostsvc32::tools::CheckCommandLine(argc, argv); rc >= 0) return rc;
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

  return hostsvc32::tools::RunCommandLine(argc, argv, call);
}
