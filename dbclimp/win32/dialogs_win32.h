// The Windows of dbclimp.dll: the three dialogs and the progress window from the resource
// script, each bound to its model. After every event the windows are brought in line with
// the models.
#pragma once

#include <windows.h>

#include <memory>

#include "dbclimp/library.h"

namespace talvo::dbclimp {

/// The help call of every Help button, owned by the window whose button was pressed.
class Win32Help : public HelpPort {
 public:
  HWND owner = nullptr;
  void ShowHelp(const char* file, unsigned command, unsigned long data) override;
};

class Win32Ui : public UiPort {
 public:
  explicit Win32Ui(HINSTANCE instance);
  ~Win32Ui() override;
  /// The library whose models the windows show; set once, before RunDialogs.
  void Attach(Library* lib);

  void RunDialogs() override;
  void ProgressChanged() override;

  /// The window handles, null until the windows exist.
  HWND form(int n) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvo::dbclimp
