// Finds the dialogs this process shows and drives their real controls from a watcher thread
// while the test thread sits in the dialog's modal loop.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace utilx32_test {

/// Counts and prints failed checks.
extern int g_failures;
#define CHECK(cond)                                                                  \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      ++::utilx32_test::g_failures;                                                  \
      std::printf("FAILED %s:%d: %s\n", __FILE__, __LINE__, #cond);                  \
      std::fflush(stdout);                                                           \
    }                                                                                \
  } while (0)
#define CHECK_EQ_STR(a, b)                                                                       \
  do {                                                                                           \
    std::string check_a_ = (a), check_b_ = (b);                                                  \
    if (check_a_ != check_b_) {                                                                  \
      ++::utilx32_test::g_failures;                                                              \
      std::printf("FAILED %s:%d: %s == %s\n  \"%s\"\n  \"%s\"\n", __FILE__, __LINE__, #a, #b,    \
                  check_a_.c_str(), check_b_.c_str());                                           \
      std::fflush(stdout);                                                                       \
    }                                                                                            \
  } while (0)

std::string WindowText(HWND w);
std::string ClassName(HWND w);
/// Every descendant window of `parent`.
std::vector<HWND> Descendants(HWND parent);
/// The first descendant with this class (empty: any) and text (empty: any).
HWND FindChild(HWND parent, const std::string& cls, const std::string& text);
/// True when some descendant shows exactly this text.
bool ShowsText(HWND dlg, const std::string& text);

/// A visible top-level dialog (#32770) of this process whose caption is `marker` or that
/// shows `marker` in one of its controls; waits up to `timeout_ms`.
HWND WaitForDialog(const std::string& marker, DWORD timeout_ms = 20000);
/// Waits until the window is gone.
bool WaitGone(HWND w, DWORD timeout_ms = 10000);

/// Runs `call` on this thread while a watcher thread waits for the dialog named by `marker`
/// and hands it to `drive`, which must close it. A dialog that never shows is a failure,
/// and the watcher then gives up so the test goes on.
void WithDialog(const std::string& marker, std::function<void(HWND)> drive, std::function<void()> call);

/// Presses a button of a dialog through WM_COMMAND, as a click does.
void PressButton(HWND dlg, int id);
/// Waits until the predicate holds (polling), up to `timeout_ms`.
bool WaitFor(std::function<bool()> pred, DWORD timeout_ms = 5000);

}  // namespace utilx32_test
