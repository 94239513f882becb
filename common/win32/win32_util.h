// Small pieces of the Win32 layer used by every Windows binding.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "common/messagebox.h"

namespace talvo {

/// The system's text for an error code (GetLastError), without its line end.
std::string SystemErrorText(DWORD code);

/// Full path of a module's file (nullptr: the program).
std::string ModuleFileName(HMODULE module);

/// Real message boxes, owned by a window (or none).
class Win32MessageBox : public MessageBoxPort {
 public:
  explicit Win32MessageBox(HWND owner = nullptr) : owner_(owner) {}
  void set_owner(HWND owner) { owner_ = owner; }
  int Show(std::string_view caption, std::string_view text, unsigned style) override;

 private:
  HWND owner_;
};

}  // namespace talvo
