/*
 * Builds the setups of the picture, open and save dialogs, turns a '|'-separated filter into the
 * common dialog's zero-separated form, and runs a dialog through a port. A setup comes first from
 * one of the three builders. RunFileDialog hands it unchanged to the port. The port's answer then
 * decides between an error box, false, or the chosen file. The error box's text starts with the
 * prefix of the setup's dialog kind.
 */
#include "utilx32/file_dialogs.h"

namespace talvo {

const char kPictureFilter[] =
    "All graphic files (*.BMP,*.GIF,*.WMF)|*.BMP;*.WMF;*.GIF|BMP files (*.BMP)|*.BMP|GIF files (*.GIF)|*.GIF|"
    "WMF files (*.WMF)|*.WMF";
const char kErrorCaption[] = "Error";

FileDialogSetup PictureDialogSetup(const std::string& title, const std::string& initial_folder) {
  FileDialogSetup s;
  s.kind = FileDialogKind::kPicture;
  s.title = title;
  s.filter = kPictureFilter;
  s.initial_folder = initial_folder;
  // The picture and open dialogs share these options, so the dialog itself refuses a typed name
  // whose file or path does not exist.
  s.options = kOfnHideReadOnly | kOfnPathMustExist | kOfnFileMustExist | kOfnEnableSizing;
  return s;
}

FileDialogSetup OpenDialogSetup(const std::string& title, const std::string& filter,
                                const std::string& initial_folder) {
  FileDialogSetup s;
  s.kind = FileDialogKind::kOpen;
  s.title = title;
  s.filter = filter;
  s.initial_folder = initial_folder;
  s.options = kOfnHideReadOnly | kOfnPathMustExist | kOfnFileMustExist | kOfnEnableSizing;
  return s;
}

FileDialogSetup SaveDialogSetup(const std::string& title, const std::string& filter, const std::string& default_ext,
                                const std::string& initial_folder, const std::string& proposed_name) {
  FileDialogSetup s;
  s.kind = FileDialogKind::kSave;
  s.title = title;
  s.filter = filter;
  s.initial_folder = initial_folder;
  s.file_name = proposed_name;
  // The common dialog wants the extension without its dot.
  s.default_ext = !default_ext.empty() && default_ext[0] == '.' ? default_ext.substr(1) : default_ext;
  s.options = kOfnHideReadOnly | kOfnEnableSizing;  // no overwrite prompt
  return s;
}

std::string CommonDialogFilter(const std::string& filter) {
  // An empty filter still gives the two zeros that end the list, so the common dialog sees an
  // empty list rather than a string with no end.
  if (filter.empty()) return std::string(2, '\0');
  std::string out;
  for (char c : filter) out.push_back(c == '|' ? '\0' : c);
  out.push_back('\0');
  // A filter with an odd number of pieces gets an empty pattern list for its last description.
  size_t pieces = 1;
  for (char c : filter)
    if (c == '|') ++pieces;
  // For example, "Lonely" is one piece, an odd count, so it gets "Lonely", its zero, this extra
  // zero and the final zero: three zeros in all.
  if (pieces % 2) out.push_back('\0');
  out.push_back('\0');
  return out;
}

std::string FileDialogErrorPrefix(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::kPicture:
      return "This picture cannot be opened: ";
    case FileDialogKind::kOpen:
      return "Error in select file dialog: ";
    case FileDialogKind::kSave:
      return "Error in save file dialog: ";
  }
  // Reached only for a value outside the three kinds; the box then starts with the port's message
  // alone.
  return std::string();
}

bool RunFileDialog(FileDialogPort& port, MessageBoxPort& boxes, const FileDialogSetup& setup, std::string* answer) {
  bool chosen = false;
  std::string file;
  Status st = port.Run(setup, &chosen, &file);
  if (!st.ok()) {
    boxes.Show(kErrorCaption, FileDialogErrorPrefix(setup.kind) + st.message(), kMbOk | kMbIconError);
    return false;
  }
  // Cancel and an empty name both answer false without a box, and `*answer` keeps whatever it held
  // before.
  if (!chosen || file.empty()) return false;
  *answer = file;
  return true;
}

}  // namespace talvo
