/*
 * Binds the three dialogs and the progress window to the models of a Library and runs their
 * message loop. Impl registers the private window classes, creates each dialog from its template
 * and gives it a WindowRef through the dialog parameter. Proc routes close, command and notify
 * messages to Handle, which calls the matching model handler. After any handled event, SyncAll
 * pushes the models back into the controls, touching only controls whose state differs. Attach
 * must come before RunDialogs, since Proc leaves every message to default processing while no
 * library is set. The progress window is created on demand by ProgressChanged.
 */
#include "dbclimp/win32/dialogs_win32.h"

#include <commctrl.h>

#include <climits>
#include <exception>
#include <string>
#include <vector>

#include "common/text.h"
#include "dbclimp/messages.h"
#include "dbclimp/win32/resource.h"

namespace talvo::dbclimp {

namespace {

// Indexed by form number 1 to 4, like forms and refs; index 0 is unused.
const char* const kClassNames[5] = {nullptr, "TForm1", "TForm2", "TForm3", "TForm4"};
const int kTemplates[5] = {0, IDD_TFORM1, IDD_TFORM2, IDD_TFORM3, IDD_TFORM4};
// Outer pixel size of the progress window, applied on every SyncProgress.
constexpr int kProgressWidth = 340, kProgressHeight = 212;

// The buffer has room for the terminator, then shrinks to the count actually copied, so a failed
// or empty read gives an empty string.
std::string TextOf(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowTextA(w, &s[0], n + 1);
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

// Writes only when the text differs, so an unchanged model repaints nothing; a null window is
// ignored.
void SetText(HWND w, const std::string& text) {
  if (w && TextOf(w) != text) SetWindowTextA(w, text.c_str());
}

// A button whose caption the model changes, with its mnemonic on the first letter of `word`.
void SetCaption(HWND w, const std::string& text, const char* word) { SetText(w, MarkMnemonic(text, word)); }

void Enable(HWND w, bool on) {
  if (w && (IsWindowEnabled(w) != FALSE) != on) EnableWindow(w, on ? TRUE : FALSE);
}

// Reads the window's own WS_VISIBLE style, not IsWindowVisible, so a control counts as shown even
// while its dialog is hidden.
bool Shown(HWND w) { return (GetWindowLongPtrA(w, GWL_STYLE) & WS_VISIBLE) != 0; }

void Show(HWND w, bool on) {
  if (w && Shown(w) != on) ShowWindow(w, on ? SW_SHOW : SW_HIDE);
}

// Places the controls of a dialog as if a dialog unit were 1.5 by 1.625 pixels, the measure the
// templates are laid out for: the windows have fixed pixel sizes, the system font may not.
void FitToDesign(HWND dlg) {
  // 400 by 800 dialog units map to 600 by 1300 design pixels. If the font maps them to 700 by 1400
  // pixels, sx is 600/700, about 0.857, and sy is about 0.929, so every control shrinks.
  RECT units = {0, 0, 400, 800};
  if (!MapDialogRect(dlg, &units) || units.right <= 0 || units.bottom <= 0) return;
  const double sx = 600.0 / units.right, sy = 1300.0 / units.bottom;
  // Within 1% of the design the controls stay where the template put them.
  if (sx > 0.99 && sx < 1.01 && sy > 0.99 && sy < 1.01) return;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(c, &r);
    // Converts the screen rectangle to dialog client coordinates, passing its two corners as two
    // POINTs.
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    // Adding 0.5 rounds to the nearest pixel. FALSE skips repainting, because the dialog is not
    // yet visible when this runs from Create.
    MoveWindow(c, static_cast<int>(r.left * sx + 0.5), static_cast<int>(r.top * sy + 0.5),
               static_cast<int>((r.right - r.left) * sx + 0.5), static_cast<int>((r.bottom - r.top) * sy + 0.5), FALSE);
  }
}

// A list box in line with its model: refilled only when its items changed.
void SyncList(HWND w, const ListBox& model, std::vector<std::string>* shown) {
  // `shown` holds the items last put into the control, so the comparison never reads the list box
  // back.
  if (!w) return;
  if (*shown != model.items) {
    // Redraw is off while refilling, so the invalidation afterwards is what paints the new items.
    SendMessageA(w, WM_SETREDRAW, FALSE, 0);
    SendMessageA(w, LB_RESETCONTENT, 0, 0);
    for (const std::string& s : model.items) SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    SendMessageA(w, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(w, nullptr, TRUE);
    *shown = model.items;
  }
  // LB_GETCURSEL gives -1 with no selection, so a model selection of -1 matches it; sending -1
  // clears the selection.
  if (static_cast<int>(SendMessageA(w, LB_GETCURSEL, 0, 0)) != model.selected)
    SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(model.selected), 0);
  Enable(w, model.enabled);
}

// The size of a window in pixels, as its model says.
void SyncSize(HWND w, int width, int height) {
  RECT r;
  GetWindowRect(w, &r);
  // Compares the outer size, frame included, which is what the models' widths and heights
  // describe.
  if (r.right - r.left != width || r.bottom - r.top != height)
    SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Puts a window without an owner in the middle of the work area of its monitor, at the size it
// has now (the template's own centring happened at the template's size, not the window's).
void CentreOnWorkArea(HWND w) {
  // Example: work area 0..1920 by 0..1040 and a 750 by 530 window give x 585 and y 255. Only the
  // top is clamped, so a window taller than the work area keeps its title bar on screen.
  RECT r;
  GetWindowRect(w, &r);
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  if (!GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &mi)) return;
  const RECT& work = mi.rcWork;
  int width = r.right - r.left, height = r.bottom - r.top;
  int x = work.left + ((work.right - work.left) - width) / 2;
  int y = work.top + ((work.bottom - work.top) - height) / 2;
  if (y < work.top) y = work.top;
  SetWindowPos(w, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The read-only grid: a virtual list view whose rows come from the table on demand.
struct GridView {
  HWND list = nullptr;
  // Starts at -1 so the first Sync rebuilds the columns unless the model's generation is also -1.
  int generation = -1;
  // Kept for Notify, which reads cells on demand, so the Grid it points at must outlive the list's
  // painting.
  const Grid* model = nullptr;

  void Sync(const Grid& g) {
    model = &g;
    if (!list) return;
    // A rebuild sets the item count to zero and deletes column 0 until none is left. It then
    // inserts one 110-pixel column per field and restores the row count.
    if (g.generation != generation) {
      generation = g.generation;
      SendMessageA(list, WM_SETREDRAW, FALSE, 0);
      SendMessageA(list, LVM_SETITEMCOUNT, 0, 0);
      while (SendMessageA(list, LVM_DELETECOLUMN, 0, 0)) {
      }
      if (g.table) {
        const auto& fields = g.table->fields();
        for (size_t i = 0; i < fields.size(); ++i) {
          LVCOLUMNA col = {};
          col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
          col.cx = 110;
          col.pszText = const_cast<char*>(fields[i].c_str());
          col.iSubItem = static_cast<int>(i);
          SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&col));
        }
        int64_t rows = g.table->row_count();
        // The list view's item count is an int, so larger tables show only INT_MAX rows.
        SendMessageA(list, LVM_SETITEMCOUNT, static_cast<WPARAM>(rows > INT_MAX ? INT_MAX : rows), 0);
      }
      SendMessageA(list, WM_SETREDRAW, TRUE, 0);
      InvalidateRect(list, nullptr, TRUE);
    }
    Show(list, g.visible);
    Enable(list, g.enabled);
  }

  // LVN_GETDISPINFO: the display text of one cell.
  bool Notify(const NMHDR* hdr) {
    // False for other controls lets Proc try the second grid. True claims the notification even
    // when no text was asked for.
    if (hdr->hwndFrom != list || !model || !model->table) return false;
    if (hdr->code == LVN_GETDISPINFOA) {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(const_cast<NMHDR*>(hdr));
      // lstrcpynA copies at most cchTextMax characters including the terminator, so long cells are
      // cut.
      if ((di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
        const std::string& text = Cell(di->item.iItem, di->item.iSubItem);
        lstrcpynA(di->item.pszText, text.c_str(), di->item.cchTextMax);
      }
      return true;
    }
    // The Unicode form of the request converts from the ANSI code page, keeping one slot for the
    // terminator. A failed conversion returns 0 and leaves the cell empty.
    if (hdr->code == LVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(hdr));
      if ((di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
        const std::string& text = Cell(di->item.iItem, di->item.iSubItem);
        int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), di->item.pszText,
                                    di->item.cchTextMax - 1);
        di->item.pszText[n > 0 ? n : 0] = L'\0';
      }
      return true;
    }
    return false;
  }

  // Columns outside the row give a static empty string, since the result is returned by reference.
  // The row index is passed to Row as it comes.
  const std::string& Cell(int row, int column) {
    static const std::string kEmpty;
    const std::vector<std::string>& r = model->table->Row(row);
    return column >= 0 && static_cast<size_t>(column) < r.size() ? r[static_cast<size_t>(column)] : kEmpty;
  }
};

// The page of a tab control as a brush, for the labels that stand on it. A themed tab control
// draws its page in another colour than the dialog's, and a label filled with the dialog's
// colour would show as a box; the labels are siblings of the tab control, not children of a
// page dialog, so the theme's own dialog texture cannot reach them.
class TabPage {
 public:
  ~TabPage() { Reset(); }
  // Frees the brush and its bitmap. Theme and system colour changes call this so that the next
  // label rebuilds the snapshot.
  void Reset() {
    if (brush_) DeleteObject(brush_);
    if (bitmap_) DeleteObject(bitmap_);
    brush_ = nullptr;
    bitmap_ = nullptr;
  }
  /// The background of static control `label`: the page where the label lies on the tab
  /// control `tabs`. Null when it does not lie there.
  HBRUSH LabelBackground(HWND tabs, HWND label, HDC dc) {
    char cls[16] = {};
    GetClassNameA(label, cls, sizeof cls);
    // Only static controls get the page; buttons and list boxes keep the default background.
    if (!tabs || lstrcmpiA(cls, "Static") != 0) return nullptr;
    RECT page, r;
    GetWindowRect(tabs, &page);
    GetWindowRect(label, &r);
    RECT overlap;
    // The label must lie wholly inside the tab control's window; one that crosses its edge gets
    // the default.
    if (!IntersectRect(&overlap, &page, &r) || !EqualRect(&overlap, &r)) return nullptr;
    if (!brush_ && !Make(tabs)) return nullptr;
    // Transparent mode keeps the text from drawing its own opaque cell over the pattern.
    SetBkMode(dc, TRANSPARENT);
    // The pattern starts at the tab control's corner, wherever the label is.
    SetBrushOrgEx(dc, page.left - r.left, page.top - r.top, nullptr);
    return brush_;
  }

 private:
  // Snapshots the tab control's client area into a bitmap. The bitmap is filled with the button
  // face first, then the control paints into it through WM_PRINTCLIENT. The bitmap stays alive
  // with the pattern brush built from it. An empty client area returns false, and the next label
  // tries again.
  bool Make(HWND tabs) {
    RECT r;
    GetClientRect(tabs, &r);
    if (r.right <= 0 || r.bottom <= 0) return false;
    HDC screen = GetDC(tabs);
    HDC mem = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, r.right, r.bottom);
    HGDIOBJ old = SelectObject(mem, bitmap_);
    FillRect(mem, &r, GetSysColorBrush(COLOR_BTNFACE));
    SendMessageA(tabs, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_ERASEBKGND);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(tabs, screen);
    brush_ = CreatePatternBrush(bitmap_);
    return brush_ != nullptr;
  }
  HBITMAP bitmap_ = nullptr;
  HBRUSH brush_ = nullptr;
};

}  // namespace

extern "C" {
// Exported window handles, each set by Create when its form is created.
extern void* Form1;
extern void* Form2;
extern void* Form3;
extern void* Form4;
}

struct Win32Ui::Impl {
  HINSTANCE instance;
  Library* lib = nullptr;
  HWND forms[5] = {};
  // Stored in each dialog's DWLP_USER, it tells the static Proc which Impl and which form number
  // the window belongs to.
  struct WindowRef {
    Impl* impl;
    int form;
  } refs[5];
  // The items last written into the list boxes of TForm2, TForm3 and each TForm1 tab, compared by
  // SyncList.
  std::vector<std::string> list2, list3, lists1[kTabCount];
  // Tabs in the tab control's order, so a tab control index maps back to a Tab in Handle.
  std::vector<Tab> shown_tabs;
  // Forces the first build of the tab items even when no tab is visible, since empty visible_tabs
  // would equal empty shown_tabs.
  bool tabs_built = false;
  GridView grid3, grid1;
  TabPage page1;
  // True during SyncAll, so the notifications the sync itself causes are not handled as user
  // input.
  bool syncing = false;

  explicit Impl(HINSTANCE i) : instance(i) {
    for (int f = 0; f < 5; ++f) refs[f] = {this, f};
  }

  // Classes already registered are skipped, so ProgressChanged can call this again. Each class
  // uses DefDlgProcA with DLGWINDOWEXTRA, as a dialog template naming a private class needs.
  void RegisterClasses() {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_TAB_CLASSES};
    InitCommonControlsEx(&icc);
    for (int f = 1; f <= 4; ++f) {
      WNDCLASSEXA wc = {};
      if (GetClassInfoExA(instance, kClassNames[f], &wc)) continue;
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = DefDlgProcA;
      wc.cbWndExtra = DLGWINDOWEXTRA;
      wc.hInstance = instance;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      wc.lpszClassName = kClassNames[f];
      RegisterClassExA(&wc);
    }
  }

  // Returns the existing window when there is one. A failed creation still writes null to the
  // exported handle.
  HWND Create(int f) {
    if (forms[f]) return forms[f];
    forms[f] = CreateDialogParamA(instance, MAKEINTRESOURCEA(kTemplates[f]), nullptr, &Impl::Proc,
                                  reinterpret_cast<LPARAM>(&refs[f]));
    if (forms[f]) FitToDesign(forms[f]);
    void** exported[5] = {nullptr, &Form1, &Form2, &Form3, &Form4};
    *exported[f] = forms[f];
    return forms[f];
  }

  void CreateAll() {
    RegisterClasses();
    // In the order the library has always created them: TForm2 is the main window.
    for (int f : {2, 1, 3, 4}) Create(f);
    grid3.list = GetDlgItem(forms[3], IDC_F3Grid);
    grid1.list = GetDlgItem(forms[1], IDC_F1Grid);
    for (HWND g : {grid3.list, grid1.list})
      if (g) SendMessageA(g, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Progress positions from the model are percentages from 0 to 100.
    for (int id : {IDC_Bar1, IDC_Bar2, IDC_Bar3}) SendDlgItemMessageA(forms[4], id, PBM_SETRANGE32, 0, 100);
    // Enter presses Forward, and Import (which does nothing while it is disabled).
    SendMessageA(forms[2], DM_SETDEFID, IDC_F2Open, 0);
    SendMessageA(forms[3], DM_SETDEFID, IDC_F3OpenB, 0);
    SendMessageA(forms[1], DM_SETDEFID, IDC_ExportB, 0);
  }

  // WM_INITDIALOG stores the WindowRef. Messages that come before it find no ref and get default
  // processing. Grid, label-colour and theme messages are answered before the syncing check, so
  // they work during a sync too.
  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      return TRUE;
    }
    auto* ref = reinterpret_cast<WindowRef*>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (!ref || !ref->impl->lib) return FALSE;
    Impl* self = ref->impl;
    if (msg == WM_NOTIFY) {
      const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (self->grid3.Notify(hdr) || self->grid1.Notify(hdr)) return TRUE;
    }
    if (msg == WM_CTLCOLORSTATIC && ref->form == 1) {
      HBRUSH page = self->page1.LabelBackground(GetDlgItem(dlg, IDC_PageControl), reinterpret_cast<HWND>(lp),
                                                reinterpret_cast<HDC>(wp));
      // A dialog procedure answers WM_CTLCOLORSTATIC with the brush itself; FALSE leaves the
      // default colours.
      if (page) return reinterpret_cast<INT_PTR>(page);
      return FALSE;
    }
    if ((msg == WM_THEMECHANGED || msg == WM_SYSCOLORCHANGE) && ref->form == 1) {
      self->page1.Reset();
      return FALSE;
    }
    if (self->syncing) return FALSE;
    if (msg != WM_COMMAND && msg != WM_CLOSE && msg != WM_NOTIFY) return FALSE;
    bool handled = false;
    try {
      handled = self->Handle(ref->form, dlg, msg, wp, lp);
    } catch (const std::exception& e) {
      // A failure inside a handler ends that handler; the dialog stays.
      self->lib->ShowError(Status::Error(e.what()));
      handled = true;
    }
    // The sync also runs after a handler threw, so the windows show whatever state the models were
    // left in.
    if (handled) self->SyncAll();
    return handled ? TRUE : FALSE;
  }

  Win32Help* help() { return static_cast<Win32Help*>(&lib->set.help); }

  // The dialog of the event becomes the owner of help and of prompts before any handler runs, so
  // their windows belong to it.
  bool Handle(int f, HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    help()->owner = dlg;
    lib->set.data.set_prompt_window(reinterpret_cast<uintptr_t>(dlg));
    if (msg == WM_CLOSE) {
      // The title bar's close box ends the dialogs as their Close buttons do.
      if (f == 2) lib->form2.F2CloseClick();
      if (f == 3) lib->form3.F3CloseBClick();
      if (f == 1) lib->form1.CloseBClick();
      return true;
    }
    if (msg == WM_NOTIFY) {
      const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (f == 1 && hdr->idFrom == IDC_PageControl && hdr->code == TCN_SELCHANGE) {
        // An index outside shown_tabs is ignored but still counted as handled.
        int index = static_cast<int>(SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
        if (index >= 0 && static_cast<size_t>(index) < shown_tabs.size()) lib->form1.TabClick(shown_tabs[index]);
        return true;
      }
      return false;
    }
    // For WM_COMMAND, wp carries the control id in its low word and the notification code in its
    // high word.
    const int id = LOWORD(wp), code = HIWORD(wp);
    auto selection = [&](int list_id) { return static_cast<int>(SendDlgItemMessageA(dlg, list_id, LB_GETCURSEL, 0, 0)); };
    // Stays the default Status for handlers that return none; ShowError is called with it after
    // every handled command.
    Status st;
    if (f == 2) {
      TForm2& m = lib->form2;
      if (id == IDC_DBNamesListBox && code == LBN_SELCHANGE) m.DBNamesListBoxClick(selection(id));
      else if (id == IDC_F2Open && code == BN_CLICKED) st = m.F2OpenClick();
      else if (id == IDC_F2Close && code == BN_CLICKED) m.F2CloseClick();
      else if (id == IDC_Button1 && code == BN_CLICKED) m.Button1Click();
      else return false;
    } else if (f == 3) {
      TForm3& m = lib->form3;
      if (code == LBN_SELCHANGE && id == IDC_NamesListBox) st = m.NamesListBoxClick(selection(id));
      else if (code != BN_CLICKED) return false;
      else if (id == IDC_ClassTB) m.ClassTBClick();
      else if (id == IDC_RelTB) m.RelTBClick();
      else if (id == IDC_AtrTB) m.AtrTBClick();
      else if (id == IDC_OpTB) m.OpTBClick();
      else if (id == IDC_DelRB) m.DelRBClick();
      else if (id == IDC_DelATB) m.DelATBClick();
      else if (id == IDC_DelOTB) m.DelOTBClick();
      else if (id == IDC_TableB) st = m.TableBClick();
      else if (id == IDC_F3OpenB) st = m.F3OpenBClick();
      else if (id == IDC_F3BackB) m.F3BackBClick();
      else if (id == IDC_F3CloseB) m.F3CloseBClick();
      else if (id == IDC_F3HelpB) m.HelpBClick();
      else return false;
    } else if (f == 1) {
      TForm1& m = lib->form1;
      // Control ids are offsets from each range's base: for example id 1052 is IDC_TAB_LIST(2),
      // which gives Tab 2.
      if (code == LBN_SELCHANGE && id >= IDC_TAB_LIST(0) && id < IDC_TAB_LIST(kTabCount)) {
        m.ListClick(static_cast<Tab>(id - IDC_TAB_LIST(0)), selection(id));
      } else if (code != BN_CLICKED) {
        return false;
      } else if (id >= IDC_ROLE_BUTTON(0) && id < IDC_ROLE_BUTTON(kRoleCount)) {
        m.RoleButtonClick(static_cast<Role>(id - IDC_ROLE_BUTTON(0)));
      } else if (id >= IDC_ROLE_DEL(0) && id < IDC_ROLE_DEL(kRoleCount)) {
        m.DelClick(static_cast<Role>(id - IDC_ROLE_DEL(0)));
      } else if (id >= IDC_TAB_SHOW(0) && id < IDC_TAB_SHOW(kTabCount)) {
        st = m.ShowTableClick(static_cast<Tab>(id - IDC_TAB_SHOW(0)));
      } else if (id == IDC_MoreClassesB) {
        m.MoreClassesBClick();
      } else if (id == IDC_RelationsB) {
        m.RelationsBClick();
      } else if (id == IDC_BackB) {
        m.BackBClick();
      } else if (id == IDC_CloseB) {
        m.CloseBClick();
      } else if (id == IDC_F1HelpB) {
        m.HelpBClick();
      } else if (id == IDC_ExportB) {
        st = m.ExportBClick();
      } else {
        return false;
      }
    } else {
      return false;
    }
    lib->ShowError(st);
    return true;
  }

  // Resizes first, so a window about to be shown is centred at its new size.
  void SyncForm(int f, bool visible, int width, int height) {
    HWND w = forms[f];
    if (!w) return;
    SyncSize(w, width, height);
    if (visible && !Shown(w)) {
      CentreOnWorkArea(w);
      ShowWindow(w, SW_SHOW);
      // Brings the newly shown dialog to the front and gives it the keyboard focus.
      SetForegroundWindow(w);
    } else if (!visible && Shown(w)) {
      ShowWindow(w, SW_HIDE);
    }
  }

  void SyncForm2() {
    HWND w = forms[2];
    const TForm2& m = lib->form2;
    SyncList(GetDlgItem(w, IDC_DBNamesListBox), m.DBNamesListBox, &list2);
    Enable(GetDlgItem(w, IDC_F2Open), m.F2Open_enabled);
  }

  void SyncForm3() {
    HWND w = forms[3];
    const TForm3& m = lib->form3;
    SyncList(GetDlgItem(w, IDC_NamesListBox), m.NamesListBox, &list3);
    SetText(GetDlgItem(w, IDC_CTE), m.CTE);
    SetText(GetDlgItem(w, IDC_RTE), m.RTE);
    SetText(GetDlgItem(w, IDC_ATE), m.ATE);
    SetText(GetDlgItem(w, IDC_OTE), m.OTE);
    SetCaption(GetDlgItem(w, IDC_TableB), m.TableB_caption, "Table");
    Enable(GetDlgItem(w, IDC_TableB), m.TableB_enabled);
    Enable(GetDlgItem(w, IDC_F3OpenB), m.F3OpenB_enabled);
    grid3.Sync(m.DBGrid1);
  }

  void SyncForm1() {
    HWND w = forms[1];
    const TForm1& m = lib->form1;
    HWND tabs = GetDlgItem(w, IDC_PageControl);
    std::vector<Tab> visible_tabs;
    for (int t = 0; t < kTabCount; ++t)
      if (m.tab_visible[t]) visible_tabs.push_back(static_cast<Tab>(t));
    // The tab items are rebuilt only when the set of visible tabs changes, which also keeps the
    // current selection otherwise.
    if (!tabs_built || visible_tabs != shown_tabs) {
      tabs_built = true;
      SendMessageA(tabs, TCM_DELETEALLITEMS, 0, 0);
      for (size_t i = 0; i < visible_tabs.size(); ++i) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(TForm1::kTabCaptions[visible_tabs[i]]);
        SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
      }
      shown_tabs = visible_tabs;
    }
    // Selects the active tab's item; if the active tab is not shown, the selection is left as it
    // is.
    for (size_t i = 0; i < shown_tabs.size(); ++i)
      if (shown_tabs[i] == m.active_tab && SendMessageA(tabs, TCM_GETCURSEL, 0, 0) != static_cast<LRESULT>(i))
        SendMessageA(tabs, TCM_SETCURSEL, i, 0);
    // The controls of all tabs overlap in one area; only the active tab's are shown.
    for (int t = 0; t < kTabCount; ++t) {
      bool on = t == m.active_tab;
      HWND list = GetDlgItem(w, IDC_TAB_LIST(t));
      SyncList(list, m.lists[t], &lists1[t]);
      Show(list, on);
      for (int id : {IDC_TAB_TITLE(t), IDC_TAB_NOTE(t), IDC_TAB_SHOW(t)}) Show(GetDlgItem(w, id), on);
      SetCaption(GetDlgItem(w, IDC_TAB_SHOW(t)), m.show_caption[t], "Table");
    }
    // A role's controls are visible only while its tab is active, and enabled as the model says.
    // The Del button is touched only for roles that have one.
    for (int r = 0; r < kRoleCount; ++r) {
      const RoleInfo& info = Info(static_cast<Role>(r));
      bool on = info.tab == m.active_tab;
      SetText(GetDlgItem(w, IDC_ROLE_FIELD(r)), m.RoleText(static_cast<Role>(r)));
      for (int id : {IDC_ROLE_BUTTON(r), IDC_ROLE_FIELD(r), IDC_ROLE_LABEL(r)}) {
        Enable(GetDlgItem(w, id), m.role_enabled[r]);
        Show(GetDlgItem(w, id), on);
      }
      if (info.del) Show(GetDlgItem(w, IDC_ROLE_DEL(r)), on);
    }
    SetCaption(GetDlgItem(w, IDC_MoreClassesB), m.MoreClassesB_caption, "Diagrams");
    SetCaption(GetDlgItem(w, IDC_RelationsB), m.RelationsB_caption, "Relations");
    Enable(GetDlgItem(w, IDC_RelationsB), m.RelationsB_enabled);
    Enable(GetDlgItem(w, IDC_ExportB), m.ExportB_enabled);
    grid1.Sync(m.DBGrid1);
  }

  // Does nothing until the main form exists. syncing stays set for the whole pass, so Proc does
  // not handle the messages the pass causes.
  void SyncAll() {
    if (!forms[2]) return;
    syncing = true;
    SyncForm2();
    SyncForm3();
    SyncForm1();
    // Hide before show, so that the application always has a visible window.
    const bool v1 = lib->form1.visible, v2 = lib->form2.visible, v3 = lib->form3.visible;
    if (!v2) SyncForm(2, false, TForm2::kWidth, TForm2::kHeight);
    if (!v3) SyncForm(3, false, TForm3::kWidth, lib->form3.height);
    if (!v1) SyncForm(1, false, TForm1::kWidth, lib->form1.height);
    if (v2) SyncForm(2, true, TForm2::kWidth, TForm2::kHeight);
    if (v3) SyncForm(3, true, TForm3::kWidth, lib->form3.height);
    if (v1) SyncForm(1, true, TForm1::kWidth, lib->form1.height);
    syncing = false;
  }

  // Runs outside SyncAll, straight from ProgressChanged.
  void SyncProgress() {
    HWND w = forms[4];
    if (!w) return;
    const TForm4& m = lib->form4;
    const int bars[3] = {IDC_Bar1, IDC_Bar2, IDC_Bar3};
    for (int i = 0; i < 3; ++i) {
      HWND bar = GetDlgItem(w, bars[i]);
      if (static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)) != m.position[i])
        SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(m.position[i]), 0);
    }
    HWND status = GetDlgItem(w, IDC_Status);
    SetText(status, m.status);
    Show(status, !m.status.empty());
    SyncSize(w, kProgressWidth, kProgressHeight);
    // Centres only when the window is about to appear, so a visible window is not moved on every
    // update.
    if (m.visible && !Shown(w)) CentreOnWorkArea(w);
    Show(w, m.visible);
    // The import runs inside a click: paint now, without waiting for the message loop.
    if (m.visible) UpdateWindow(w);
  }

  // Runs until the library's set ends. Messages for windows under forms 1 to 3 go through
  // IsDialogMessageA for Tab, Enter and mnemonics; all others are dispatched normally.
  void Loop() {
    MSG msg;
    while (!lib->set.ended()) {
      BOOL got = GetMessageA(&msg, nullptr, 0, 0);
      // GetMessageA returns -1 on error, which ends the loop.
      if (got == -1) break;
      if (got == 0) {
        // A quit meant for the host's own loop: leave it there and end the dialogs' loop.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      // The root window, so that keys sent to a child control are handled by its dialog.
      HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
      bool ours = false;
      for (int f = 1; f <= 3; ++f) ours = ours || (root && root == forms[f]);
      if (ours && IsDialogMessageA(root, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
};

Win32Ui::Win32Ui(HINSTANCE instance) : impl_(std::make_unique<Impl>(instance)) {}
Win32Ui::~Win32Ui() = default;

void Win32Ui::Attach(Library* lib) { impl_->lib = lib; }

// Numbers outside 1 to 4 give null.
HWND Win32Ui::form(int n) const { return n >= 1 && n <= 4 ? impl_->forms[n] : nullptr; }

// Shows the error and returns when the main form could not be created. The second SyncAll brings
// the windows in line with the models as the loop left them.
void Win32Ui::RunDialogs() {
  impl_->CreateAll();
  if (!impl_->forms[2]) {
    impl_->lib->ShowError(Status::Error("The dialogs cannot be shown."));
    return;
  }
  impl_->SyncAll();
  impl_->Loop();
  impl_->SyncAll();
}

// May run before RunDialogs, so it creates the progress window alone and sets its bar ranges
// itself.
void Win32Ui::ProgressChanged() {
  if (!impl_->forms[4]) {
    impl_->RegisterClasses();
    impl_->Create(4);
    SendDlgItemMessageA(impl_->forms[4], IDC_Bar1, PBM_SETRANGE32, 0, 100);
    SendDlgItemMessageA(impl_->forms[4], IDC_Bar2, PBM_SETRANGE32, 0, 100);
    SendDlgItemMessageA(impl_->forms[4], IDC_Bar3, PBM_SETRANGE32, 0, 100);
  }
  impl_->SyncProgress();
}

void Win32Help::ShowHelp(const char* file, unsigned command, unsigned long data) {
  // The help window belongs to the dialog Handle last recorded as owner.
  WinHelpA(owner, file, command, static_cast<ULONG_PTR>(data));
}

}  // namespace talvo::dbclimp
