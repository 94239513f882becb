// TMessageForm as a real dialog: the question, the radio group "Decision" with the form's
// items in three columns, OK and Cancel. Built in code from an empty dialog template so that it
// is a standard dialog window (found and driven like any other).
#include <windows.h>

#include <vector>

#include "hostsvc32/message_form.h"
#include "hostsvc32/win32/shell_win32.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hostsvc32 {
namespace {

constexpr int kFirstItemId = 100;
constexpr int kRowHeight = 17;
constexpr int kColumns = 3;

struct FormState {
  TMessageForm* model;
  HFONT font;
};

HWND Child(HWND parent, const char* cls, const std::string& text, DWORD style, int x, int y, int w, int h, int id,
           HFONT font) {
  HWND c = CreateWindowExA(0, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
  SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return c;
}

void Build(HWND dlg, FormState* s) {
  TMessageForm& m = *s->model;
  SetWindowTextA(dlg, m.caption().c_str());
  int items = static_cast<int>(m.items().size());
  int rows = (items + kColumns - 1) / kColumns;
  // The designed group holds three rows; more rows make the group and the form taller.
  int extra = rows > 3 ? (rows - 3) * kRowHeight : 0;
  Child(dlg, "STATIC", m.question(), SS_LEFT | SS_NOPREFIX, 8, 16, 409, 44, -1, s->font);
  Child(dlg, "BUTTON", "Decision", BS_GROUPBOX, 8, 64, 401, 73 + extra, -1, s->font);
  int column_width = (401 - 16) / kColumns;
  for (int i = 0; i < items; ++i) {
    int row = i / kColumns, col = i % kColumns;
    DWORD style = BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
    HWND r = Child(dlg, "BUTTON", m.items()[static_cast<size_t>(i)], style, 16 + col * column_width,
                   64 + 16 + row * kRowHeight, column_width - 4, kRowHeight - 1, kFirstItemId + i, s->font);
    if (i == m.item_index()) SendMessageA(r, BM_SETCHECK, BST_CHECKED, 0);
  }
  Child(dlg, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 248, 144 + extra, 75, 25, IDOK, s->font);
  Child(dlg, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 336, 144 + extra, 75, 25, IDCANCEL, s->font);
  int width = 425, height = 212 + extra;
  int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  SetWindowPos(dlg, nullptr, (sx - width) / 2, (sy - height) / 2, width, height, SWP_NOZORDER);
  SetFocus(GetDlgItem(dlg, IDOK));
}

INT_PTR CALLBACK FormProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<FormState*>(GetWindowLongPtrA(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      Build(dlg, reinterpret_cast<FormState*>(lp));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK && s) {
        int index = -1;
        for (int i = 0; i < static_cast<int>(s->model->items().size()); ++i) {
          if (IsDlgButtonChecked(dlg, kFirstItemId + i) == BST_CHECKED) index = i;
        }
        s->model->set_item_index(index);
        EndDialog(dlg, s->model->ButtonOKClick());
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {  // Cancel, Esc and the close button
        EndDialog(dlg, TMessageForm::ButtonCancelClick());
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int32_t ShowMessageForm(const std::string& caption, const std::string& text, const std::string& choices) {
  TMessageForm model(caption, text, choices);
  // An empty template: no controls, no menu, the standard dialog class; DWORD-aligned.
  std::vector<WORD> tmpl(16, 0);
  auto* t = reinterpret_cast<DLGTEMPLATE*>(tmpl.data());
  t->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
  t->cx = 200;
  t->cy = 100;
  FormState state{&model, CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif")};
  INT_PTR r = DialogBoxIndirectParamA(reinterpret_cast<HINSTANCE>(&__ImageBase), t, nullptr, FormProc,
                                      reinterpret_cast<LPARAM>(&state));
  DeleteObject(state.font);
  return r < 0 ? 0 : static_cast<int32_t>(r);
}

}  // namespace hostsvc32
