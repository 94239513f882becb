/*
 * Measures a live window and its visible child controls against a Rules set and returns each fault
 * as one line of text. Check reads the window's outer and client rectangles and the nearest
 * monitor's work area for the size, placement and centring tests. It then gathers every descendant
 * with EnumChildWindows and keeps those that are visible and that Wanted admits. Each kept control
 * is tested against its parent's client area, its caption is measured in its own font through
 * FitOf and Measure, tab strips are tested for tabs past the right edge, mnemonics are compared
 * across all kept controls, and overlapping siblings are judged by whether either is a container.
 */
#include "geometry.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/text.h"

namespace geometry {

namespace {

std::string ClassOf(HWND w) {
  char buf[128] = "";
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

std::string RawText(HWND w) {
  char buf[1024] = "";
  // The 1024-byte buffer holds at most 1023 characters, so a longer caption comes back cut.
  SendMessageA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

LONG StyleOf(HWND w) { return GetWindowLongA(w, GWL_STYLE); }

BOOL CALLBACK Collect(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

RECT ScreenRect(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r;
}

RECT ClientOnScreen(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  // Both corners of the RECT are mapped, so the result can be compared directly with GetWindowRect
  // rectangles.
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Shared edges count as inside: (0,0)-(10,10) lies inside (0,0)-(10,10).
bool Inside(const RECT& in, const RECT& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

// IntersectRect returns FALSE for an empty intersection, so rectangles that only touch (one's
// right at 10, the other's left at 10) do not overlap.
bool Overlap(const RECT& a, const RECT& b) {
  RECT i;
  return IntersectRect(&i, &a, &b) != FALSE;
}

std::string Describe(HWND c) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "control %d \"%s\" (%s)", GetDlgCtrlID(c), ShownCaption(c).c_str(),
                ClassOf(c).c_str());
  return buf;
}

std::string Rect(const RECT& r) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
  return buf;
}

// Windows that hold other controls: a control lies wholly inside one of them or wholly outside.
bool IsContainer(HWND c) {
  std::string cls = ClassOf(c);
  LONG style = StyleOf(c);
  // Among buttons only group boxes hold controls; check boxes and push buttons never count as
  // containers.
  if (cls == "Button") return (style & BS_TYPEMASK) == BS_GROUPBOX;
  if (cls == "SysTabControl32") return true;
  if (cls == "Static") {
    LONG type = style & SS_TYPEMASK;
    return type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_ETCHEDFRAME ||
           type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_BLACKRECT || type == SS_GRAYRECT ||
           type == SS_WHITERECT;
  }
  return false;
}

// A text measured in the control's font: one line, or wrapped at `wrap_width` with the flags
// of DrawText.
SIZE Measure(HWND c, const std::string& text, int wrap_width, UINT flags) {
  HDC dc = GetDC(c);
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0));
  // When WM_GETFONT returns null the DC's default font is measured and nothing is reselected
  // afterwards.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size = {0, 0};
  // With a wrap width, DT_CALCRECT sets the rectangle's bottom to the wrapped height; without one
  // the text is measured as a single line.
  if (wrap_width > 0) {
    RECT r = {0, 0, wrap_width, 0};
    DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | flags);
    size.cx = r.right - r.left;
    size.cy = r.bottom - r.top;
  } else {
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(c, dc);
  return size;
}

// The room a control keeps around its caption, and whether the caption wraps.
struct Fit {
  bool checked = false;
  int extra_width = 0;
  int extra_height = 0;
  bool wraps = false;
  UINT wrap_flags = 0;
};

Fit FitOf(HWND c, const Rules& rules) {
  Fit f;
  std::string cls = ClassOf(c);
  LONG style = StyleOf(c);
  if (cls == "Button") {
    LONG type = style & BS_TYPEMASK;
    bool push_like = (style & BS_PUSHLIKE) != 0;
    f.checked = true;
    // Push-like check boxes and radio buttons are measured as push buttons.
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || push_like) {
      f.extra_width = 8;  // the edges and a little air on both sides
      f.extra_height = 4;
    } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_3STATE ||
               type == BS_AUTO3STATE || type == BS_AUTORADIOBUTTON) {
      // The box width comes from the system metric, so it follows the DPI the window runs at.
      f.extra_width = GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the box and the gap after it
    } else if (type == BS_GROUPBOX) {
      f.extra_width = 16;  // the caption sits in the frame's top line, off its corners
    } else if (type == BS_OWNERDRAW) {
      f.extra_width = rules.owner_drawn_reserve;
    } else {
      // Any other button type is not measured.
      f.checked = false;
    }
    // BS_MULTILINE makes the caption of every measured button type wrap.
    if (style & BS_MULTILINE) {
      f.wraps = true;
      f.wrap_flags = DT_WORDBREAK;
    }
  } else if (cls == "Static") {
    LONG type = style & SS_TYPEMASK;
    // Texts cut with "..." on purpose (a path, a name of any length) are data, not captions.
    if (style & SS_ELLIPSISMASK) return f;
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
      f.checked = true;
      f.wraps = true;
      f.wrap_flags = DT_WORDBREAK | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0) |
                     ((style & SS_EDITCONTROL) ? DT_EDITCONTROL : 0);
    } else if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) {
      f.checked = true;
    }
  }
  return f;
}

void CheckCaption(HWND c, const Rules& rules, std::vector<std::string>* faults) {
  Fit f = FitOf(c, rules);
  if (!f.checked) return;
  std::string raw = RawText(c);
  std::string shown = ShownCaption(c);
  // An empty shown caption is never a fault, whatever the control's size.
  if (shown.empty()) return;
  RECT cr;
  GetClientRect(c, &cr);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  int width = cr.right, height = cr.bottom;
  SIZE need;
  // If SM_CXMENUCHECK is 13, a 100-pixel check box wraps at 83 pixels and gets 17 added back, so
  // it fails only on height or on a word wider than 83.
  if (f.wraps) {
    // DrawText reads the markers itself unless told not to.
    need = Measure(c, raw, width - f.extra_width, f.wrap_flags);
  } else {
    // One-line captions are measured without their "&" markers, as ShownCaption returns them.
    need = Measure(c, shown, 0, 0);
  }
  need.cx += f.extra_width;
  need.cy += f.extra_height;
  // Either dimension being too large makes one fault that reports both.
  if (need.cx > width || need.cy > height) {
    char buf[160];
    std::snprintf(buf, sizeof buf, ": the caption needs %ld x %ld pixels, the control has %d x %d", need.cx, need.cy,
                  width, height);
    faults->push_back(Describe(c) + buf);
  }
}

void CheckTabs(HWND c, std::vector<std::string>* faults) {
  if (ClassOf(c) != "SysTabControl32") return;
  RECT cr;
  GetClientRect(c, &cr);
  // Item rectangles are in the control's client coordinates; only their right edges are compared.
  int n = static_cast<int>(SendMessageA(c, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT ir;
    if (SendMessageA(c, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&ir)) && ir.right > cr.right)
      faults->push_back(Describe(c) + ": tab " + std::to_string(i + 1) + " ends outside the control");
  }
}

// The key a control's caption marks with "&" (0 for none); "&&" shows an "&" and marks nothing.
char MnemonicOf(HWND c) {
  std::string cls = ClassOf(c);
  if (cls != "Button" && cls != "Static") return 0;
  // Such a static shows "&" literally and marks nothing.
  if (cls == "Static" && (StyleOf(c) & SS_NOPREFIX)) return 0;
  std::string raw = RawText(c);
  // The loop stops one character early, so a trailing "&" marks nothing; "&&" skips both
  // characters, so "A&&B" gives 0 and "&&&Save" gives 'S'.
  for (size_t i = 0; i + 1 < raw.size(); ++i) {
    if (raw[i] != '&') continue;
    if (raw[i + 1] == '&') {
      ++i;
      continue;
    }
    unsigned char k = static_cast<unsigned char>(raw[i + 1]);
    // Letters below 0x80 are upper-cased so "&s" and "&S" collide; higher bytes are compared
    // unchanged.
    return static_cast<char>(k < 0x80 ? std::toupper(k) : k);
  }
  return 0;
}

// Two controls shown at the same time never mark the same key: Alt with it would reach only one.
void CheckMnemonics(const std::vector<HWND>& shown, std::vector<std::string>* faults) {
  // Each new control is compared with every earlier one, so three controls marking one key give
  // three faults.
  std::vector<std::pair<char, HWND>> marked;
  for (HWND c : shown) {
    char k = MnemonicOf(c);
    if (!k) continue;
    for (const auto& m : marked) {
      // GA_ROOT climbs to the top-level window; keys clash only under the same one.
      if (m.first == k && GetAncestor(m.second, GA_ROOT) == GetAncestor(c, GA_ROOT))
        faults->push_back(Describe(m.second) + " and " + Describe(c) + " mark the same key " + std::string(1, k));
    }
    marked.emplace_back(k, c);
  }
}

bool Wanted(HWND c, const Rules& rules) {
  // In a system dialog only controls whose ID is in own_ids are checked; with an empty own_ids
  // none are.
  if (!rules.system_dialog) return true;
  return std::find(rules.own_ids.begin(), rules.own_ids.end(), GetDlgCtrlID(c)) != rules.own_ids.end();
}

}  // namespace

std::string ShownCaption(HWND control) {
  std::string raw = RawText(control);
  // Same rule as MnemonicOf: an SS_NOPREFIX static shows its text as stored; every other control
  // goes through StripMnemonic.
  if (ClassOf(control) == "Static" && (StyleOf(control) & SS_NOPREFIX)) return raw;
  return talvo::StripMnemonic(raw);
}

std::vector<std::string> Check(HWND window, const Rules& rules) {
  std::vector<std::string> faults;
  RECT wr = ScreenRect(window);
  RECT client;
  GetClientRect(window, &client);
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  // rcWork excludes taskbars and other reserved space on the monitor nearest the window.
  GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &mi);
  const RECT& work = mi.rcWork;
  char buf[200];
  if (!Inside(wr, work)) faults.push_back("the window " + Rect(wr) + " is not inside the work area " + Rect(work));
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  if (w < rules.min_width || h < rules.min_height) {
    std::snprintf(buf, sizeof buf, "the window is %d x %d pixels, less than %d x %d", w, h, rules.min_width,
                  rules.min_height);
    faults.push_back(buf);
  }
  if (client.right < rules.min_client_width || client.bottom < rules.min_client_height) {
    std::snprintf(buf, sizeof buf, "the client area is %ld x %ld pixels, less than %d x %d", client.right,
                  client.bottom, rules.min_client_width, rules.min_client_height);
    faults.push_back(buf);
  }
  if (rules.centred) {
    // Sums of edges are twice the offset between centres, so 2 allows one pixel: a window at
    // 100-300 in a 0-400 work area gives 0, shifted by one pixel 2, by two pixels 4 and fails.
    long dx = (wr.left + wr.right) - (work.left + work.right);
    long dy = (wr.top + wr.bottom) - (work.top + work.bottom);
    // A window taller than the work area cannot be centred vertically, so only its horizontal
    // place counts then.
    bool too_tall = h > work.bottom - work.top;
    if (dx < -2 || dx > 2 || (!too_tall && (dy < -2 || dy > 2)))
      faults.push_back("the window " + Rect(wr) + " is not centred on the work area " + Rect(work));
  }

  std::vector<HWND> all;
  EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&all));
  std::vector<HWND> shown;
  for (HWND c : all) {
    // IsWindowVisible is false under a hidden ancestor, so controls on hidden pages are skipped.
    if (IsWindowVisible(c) && Wanted(c, rules)) shown.push_back(c);
  }
  for (HWND c : shown) {
    HWND parent = GetParent(c);
    RECT r = ScreenRect(c);
    RECT pc = ClientOnScreen(parent);
    if (!Inside(r, pc))
      faults.push_back(Describe(c) + ": " + Rect(r) + " is not inside its parent's client area " + Rect(pc));
    CheckCaption(c, rules, &faults);
    CheckTabs(c, &faults);
  }
  CheckMnemonics(shown, &faults);
  // Siblings: two controls never cover each other; a control lies in a group, a tab or a
  // frame wholly or not at all.
  for (size_t i = 0; i < shown.size(); ++i) {
    for (size_t j = i + 1; j < shown.size(); ++j) {
      HWND a = shown[i], b = shown[j];
      // Only siblings are compared, each unordered pair once since j starts after i.
      if (GetParent(a) != GetParent(b)) continue;
      RECT ra = ScreenRect(a), rb = ScreenRect(b);
      if (!Overlap(ra, rb)) continue;
      bool ca = IsContainer(a), cb = IsContainer(b);
      // Two containers may nest but not cross.
      if (ca && cb) {
        if (!Inside(ra, rb) && !Inside(rb, ra)) faults.push_back(Describe(a) + " and " + Describe(b) + " cross");
      } else if (ca || cb) {
        HWND box = ca ? a : b, inner = ca ? b : a;
        if (!Inside(ScreenRect(inner), ScreenRect(box)))
          faults.push_back(Describe(inner) + " sticks out of " + Describe(box));
      } else {
        // Two overlapping controls that are neither containers are always a fault.
        faults.push_back(Describe(a) + " " + Rect(ra) + " and " + Describe(b) + " " + Rect(rb) + " overlap");
      }
    }
  }
  return faults;
}

}  // namespace geometry
