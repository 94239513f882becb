// THtmlExportForm on Windows: the dialog from the resource script, bound to the model.
#include <windows.h>

#include <string>
#include <vector>

#include "common/ini.h"
#include "common/win32/win32_util.h"
#include "common/win32/window_layout.h"
#include "utilx32/file_dialogs.h"
#include "utilx32/html_export_dialog.h"
#include "utilx32/win32/resource.h"
#include "utilx32/win32/utilx32_win32.h"

namespace talvo {
namespace {

// Index i belongs to THtmlExportForm::Flag i, so the order here must match that enum for the loops
// in HtmlExportFormProc.
const int kCheckBoxIds[THtmlExportForm::kFlagCount] = {
    IDC_CB_EXPORT_GLO, IDC_CB_EXPORT_STE, IDC_CB_EXPORT_TAG,     IDC_CB_USE_CATALOG,
    IDC_CB_NAVIG_DICT, IDC_CB_NAVIG_TD,   IDC_CB_NAVIG_ORG_NAMES};
// The form's designed client size; a font that needs more room makes it larger.
const int kMinClientWidth = 349, kMinClientHeight = 362;

// Gives the form at least its designed client size, keeps the button panel at the bottom, and
// centres the form on the screen.
void SizeAndCentre(HWND dlg) {
  GrowClientTo(dlg, kMinClientWidth, kMinClientHeight);
  RECT client;
  GetClientRect(dlg, &client);
  HWND panel = GetDlgItem(dlg, IDC_PANEL1);
  RECT pr;
  GetWindowRect(panel, &pr);
  // Screen coordinates become dialog client coordinates, which MoveWindow expects for a child.
  MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&pr), 2);
  // Example: client bottom 400 and panel bottom 362 give dy 38, so the panel and both buttons move
  // down 38 and the panel is stretched to the full client width.
  int dy = client.bottom - pr.bottom;
  if (dy > 0 || pr.right < client.right) {
    MoveWindow(panel, 0, pr.top + dy, client.right, pr.bottom - pr.top, TRUE);
    for (int id : {IDOK, IDCANCEL}) {
      HWND b = GetDlgItem(dlg, id);
      RECT br;
      GetWindowRect(b, &br);
      MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&br), 2);
      MoveWindow(b, br.left, br.top + dy, br.right - br.left, br.bottom - br.top, TRUE);
    }
  }
  // The form is centred against its owner when it has one, and otherwise against a window found
  // near the dialog.
  CentreOnScreen(dlg, GetWindow(dlg, GW_OWNER) ? GetWindow(dlg, GW_OWNER) : ActiveWindowNear(dlg));
}

std::string ControlText(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  int n = GetWindowTextLengthA(c);
  // GetWindowTextA is given n + 1, room for n characters and a terminator; the buffer has one more
  // zero byte.
  std::vector<char> buf(n + 2, '\0');
  GetWindowTextA(c, buf.data(), n + 1);
  return buf.data();
}

INT_PTR CALLBACK HtmlExportFormProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  // This is null before WM_INITDIALOG stores it, so the IDOK branch checks form.
  auto* form = reinterpret_cast<THtmlExportForm*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      form = reinterpret_cast<THtmlExportForm*>(lparam);
      SetWindowLongPtrA(dlg, DWLP_USER, lparam);
      for (int i = 0; i < THtmlExportForm::kFlagCount; ++i)
        CheckDlgButton(dlg, kCheckBoxIds[i],
                       form->checked(static_cast<THtmlExportForm::Flag>(i)) ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemTextA(dlg, IDC_EDIT_EXTENSION, form->extension().c_str());
      SizeAndCentre(dlg);
      return TRUE;
    case WM_COMMAND:
      // The model changes only on OK; Cancel ends the dialog and leaves the model as it was
      // loaded.
      if (LOWORD(wparam) == IDOK && form) {
        for (int i = 0; i < THtmlExportForm::kFlagCount; ++i)
          form->set_checked(static_cast<THtmlExportForm::Flag>(i), IsDlgButtonChecked(dlg, kCheckBoxIds[i]) == BST_CHECKED);
        form->set_extension(ControlText(dlg, IDC_EDIT_EXTENSION));
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool ShowHtmlExportDialog() {
  Win32MessageBox boxes(GetActiveWindow());
  auto fail = [&](const std::string& message) {
    boxes.Show(kErrorCaption, HtmlExportErrorText(message), kMbOk | kMbIconError);
    return false;
  };
  std::unique_ptr<IniFile> ini = OpenIniFile(THtmlExportForm::IniPath(ModuleFileName(nullptr)));
  THtmlExportForm form;
  form.LoadINI(*ini);
  INT_PTR rc = DialogBoxParamA(Utilx32Instance(), MAKEINTRESOURCEA(IDD_HTML_EXPORT), GetActiveWindow(),
                               HtmlExportFormProc, reinterpret_cast<LPARAM>(&form));
  // DialogBoxParamA answers -1 when it fails and 0 for an invalid parent; both cases show the
  // system error text.
  if (rc == -1 || rc == 0) return fail("the dialog cannot be shown. " + SystemErrorText(GetLastError()));
  // On Cancel nothing is saved and no box is shown; the answer is false.
  if (rc != IDOK) return false;
  // The INI file is written only after OK; a failed save shows its message and answers false.
  Status st = form.SaveINI(*ini);
  if (!st.ok()) return fail(st.message());
  return true;
}

}  // namespace talvo
