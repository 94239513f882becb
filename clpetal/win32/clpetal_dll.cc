// clpetal.dll: the host calls cl2ptl with the output path, then header and EIF text pairs, then
// a null pointer that runs the export. One exporter lives as long as the library is loaded.
#include <windows.h>

#include <memory>
#include <string>

#include "clpetal/exporter.h"
#include "common/filesystem.h"
#include "common/win32/win32_util.h"

namespace {

class Win32WorkFolder : public talvo::clpetal::WorkFolder {
 public:
  bool ModuleFolder(std::string* folder) override {
    HMODULE module = GetModuleHandleA("clpetal");
    if (module == nullptr) return false;
    char buf[256];
    DWORD n = GetModuleFileNameA(module, buf, 255);
    std::string path(buf, n < 255 ? n : 255);
    size_t slash = path.rfind('\\');
    // Keep the backslash so that a library in a drive's root folder names "C:\", not "C:".
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return true;
  }
  bool SetCurrent(const std::string& folder) override {
    return !folder.empty() && SetCurrentDirectoryA(folder.c_str()) != 0;
  }
};

struct Library {
  talvo::Win32MessageBox boxes{nullptr};
  std::unique_ptr<talvo::FileSystem> files = talvo::NewSystemFileSystem();
  Win32WorkFolder folder;
  talvo::clpetal::Exporter exporter{boxes, *files, folder};
};

Library& TheLibrary() {
  static Library library;
  return library;
}

}  // namespace

extern "C" void __cdecl cl2ptl(const char* data) {
  // Nothing may escape into the host: a failure here ends this call, not the host.
  try {
    TheLibrary().exporter.Call(data);
  } catch (...) {
  }
}
