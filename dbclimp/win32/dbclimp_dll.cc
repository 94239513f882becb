// dbclimp.dll: the host calls DBGetNext with a pointer to an integer preset to 0; the first
// call runs the dialogs, every later one writes the next diagram into "bwrite.eif" beside the
// library. One library object lives as long as the library is loaded.
#include <windows.h>

#include <memory>
#include <string>

#include "common/filesystem.h"
#include "common/win32/win32_util.h"
#include "dbclimp/library.h"
#include "dbclimp/odbc/odbc_data_access.h"
#include "dbclimp/win32/dialogs_win32.h"

extern "C" {
// The four windows (mapping dialog, database selection, table selection, progress), exported
// as data: each holds its window's handle once the window exists.
void* Form1 = nullptr;
void* Form2 = nullptr;
void* Form3 = nullptr;
void* Form4 = nullptr;
}

namespace {

using namespace talvo::dbclimp;

HINSTANCE g_instance = nullptr;

// The folder of the loaded module "dbclimp", made the process's current folder.
class Win32WorkFolder : public WorkFolder {
 public:
  bool ModuleFolder(std::string* folder) override {
    HMODULE module = GetModuleHandleA("dbclimp");
    if (module == nullptr) return false;
    char buf[256];
    DWORD n = GetModuleFileNameA(module, buf, 255);
    if (n == 0) return false;
    std::string path(buf, n < 255 ? n : 255);
    size_t slash = path.rfind('\\');
    // The backslash stays, so that a library in a drive's root folder names "C:\", not "C:".
    *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return true;
  }
  bool SetCurrent(const std::string& folder) override {
    return !folder.empty() && SetCurrentDirectoryA(folder.c_str()) != 0;
  }
};

struct Dll {
  OdbcDataAccess data;
  talvo::Win32MessageBox boxes{nullptr};
  std::unique_ptr<talvo::FileSystem> files = talvo::NewSystemFileSystem();
  Win32WorkFolder work;
  Win32Help help;
  Win32Ui ui{g_instance};
  Library lib{data, boxes, *files, work, help, ui};
  Dll() { ui.Attach(&lib); }
};

Dll& TheDll() {
  static Dll dll;
  return dll;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
  return TRUE;
}

extern "C" void __cdecl DBGetNext(int* result) {
  // Nothing may escape into the host: a failure ends this call, not the host.
  try {
    TheDll().lib.DBGetNext(reinterpret_cast<int32_t*>(result));
  } catch (...) {
  }
}

extern "C" void __cdecl ShowProgr(int type, int value) {
  try {
    TheDll().lib.ShowProgr(type, value);
  } catch (...) {
  }
}
