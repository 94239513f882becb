// dbclimp_wine_host.exe DLL OUTDIR MODE [ROLES]: plays the host against the real library.
// It loads the library as the host does, presets its integer to 0 and calls _DBGetNext; while
// the integer is 1 it copies "bwrite.eif" from the library's folder to OUTDIR\bwrite-D.eif and
// calls again. A driver thread walks the real dialogs meanwhile; a watcher thread answers
// message boxes. Prints "result: N" per call (as dbclimp-cli does), the driver's checks and
// "box: CAPTION: TEXT" per message box. Modes:
//   import ROLES   the sample import: data source TalvoOrders, the four tables, the roles of
//                  the file ROLES ("TAB ROLE FIELD" per line), separate diagrams, Import; on
//                  the way Show Table, Back, Del and the shared grid are tried
//   close          Close in the database selection at once
//   titlebar       Forward, then the title bar's close box of the table selection
// Exit code 0 when every check held.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/text.h"
#include "dbclimp/win32/resource.h"

namespace {

using DBGetNextFn = void(__cdecl*)(int*);

const char* const kRoles[] = {"ClassNameE", "ClassSTE", "ClassPropE", "ClassDescE", "AttrIDE", "OpIDE", "RelIDE",
                              "AttrIDE2", "AttrNameE", "AttrSTE", "AttrTypeE", "AttrValE", "AttrPropE", "OpIDE2",
                              "OpNameE", "OpSTE", "OpVTE", "OpParamE", "OpPropE", "FromE", "ToE", "Role1E",
                              "Role2E", "RelNameE", "RelSTE", "RelPropE"};
const char* const kTabs[] = {"Classes", "Attributes", "Operations", "Relations"};

std::atomic<bool> g_failed{false};
std::atomic<bool> g_first_call_done{false};
std::atomic<bool> g_all_done{false};

void Say(const std::string& s) {
  std::printf("%s\n", s.c_str());
  std::fflush(stdout);
}

bool Check(bool ok, const std::string& what) {
  if (!ok) {
    g_failed = true;
    Say("FAIL: " + what);
  }
  return ok;
}

std::string Text(HWND w) {
  char buf[1024] = {};
  int n = static_cast<int>(SendMessageA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)));
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string ClassOf(HWND w) {
  char buf[64] = {};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

bool Visible(HWND w) { return w && IsWindowVisible(w); }

// The window of a class of this process, once visible (or null after the timeout).
HWND WaitForm(const char* cls, int ms = 20000) {
  for (int waited = 0; waited < ms; waited += 50) {
    HWND w = FindWindowA(cls, nullptr);
    if (Visible(w)) return w;
    Sleep(50);
  }
  return nullptr;
}

void Size(HWND w, int* width, int* height) {
  RECT r;
  GetWindowRect(w, &r);
  *width = r.right - r.left;
  *height = r.bottom - r.top;
}

bool CheckSize(HWND w, int width, int height, const std::string& what) {
  int cw, ch;
  Size(w, &cw, &ch);
  return Check(cw == width && ch == height,
               what + " size " + std::to_string(cw) + "x" + std::to_string(ch) + ", expected " +
                   std::to_string(width) + "x" + std::to_string(height));
}

void Click(HWND dlg, int id) {
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

bool Select(HWND dlg, int list_id, const std::string& text) {
  HWND lb = GetDlgItem(dlg, list_id);
  LRESULT i = SendMessageA(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  if (!Check(i != LB_ERR, "no item \"" + text + "\" in list " + std::to_string(list_id))) return false;
  SendMessageA(lb, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list_id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(lb));
  return true;
}

// A control's text as the user reads it: a button's or label's caption without its mnemonic
// marker, an edit field's text as it is.
std::string Item(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  std::string cls = ClassOf(c);
  return cls == "Button" || cls == "Static" ? talvo::StripMnemonic(Text(c)) : Text(c);
}

// Alt with a letter, posted to the control that has the focus in `dlg`'s thread, as the
// keyboard sends it: the dialog's own message loop must turn it into the click.
// The key goes where the keyboard would send it: first the dialog must have been activated
// and hold the focus.
bool AltKey(HWND dlg, char letter) {
  HWND to = nullptr;
  for (int waited = 0; !to && waited < 20000; waited += 50) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dlg, nullptr), &info) && info.hwndFocus &&
        (info.hwndFocus == dlg || IsChild(dlg, info.hwndFocus))) {
      to = info.hwndFocus;
    } else {
      Sleep(50);
    }
  }
  if (!Check(to != nullptr, "the focus is not in the dialog")) return false;
  PostMessageA(to, WM_SYSCHAR, static_cast<WPARAM>(letter), 0x20000001);  // bit 29: with Alt
  return true;
}
bool Enabled(HWND dlg, int id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != FALSE; }

// Enter, with the focus on control `id` of `dlg`, as the keyboard sends it: the dialog's own
// message loop must turn it into a press of the default button.
bool EnterKey(HWND dlg, int id) {
  HWND control = GetDlgItem(dlg, id);
  PostMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  for (int waited = 0; waited < 20000; waited += 50) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(dlg, nullptr), &info) && info.hwndFocus == control) {
      PostMessageA(control, WM_KEYDOWN, VK_RETURN, 0x001C0001);
      PostMessageA(control, WM_KEYUP, VK_RETURN, 0xC01C0001);
      return true;
    }
    Sleep(50);
  }
  return Check(false, "the focus did not reach control " + std::to_string(id));
}

// The colour on the screen at a point of window `w` (in its client coordinates).
COLORREF ScreenPixel(HWND w, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(w, &p);
  HDC dc = GetDC(nullptr);
  COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  return c;
}

std::string Hex(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06lx", static_cast<unsigned long>(c));
  return buf;
}

std::vector<std::string> ListItems(HWND lb) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessageA(lb, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[512] = {};
    SendMessageA(lb, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.push_back(buf);
  }
  return out;
}

// Switches the mapping dialog to the tab of that caption, as a click on it does.
bool ChooseTab(HWND dlg, const std::string& caption) {
  HWND tabs = GetDlgItem(dlg, IDC_PageControl);
  int n = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[64] = {};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = buf;
    item.cchTextMax = sizeof buf;
    SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    if (caption == buf) {
      SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(i), 0);
      NMHDR hdr = {tabs, static_cast<UINT_PTR>(IDC_PageControl), static_cast<UINT>(TCN_SELCHANGE)};
      SendMessageA(dlg, WM_NOTIFY, IDC_PageControl, reinterpret_cast<LPARAM>(&hdr));
      return true;
    }
  }
  return Check(false, "no tab \"" + caption + "\"");
}

std::string GridCell(HWND grid, int row, int column) {
  char buf[512] = {};
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = buf;
  item.cchTextMax = sizeof buf;
  SendMessageA(grid, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return buf;
}

// Ends the dialogs whatever state they are in, so that a failed walk does not leave the host waiting.
void Abandon() {
  for (const char* cls : {"TForm1", "TForm3", "TForm2"}) {
    HWND w = FindWindowA(cls, nullptr);
    if (Visible(w)) PostMessageA(w, WM_CLOSE, 0, 0);
  }
}

struct RoleLine {
  std::string tab, role, field;
};

// The number of a role line's role and of its tab.
bool Place(const RoleLine& line, int* r, int* t) {
  for (*r = 0; *r < 26 && line.role != kRoles[*r];) ++*r;
  for (*t = 0; *t < 4 && line.tab != kTabs[*t];) ++*t;
  return Check(*r < 26 && *t < 4, "bad role line " + line.role);
}

bool WalkImport(const std::vector<RoleLine>& roles) {
  HWND f2 = WaitForm("TForm2");
  if (!Check(f2 != nullptr, "the database selection did not open")) return false;
  Check(Text(f2) == "TALVO Database Import Utility - Select Database", "TForm2 caption: " + Text(f2));
  CheckSize(f2, 365, 275, "TForm2");
  std::vector<std::string> sources = ListItems(GetDlgItem(f2, IDC_DBNamesListBox));
  Check(sources == std::vector<std::string>({"TalvoEmpty", "TalvoOrders"}), "data sources listed");
  Check(!Enabled(f2, IDC_F2Open), "Forward enabled before a database is chosen");
  for (HWND other : {FindWindowA("TForm1", nullptr), FindWindowA("TForm3", nullptr), FindWindowA("TForm4", nullptr)})
    Check(other && !Visible(other), "TForm2 must be the only window visible at the start");
  if (!Select(f2, IDC_DBNamesListBox, "TalvoOrders")) return false;
  Check(Enabled(f2, IDC_F2Open), "Forward stays disabled");
  EnterKey(f2, IDC_DBNamesListBox);  // Forward is the default button

  HWND f3 = WaitForm("TForm3");
  if (!Check(f3 != nullptr, "the table selection did not open")) return false;
  Check(!Visible(f2), "TForm2 still visible");
  Check(Text(f3) == "TALVO Database Import Utility - Select Tables", "TForm3 caption");
  CheckSize(f3, 730, 275, "TForm3");
  std::vector<std::string> tables = ListItems(GetDlgItem(f3, IDC_NamesListBox));
  for (const char* t : {"classes", "attributes", "operations", "relations"})
    Check(std::find(tables.begin(), tables.end(), t) != tables.end(), std::string("table listed: ") + t);

  // Show Table: the grid with the class table's rows, then hidden again.
  Select(f3, IDC_NamesListBox, "classes");
  Click(f3, IDC_TableB);
  HWND grid = GetDlgItem(f3, IDC_F3Grid);
  CheckSize(f3, 730, 500, "TForm3 with its grid");
  Check(Visible(grid) && Item(f3, IDC_TableB) == "Hide Table", "the grid is shown");
  Check(SendMessageA(grid, LVM_GETITEMCOUNT, 0, 0) == 8, "eight class rows in the grid");
  Check(GridCell(grid, 0, 0) == "Customer" && GridCell(grid, 4, 0) == "2nd Address", "grid cells");
  Select(f3, IDC_NamesListBox, "relations");  // the grid follows the selection
  Check(SendMessageA(grid, LVM_GETITEMCOUNT, 0, 0) == 9, "the grid shows the clicked table");
  Click(f3, IDC_TableB);
  CheckSize(f3, 730, 275, "TForm3 without its grid");
  Check(!Visible(grid), "the grid is hidden");

  // Back to the database selection and Forward again.
  Select(f3, IDC_NamesListBox, "classes");
  Click(f3, IDC_ClassTB);
  Click(f3, IDC_F3BackB);
  Check(Visible(f2) && !Visible(f3), "Back shows the database selection");
  Click(f2, IDC_F2Open);
  Check(Visible(f3), "Forward again");
  Check(Item(f3, IDC_CTE).empty() && !Enabled(f3, IDC_F3OpenB), "Back cleared the class table");

  struct Pick {
    const char* table;
    int button;
    int field;
  } picks[] = {{"classes", IDC_ClassTB, IDC_CTE},
               {"relations", IDC_RelTB, IDC_RTE},
               {"attributes", IDC_AtrTB, IDC_ATE},
               {"operations", IDC_OpTB, IDC_OTE}};
  for (const Pick& p : picks) {
    Select(f3, IDC_NamesListBox, p.table);
    Click(f3, p.button);
    Check(Item(f3, p.field) == p.table, std::string("table field of ") + p.table);
  }
  Click(f3, IDC_DelOTB);
  Check(Item(f3, IDC_OTE).empty(), "Del clears the operation table");
  Select(f3, IDC_NamesListBox, "operations");
  Click(f3, IDC_OpTB);
  Check(Enabled(f3, IDC_F3OpenB), "Forward enabled with a class table");
  EnterKey(f3, IDC_NamesListBox);  // Forward is the default button

  HWND f1 = WaitForm("TForm1");
  if (!Check(f1 != nullptr, "the mapping dialog did not open")) return false;
  Check(!Visible(f3), "TForm3 still visible");
  Check(Text(f1) == "TALVO Database Import Utility", "TForm1 caption");
  CheckSize(f1, 750, 350, "TForm1");
  Check(SendDlgItemMessageA(f1, IDC_PageControl, TCM_GETITEMCOUNT, 0, 0) == 4, "four tabs");
  Check(!Enabled(f1, IDC_ExportB), "Import enabled before the roles are mapped");
  Check(Enabled(f1, IDC_RelationsB) && Item(f1, IDC_RelationsB) == "Don't Import Relations", "RelationsB");
  Click(f1, IDC_MoreClassesB);
  Check(Item(f1, IDC_MoreClassesB) == "Don't Import Separate Class Diagrams", "MoreClassesB caption");
  // Enter presses Import, which does nothing while it is disabled.
  EnterKey(f1, IDC_TAB_LIST(0));
  Sleep(300);
  Check(Visible(f1), "Enter with Import disabled ended the mapping dialog");
  // The caption line of the Classes tab stands on the tab's page: past its text the label shows
  // the page, not a box in the dialog's colour.
  RedrawWindow(f1, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  Sleep(500);
  HWND title = GetDlgItem(f1, IDC_TAB_TITLE(0));
  RECT tr;
  GetClientRect(title, &tr);
  COLORREF in_label = ScreenPixel(title, tr.right - 2, tr.bottom / 2);
  COLORREF beside = ScreenPixel(title, tr.right + 6, tr.bottom / 2);
  Check(in_label == beside, "the caption line of the Classes tab has a box of its own: " + Hex(in_label) +
                                " in it, " + Hex(beside) + " beside it");

  for (const RoleLine& line : roles) {
    int r = 0, t = 0;
    if (!Place(line, &r, &t)) return false;
    ChooseTab(f1, line.tab);
    HWND list = GetDlgItem(f1, IDC_TAB_LIST(t));
    Check(Visible(list), line.tab + " list shown with its tab");
    Select(f1, IDC_TAB_LIST(t), line.field);
    Click(f1, IDC_ROLE_BUTTON(r));
    Check(Item(f1, IDC_ROLE_FIELD(r)) == line.field, line.role + " holds " + Item(f1, IDC_ROLE_FIELD(r)));
    if (line.role == "AttrNameE") {
      Click(f1, IDC_ROLE_DEL(r));
      Check(Item(f1, IDC_ROLE_FIELD(r)).empty(), "Del clears AttrNameE");
      Click(f1, IDC_ROLE_BUTTON(r));
    }
  }
  Check(Enabled(f1, IDC_ExportB), "Import enabled once the roles are mapped");

  // The shared grid: the attribute table, then hidden.
  ChooseTab(f1, "Attributes");
  Click(f1, IDC_TAB_SHOW(1));
  CheckSize(f1, 750, 530, "TForm1 with its grid");
  HWND grid1 = GetDlgItem(f1, IDC_F1Grid);
  Check(Visible(grid1) && SendMessageA(grid1, LVM_GETITEMCOUNT, 0, 0) == 17, "attribute rows in the grid");
  Click(f1, IDC_TAB_SHOW(1));
  CheckSize(f1, 750, 350, "TForm1 without its grid");

  EnterKey(f1, IDC_TAB_LIST(1));  // Import is the default button
  return true;
}

bool WalkClose(bool titlebar) {
  HWND f2 = WaitForm("TForm2");
  if (!Check(f2 != nullptr, "the database selection did not open")) return false;
  if (!titlebar) {
    return AltKey(f2, 'c');  // Close by its mnemonic
  }
  Select(f2, IDC_DBNamesListBox, "TalvoOrders");
  Click(f2, IDC_F2Open);
  HWND f3 = WaitForm("TForm3");
  if (!Check(f3 != nullptr, "the table selection did not open")) return false;
  PostMessageA(f3, WM_SYSCOMMAND, SC_CLOSE, 0);
  return true;
}

BOOL CALLBACK CollectBoxes(HWND w, LPARAM lp) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == GetCurrentProcessId() && IsWindowVisible(w) && ClassOf(w) == "#32770")
    reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

BOOL CALLBACK CollectStatic(HWND w, LPARAM lp) {
  if (ClassOf(w) == "Static") {
    std::string t = Text(w);
    if (!t.empty()) *reinterpret_cast<std::string*>(lp) += t;
  }
  return TRUE;
}

std::string OneLine(std::string s) {
  std::string out;
  for (char c : s) {
    if (c == '\r') continue;
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 4) {
    std::fprintf(stderr, "usage: dbclimp_wine_host DLL OUTDIR import ROLES | close | titlebar\n");
    return 2;
  }
  const std::string dll = argv[1], out = argv[2], mode = argv[3];
  std::vector<RoleLine> roles;
  if (mode == "import") {
    if (argc < 5) return 2;
    std::ifstream in(argv[4]);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      size_t a = line.find(' '), b = a == std::string::npos ? a : line.find(' ', a + 1);
      if (b == std::string::npos) continue;
      roles.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
  }
  HMODULE lib = LoadLibraryExA(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!lib) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", dll.c_str(), GetLastError());
    return 1;
  }
  auto next = reinterpret_cast<DBGetNextFn>(reinterpret_cast<void*>(GetProcAddress(lib, "_DBGetNext")));
  if (!next) {
    std::fprintf(stderr, "no export _DBGetNext\n");
    return 1;
  }
  std::string folder = dll.substr(0, dll.find_last_of('\\') + 1);

  std::thread watcher([] {
    std::set<HWND> answered;
    while (!g_all_done) {
      std::vector<HWND> boxes;
      EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&boxes));
      for (HWND b : boxes) {
        if (answered.count(b)) continue;
        answered.insert(b);
        std::string text;
        EnumChildWindows(b, CollectStatic, reinterpret_cast<LPARAM>(&text));
        Say("box: " + Text(b) + ": " + OneLine(text));
        PostMessageA(b, WM_COMMAND, IDOK, 0);
      }
      Sleep(50);
    }
  });
  std::thread driver([&] {
    bool ok = mode == "import" ? WalkImport(roles) : WalkClose(mode == "titlebar");
    if (!ok) Abandon();
    // Nothing more for the driver once the dialogs are over; give up after a while.
    for (int waited = 0; !g_first_call_done && waited < 120000; waited += 50) Sleep(50);
    if (!g_first_call_done) {
      Check(false, "the dialogs did not end");
      Abandon();
    }
  });

  int result = 0;
  next(&result);
  g_first_call_done = true;
  int diagram = 0;
  for (;;) {
    Say("result: " + std::to_string(result));
    if (result != 1) break;
    std::string to = out + "\\bwrite-" + std::to_string(diagram++) + ".eif";
    Check(CopyFileA((folder + "bwrite.eif").c_str(), to.c_str(), FALSE) != 0, "copy to " + to);
    next(&result);
  }
  driver.join();
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof cwd, cwd);
  std::string current = cwd;
  if (!current.empty() && current.back() != '\\') current += '\\';
  HWND progress = FindWindowA("TForm4", nullptr);
  if (mode == "import") {
    Check(lstrcmpiA(current.c_str(), folder.c_str()) == 0, "current folder " + current + ", expected " + folder);
    Check(progress != nullptr && !IsWindowVisible(progress), "the progress window is hidden at the end");
    Check(!Visible(FindWindowA("TForm1", nullptr)), "the mapping dialog is out of sight after the import");
  } else {
    Check(result == 0, "result written after a close");
    Check(GetFileAttributesA((folder + "bwrite.eif").c_str()) == INVALID_FILE_ATTRIBUTES, "no bwrite.eif after a close");
    for (const char* cls : {"TForm1", "TForm2", "TForm3"}) Check(!Visible(FindWindowA(cls, nullptr)), std::string(cls) + " visible");
  }
  for (const char* name : {"_Form1", "_Form2", "_Form3", "_Form4"}) {
    void** var = reinterpret_cast<void**>(GetProcAddress(lib, name));
    Check(var != nullptr && *var != nullptr, std::string("export ") + name);
  }
  g_all_done = true;
  watcher.join();
  Say(g_failed ? "host: FAILED" : "host: ok");
  return g_failed ? 1 : 0;
}
