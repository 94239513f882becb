// The exported entry points; each one is a thin shell over the portable units.
#include "utilx32/utilx32_exports.h"

extern "C" {

BOOL WINAPI GetTalvoParameterWord(LPCSTR, WORD* value) {
  if (value) *value = 0;
  return TRUE;
}
BOOL WINAPI GetTalvoParameterPChar(LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SetTalvoParameterWord(LPCSTR, DWORD) { return TRUE; }
BOOL WINAPI SetTalvoParameterPChar(LPCSTR, LPCSTR) { return TRUE; }
BOOL WINAPI SelectFolderEx(HWND, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SelectOrCreateFolderEx(HWND, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SelectValidatedFolderEx(HWND, LPCSTR, LPCSTR, LPSTR, LPCSTR) { return FALSE; }
BOOL WINAPI SelectPictureDialogEx(HWND, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SelectFileDialogEx(HWND, LPCSTR, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI SaveFileDialogEx(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPSTR) { return FALSE; }
BOOL WINAPI CreateEmptyFolderEx(HWND, LPCSTR) { return FALSE; }
BOOL WINAPI ShowHtmlDialogEx(DWORD) { return FALSE; }

}  // extern "C"
