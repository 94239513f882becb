/*
 * Implements the Shell and Dialogs ports on Windows. Deleting and renaming go through
 * SHFileOperationA with silent flags and zero-ended path lists. Launching and program lookup
 * return the shell's instance handle as a signed number. Each folder, file and picture dialog
 * fills a fixed 256-byte AnswerBuffer through an exported utility function, and the method copies
 * the text into the caller's string only when that function returns true. On cancel the caller's
 * string stays as it was; SelectFile and SaveFile also seed the buffer with it.
 */
#include "hostsvc32/win32/shell_win32.h"

#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "common/text.h"
#include "utilx32/utilx32_exports.h"

namespace hostsvc32 {
namespace {

// Window handles travel as 32-bit values and are widened through uintptr_t back to a pointer.
HWND Window(uint32_t value) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(value)); }

// The shell's operations take lists of paths, each ended by a zero, the list by another.
std::string PathList(const std::string& path) { return path + std::string(2, '\0'); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A dialog answer buffer of the utility library: 256 bytes, holding `text` beforehand.
struct AnswerBuffer {
  explicit AnswerBuffer(const std::string& text = std::string()) {
    std::memset(data, 0, sizeof data);
    // Text longer than 255 bytes is cut to 255, so data[255] always stays zero.
    std::memcpy(data, text.data(), text.size() < sizeof data - 1 ? text.size() : sizeof data - 1);
  }
  std::string Text() const { return talvo::FieldText(reinterpret_cast<const unsigned char*>(data), sizeof data - 1); }
  char data[256];
};

}  // namespace

bool Win32Shell::Delete(const std::string& path_text, bool recycle) {
  // The shell's operation does not take a folder with a trailing separator.
  std::string path = path_text;
  // The size > 3 test keeps a root such as "C:\" whole, while "C:\x\" becomes "C:\x".
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
  if (!Exists(path)) return false;
  std::string from = PathList(path);
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FOF_ALLOWUNDO sends the entry to the Recycle Bin; without it the delete is permanent.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI | (recycle ? FOF_ALLOWUNDO : 0);
  int r = SHFileOperationA(&op);
  // A missing path has already returned false before the shell was called. Success needs a zero
  // result, no aborted operation, and the path gone afterwards.
  return r == 0 && !op.fAnyOperationsAborted && !Exists(path);
}

bool Win32Shell::Rename(const std::string& from, const std::string& to) {
  std::string f = PathList(from), t = PathList(to);
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_RENAME;
  op.pFrom = f.c_str();
  op.pTo = t.c_str();
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  return SHFileOperationA(&op) == 0 && !op.fAnyOperationsAborted;
}

int32_t Win32Shell::Execute(uint32_t owner, const std::string& target, const std::string& parameters) {
  HINSTANCE h = ShellExecuteA(Window(owner), nullptr, target.c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                              nullptr, SW_SHOWNORMAL);
  // Gives the HINSTANCE's numeric value back unchanged, for the caller to read as a shell result
  // code.
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(h));
}

int32_t Win32Shell::FindProgram(const std::string& file, std::string* program) {
  char buf[MAX_PATH] = {};
  HINSTANCE h = FindExecutableA(file.c_str(), nullptr, buf);
  int32_t r = static_cast<int32_t>(reinterpret_cast<intptr_t>(h));
  // The program text is written only when the value is above 31; otherwise *program keeps its old
  // contents.
  if (r > 31) *program = talvo::FieldText(reinterpret_cast<const unsigned char*>(buf), sizeof buf);
  return r;
}

int32_t Win32Shell::RunHelp(uint32_t window, const std::string& help_file, uint32_t command, uint32_t data) {
  return ::WinHelpA(Window(window), help_file.c_str(), command, data);
}

int32_t Win32Dialogs::MessageForm(const std::string& caption, const std::string& text, const std::string& choices) {
  return ShowMessageForm(caption, text, choices);
}

bool Win32Dialogs::SelectOrCreateFolder(uint32_t owner, const std::string& title, const std::string& initial,
                                        std::string* answer) {
  AnswerBuffer buf;
  // *answer changes only when the dialog function returns true.
  if (!SelectOrCreateFolderEx(Window(owner), title.c_str(), initial.c_str(), buf.data)) return false;
  *answer = buf.Text();
  return true;
}

bool Win32Dialogs::SelectValidatedFolder(uint32_t owner, const std::string& title, const std::string& initial,
                                         const std::string& required, std::string* answer) {
  AnswerBuffer buf;
  if (!SelectValidatedFolderEx(Window(owner), title.c_str(), initial.c_str(), buf.data, required.c_str())) return false;
  *answer = buf.Text();
  return true;
}

bool Win32Dialogs::SelectPicture(uint32_t owner, const std::string& title, const std::string& initial,
                                 std::string* answer) {
  AnswerBuffer buf;
  if (!SelectPictureDialogEx(Window(owner), title.c_str(), initial.c_str(), buf.data)) return false;
  *answer = buf.Text();
  return true;
}

bool Win32Dialogs::SelectFile(uint32_t owner, const std::string& title, const std::string& filter,
                              const std::string& initial, std::string* answer) {
  // The caller's current text starts the dialog off. A cancel leaves *answer untouched.
  AnswerBuffer buf(*answer);
  if (!SelectFileDialogEx(Window(owner), title.c_str(), filter.c_str(), initial.c_str(), buf.data)) return false;
  *answer = buf.Text();
  return true;
}

bool Win32Dialogs::SaveFile(uint32_t owner, const std::string& title, const std::string& filter,
                            const std::string& default_ext, const std::string& initial, std::string* file_name) {
  AnswerBuffer buf(*file_name);
  if (!SaveFileDialogEx(Window(owner), title.c_str(), filter.c_str(), default_ext.c_str(), initial.c_str(),
                        buf.data)) {
    return false;
  }
  *file_name = buf.Text();
  return true;
}

}  // namespace hostsvc32
