// The exported entry points; each one is a thin shell over the portable units.
#include "utilx32/utilx32_exports.h"

#include <cstring>
#include <string>

#include "common/messagebox.h"
#include "common/win32/win32_util.h"
#include "utilx32/file_dialogs.h"
#include "utilx32/folder_dialogs.h"
#include "utilx32/html_export_dialog.h"
#include "utilx32/talvo_registry.h"
#include "utilx32/win32/utilx32_win32.h"

using namespace talvo;

namespace {

// A null text becomes the empty string, so every export below accepts null for any of its text
// arguments.
std::string Arg(LPCSTR s) { return s ? std::string(s) : std::string(); }

// Set by DllMain on process attach and read through Utilx32Instance, for example as the module
// that holds the dialog templates; it is null until the DLL has been attached.
HINSTANCE g_instance = nullptr;

BOOL SelectFolder(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer, bool create_mode,
                  const std::vector<std::string>& required) {
  std::string chosen;
  // The caller's buffer is written only when the browser answers true; on cancel or failure it
  // keeps its old contents.
  if (!BrowseForFolder(owner, Arg(title), Arg(initial_folder), create_mode, required, &chosen)) return FALSE;
  CopyAnswer(chosen, answer);
  return TRUE;
}

// Runs a file dialog; anything unexpected inside it shows the dialog's error box.
BOOL FileDialog(const FileDialogSetup& setup, LPSTR answer) {
  std::string chosen;
  // Only std::exception is caught here; the box text is the prefix for the dialog's kind followed
  // by the exception's message.
  try {
    if (!RunFileDialog(setup, &chosen)) return FALSE;
  } catch (const std::exception& e) {
    Win32MessageBox(GetActiveWindow()).Show(kErrorCaption, FileDialogErrorPrefix(setup.kind) + e.what(), kMbOk | kMbIconError);
    return FALSE;
  }
  CopyAnswer(chosen, answer);
  return TRUE;
}

// The texts of a caller's buffer that also receives the answer: at most the answer size.
std::string BufferText(LPCSTR buffer) {
  if (!buffer) return std::string();
  size_t n = 0;
  while (n < kAnswerBufferSize && buffer[n]) ++n;
  // At most 256 characters are scanned. Example: a terminator at index 10 gives 10 characters; no
  // terminator within the first 256 gives 255, which leaves room for the terminator when the
  // answer is copied back.
  return std::string(buffer, n < kAnswerBufferSize ? n : kAnswerBufferSize - 1);
}

}  // namespace

HINSTANCE talvo::Utilx32Instance() { return g_instance; }

namespace {

}  // namespace

extern "C" {

BOOL WINAPI GetTalvoParameterWord(LPCSTR name, WORD* value) {
  auto reg = NewSystemRegistry();
  WORD v = ReadParameterWord(*reg, Arg(name));
  // A null value pointer is allowed: the number is read but not stored, and the answer is still 1.
  if (value) *value = v;
  return TRUE;
}

BOOL WINAPI GetTalvoParameterPChar(LPCSTR name, LPSTR buffer) {
  auto reg = NewSystemRegistry();
  std::string text;
  // The registry is read even when buffer is null; a failed read and a null buffer both answer 0
  // and leave the buffer untouched.
  if (!ReadParameterText(*reg, Arg(name), &text) || !buffer) return FALSE;
  std::memcpy(buffer, text.data(), text.size());  // at most 64 characters
  buffer[text.size()] = '\0';
  return TRUE;
}

BOOL WINAPI SetTalvoParameterWord(LPCSTR name, DWORD value) {
  auto reg = NewSystemRegistry();
  WriteParameterWord(*reg, Arg(name), value);
  return TRUE;
}

BOOL WINAPI SetTalvoParameterPChar(LPCSTR name, LPCSTR text) {
  auto reg = NewSystemRegistry();
  WriteParameterText(*reg, Arg(name), Arg(text));
  return TRUE;
}

BOOL WINAPI SelectFolderEx(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer) {
  return SelectFolder(owner, title, initial_folder, answer, false,
                      TFolderBrowser::RequiredEntriesForTitle(Arg(title)));
}

BOOL WINAPI SelectOrCreateFolderEx(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer) {
  // This differs from SelectFolderEx only in create_mode being true, which goes to the
  // TFolderBrowser model that also supplies the browser's flags.
  return SelectFolder(owner, title, initial_folder, answer, true,
                      TFolderBrowser::RequiredEntriesForTitle(Arg(title)));
}

BOOL WINAPI SelectValidatedFolderEx(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer,
                                    LPCSTR required_entry) {
  // The required entries come from the title and the caller's entry together, not from the title
  // alone.
  return SelectFolder(owner, title, initial_folder, answer, false,
                      TFolderBrowser::RequiredEntries(Arg(title), Arg(required_entry)));
}
BOOL WINAPI SelectPictureDialogEx(HWND, LPCSTR title, LPCSTR initial_folder, LPSTR answer) {
  return FileDialog(PictureDialogSetup(Arg(title), Arg(initial_folder)), answer);
}

BOOL WINAPI SelectFileDialogEx(HWND, LPCSTR title, LPCSTR filter, LPCSTR initial_folder, LPSTR answer) {
  return FileDialog(OpenDialogSetup(Arg(title), Arg(filter), Arg(initial_folder)), answer);
}

BOOL WINAPI SaveFileDialogEx(HWND, LPCSTR title, LPCSTR filter, LPCSTR default_ext, LPCSTR initial_folder,
                             LPSTR file_name) {
  // file_name is read first through BufferText (at most 255 characters) as the proposed name, and
  // is overwritten only when a file is chosen.
  return FileDialog(
      SaveDialogSetup(Arg(title), Arg(filter), Arg(default_ext), Arg(initial_folder), BufferText(file_name)),
      file_name);
}

BOOL WINAPI CreateEmptyFolderEx(HWND owner, LPCSTR folder) {
  try {
    // A false answer from PrepareEmptyFolder returns 0 with no box here; only an exception shows
    // the box naming the folder.
    return PrepareEmptyFolder(owner, Arg(folder)) ? TRUE : FALSE;
  } catch (const std::exception&) {
    Win32MessageBox(owner).Show(kErrorCaption, "Cannot prepare export folder: " + Arg(folder), kMbOk | kMbIconError);
    return FALSE;
  }
}

BOOL WINAPI ShowHtmlDialogEx(DWORD) {
  try {
    return ShowHtmlExportDialog() ? TRUE : FALSE;
  } catch (const std::exception& e) {
    Win32MessageBox(GetActiveWindow()).Show(kErrorCaption, HtmlExportErrorText(e.what()), kMbOk | kMbIconError);
    return FALSE;
  }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The instance is stored before any export can run, so later dialogs find their module; thread
    // attach and detach calls are switched off because DllMain ignores them.
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

}  // extern "C"
