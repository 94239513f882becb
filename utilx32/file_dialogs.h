// The open, save and picture dialogs: how each is set up, what it answers and which error box
// a failure shows. The Win32 binding runs GetOpenFileName / GetSaveFileName behind a port.
#pragma once

#include <string>

#include "common/messagebox.h"
#include "common/status.h"

namespace talvo {

// Dialog options, with the common dialog's values.
enum : unsigned {
  kOfnHideReadOnly = 0x00000004,
  kOfnPathMustExist = 0x00000800,
  kOfnFileMustExist = 0x00001000,
  kOfnEnableSizing = 0x00800000,
};

enum class FileDialogKind { kOpen, kSave, kPicture };

struct FileDialogSetup {
  FileDialogKind kind = FileDialogKind::kOpen;
  std::string title;
  /// Pairs of description and pattern list, all separated by '|'.
  std::string filter;
  /// Empty: the system's default folder.
  std::string initial_folder;
  /// The proposed file name (save dialog).
  std::string file_name;
  /// Without its dot.
  std::string default_ext;
  unsigned options = 0;
};

extern const char kPictureFilter[];

FileDialogSetup PictureDialogSetup(const std::string& title, const std::string& initial_folder);
FileDialogSetup OpenDialogSetup(const std::string& title, const std::string& filter,
                                const std::string& initial_folder);
FileDialogSetup SaveDialogSetup(const std::string& title, const std::string& filter, const std::string& default_ext,
                                const std::string& initial_folder, const std::string& proposed_name);

/// The filter in the common dialog's form: each piece ended by a zero, one more zero at the end.
std::string CommonDialogFilter(const std::string& filter);

/// Shows the dialog. Ok with `*chosen` set when the user picked a file, Ok with `*chosen`
/// false after Cancel, an error when the dialog could not run.
class FileDialogPort {
 public:
  virtual ~FileDialogPort() = default;
  virtual Status Run(const FileDialogSetup& setup, bool* chosen, std::string* file_name) = 0;
};

/// Runs the dialog; true with the chosen file in `*answer`. A failure shows the dialog's
/// error box and answers false.
bool RunFileDialog(FileDialogPort& port, MessageBoxPort& boxes, const FileDialogSetup& setup, std::string* answer);

/// The start of the error box text of each dialog.
std::string FileDialogErrorPrefix(FileDialogKind kind);

/// Caption of the library's error boxes.
extern const char kErrorCaption[];

}  // namespace talvo
