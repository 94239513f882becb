// The exporter's main window (class TMainForm, caption "TALVO Model Exporter") with its tray
// icon and its dialogs. The window's behaviour lives in dodozed::MainForm; the window binds it
// to the Win32 controls of the resource script.
#pragma once

#include <windows.h>

namespace dodozed {

/// Once at start: numbers with a decimal point, the type texts from the string table, the
/// common controls.
void StartProgram();

/// Creates the main window, its tray icon and its dialogs (the window is not shown yet). The
/// window frees itself when it is destroyed. Null when it cannot be created.
HWND CreateMainWindow(HINSTANCE instance);

/// The program's message loop: keyboard handling of the dialogs (Tab, Enter, Esc, mnemonics)
/// for the main window and the program's modeless windows. Returns when the main window has
/// been closed.
int RunMessageLoop(HWND main);

}  // namespace dodozed
