// The exports of utilx32.dll: host parameters in the registry, folder, file and picture
// dialogs, folder preparation and the HTML export parameters dialog. Every export uses the
// standard Windows calling convention and a plain name; texts are zero-terminated ANSI texts,
// answers are 32-bit booleans. Dialog answers go into caller buffers of 256 bytes (at most
// 255 characters and a terminator) and only when the answer is 1.
//
// Ordinals that other modules bind to and that never change:
//   2 SelectOrCreateFolderEx, 3 SelectValidatedFolderEx, 11 SelectPictureDialogEx,
//   16 SelectFileDialogEx, 17 SaveFileDialogEx.
#pragma once

#include <windows.h>

#ifdef UTILX32_BUILD
// The .def file alone gives the exports their plain names and ordinals.
#define UTILX32_API
#else
#define UTILX32_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Registry parameters under HKEY_CURRENT_USER.
/// Stores the named number (low 16 bits) at `value`, 0 when missing. Always 1.
UTILX32_API BOOL WINAPI GetTalvoParameterWord(LPCSTR name, WORD* value);
/// Copies a non-empty named text (at most 64 characters and a terminator, so at least 65
/// bytes) into `buffer` and answers 1; otherwise leaves the buffer alone and answers 0.
UTILX32_API BOOL WINAPI GetTalvoParameterPChar(LPCSTR name, LPSTR buffer);
/// Writes the low 16 bits of `value` as a registry integer. Always 1.
UTILX32_API BOOL WINAPI SetTalvoParameterWord(LPCSTR name, DWORD value);
/// Writes the text as a registry string. Always 1.
UTILX32_API BOOL WINAPI SetTalvoParameterPChar(LPCSTR name, LPCSTR text);

// Folder browser.
UTILX32_API BOOL WINAPI SelectFolderEx(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer);
UTILX32_API BOOL WINAPI SelectOrCreateFolderEx(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer);
UTILX32_API BOOL WINAPI SelectValidatedFolderEx(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer,
                                                LPCSTR required_entry);

// Open, picture and save dialogs. The owner window is not used.
UTILX32_API BOOL WINAPI SelectPictureDialogEx(HWND owner, LPCSTR title, LPCSTR initial_folder, LPSTR answer);
UTILX32_API BOOL WINAPI SelectFileDialogEx(HWND owner, LPCSTR title, LPCSTR filter, LPCSTR initial_folder,
                                           LPSTR answer);
/// `file_name` holds the proposed file name and receives the answer.
UTILX32_API BOOL WINAPI SaveFileDialogEx(HWND owner, LPCSTR title, LPCSTR filter, LPCSTR default_ext,
                                         LPCSTR initial_folder, LPSTR file_name);

/// Makes sure the folder exists and is empty (one level is created). 1 on success.
UTILX32_API BOOL WINAPI CreateEmptyFolderEx(HWND owner, LPCSTR folder);

/// The HTML export parameters dialog on section "HTML" of rimb4.ini in the program's folder.
UTILX32_API BOOL WINAPI ShowHtmlDialogEx(DWORD unused);

#ifdef __cplusplus
}
#endif
