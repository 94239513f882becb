// The exported entry points; each one is a thin shell over the portable units.
#include "utilx32/utilx32_exports.h"

#include <cstring>
#include <string>

#include "utilx32/talvo_registry.h"

using namespace talvo;

namespace {

std::string Arg(LPCSTR s) { return s ? std::string(s) : std::string(); }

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

BOOL WINAPI SelectFolderEx(HWND, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SelectOrCreateFolderEx(HWND, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SelectValidatedFolderEx(HWND, LPCSTR, LPCSTR, LPSTR, LPCSTR) { return FALSE; }
BOOL WINAPI SelectPictureDialogEx(HWND, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SelectFileDialogEx(HWND, LPCSTR, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SaveFileDialogEx(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI CreateEmptyFolderEx(HWND, LPCSTR) { return FALSE; }
BOOL WINAPI ShowHtmlDialogEx(DWORD) { return FALSE; }

}  // extern "C"
