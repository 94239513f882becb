/*
 * Places top-level windows in the work area of the monitor nearest a given window: WorkAreaNear
 * finds that area, and CentreOnScreen centres within it, keeping the top left corner visible.
 * CentreNextWindow sets a thread-local CBT hook that centres the first unowned top-level window
 * activated on this thread, then swaps in CentreProc so the window is centred once more after its
 * queued start-up messages. The hook is removed after that first activation or when the guard is
 * destroyed. The remaining functions only enlarge windows to minimum sizes and measure caption
 * text in a control's font.
 */
#include "common/win32/window_layout.h"

#include "common/text.h"

namespace talvo {

RECT WorkAreaNear(HWND beside) {
  // Without a window, the monitor holding point (0, 0), the primary one, is used.
  HMONITOR monitor = beside ? MonitorFromWindow(beside, MONITOR_DEFAULTTONEAREST)
                          : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoA(monitor, &info)) return info.rcWork;
  RECT work;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) return work;
  // The fallbacks run from the monitor's work area, to the system work area, to the whole primary
  // screen.
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void CentreOnScreen(HWND w, HWND beside) {
  RECT work = WorkAreaNear(beside);
  RECT r;
  if (!GetWindowRect(w, &r)) return;
  int width = r.right - r.left, height = r.bottom - r.top;
  // With a work area from 0 to 1920 and a window 800 wide, x = 0 + (1920 - 800) / 2 = 560; a
  // window 2000 wide gives -40, which is clamped to 0 below.
  int x = work.left + (work.right - work.left - width) / 2;
  int y = work.top + (work.bottom - work.top - height) / 2;
  // A window larger than the work area shows its top left corner (caption and system menu).
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND ActiveWindowNear(HWND self) {
  HWND active = GetActiveWindow();
  // The thread's active window counts only if it is not self, is visible and is not minimised;
  // after that, the foreground window is accepted only if it belongs to this process.
  if (active && active != self && IsWindowVisible(active) && !IsIconic(active)) return active;
  HWND fg = GetForegroundWindow();
  DWORD pid = 0;
  if (fg) GetWindowThreadProcessId(fg, &pid);
  if (fg && fg != self && pid == GetCurrentProcessId() && IsWindowVisible(fg) && !IsIconic(fg)) return fg;
  return nullptr;
}

namespace {

// One hook per thread at a time is all the dialogs need: each is modal.
thread_local HHOOK t_centre_hook = nullptr;
// The window to centre beside, taken when the guard is built; it is also posted to CentreProc in
// lParam.
thread_local HWND t_centre_beside = nullptr;

// Window property that holds the procedure CentreProc replaced.
const char kOldProcProp[] = "talvo.CentreOldProc";
const UINT kCentreNow = RegisterWindowMessageA("talvo.CentreNow");

// The window is centred once it has handled what its start-up queued (some system dialogs
// size and place themselves again after they are first shown).
LRESULT CALLBACK CentreProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(w, kOldProcProp));
  if (msg == kCentreNow || msg == WM_NCDESTROY) {
    // The old procedure is put back before anything else, both on kCentreNew and on WM_NCDESTROY,
    // so the window ends with its own procedure; WM_NCDESTROY itself is still passed on to it.
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(w, kOldProcProp);
    if (msg == kCentreNow) {
      CentreOnScreen(w, reinterpret_cast<HWND>(lp));
      return 0;
    }
  }
  return old ? CallWindowProcA(old, w, msg, wp, lp) : DefWindowProcA(w, msg, wp, lp);
}

LRESULT CALLBACK CentreHook(int code, WPARAM wp, LPARAM lp) {
  HHOOK hook = t_centre_hook;
  // Only the first activation on the thread is handled; an owned or child window ends the hook
  // without being centred.
  if (code == HCBT_ACTIVATE && hook) {
    HWND w = reinterpret_cast<HWND>(wp);
    if (!GetWindow(w, GW_OWNER) && !(GetWindowLongA(w, GWL_STYLE) & WS_CHILD)) {
      CentreOnScreen(w, t_centre_beside);
      LONG_PTR old = GetWindowLongPtrA(w, GWLP_WNDPROC);
      // If the property cannot be stored, the window is not subclassed and stays centred only
      // once.
      if (old && SetPropA(w, kOldProcProp, reinterpret_cast<HANDLE>(old))) {
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CentreProc));
        PostMessageA(w, kCentreNow, 0, reinterpret_cast<LPARAM>(t_centre_beside));
      }
    }
    UnhookWindowsHookEx(hook);
    t_centre_hook = nullptr;
  }
  // The handle copied above is still valid here, since t_centre_hook has already been cleared.
  return CallNextHookEx(hook, code, wp, lp);
}

}  // namespace

CentreNextWindow::CentreNextWindow() {
  // A guard made while a hook is already waiting on this thread leaves that hook in place.
  if (t_centre_hook) return;
  t_centre_beside = ActiveWindowNear(nullptr);
  t_centre_hook = SetWindowsHookExA(WH_CBT, CentreHook, nullptr, GetCurrentThreadId());
}

CentreNextWindow::~CentreNextWindow() {
  // If no window was activated, the hook is removed here.
  if (t_centre_hook) UnhookWindowsHookEx(t_centre_hook);
  t_centre_hook = nullptr;
}

void GrowWindowTo(HWND w, int min_width, int min_height) {
  RECT r;
  if (!GetWindowRect(w, &r)) return;
  int width = r.right - r.left, height = r.bottom - r.top;
  // Windows are only enlarged: 300 x 500 with minimum 400 x 200 becomes 400 x 500.
  if (width >= min_width && height >= min_height) return;
  SetWindowPos(w, nullptr, 0, 0, width > min_width ? width : min_width, height > min_height ? height : min_height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void GrowClientTo(HWND w, int min_width, int min_height) {
  RECT client;
  if (!GetClientRect(w, &client)) return;
  // The client rect starts at (0, 0), so right and bottom are its size; a client 300 wide with
  // minimum 360 gives dw = 60, which is added to the outer width.
  int dw = min_width - client.right, dh = min_height - client.bottom;
  if (dw <= 0 && dh <= 0) return;
  RECT r;
  GetWindowRect(w, &r);
  SetWindowPos(w, nullptr, 0, 0, r.right - r.left + (dw > 0 ? dw : 0), r.bottom - r.top + (dh > 0 ? dh : 0),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE CaptionExtent(HWND c, const std::string& caption) {
  std::string shown = StripMnemonic(caption);
  HDC dc = GetDC(c);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0));  // none: the system font
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
  // For an empty caption, the height comes from the font's tmHeight, which is what LineHeight
  // relies on.
  if (shown.empty()) {
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    size.cy = tm.tmHeight;
  }
  // The control's old font is selected back before the DC is released.
  if (old) SelectObject(dc, old);
  ReleaseDC(c, dc);
  return size;
}

int LineHeight(HWND c) { return CaptionExtent(c, std::string()).cy; }

}  // namespace talvo
