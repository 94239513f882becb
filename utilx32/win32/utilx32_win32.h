// The Windows side of utilx32: the dialogs behind the exports.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace talvo {

/// This library's module handle (its resources live there).
HINSTANCE Utilx32Instance();

/// Runs the shell's folder browser; true with a non-empty answer when a folder was chosen.
bool BrowseForFolder(HWND owner, const std::string& title, const std::string& initial_folder, bool create_mode,
                     const std::vector<std::string>& required, std::string* answer);

}  // namespace talvo

namespace talvo {

struct FileDialogSetup;

/// Runs an open, save or picture dialog; true with the chosen file. Failures show the
/// dialog's error box.
bool RunFileDialog(const FileDialogSetup& setup, std::string* answer);

/// Deletes the folder through the shell (for good) when it exists and creates it again.
bool PrepareEmptyFolder(HWND owner, const std::string& folder);

}  // namespace talvo

namespace talvo {

/// THtmlExportForm on section "HTML" of rimb4.ini in the program's folder; true when the
/// user pressed OK and the settings were written. Failures show the dialog's error box.
bool ShowHtmlExportDialog();

}  // namespace talvo
