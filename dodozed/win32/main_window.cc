// dodozed.exe: the tray program that receives the host's model. The window's behaviour lives
// in dodozed::MainForm; this file binds it to the Win32 controls of the resource script.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <clocale>
#include <exception>
#include <memory>
#include <string>

#include "common/filesystem.h"
#include "common/ini.h"
#include "common/text.h"
#include "common/win32/win32_util.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/type_texts.h"
#include "dodozed/html/win32/export_dialog.h"
#include "dodozed/word/win32/word_dialog.h"
#include "dodozed/win32/resource.h"

namespace {

using dodozed::MainForm;

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kTrayId = 1;
constexpr UINT_PTR kMemoTimer = 1;
constexpr int kWindowWidth = 356;
constexpr int kWindowHeight = 421;

const int kExportButtons[] = {IDC_BTN_HTML, IDC_BTN_WORD, IDC_BTN_POWERPOINT, IDC_BTN_CLOSE};
const int kDebugControls[] = {IDC_BUTTON1, IDC_BUTTON4, IDC_BUTTON2, IDC_BUTTON3, IDC_MEMO1};

std::string ResourceText(UINT id) {
  char buf[512];
  int n = LoadStringA(GetModuleHandleA(nullptr), id, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

class MainWindow : public dodozed::MainFormView {
 public:
  MainWindow() : form_(data_, box_) {}

  bool Create(HINSTANCE instance) {
    instance_ = instance;
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefDlgProcA;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP));
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "TMainForm";
    if (!RegisterClassExA(&wc)) return false;
    hwnd_ = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAINFORM), nullptr, &MainWindow::DialogProc,
                               reinterpret_cast<LPARAM>(this));
    return hwnd_ != nullptr;
  }

  HWND hwnd() const { return hwnd_; }

  // MainFormView
  // The log gets a line per message; lines are collected and put into the memo in batches,
  // so that a large model does not rewrite the control once per message.
  void MemoCleared() override {
    pending_.clear();
    SetDlgItemTextA(hwnd_, IDC_MEMO1, "");
  }
  void MemoLineAdded(const std::string& line) override {
    pending_ += line;
    pending_ += "\r\n";
    if (pending_.size() > 256 * 1024) {
      FlushMemo();
    } else {
      SetTimer(hwnd_, kMemoTimer, 100, nullptr);
    }
  }
  void FlushMemo() {
    KillTimer(hwnd_, kMemoTimer);
    if (pending_.empty()) return;
    // Taken out first: the memo's change notifications come back here while it inserts.
    std::string text;
    text.swap(pending_);
    HWND memo = GetDlgItem(hwnd_, IDC_MEMO1);
    int len = GetWindowTextLengthA(memo);
    SendMessageA(memo, EM_SETSEL, len, len);
    SendMessageA(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  }
  void StatusTextChanged(const std::string& text) override {
    FlushMemo();
    HWND bar = GetDlgItem(hwnd_, IDC_STATUSBAR);
    SendMessageA(bar, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
    // Also the window text, so that WM_GETTEXT tells the simple text.
    SetWindowTextA(bar, text.c_str());
  }
  void ButtonsChanged() override {
    FlushMemo();
    EnableWindow(GetDlgItem(hwnd_, IDC_BTN_HTML), form_.HtmlEnabled());
    EnableWindow(GetDlgItem(hwnd_, IDC_BTN_WORD), form_.WordEnabled());
    EnableWindow(GetDlgItem(hwnd_, IDC_BTN_POWERPOINT), form_.PowerPointEnabled());
  }

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    MainWindow* self;
    if (msg == WM_INITDIALOG) {
      self = reinterpret_cast<MainWindow*>(lp);
      SetWindowLongPtrA(hwnd, DWLP_USER, lp);
      self->hwnd_ = hwnd;
    } else {
      self = reinterpret_cast<MainWindow*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;
    try {
      return self->Handle(msg, wp, lp);
    } catch (const std::exception& e) {
      // A failure inside a handler ends that handler only; the program goes on.
      self->box_.Show(dodozed::kAppTitle, e.what(), talvo::kMbOk | talvo::kMbIconError);
      if (msg == WM_COPYDATA) SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
      return TRUE;
    }
  }

  INT_PTR Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_INITDIALOG:
        Init();
        return TRUE;
      case WM_COPYDATA: {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lp);
        if (cds) form_.CopyData(static_cast<uint32_t>(cds->dwData), cds->lpData, cds->cbData);
        SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      case WM_COMMAND:
        if (HIWORD(wp) == BN_CLICKED) {  // buttons and menu items (the memo also notifies)
          Command(LOWORD(wp));
          FlushMemo();
        }
        return TRUE;
      case WM_TIMER:
        if (wp == kMemoTimer) FlushMemo();
        return TRUE;
      case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
        if (hdr->idFrom == IDC_PAGES && hdr->code == TCN_SELCHANGE) ShowPage();
        return TRUE;
      }
      case WM_DRAWITEM:
        DrawBigButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
      case WM_SIZE:
        if (wp == SIZE_MINIMIZED) {
          ShowWindow(hwnd_, SW_HIDE);  // minimising hides the window into the tray
        } else {
          Layout();
        }
        return TRUE;
      case kTrayMessage:
        if (lp == WM_LBUTTONUP) ToggleWindow();
        if (lp == WM_RBUTTONUP) TrayMenu();
        return TRUE;
      case WM_CLOSE:
        DestroyWindow(hwnd_);
        return TRUE;
      case WM_DESTROY: {
        NOTIFYICONDATAA nid = TrayData();
        Shell_NotifyIconA(NIM_DELETE, &nid);
        if (big_font_) DeleteObject(big_font_);
        PostQuitMessage(0);
        return TRUE;
      }
    }
    if (msg == taskbar_created_ && msg != 0) {
      // The shell restarted: the tray icon has to be added again.
      NOTIFYICONDATAA nid = TrayData();
      nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
      Shell_NotifyIconA(NIM_ADD, &nid);
      return TRUE;
    }
    return FALSE;
  }

  void Init() {
    box_.set_owner(hwnd_);
    dodozed::SetTypeTextMessageBox(&box_);
    form_.SetView(this);
    // The export dialogs plug in here (form_.SetHtmlExport, form_.SetWordExport).
    html_dialog_ = std::make_unique<talvo::html::HtmlExportDialog>(data_);
    form_.SetHtmlExport([this] { html_dialog_->ShowModal(hwnd_); });
    word_dialog_ = std::make_unique<talvo::word::WordExportDialog>(data_);
    form_.SetWordExport([this] { word_dialog_->ShowModal(hwnd_); });
    ppt_dialog_ = std::make_unique<talvo::word::PptExportDialog>();

    std::string ini_path = talvo::ChangeFileExt(talvo::ModuleFileName(nullptr), ".ini");
    std::unique_ptr<talvo::IniFile> ini = talvo::OpenIniFile(ini_path);
    form_.LoadSettings(*ini);
    SetWindowTextA(hwnd_, dodozed::kAppTitle);

    big_font_ = CreateFontA(-15, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
    SendDlgItemMessageA(hwnd_, IDC_MEMO1, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);

    HWND pages = GetDlgItem(hwnd_, IDC_PAGES);
    std::string export_caption = ResourceText(IDS_PAGE_EXPORT);
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = &export_caption[0];
    SendMessageA(pages, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    if (form_.DebugTabVisible()) {
      std::string debug_caption = ResourceText(IDS_PAGE_DEBUG);
      item.pszText = &debug_caption[0];
      SendMessageA(pages, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));
    }
    // Page controls above the page control.
    SetWindowPos(pages, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(pages, SW_SHOW);
    for (int id : kDebugControls) EnableWindow(GetDlgItem(hwnd_, id), form_.DebugTabEnabled());

    HWND bar = GetDlgItem(hwnd_, IDC_STATUSBAR);
    SendMessageA(bar, SB_SIMPLE, TRUE, 0);
    ShowWindow(bar, SW_SHOW);
    StatusTextChanged(form_.StatusText());
    ButtonsChanged();

    // 356 x 421 pixels, centred on the screen.
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    int x = work.left + (work.right - work.left - kWindowWidth) / 2;
    int y = work.top + (work.bottom - work.top - kWindowHeight) / 2;
    SetWindowPos(hwnd_, nullptr, x, y, kWindowWidth, kWindowHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    ShowPage();

    taskbar_created_ = RegisterWindowMessageA("TaskbarCreated");
    NOTIFYICONDATAA nid = TrayData();
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    Shell_NotifyIconA(NIM_ADD, &nid);
  }

  NOTIFYICONDATAA TrayData() const {
    NOTIFYICONDATAA nid = {};
    nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
    nid.hWnd = hwnd_;
    nid.uID = kTrayId;
    nid.uCallbackMessage = kTrayMessage;
    nid.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(IDI_APP));
    lstrcpynA(nid.szTip, dodozed::kAppTitle, sizeof nid.szTip);
    return nid;
  }

  void Layout() {
    RECT client;
    GetClientRect(hwnd_, &client);
    HWND bar = GetDlgItem(hwnd_, IDC_STATUSBAR);
    SendMessageA(bar, WM_SIZE, 0, 0);
    RECT bar_rect;
    GetWindowRect(bar, &bar_rect);
    int bar_h = bar_rect.bottom - bar_rect.top;
    HWND pages = GetDlgItem(hwnd_, IDC_PAGES);
    RECT page = {4, 4, client.right - 4, client.bottom - bar_h - 4};
    MoveWindow(pages, page.left, page.top, page.right - page.left, page.bottom - page.top, TRUE);
    SendMessageA(pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));

    int w = page.right - page.left;
    int bx = page.left + (w - 300) / 2;
    for (int i = 0; i < 4; ++i) {
      MoveWindow(GetDlgItem(hwnd_, kExportButtons[i]), bx, page.top + 10 + i * 72, 300, 60, TRUE);
    }
    const int debug_buttons[] = {IDC_BUTTON1, IDC_BUTTON4, IDC_BUTTON2, IDC_BUTTON3};
    int dw = (w - 8 - 3 * 4) / 4;
    for (int i = 0; i < 4; ++i) {
      MoveWindow(GetDlgItem(hwnd_, debug_buttons[i]), page.left + 4 + i * (dw + 4), page.top + 4, dw, 25, TRUE);
    }
    MoveWindow(GetDlgItem(hwnd_, IDC_MEMO1), page.left, page.top + 33, w, page.bottom - page.top - 33, TRUE);
  }

  void ShowPage() {
    int sel = static_cast<int>(SendDlgItemMessageA(hwnd_, IDC_PAGES, TCM_GETCURSEL, 0, 0));
    bool debug = sel == 1 && form_.DebugTabVisible();
    for (int id : kExportButtons) ShowWindow(GetDlgItem(hwnd_, id), debug ? SW_HIDE : SW_SHOW);
    for (int id : kDebugControls) ShowWindow(GetDlgItem(hwnd_, id), debug ? SW_SHOW : SW_HIDE);
  }

  void Command(int id) {
    auto fs = talvo::NewSystemFileSystem();
    switch (id) {
      case IDC_BTN_HTML: form_.btnHTMLClick(); break;
      case IDC_BTN_WORD: form_.btnWordClick(); break;
      case IDC_BTN_POWERPOINT: break;  // never enabled, no action
      case IDC_BTN_CLOSE:
      case IDM_EXIT:
        DestroyWindow(hwnd_);
        break;
      case IDC_BUTTON1: if (form_.DebugTabEnabled()) form_.ShowData(); break;
      case IDC_BUTTON4: if (form_.DebugTabEnabled()) form_.DumpDict(*fs); break;
      case IDC_BUTTON2: if (form_.DebugTabEnabled()) form_.Save(*fs); break;
      case IDC_BUTTON3: if (form_.DebugTabEnabled()) form_.DdictCsv(*fs); break;
      case IDM_RESTORE: ToggleWindow(); break;
      default: break;
    }
  }

  void ToggleWindow() {
    if (IsWindowVisible(hwnd_)) {
      ShowWindow(hwnd_, SW_HIDE);
    } else {
      ShowWindow(hwnd_, SW_RESTORE);
      ShowWindow(hwnd_, SW_SHOW);
      SetForegroundWindow(hwnd_);
    }
  }

  void TrayMenu() {
    HMENU menu = LoadMenuA(instance_, MAKEINTRESOURCEA(IDM_TRAY));
    if (!menu) return;
    POINT pt;
    GetCursorPos(&pt);
    SetForegroundWindow(hwnd_);
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, pt.x, pt.y, 0, hwnd_, nullptr);
    PostMessageA(hwnd_, WM_NULL, 0, 0);
    DestroyMenu(menu);
  }

  // The large buttons: bold caption with the picture to its right.
  void DrawBigButton(const DRAWITEMSTRUCT* di) {
    if (!di || di->CtlType != ODT_BUTTON) return;
    HDC dc = di->hDC;
    RECT r = di->rcItem;
    bool pushed = (di->itemState & ODS_SELECTED) != 0;
    bool disabled = (di->itemState & ODS_DISABLED) != 0;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    char caption[128];
    GetWindowTextA(di->hwndItem, caption, sizeof caption);
    HGDIOBJ old_font = SelectObject(dc, big_font_);
    SIZE ts;
    GetTextExtentPoint32A(dc, caption, lstrlenA(caption), &ts);
    int icon_id = di->CtlID == IDC_BTN_HTML ? IDI_HTML
                  : di->CtlID == IDC_BTN_WORD ? IDI_WORD
                  : di->CtlID == IDC_BTN_POWERPOINT ? IDI_PPT
                                                   : IDI_CLOSE;
    // Caption and picture centred together; a caption too long for that starts at the left
    // and ends before the picture.
    int total = ts.cx + 10 + 32;
    int width = r.right - r.left;
    int shift = pushed ? 1 : 0;
    int x = total <= width - 16 ? r.left + (width - total) / 2 : r.left + 8;
    int icon_x = total <= width - 16 ? x + ts.cx + 10 : r.right - 8 - 32;
    int y = r.top + (r.bottom - r.top) / 2 + shift;
    RECT tr = {x + shift, r.top + 2, icon_x - 4 + shift, r.bottom - 2 + shift};
    SetBkMode(dc, TRANSPARENT);
    UINT format = DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS;
    if (disabled) {
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      OffsetRect(&tr, 1, 1);
      DrawTextA(dc, caption, -1, &tr, format);
      OffsetRect(&tr, -1, -1);
      SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextA(dc, caption, -1, &tr, format);
    SelectObject(dc, old_font);
    HICON icon = static_cast<HICON>(
        LoadImageA(instance_, MAKEINTRESOURCEA(icon_id + (disabled ? IDI_OFF : 0)), IMAGE_ICON, 32, 32, 0));
    if (icon) {
      DrawIconEx(dc, icon_x + shift, y - 16, icon, 32, 32, 0, nullptr, DI_NORMAL);
      DestroyIcon(icon);
    }
    if (di->itemState & ODS_FOCUS) {
      RECT fr = r;
      InflateRect(&fr, -4, -4);
      DrawFocusRect(dc, &fr);
    }
  }

  HINSTANCE instance_ = nullptr;
  HWND hwnd_ = nullptr;
  HFONT big_font_ = nullptr;
  std::string pending_;  // log lines not yet in the memo
  UINT taskbar_created_ = 0;
  talvo::Win32MessageBox box_;
  dodozed::TDataModule1 data_;
  MainForm form_;
  std::unique_ptr<talvo::html::HtmlExportDialog> html_dialog_;
  std::unique_ptr<talvo::word::WordExportDialog> word_dialog_;
  std::unique_ptr<talvo::word::PptExportDialog> ppt_dialog_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  // Numbers are always written with a decimal point, whatever the system's settings say.
  std::setlocale(LC_NUMERIC, "C");
  dodozed::LoadTypeTexts([](int id) { return ResourceText(static_cast<UINT>(id)); });

  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);

  static MainWindow window;
  if (!window.Create(instance)) {
    talvo::Win32MessageBox().Show(dodozed::kAppTitle,
                                  "Cannot create the main window. " + talvo::SystemErrorText(GetLastError()),
                                  talvo::kMbOk | talvo::kMbIconError);
    return 1;
  }
  ShowWindow(window.hwnd(), show == SW_SHOWMINIMIZED || show == SW_MINIMIZE ? SW_SHOWNORMAL : show);
  UpdateWindow(window.hwnd());

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (!IsDialogMessageA(window.hwnd(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return 0;
}
