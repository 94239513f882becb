// Checks that a window shows everything it holds at the font and DPI it runs with: every
// visible control inside its parent's client area, no control over another, every label's
// and button's caption fitting its control when measured with the control's own font, and the
// window itself on the screen, at least its designed size, centred when it has no owner; no
// two controls shown together marking the same key with "&".
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace geometry {

struct Rules {
  /// Outer size the window must have at least (0: any).
  int min_width = 0;
  int min_height = 0;
  /// Client size the window must have at least (0: any).
  int min_client_width = 0;
  int min_client_height = 0;
  /// The window is centred on the work area (a dialog without an owner, or one that its design
  /// places in the middle of the screen).
  bool centred = false;
  /// Pixels that a button drawn by its program keeps beside its caption (a picture, padding).
  int owner_drawn_reserve = 0;
  /// A dialog that the system lays out (a folder browser, an open dialog): only its place and
  /// size are checked, and the controls of ours it holds (`own_ids`).
  bool system_dialog = false;
  std::vector<int> own_ids;
};

/// Every fault found, one line each (empty when the window is right).
std::vector<std::string> Check(HWND window, const Rules& rules);

/// A control's caption as it is shown: mnemonic markers dropped unless the control shows them.
std::string ShownCaption(HWND control);

}  // namespace geometry
