// Drives the "Export to Word" dialog of the running dodozed.exe through its real controls, for
// the Wine test.
//   dodozed_word_wine_driver export new [SAVE_AS]
//   dodozed_word_wine_driver export existing PATH
//   dodozed_word_wine_driver select START CHOSEN
//   dodozed_word_wine_driver ppt
// "export" presses "Export Model to MS Word" in the main window, prints what the dialog shows,
// selects the radio item (and types PATH), presses "Start Export", fills the save dialog with
// SAVE_AS when it comes ("save: <proposed name>"), prints every message box as
// "box: <caption>: <text>" with the status bar at that moment, answers it, and waits for the
// dialog to close. Exit code 0 when "Export finished" was seen and the dialog closed; 3 when an
// error box came and the dialog stayed open (the driver then closes it); 1 otherwise.
// "select" types START into the path field, presses "Select", prints the open dialog's title,
// chooses CHOSEN there and prints the field ("path: ...").
// Every mode first prints the state of the hidden PowerPoint dialog ("ppt" only that).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/text.h"
#include "dodozed/win32/resource.h"
#include "dodozed/word/win32/word_dialog_res.h"

namespace {

const int kFileNameCombo = 0x47C;  // cmb13
const int kFileNameEdit = 0x480;   // edt1

std::string Text(HWND w) {
  int n = static_cast<int>(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = static_cast<int>(SendMessageA(w, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(&s[0])));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

// A control's caption as it is shown (the mnemonic markers dropped).
std::string Shown(HWND w) { return talvo::StripMnemonic(Text(w)); }

std::string ClassOf(HWND w) {
  char buf[64] = {};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "dodozed_word_wine_driver: %s\n", what.c_str());
  return 1;
}

struct Search {
  DWORD pid;
  HWND skip;
  std::vector<HWND> found;
};

BOOL CALLBACK AddDialog(HWND w, LPARAM lp) {
  Search* s = reinterpret_cast<Search*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == s->pid && w != s->skip && IsWindowVisible(w) && ClassOf(w) == "#32770") s->found.push_back(w);
  return TRUE;
}

// Visible dialog windows (#32770) of the program, except `skip`.
std::vector<HWND> Dialogs(DWORD pid, HWND skip) {
  Search s{pid, skip, {}};
  EnumWindows(&AddDialog, reinterpret_cast<LPARAM>(&s));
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

HWND FileNameField(HWND dlg) {
  HWND field = GetDlgItem(dlg, kFileNameCombo);
  return field ? field : GetDlgItem(dlg, kFileNameEdit);
}

void Click(HWND dlg, int id) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

bool WaitGone(HWND w, int ms) {
  for (int waited = 0; IsWindow(w) && IsWindowVisible(w) && waited < ms; waited += 100) Sleep(100);
  return !(IsWindow(w) && IsWindowVisible(w));
}

HWND OpenWordDialog(HWND main, DWORD pid) {
  HWND btn = GetDlgItem(main, IDC_BTN_WORD);
  if (!IsWindowEnabled(btn)) return nullptr;
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(IDC_BTN_WORD, BN_CLICKED), reinterpret_cast<LPARAM>(btn));
  for (int waited = 0; waited < 20000; waited += 100) {
    for (HWND w : Dialogs(pid, nullptr))
      if (Text(w) == "Export to Word") {
        Sleep(300);
        return w;
      }
    Sleep(100);
  }
  return nullptr;
}

void PrintDialog(HWND dlg) {
  std::printf("caption: %s\n", Text(dlg).c_str());
  std::printf("group: %s\n", Text(GetDlgItem(dlg, IDC_RADIOGROUP1)).c_str());
  std::printf("items: %s | %s\n", Shown(GetDlgItem(dlg, IDC_RADIO_NEW)).c_str(),
              Shown(GetDlgItem(dlg, IDC_RADIO_EXISTING)).c_str());
  std::printf("item: %d\n",
              SendMessageA(GetDlgItem(dlg, IDC_RADIO_EXISTING), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
  std::printf("path: %s\n", Text(GetDlgItem(dlg, IDC_EDITWORDDOCPATH)).c_str());
  std::printf("path enabled: %d\n", IsWindowEnabled(GetDlgItem(dlg, IDC_EDITWORDDOCPATH)) ? 1 : 0);
  std::printf("select: %s %d\n", Shown(GetDlgItem(dlg, IDC_BTNSELECTWORDDOC)).c_str(),
              IsWindowEnabled(GetDlgItem(dlg, IDC_BTNSELECTWORDDOC)) ? 1 : 0);
  std::printf("buttons: %s | %s\n", Shown(GetDlgItem(dlg, IDC_BTNSTARTWORDEXPORT)).c_str(),
              Shown(GetDlgItem(dlg, IDC_BTNCLOSE)).c_str());
  std::printf("status: %s\n", Text(GetDlgItem(dlg, IDC_STATUSBAR1)).c_str());
}

void ChooseItem(HWND dlg, bool existing) {
  int on = existing ? IDC_RADIO_EXISTING : IDC_RADIO_NEW, off = existing ? IDC_RADIO_NEW : IDC_RADIO_EXISTING;
  SendMessageA(GetDlgItem(dlg, off), BM_SETCHECK, BST_UNCHECKED, 0);
  SendMessageA(GetDlgItem(dlg, on), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(on, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, on)));
}

int Export(DWORD pid, HWND dlg, bool existing, const std::string& arg) {
  ChooseItem(dlg, existing);
  std::printf("path enabled after choosing: %d\n", IsWindowEnabled(GetDlgItem(dlg, IDC_EDITWORDDOCPATH)) ? 1 : 0);
  if (existing)
    SendMessageA(GetDlgItem(dlg, IDC_EDITWORDDOCPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg.c_str()));
  Click(dlg, IDC_BTNSTARTWORDEXPORT);

  bool finished = false, error = false;
  for (int waited = 0; waited < 180000; waited += 200) {
    Sleep(200);
    for (HWND w : Dialogs(pid, dlg)) {
      if (Text(w) == "Save the Word document") {
        Sleep(500);
        HWND field = FileNameField(w);
        std::printf("save: %s\n", Text(field).c_str());
        SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(arg.c_str()));
        Click(w, IDOK);
        WaitGone(w, 10000);
        continue;
      }
      std::string text = StaticTexts(w);
      std::printf("box: %s: %s\n", Text(w).c_str(), text.c_str());
      std::printf("status at box: %s\n", Text(GetDlgItem(dlg, IDC_STATUSBAR1)).c_str());
      if (text.find("Export finished") != std::string::npos)
        finished = true;
      else
        error = true;
      Click(w, IDOK);
      WaitGone(w, 10000);
    }
    if (!IsWindow(dlg) || !IsWindowVisible(dlg)) {
      std::printf("dialog closed\n");
      return finished ? 0 : Fail("the dialog closed without \"Export finished\"");
    }
    if (error && !finished) {
      Sleep(1000);
      if (IsWindow(dlg) && IsWindowVisible(dlg) && Dialogs(pid, dlg).empty()) {
        std::printf("dialog open\n");
        Click(dlg, IDC_BTNCLOSE);
        WaitGone(dlg, 10000);
        return 3;
      }
    }
  }
  return Fail(finished ? "the dialog did not close after \"Export finished\"" : "no \"Export finished\"");
}

int Select(DWORD pid, HWND dlg, const std::string& start, const std::string& chosen) {
  ChooseItem(dlg, true);
  SendMessageA(GetDlgItem(dlg, IDC_EDITWORDDOCPATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(start.c_str()));
  Click(dlg, IDC_BTNSELECTWORDDOC);
  HWND open = nullptr;
  for (int waited = 0; !open && waited < 20000; waited += 100) {
    Sleep(100);
    std::vector<HWND> found = Dialogs(pid, dlg);
    if (!found.empty()) open = found[0];
  }
  if (!open) return Fail("the open dialog did not come");
  Sleep(800);
  std::printf("open dialog: %s\n", Text(open).c_str());
  SendMessageA(FileNameField(open), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()));
  Click(open, IDOK);
  if (!WaitGone(open, 20000)) return Fail("the open dialog did not close");
  Sleep(300);
  std::printf("path: %s\n", Text(GetDlgItem(dlg, IDC_EDITWORDDOCPATH)).c_str());
  Click(dlg, IDC_BTNCLOSE);
  return WaitGone(dlg, 10000) ? 0 : Fail("Close did not close the dialog");
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::string mode = argc >= 2 ? argv[1] : "";
  HWND main = FindWindowA("TMainForm", nullptr);
  if (!main) return Fail("no window of class TMainForm");
  DWORD pid = 0;
  GetWindowThreadProcessId(main, &pid);

  // The hidden PowerPoint dialog, before anything else.
  HWND ppt = FindWindowA(nullptr, "Export Model to PowerPoint");
  if (!ppt) return Fail("no PowerPoint dialog");
  std::printf("ppt: visible=%d item=%d path enabled=%d select enabled=%d status bar=%d\n", IsWindowVisible(ppt) ? 1 : 0,
              SendMessageA(GetDlgItem(ppt, IDC_RADIO_EXISTING), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0,
              IsWindowEnabled(GetDlgItem(ppt, IDC_EDITWORDDOCPATH)) ? 1 : 0,
              IsWindowEnabled(GetDlgItem(ppt, IDC_BTNSELECTWORDDOC)) ? 1 : 0, GetDlgItem(ppt, IDC_STATUSBAR1) ? 1 : 0);
  if (mode == "ppt") return 0;
  bool export_mode = mode == "export" && argc >= 3;
  if (!(export_mode || (mode == "select" && argc == 4)))
    return Fail(
        "usage: dodozed_word_wine_driver export new [SAVE_AS] | export existing PATH | select START CHOSEN | ppt");
  HWND dlg = OpenWordDialog(main, pid);
  if (!dlg) return Fail("the dialog \"Export to Word\" did not open");
  PrintDialog(dlg);
  if (mode == "select") return Select(pid, dlg, argv[2], argv[3]);
  std::string which = argv[2];
  if (which != "new" && which != "existing") return Fail("export new or existing");
  return Export(pid, dlg, which == "existing", argc > 3 ? argv[3] : "");
}
