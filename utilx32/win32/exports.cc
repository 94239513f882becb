// The exported entry points; each one is a thin shell over the portable units.
#include "utilx32/utilx32_exports.h"

#include <cstring>
#include <string>

#include "utilx32/folder_dialogs.h"
#include "utilx32/talvo_registry.h"
#include "utilx32/win32/utilx32_win32.h"

using namespace talvo;

namespace {

std::string Arg(LPCSTR s) { return s ? std::string(s) : std::string(); }

HINSTANCE g_instance = nullptr;

BOOL SelectFolder(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer, bool create_mode,
                  const std::vector<std::string>& required) {
  std::string chosen;
  if (!BrowseForFolder(owner, Arg(title), Arg(initial_folder), create_mode, required, &chosen)) return FALSE;
  CopyAnswer(chosen, answer);
  return TRUE;
}

}  // namespace

HINSTANCE talvo::Utilx32Instance() { return g_instance; }

namespace {

}  // namespace

extern "C" {

BOOL WINAPI GetTalvoParameterWord(LPCSTR name, WORD* value) {
  auto reg = NewSystemRegistry();
  WORD v = ReadParameterWord(*reg, Arg(name));
  if (value) *value = v;
  return TRUE;
}

BOOL WINAPI GetTalvoParameterPChar(LPCSTR name, LPSTR buffer) {
  auto reg = NewSystemRegistry();
  std::string text;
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
  return SelectFolder(owner, title, initial_folder, answer, true,
                      TFolderBrowser::RequiredEntriesForTitle(Arg(title)));
}

BOOL WINAPI SelectValidatedFolderEx(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer,
                                    LPCSTR required_entry) {
  return SelectFolder(owner, title, initial_folder, answer, false,
                      TFolderBrowser::RequiredEntries(Arg(title), Arg(required_entry)));
}
BOOL WINAPI SelectPictureDialogEx(HWND, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SelectFileDialogEx(HWND, LPCSTR, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SaveFileDialogEx(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI CreateEmptyFolderEx(HWND, LPCSTR) { return FALSE; }
BOOL WINAPI ShowHtmlDialogEx(DWORD) { return FALSE; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

}  // extern "C"
