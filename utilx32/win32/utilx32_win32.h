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
