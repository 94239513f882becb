// TMessageForm as a real dialog: the question, the radio group "Decision" with the form's
// items in three columns, OK and Cancel. Built in code from an empty dialog template so that it
// is a standard dialog window (found and driven like any other).
#include <windows.h>

#include <vector>

#include "common/text.h"
#include "common/win32/window_layout.h"
#include "hostsvc32/message_form.h"
#include "hostsvc32/win32/shell_win32.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace hostsvc32 {
namespace {

constexpr int kFirstItemId = 100;
constexpr int kRowHeight = 17;
constexpr int kColumns = 3;
// The form's design in pixels (at its designed font): 425 x 212, the question at 8,16, the group
// "Decision" at 8,64 and 401 x 73, OK and Cancel of 75 x 25 below it. A font or texts that need
// more room make the parts and the form larger; they never get smaller.
constexpr int kFormWidth = 425, kFormHeight = 212;
constexpr int kMargin = 8, kQuestionTop = 16, kQuestionHeight = 44, kGroupTop = 64;
constexpr int kGroupWidth = 401, kGroupHeight = 73;
constexpr int kButtonWidth = 75, kButtonHeight = 25, kButtonGap = 13;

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

// Width and height of a text in the form's font; with `width`, wrapped at that width.
SIZE Measure(HWND dlg, HFONT font, const std::string& text, int width = 0) {
  HDC dc = GetDC(dlg);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r = {0, 0, width > 0 ? width : 0, 0};
  UINT flags = DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE);
  DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &r, flags);
  SelectObject(dc, old);
  ReleaseDC(dlg, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

void Build(HWND dlg, FormState* s) {
  TMessageForm& m = *s->model;
  SetWindowTextA(dlg, m.caption().c_str());
  int items = static_cast<int>(m.items().size());
  int rows = (items + kColumns - 1) / kColumns;

  // A column holds the widest choice beside its radio circle.
  int check = GetSystemMetrics(SM_CXMENUCHECK) + 8;
  int column_width = (kGroupWidth - 16) / kColumns;
  int row_height = kRowHeight;
  for (const std::string& item : m.items()) {
    SIZE t = Measure(dlg, s->font, item);
    if (check + t.cx + 4 > column_width - 4) column_width = check + t.cx + 8;
    if (t.cy + 4 > row_height) row_height = t.cy + 4;
  }
  int group_width = kGroupWidth;
  if (16 + kColumns * column_width > group_width) group_width = 16 + kColumns * column_width;
  int group_height = 16 + rows * row_height + 6;
  if (group_height < kGroupHeight) group_height = kGroupHeight;

  // The question wraps at the width of the group and may take more lines than designed.
  int question_width = group_width + kMargin;
  int question_height = Measure(dlg, s->font, m.question(), question_width).cy;
  if (question_height < kQuestionHeight) question_height = kQuestionHeight;
  int group_top = kQuestionTop + question_height + (kGroupTop - kQuestionTop - kQuestionHeight);
  int buttons_top = group_top + group_height + 7;

  Child(dlg, "STATIC", m.question(), SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kMargin, kQuestionTop, question_width,
        question_height, -1, s->font);
  Child(dlg, "BUTTON", "Decision", BS_GROUPBOX, kMargin, group_top, group_width, group_height, -1, s->font);
  for (int i = 0; i < items; ++i) {
    int row = i / kColumns, col = i % kColumns;
    DWORD style = BS_AUTORADIOBUTTON | WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
    // The host's texts are shown as they are: an "&" in them is no mnemonic.
    HWND r = Child(dlg, "BUTTON", talvo::EscapeMnemonic(m.items()[static_cast<size_t>(i)]), style,
                   kMargin + 8 + col * column_width, group_top + 16 + row * row_height, column_width - 4,
                   row_height - 1, kFirstItemId + i, s->font);
    if (i == m.item_index()) SendMessageA(r, BM_SETCHECK, BST_CHECKED, 0);
  }
  int right = kMargin + group_width + 2;  // the designed buttons end at 411
  Child(dlg, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, right - 2 * kButtonWidth - kButtonGap,
        buttons_top, kButtonWidth, kButtonHeight, IDOK, s->font);
  Child(dlg, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, right - kButtonWidth, buttons_top, kButtonWidth,
        kButtonHeight, IDCANCEL, s->font);

  RECT need = {0, 0, right + kMargin, buttons_top + kButtonHeight + 12};
  AdjustWindowRectEx(&need, static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(dlg, GWL_EXSTYLE)));
  int width = need.right - need.left, height = need.bottom - need.top;
  SetWindowPos(dlg, nullptr, 0, 0, width > kFormWidth ? width : kFormWidth, height > kFormHeight ? height : kFormHeight,
               SWP_NOMOVE | SWP_NOZORDER);
  // The form has no owner: centred on the screen (the one the host's window is on).
  talvo::CentreOnScreen(dlg, talvo::ActiveWindowNear(dlg));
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
