// Drives the running dodozed.exe from outside, through its real controls, for the Wine test.
//   dodozed_wine_driver wait      wait for the main window; print its start-up state
//   dodozed_wine_driver state     print the log memo, "status: ..." and "buttons: ..."
//   dodozed_wine_driver debug     press DumpDict, Save, DdictCSV and ShowData; print the memo
//   dodozed_wine_driver tray      toggle the window from the tray icon and the menu item
//   dodozed_wine_driver keys      the keyboard, as the program's message loop sees it: the focus
//                                 after the model, Tab, Enter, Esc and mnemonics, in the main
//                                 window and in the export dialogs
//   dodozed_wine_driver close     press Close and wait until the window is gone
// Exit code 0 when the window behaved, 1 otherwise (the reason on standard error).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/text.h"
#include "dodozed/html/win32/export_dialog_res.h"
#include "dodozed/win32/resource.h"

namespace {

HWND FindMain(int wait_ms) {
  HWND w = nullptr;
  for (int waited = 0; !(w = FindWindowA("TMainForm", nullptr)) && waited < wait_ms; waited += 100) Sleep(100);
  return w;
}

std::string Text(HWND w) {
  int n = static_cast<int>(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = static_cast<int>(SendMessageA(w, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0])));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

void PrintMemo(HWND main) {
  for (const std::string& line : talvo::SplitLines(Text(GetDlgItem(main, IDC_MEMO1)))) std::printf("%s\n", line.c_str());
}

void Press(HWND main, int id) {
  SendMessageA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(main, id)));
}

int Fail(const char* what) {
  std::fprintf(stderr, "dodozed_wine_driver: %s\n", what);
  return 1;
}

// The window that has the keyboard focus in the thread of `w`.
HWND FocusOf(HWND w) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

bool WaitUntil(bool (*pred)(HWND, HWND), HWND a, HWND b, int ms = 10000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (pred(a, b)) return true;
    Sleep(50);
  }
  return pred(a, b);
}

// A key as the keyboard sends it, posted to the window that has the focus: the program's
// message loop must turn it into the dialog's action. A letter with `alt` is a mnemonic.
void Key(HWND any, WPARAM key, bool alt = false) {
  HWND to = FocusOf(any);
  if (!to) to = any;
  if (alt) {
    PostMessageA(to, WM_SYSCHAR, key, 0x20000001);  // bit 29: with Alt
  } else {
    PostMessageA(to, WM_KEYDOWN, key, 1);
    PostMessageA(to, WM_KEYUP, key, 0xC0000001);
  }
}

// A visible dialog of the process of `main` with this caption.
HWND WaitDialog(HWND main, const char* caption) {
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);
  for (int waited = 0; waited < 20000; waited += 50) {
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, "#32770", caption)) != nullptr) {
      DWORD p = 0;
      GetWindowThreadProcessId(w, &p);
      if (p == pid && IsWindowVisible(w)) return w;
    }
    Sleep(50);
  }
  return nullptr;
}

bool Gone(HWND w, HWND) { return !IsWindow(w) || !IsWindowVisible(w); }
bool HasFocus(HWND w, HWND control) { return FocusOf(w) == control; }
// The window has the keyboard: a dialog once it is up, the main window once the dialog over it
// has gone.
bool Back(HWND w, HWND) {
  HWND f = FocusOf(w);
  return IsWindowEnabled(w) && f && (f == w || IsChild(w, f));
}

int Keys(HWND main) {
  // A model arrived while the window may have been in the background: once it is active, the
  // focus is on the first export button.
  SetForegroundWindow(main);
  if (!WaitUntil(HasFocus, main, GetDlgItem(main, IDC_BTN_HTML))) return Fail("the focus is not on \"Export Model to HTML\"");
  std::printf("focus: html\n");
  Key(main, VK_TAB);
  if (!WaitUntil(HasFocus, main, GetDlgItem(main, IDC_BTN_WORD))) return Fail("Tab did not move to the next button");
  std::printf("tab: word\n");
  Key(main, VK_RETURN);
  HWND word = WaitDialog(main, "Export to Word");
  if (!word) return Fail("Enter on \"Export Model to MS Word\" opened no dialog");
  std::printf("enter: Export to Word\n");
  if (!WaitUntil(Back, word, nullptr)) return Fail("\"Export to Word\" has no focus");
  Key(word, VK_ESCAPE);
  if (!WaitUntil(Gone, word, nullptr)) return Fail("Esc did not close \"Export to Word\"");
  std::printf("esc: closed\n");
  if (!WaitUntil(Back, main, nullptr)) return Fail("the main window did not get the focus back");
  Key(main, 'h', true);
  HWND html = WaitDialog(main, "Export to HTML");
  if (!html) return Fail("Alt+H opened no dialog");
  std::printf("alt+h: Export to HTML\n");
  if (!WaitUntil(Back, html, nullptr)) return Fail("\"Export to HTML\" has no focus");
  Key(html, 't', true);
  if (!WaitUntil(HasFocus, html, GetDlgItem(html, IDC_EDITMODELTITLE))) return Fail("Alt+T did not move to the title field");
  std::printf("alt+t: title\n");
  Key(html, VK_ESCAPE);
  if (!WaitUntil(Gone, html, nullptr)) return Fail("Esc did not close \"Export to HTML\"");
  if (!WaitUntil(Back, main, nullptr)) return Fail("the main window did not get the focus back");
  Key(main, VK_ESCAPE);
  if (!WaitUntil(Gone, main, nullptr)) return Fail("Esc did not put the main window into the tray");
  std::printf("esc: in the tray\n");
  SendMessageA(main, WM_APP + 1, 1, WM_LBUTTONUP);  // the tray icon brings it back
  if (!IsWindowVisible(main)) return Fail("the tray icon did not bring the window back");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return Fail("usage: dodozed_wine_driver wait|state|debug|tray|keys|close");
  std::string mode = argv[1];
  HWND main = FindMain(mode == "wait" ? 30000 : 2000);
  if (!main) return Fail("no window of class TMainForm");
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  if (mode == "wait") {
    // The window exists before its controls are set up; it is shown once they are.
    for (int waited = 0; !IsWindowVisible(main) && waited < 30000; waited += 100) Sleep(100);
    if (!IsWindowVisible(main)) return Fail("the main window was never shown");
    HWND pages = GetDlgItem(main, IDC_PAGES);
    std::printf("caption: %s\n", Text(main).c_str());
    std::printf("status: %s\n", Text(GetDlgItem(main, IDC_STATUSBAR)).c_str());
    std::printf("pages: %d\n", static_cast<int>(SendMessageA(pages, TCM_GETITEMCOUNT, 0, 0)));
    std::printf("debug enabled: %d\n", IsWindowEnabled(GetDlgItem(main, IDC_BUTTON1)) ? 1 : 0);
  } else if (mode == "state") {
    PrintMemo(main);
    std::printf("status: %s\n", Text(GetDlgItem(main, IDC_STATUSBAR)).c_str());
    std::printf("buttons: html=%d word=%d ppt=%d\n", IsWindowEnabled(GetDlgItem(main, IDC_BTN_HTML)) ? 1 : 0,
                IsWindowEnabled(GetDlgItem(main, IDC_BTN_WORD)) ? 1 : 0,
                IsWindowEnabled(GetDlgItem(main, IDC_BTN_POWERPOINT)) ? 1 : 0);
  } else if (mode == "debug") {
    const int buttons[] = {IDC_BUTTON4, IDC_BUTTON2, IDC_BUTTON3, IDC_BUTTON1};
    for (int id : buttons) Press(main, id);
    PrintMemo(main);
  } else if (mode == "tray") {
    const UINT tray_message = WM_APP + 1;
    if (!IsWindowVisible(main)) return Fail("window not visible at the start");
    SendMessageA(main, tray_message, 1, WM_LBUTTONUP);
    if (IsWindowVisible(main)) return Fail("a click on the tray icon did not hide the window");
    SendMessageA(main, tray_message, 1, WM_LBUTTONUP);
    if (!IsWindowVisible(main)) return Fail("a second click on the tray icon did not show the window");
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(IDM_RESTORE, 0), 0);
    if (IsWindowVisible(main)) return Fail("\"&Restore\" did not hide the visible window");
    SendMessageA(main, WM_COMMAND, MAKEWPARAM(IDM_RESTORE, 0), 0);
    if (!IsWindowVisible(main)) return Fail("\"&Restore\" did not show the hidden window");
    SendMessageA(main, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    if (IsWindowVisible(main)) return Fail("minimising did not hide the window into the tray");
    SendMessageA(main, tray_message, 1, WM_LBUTTONUP);
    if (!IsWindowVisible(main) || IsIconic(main)) return Fail("the tray did not restore the minimised window");
    std::printf("tray: ok\n");
  } else if (mode == "keys") {
    return Keys(main);
  } else if (mode == "close") {
    Press(main, IDC_BTN_CLOSE);
    for (int waited = 0; IsWindow(main) && waited < 10000; waited += 100) Sleep(100);
    if (IsWindow(main)) return Fail("the window is still there after Close");
    std::printf("closed\n");
  } else {
    return Fail("unknown mode");
  }
  return 0;
}
