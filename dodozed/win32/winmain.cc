// dodozed.exe: the tray program that receives the host's model.
#include <windows.h>

#include "common/win32/win32_util.h"
#include "dodozed/core/main_form.h"
#include "dodozed/win32/main_window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  dodozed::StartProgram();
  HWND main = dodozed::CreateMainWindow(instance);
  // CreateMainWindow returns null on failure, so GetLastError is read straight away for the
  // message box text; the program then exits with code 1.
  if (!main) {
    talvo::Win32MessageBox().Show(dodozed::kAppTitle,
                                  "Cannot create the main window. " + talvo::SystemErrorText(GetLastError()),
                                  talvo::kMbOk | talvo::kMbIconError);
    return 1;
  }
  // A minimised start request (SW_SHOWMINIMIZED or SW_MINIMIZE) is shown as a normal window; every
  // other show value is passed through unchanged.
  ShowWindow(main, show == SW_SHOWMINIMIZED || show == SW_MINIMIZE ? SW_SHOWNORMAL : show);
  UpdateWindow(main);
  // The loop's return value becomes the process exit code.
  return dodozed::RunMessageLoop(main);
}
