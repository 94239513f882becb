// hostsvc32.dll: the export Function32 over the portable core with the Windows ports.
#include <windows.h>

#include "common/filesystem.h"
#include "common/win32/win32_util.h"
#include "hostsvc32/function32.h"
#include "hostsvc32/platform.h"
#include "hostsvc32/win32/shell_win32.h"

namespace {

// Process-wide, like the pending call it holds; built on the first call.
hostsvc32::Function32Host& Host() {
  static std::unique_ptr<talvo::FileSystem> fs = talvo::NewSystemFileSystem();
  static std::unique_ptr<hostsvc32::Platform> platform = hostsvc32::NewSystemPlatform();
  static hostsvc32::Win32Shell shell;
  static hostsvc32::Win32Dialogs dialogs;
  static talvo::Win32MessageBox boxes(nullptr);
  static hostsvc32::Function32Host host(hostsvc32::Ports{*fs, *platform, shell, dialogs, boxes});
  return host;
}

}  // namespace

extern "C" void __stdcall Function32(unsigned char* buffer) {
  try {
    Host().Call(buffer);
  } catch (...) {
    // Nothing may unwind into the host.
  }
}
