// Drives the "Export to HTML" dialog of the running dodozed.exe through its real controls,
// for the Wine test.
//   dodozed_html_wine_driver export TARGET [TITLE]
//   dodozed_html_wine_driver refused TARGET [TITLE]
//   dodozed_html_wine_driver browse START
// Presses "Export Model to HTML" in the main window, prints what the dialog shows, types
// TARGET (and TITLE) into its fields, presses "Start Export", answers the message boxes that
// follow (printing each as "box: <text>") and waits for the dialog to close.
// Exit code 0 when "Export finished" was seen and the dialog closed, 1 otherwise. With "refused"
// instead of "export", the export must end in one error box with the dialog left open.
// "browse" opens the dialog, types START (an existing folder) into the target field, presses
// "Select Directory", makes a new folder in the folder browser with its button, confirms,
// prints the target field ("target: ...") and closes the dialog.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dodozed/html/win32/export_dialog_res.h"
#include "dodozed/win32/resource.h"

namespace {

std::string Text(HWND w) {
  int n = static_cast<int>(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = static_cast<int>(SendMessageA(w, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0])));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

std::string ClassOf(HWND w) {
  char buf[64] = {};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "dodozed_html_wine_driver: %s\n", what.c_str());
  return 1;
}

struct Search {
  DWORD pid;
  HWND skip;
  std::vector<HWND> found;
};

BOOL CALLBACK AddBox(HWND w, LPARAM lp) {
  Search* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->pid && w != s->skip && IsWindowVisible(w) && ClassOf(w) == "#32770") s->found.push_back(w);
  return TRUE;
}

// Visible dialog windows (#32770) of the program, except the export dialog itself.
std::vector<HWND> Boxes(DWORD pid, HWND skip) {
  Search s{pid, skip, {}};
  EnumWindows(&AddBox, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

BOOL CALLBACK AddStatic(HWND c, LPARAM lp) {
  if (ClassOf(c) == "Static") {
    std::string t = Text(c);
    if (!t.empty()) {
      std::string* all = reinterpret_cast<std::string*>(lp);
      if (!all->empty()) *all += " | ";
      *all += t;
    }
  }
  return TRUE;
}

std::string StaticTexts(HWND box) {
  std::string all;
  EnumChildWindows(box, &AddStatic, reinterpret_cast<LPARAM>(&all));
  return all;
}

}  // namespace

BOOL CALLBACK FindNewFolderButton(HWND c, LPARAM lp) {
  if (ClassOf(c) == "Button" && Text(c).find("New Folder") != std::string::npos) {
    *reinterpret_cast<HWND*>(lp) = c;
    return FALSE;
  }
  return TRUE;
}

int Browse(DWORD pid, HWND dlg, const std::string& start) {
  SendMessageA(GetDlgItem(dlg, IDC_EDITTARGETFOLDER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(start.c_str()));
  HWND btn = GetDlgItem(dlg, IDC_BTNSELECTTARGETFOLDER);
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BTNSELECTTARGETFOLDER, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
  HWND browser = nullptr;
  for (int waited = 0; !browser && waited < 20000; waited += 100) {
    Sleep(100);
    std::vector<HWND> boxes = Boxes(pid, dlg);
    if (!boxes.empty()) browser = boxes[0];
  }
  if (!browser) return Fail("the folder browser did not open");
  Sleep(800);
  std::printf("browser: %s\n", Text(browser).c_str());
  HWND make = nullptr;
  EnumChildWindows(browser, &FindNewFolderButton, reinterpret_cast<LPARAM>(&make));
  if (!make) return Fail("the folder browser cannot make a folder");
  PostMessageA(browser, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(make), BN_CLICKED), reinterpret_cast<LPARAM>(make));
  Sleep(800);
  PostMessageA(browser, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(browser, IDOK)));
  for (int waited = 0; IsWindow(browser) && IsWindowVisible(browser) && waited < 20000; waited += 100) Sleep(100);
  if (IsWindow(browser) && IsWindowVisible(browser)) return Fail("the folder browser did not close");
  std::printf("target: %s\n", Text(GetDlgItem(dlg, IDC_EDITTARGETFOLDER)).c_str());
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  for (int waited = 0; IsWindow(dlg) && IsWindowVisible(dlg) && waited < 10000; waited += 100) Sleep(100);
  return 0;
}

// An export that must be refused: one error box, answered; the dialog stays open, no
// "Export finished"; then "Close" closes it.
int Refused(DWORD pid, HWND dlg) {
  int errors = 0;
  for (int waited = 0; waited < 60000 && errors == 0; waited += 200) {
    Sleep(200);
    for (HWND box : Boxes(pid, dlg)) {
      std::string text = StaticTexts(box);
      std::printf("box: %s: %s\n", Text(box).c_str(), text.c_str());
      if (text.find("Export finished") != std::string::npos) return Fail("\"Export finished\" after a failure");
      ++errors;
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
  if (errors == 0) return Fail("no error box");
  Sleep(1000);
  if (!Boxes(pid, dlg).empty()) return Fail("a second box after the error");
  if (!IsWindow(dlg) || !IsWindowVisible(dlg)) return Fail("the dialog closed after the error");
  std::printf("dialog open\n");
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, IDCANCEL)));
  for (int waited = 0; waited < 20000; waited += 100) {
    if (!IsWindow(dlg) || !IsWindowVisible(dlg)) return 0;
    Sleep(100);
  }
  return Fail("\"Close\" did not close the dialog");
}

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::string mode = argc >= 3 ? argv[1] : "";
  if (mode != "export" && mode != "refused" && mode != "browse")
    return Fail("usage: dodozed_html_wine_driver export|refused TARGET [TITLE] | browse START");
  HWND main = FindWindowA("TMainForm", nullptr);
  if (!main) return Fail("no window of class TMainForm");
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);

  HWND btn = GetDlgItem(main, IDC_BTN_HTML);
  if (!IsWindowEnabled(btn)) return Fail("\"Export Model to HTML\" is disabled");
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_BTN_HTML, BN_CLICKED), reinterpret_cast<LPARAM>(btn));

  // The dialog of an earlier run may still be on its way out: only a visible one counts.
  auto find_dialog = [pid]() -> HWND {
    for (HWND w : Boxes(pid, nullptr))
      if (Text(w) == "Export to HTML") return w;
    return nullptr;
  };
  HWND dlg = nullptr;
  for (int waited = 0; !(dlg = find_dialog()) && waited < 20000; waited += 100) Sleep(100);
  if (!dlg) return Fail("the dialog \"Export to HTML\" did not open");
  Sleep(300);
  RECT r;
  GetWindowRect(dlg, &r);
  std::printf("size: %ldx%ld\n", r.right - r.left, r.bottom - r.top);
  std::printf("model: %s\n", Text(GetDlgItem(dlg, IDC_TEXTMODELNAME)).c_str());
  std::printf("path: %s\n", Text(GetDlgItem(dlg, IDC_TEXTMODELPATH)).c_str());
  std::printf("target: %s\n", Text(GetDlgItem(dlg, IDC_EDITTARGETFOLDER)).c_str());
  std::printf("title: %s\n", Text(GetDlgItem(dlg, IDC_EDITMODELTITLE)).c_str());
  std::printf("start: %s\n", Text(GetDlgItem(dlg, IDC_BTNSTARTHTMLEXPORT)).c_str());
  std::printf("close: %s\n", Text(GetDlgItem(dlg, IDCANCEL)).c_str());
  if (mode == "browse") return Browse(pid, dlg, argv[2]);

  SendMessageA(GetDlgItem(dlg, IDC_EDITTARGETFOLDER), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2]));
  if (argc > 3) SendMessageA(GetDlgItem(dlg, IDC_EDITMODELTITLE), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]));
  HWND start = GetDlgItem(dlg, IDC_BTNSTARTHTMLEXPORT);
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDC_BTNSTARTHTMLEXPORT, BN_CLICKED), reinterpret_cast<LPARAM>(start));

  if (mode == "refused") return Refused(pid, dlg);

  bool finished = false;
  for (int waited = 0; waited < 180000; waited += 200) {
    Sleep(200);
    for (HWND box : Boxes(pid, dlg)) {
      std::string text = StaticTexts(box);
      std::printf("box: %s: %s\n", Text(box).c_str(), text.c_str());
      if (text.find("Export finished") != std::string::npos) finished = true;
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      Sleep(300);
    }
    if (!IsWindow(dlg) || !IsWindowVisible(dlg)) {
      std::printf("dialog closed\n");
      return finished ? 0 : Fail("the dialog closed without \"Export finished\"");
    }
    if (finished) continue;
  }
  return Fail(finished ? "the dialog did not close after \"Export finished\"" : "no \"Export finished\"");
}
