/*
 * Finds the dialogs this process shows and drives them from another thread. Small helpers read a
 * window's text and class, enumeration callbacks collect child windows or pick the first matching
 * top-level dialog, and polling loops wait for a dialog to appear or a condition to hold.
 * WithDialog joins these together: a watcher thread waits for the dialog and passes it to the
 * caller's driver, and cancels it if it stays open. Meanwhile the calling thread runs the code
 * that shows the dialog modally. A failure only prints and increments the shared g_failures
 * counter, so a run continues after it.
 */
#include <cstdio>

#include "utilx32/wine_test/dialog_driver.h"

#include "common/text.h"

#include <cstdlib>
#include <thread>

namespace utilx32_test {

int g_failures = 0;

std::string WindowText(HWND w) {
  char buf[2048] = "";
  // WM_GETTEXT is sent instead of reading the text directly, so controls of other threads answer
  // as well; text longer than 2047 characters comes back cut.
  SendMessageA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

std::string ClassName(HWND w) {
  char buf[256] = "";
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

namespace {
BOOL CALLBACK CollectChild(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}
struct TopSearch {
  std::string marker;
  HWND found = nullptr;
};
BOOL CALLBACK MatchTop(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<TopSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  // Windows of other processes, hidden windows and anything outside the standard dialog class are
  // skipped, so message boxes and common dialogs of this process are the candidates.
  if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || ClassName(w) != "#32770") return TRUE;
  if (WindowText(w) == s->marker || ShowsText(w, s->marker)) {
    s->found = w;
    // Returning FALSE stops EnumWindows at the first match.
    return FALSE;
  }
  return TRUE;
}
}  // namespace

std::vector<HWND> Descendants(HWND parent) {
  std::vector<HWND> out;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&out));
  return out;
}

HWND FindChild(HWND parent, const std::string& cls, const std::string& text) {
  for (HWND w : Descendants(parent)) {
    if (!cls.empty() && ClassName(w) != cls) continue;
    // A caption matches as it is shown, without its mnemonic marker.
    if (!text.empty() && WindowText(w) != text && talvo::StripMnemonic(WindowText(w)) != text) continue;
    return w;
  }
  return nullptr;
}

bool ShowsText(HWND dlg, const std::string& text) { return FindChild(dlg, "", text) != nullptr; }

HWND WaitForDialog(const std::string& marker, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  // The unsigned subtraction keeps the elapsed time right even when GetTickCount wraps around.
  while (GetTickCount() - start < timeout_ms) {
    TopSearch s{marker};
    EnumWindows(MatchTop, reinterpret_cast<LPARAM>(&s));
    if (s.found) {
      Sleep(200);  // let the dialog finish its start-up notifications
      return s.found;
    }
    Sleep(50);
  }
  return nullptr;
}

bool WaitGone(HWND w, DWORD timeout_ms) {
  return WaitFor([w] { return !IsWindow(w) || !IsWindowVisible(w); }, timeout_ms);
}

bool WaitFor(std::function<bool()> pred, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < timeout_ms) {
    if (pred()) return true;
    Sleep(50);
  }
  // A last test after the timeout, so a condition that became true during the final sleep still
  // counts.
  return pred();
}

void PressButton(HWND dlg, int id) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void Linger() {
  if (const char* ms = std::getenv("UTILX32_TEST_LINGER_MS")) Sleep(static_cast<DWORD>(std::atoi(ms)));
}

void WithDialog(const std::string& marker, std::function<void(HWND)> drive, std::function<void()> call) {
  // The watcher captures by reference; the join below keeps marker, drive and call alive for as
  // long as it runs.
  std::thread watcher([&] {
    HWND dlg = WaitForDialog(marker);
    if (!dlg) {
      std::printf("FAILED: no dialog \"%s\"\n", marker.c_str());
      ++g_failures;
      return;
    }
    Linger();
    drive(dlg);
    if (!WaitGone(dlg)) {
      std::printf("FAILED: dialog \"%s\" stayed open; cancelling it\n", marker.c_str());
      ++g_failures;
      // Posting IDCANCEL ends the modal loop, so call() returns and the join can finish.
      PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
    }
  });
  // call must show the dialog modally, so it blocks here until the driver or the watcher closes
  // it.
  call();
  watcher.join();
}

}  // namespace utilx32_test
