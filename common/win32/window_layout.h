// Placing and sizing windows so that they fit the font and the screen they run with: centring
// a window that has no owner, growing a window to the size its form is designed for, and
// measuring captions in a control's own font.
#pragma once

#include <windows.h>

#include <string>

namespace talvo {

/// The work area (the screen without the task bar) of the monitor that `beside` is on, or of the
/// primary monitor when `beside` is null.
RECT WorkAreaNear(HWND beside);

/// Puts `w` in the middle of the work area of the monitor that `beside` is on (the primary one
/// when `beside` is null), and keeps it inside that work area.
void CentreOnScreen(HWND w, HWND beside);

/// The window a dialog without an owner should open beside: the calling thread's active window
/// (the host's window when a library runs inside the host), else this process's foreground
/// window, else none. Never `self`.
HWND ActiveWindowNear(HWND self);

/// Centres the next top-level window that the calling thread activates (a common dialog or a
/// message box that has no owner) on the screen of the thread's active window. The hook is
/// removed when the object goes out of scope, or after the first window.
class CentreNextWindow {
 public:
  CentreNextWindow();
  ~CentreNextWindow();
  CentreNextWindow(const CentreNextWindow&) = delete;
  CentreNextWindow& operator=(const CentreNextWindow&) = delete;
};

/// Grows `w` so that its outer size is at least `min_width` x `min_height`; never shrinks it.
void GrowWindowTo(HWND w, int min_width, int min_height);
/// Grows `w` so that its client area is at least `min_width` x `min_height`.
void GrowClientTo(HWND w, int min_width, int min_height);

/// Width and height of `caption` as control `c` draws it in its font (mnemonic markers dropped).
SIZE CaptionExtent(HWND c, const std::string& caption);
/// The height of one line of text in the font of control `c`.
int LineHeight(HWND c);

}  // namespace talvo
