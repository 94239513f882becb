#include "dodozed/win32/main_window.h"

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
#include "common/win32/window_layout.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/type_texts.h"
#include "dodozed/html/win32/export_dialog.h"
#include "dodozed/word/win32/word_dialog.h"
#include "dodozed/win32/resource.h"

namespace dodozed {

namespace {

constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kApplyFocus = WM_APP + 2;
constexpr UINT kTrayId = 1;
constexpr UINT_PTR kMemoTimer = 1;
// The window is designed at 356 x 421 pixels with buttons of 300 x 60; a font that needs more
// room makes both larger.
constexpr int kMinWindowWidth = 356;
constexpr int kMinWindowHeight = 421;
constexpr int kBigButtonMinWidth = 300;
constexpr int kBigButtonHeight = 60;
constexpr int kBigButtonGap = 12;
// A large button: padding, caption, gap, 32-pixel picture, padding.
constexpr int kIconSize = 32;
constexpr int kIconGap = 10;
constexpr int kButtonPadding = 12;
constexpr int kPageMargin = 10;  // inside the page, around its controls
constexpr int kDebugButtonHeight = 25;

const int kBigButtons[] = {IDC_BTN_HTML, IDC_BTN_WORD, IDC_BTN_POWERPOINT, IDC_BTN_CLOSE};
const int kExportPage[] = {IDC_MODEL_TEXT, IDC_BTN_HTML, IDC_BTN_WORD, IDC_BTN_POWERPOINT, IDC_BTN_CLOSE};
const int kDebugButtons[] = {IDC_BUTTON1, IDC_BUTTON4, IDC_BUTTON2, IDC_BUTTON3};
const int kDebugControls[] = {IDC_BUTTON1, IDC_BUTTON4, IDC_BUTTON2, IDC_BUTTON3, IDC_MEMO1};

std::string ResourceText(UINT id) {
  char buf[512];
  int n = LoadStringA(GetModuleHandleA(nullptr), id, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string ControlText(HWND c) {
  char buf[256];
  GetWindowTextA(c, buf, sizeof buf);
  return buf;
}

class MainWindow : public MainFormView {
 public:
  MainWindow() : form_(data_, box_) {}
  ~MainWindow() override {
    // The dialogs first: they save their settings when they go.
    ppt_dialog_.reset();
    word_dialog_.reset();
    html_dialog_.reset();
    SetTypeTextMessageBox(nullptr);
    if (big_font_) DeleteObject(big_font_);
  }
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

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
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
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
    bool was_ready = IsWindowEnabled(GetDlgItem(hwnd_, IDC_BTN_HTML)) || IsWindowEnabled(GetDlgItem(hwnd_, IDC_BTN_WORD));
    EnableWindow(GetDlgItem(hwnd_, IDC_BTN_HTML), form_.HtmlEnabled());
    EnableWindow(GetDlgItem(hwnd_, IDC_BTN_WORD), form_.WordEnabled());
    EnableWindow(GetDlgItem(hwnd_, IDC_BTN_POWERPOINT), form_.PowerPointEnabled());
    SetDlgItemTextA(hwnd_, IDC_MODEL_TEXT, form_.ModelText().c_str());
    // Once a model is there, Enter starts its export.
    if (!was_ready && (form_.HtmlEnabled() || form_.WordEnabled())) FocusFirstExportButton();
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
    if (msg == WM_NCDESTROY) {
      SetWindowLongPtrA(hwnd, DWLP_USER, 0);
      delete self;  // the dialogs save their settings as they go
      return FALSE;
    }
    try {
      return self->Handle(msg, wp, lp);
    } catch (const std::exception& e) {
      // A failure inside a handler ends that handler only; the program goes on.
      self->box_.Show(kAppTitle, e.what(), talvo::kMbOk | talvo::kMbIconError);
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
        if (HIWORD(wp) == BN_CLICKED) {  // buttons, menu items and the keys (the memo also notifies)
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
      case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lp) == GetDlgItem(hwnd_, IDC_MODEL_TEXT))
          return reinterpret_cast<INT_PTR>(PageBackground(reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp)));
        return FALSE;
      case WM_SIZE:
        if (wp == SIZE_MINIMIZED) {
          ShowWindow(hwnd_, SW_HIDE);  // minimising hides the window into the tray
        } else {
          Layout();
        }
        return TRUE;
      case WM_ACTIVATE:
        // The focus that waited for the window to become active (see FocusFirstExportButton).
        if (LOWORD(wp) != WA_INACTIVE && focus_pending_) PostMessageA(hwnd_, kApplyFocus, 0, 0);
        return FALSE;  // the dialog manager restores the focus first
      case kApplyFocus:
        if (focus_pending_) {
          focus_pending_ = false;
          if (HWND target = FirstEnabledExportButton())
            SendMessageA(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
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
    SetTypeTextMessageBox(&box_);
    form_.SetView(this);
    html_dialog_ = std::make_unique<talvo::html::HtmlExportDialog>(data_);
    form_.SetHtmlExport([this] { html_dialog_->ShowModal(hwnd_); });
    word_dialog_ = std::make_unique<talvo::word::WordExportDialog>(data_);
    form_.SetWordExport([this] { word_dialog_->ShowModal(hwnd_); });
    ppt_dialog_ = std::make_unique<talvo::word::PptExportDialog>();

    std::string ini_path = talvo::ChangeFileExt(talvo::ModuleFileName(nullptr), ".ini");
    std::unique_ptr<talvo::IniFile> ini = talvo::OpenIniFile(ini_path);
    form_.LoadSettings(*ini);
    SetWindowTextA(hwnd_, kAppTitle);

    // The captions of the large buttons: bold, 15 pixels high.
    big_font_ = CreateFontA(-15, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
    for (int id : kBigButtons) SendDlgItemMessageA(hwnd_, id, WM_SETFONT, reinterpret_cast<WPARAM>(big_font_), FALSE);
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

    // At least 356 x 421 pixels, more when the captions need it; centred on the screen.
    Measure();
    RECT need = {0, 0, content_.cx, content_.cy};
    AdjustWindowRectEx(&need, static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(hwnd_, GWL_EXSTYLE)));
    int width = need.right - need.left, height = need.bottom - need.top;
    SetWindowPos(hwnd_, nullptr, 0, 0, width > kMinWindowWidth ? width : kMinWindowWidth,
                 height > kMinWindowHeight ? height : kMinWindowHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    talvo::CentreOnScreen(hwnd_, nullptr);
    Layout();
    ShowPage();

    taskbar_created_ = RegisterWindowMessageA("TaskbarCreated");
    NOTIFYICONDATAA nid = TrayData();
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    Shell_NotifyIconA(NIM_ADD, &nid);
  }

  // The sizes the controls need in their fonts, and the client size that holds them.
  void Measure() {
    int caption = 0;
    for (int id : kBigButtons) {
      HWND b = GetDlgItem(hwnd_, id);
      SIZE s = talvo::CaptionExtent(b, ControlText(b));
      if (s.cx > caption) caption = s.cx;
    }
    big_width_ = kButtonPadding + caption + kIconGap + kIconSize + kButtonPadding;
    if (big_width_ < kBigButtonMinWidth) big_width_ = kBigButtonMinWidth;
    // Two lines for the model's name: the longest name the host sends still fits.
    model_text_height_ = 2 * talvo::LineHeight(GetDlgItem(hwnd_, IDC_MODEL_TEXT)) + 2;
    int debug = 0;
    for (int id : kDebugButtons) {
      HWND b = GetDlgItem(hwnd_, id);
      SIZE s = talvo::CaptionExtent(b, ControlText(b));
      if (s.cx + 16 > debug) debug = s.cx + 16;
    }
    debug_width_ = debug;

    int page_w = big_width_ + 2 * kPageMargin;
    int debug_row = 4 * debug_width_ + 3 * 4 + 8;
    if (debug_row > page_w) page_w = debug_row;
    int page_h = kPageMargin + model_text_height_ + 8 + 4 * kBigButtonHeight + 3 * kBigButtonGap + kPageMargin;
    // The page control around the page, the status bar below it, 4 pixels of frame.
    RECT tab = {0, 0, page_w, page_h};
    SendDlgItemMessageA(hwnd_, IDC_PAGES, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&tab));
    RECT bar;
    GetWindowRect(GetDlgItem(hwnd_, IDC_STATUSBAR), &bar);
    content_.cx = (tab.right - tab.left) + 8;
    content_.cy = (tab.bottom - tab.top) + 8 + (bar.bottom - bar.top);
  }

  void Layout() {
    if (big_width_ == 0) return;  // not measured yet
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
    int bx = page.left + (w - big_width_) / 2;
    int y = page.top + kPageMargin;
    MoveWindow(GetDlgItem(hwnd_, IDC_MODEL_TEXT), bx, y, big_width_, model_text_height_, TRUE);
    y += model_text_height_ + 8;
    for (int id : kBigButtons) {
      MoveWindow(GetDlgItem(hwnd_, id), bx, y, big_width_, kBigButtonHeight, TRUE);
      y += kBigButtonHeight + kBigButtonGap;
    }
    int dw = (w - 8 - 3 * 4) / 4;
    if (dw < debug_width_) dw = debug_width_;
    for (int i = 0; i < 4; ++i) {
      MoveWindow(GetDlgItem(hwnd_, kDebugButtons[i]), page.left + 4 + i * (dw + 4), page.top + 4, dw,
                 kDebugButtonHeight, TRUE);
    }
    int memo_top = page.top + 4 + kDebugButtonHeight + 4;
    MoveWindow(GetDlgItem(hwnd_, IDC_MEMO1), page.left, memo_top, w, page.bottom - memo_top, TRUE);
  }

  void ShowPage() {
    int sel = static_cast<int>(SendDlgItemMessageA(hwnd_, IDC_PAGES, TCM_GETCURSEL, 0, 0));
    bool debug = sel == 1 && form_.DebugTabVisible();
    for (int id : kExportPage) ShowWindow(GetDlgItem(hwnd_, id), debug ? SW_HIDE : SW_SHOW);
    for (int id : kDebugControls) ShowWindow(GetDlgItem(hwnd_, id), debug ? SW_SHOW : SW_HIDE);
    // The focus never stays on a control of the page just hidden.
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd_, focus) && !IsWindowVisible(focus))
      SendMessageA(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(hwnd_, IDC_PAGES)), TRUE);
  }

  // The label on the Export page shows the page's own background (which a theme may draw
  // lighter than the window's): the page control paints itself into the label first.
  HBRUSH PageBackground(HDC dc, HWND label) {
    HWND pages = GetDlgItem(hwnd_, IDC_PAGES);
    POINT origin = {0, 0};
    MapWindowPoints(label, pages, &origin, 1);
    POINT old;
    OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    SendMessageA(pages, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  }

  HWND FirstEnabledExportButton() const {
    for (int id : {IDC_BTN_HTML, IDC_BTN_WORD, IDC_BTN_POWERPOINT}) {
      HWND b = GetDlgItem(hwnd_, id);
      if (IsWindowEnabled(b) && IsWindowVisible(b)) return b;
    }
    return nullptr;
  }

  // Moves the focus to the first enabled export button: at once when the window is active,
  // otherwise when it next becomes active, so that a model arriving in the background does not
  // pull the window in front of the host.
  void FocusFirstExportButton() {
    HWND target = FirstEnabledExportButton();
    if (!target) return;
    if (GetActiveWindow() == hwnd_) {
      focus_pending_ = false;
      SendMessageA(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(target), TRUE);
    } else {
      focus_pending_ = true;
    }
  }

  NOTIFYICONDATAA TrayData() const {
    NOTIFYICONDATAA nid = {};
    nid.cbSize = NOTIFYICONDATAA_V2_SIZE;
    nid.hWnd = hwnd_;
    nid.uID = kTrayId;
    nid.uCallbackMessage = kTrayMessage;
    nid.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(IDI_APP));
    lstrcpynA(nid.szTip, kAppTitle, sizeof nid.szTip);
    return nid;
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
      case IDOK: {
        // Enter: the focused button, as in any dialog (the large buttons are drawn by the
        // program, so the dialog manager does not press them itself).
        HWND focus = GetFocus();
        int focus_id = focus && IsChild(hwnd_, focus) ? GetDlgCtrlID(focus) : 0;
        for (int big : kBigButtons) {
          if (focus_id == big && IsWindowEnabled(focus)) Command(big);
        }
        break;
      }
      case IDCANCEL:
        ShowWindow(hwnd_, SW_HIDE);  // Esc puts the window away into the tray, as minimising does
        break;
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

  // The large buttons: bold caption (the button's font) with the picture to its right.
  void DrawBigButton(const DRAWITEMSTRUCT* di) {
    if (!di || di->CtlType != ODT_BUTTON) return;
    HDC dc = di->hDC;
    RECT r = di->rcItem;
    bool pushed = (di->itemState & ODS_SELECTED) != 0;
    bool disabled = (di->itemState & ODS_DISABLED) != 0;
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
    char caption[128];
    GetWindowTextA(di->hwndItem, caption, sizeof caption);
    std::string shown = talvo::StripMnemonic(caption);
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(di->hwndItem, WM_GETFONT, 0, 0));
    HGDIOBJ old_font = SelectObject(dc, font ? font : big_font_);
    SIZE ts;
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &ts);
    int icon_id = di->CtlID == IDC_BTN_HTML ? IDI_HTML
                  : di->CtlID == IDC_BTN_WORD ? IDI_WORD
                  : di->CtlID == IDC_BTN_POWERPOINT ? IDI_PPT
                                                   : IDI_CLOSE;
    // Caption and picture centred together; the button is sized so that both fit.
    int total = ts.cx + kIconGap + kIconSize;
    int width = r.right - r.left;
    int shift = pushed ? 1 : 0;
    int x = total <= width - 2 * kButtonPadding ? r.left + (width - total) / 2 : r.left + kButtonPadding;
    int icon_x = total <= width - 2 * kButtonPadding ? x + ts.cx + kIconGap : r.right - kButtonPadding - kIconSize;
    int y = r.top + (r.bottom - r.top) / 2 + shift;
    RECT tr = {x + shift, r.top + 2, icon_x - 2 + shift, r.bottom - 2 + shift};
    SetBkMode(dc, TRANSPARENT);
    UINT format = DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_END_ELLIPSIS;
    if (di->itemState & ODS_NOACCEL) format |= DT_HIDEPREFIX;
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
        LoadImageA(instance_, MAKEINTRESOURCEA(icon_id + (disabled ? IDI_OFF : 0)), IMAGE_ICON, kIconSize, kIconSize, 0));
    if (icon) {
      DrawIconEx(dc, icon_x + shift, y - kIconSize / 2, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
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
  bool focus_pending_ = false;
  int big_width_ = 0;
  int debug_width_ = 0;
  int model_text_height_ = 0;
  SIZE content_ = {0, 0};
  talvo::Win32MessageBox box_;
  TDataModule1 data_;
  MainForm form_;
  std::unique_ptr<talvo::html::HtmlExportDialog> html_dialog_;
  std::unique_ptr<talvo::word::WordExportDialog> word_dialog_;
  std::unique_ptr<talvo::word::PptExportDialog> ppt_dialog_;
};

// True for the windows whose keys the dialog manager handles: the main window and the
// program's dialogs (modal dialogs run their own loop).
bool IsDialogWindow(HWND w, HWND main) {
  if (w == main) return true;
  char cls[16] = "";
  GetClassNameA(w, cls, sizeof cls);
  return lstrcmpA(cls, "#32770") == 0;
}

}  // namespace

void StartProgram() {
  // Numbers are always written with a decimal point, whatever the system's settings say.
  std::setlocale(LC_NUMERIC, "C");
  LoadTypeTexts([](int id) { return ResourceText(static_cast<UINT>(id)); });
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_TAB_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
}

HWND CreateMainWindow(HINSTANCE instance) {
  auto* window = new MainWindow;
  // A window that was created frees its object when it goes; one that never was, not.
  if (!window->Create(instance)) {
    delete window;
    return nullptr;
  }
  return window->hwnd();
}

int RunMessageLoop(HWND main) {
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    if (root && IsWindow(main) && IsDialogWindow(root, main) && IsDialogMessageA(root, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace dodozed
