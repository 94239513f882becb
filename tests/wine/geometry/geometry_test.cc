// Every dialog and window of the product, opened for real and checked for fit (see
// geometry.h), with a screenshot of each kept as NAME.png in OUTDIR.
//   geometry_wine_test.exe OUTDIR DIST CAPTURE [NAME...]
// DIST is the installed folder (the libraries), CAPTURE the sample model that the exporter's
// windows receive before their dialogs open. With NAMEs only those windows are checked.
//
// The windows are shown the way their programs show them: the libraries' dialogs through the
// libraries' exports, the exporter's windows by the exporter's own window code linked into this
// program (so that their fonts can be measured here), the voice recorder's chooser by
// sndserv.exe itself, poked over DDE by the test's client. A watcher thread finds each window,
// checks it and closes it, while the test thread sits in the window's message loop (or, while
// it waits for another program, dispatches its messages as a message loop would).
//
// A new dialog is one more entry in Programs().
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/filesystem.h"
#include "dodozed/core/capture.h"
#include "dodozed/html/win32/export_dialog_res.h"
#include "dodozed/win32/main_window.h"
#include "dodozed/win32/resource.h"
#include "dodozed/word/win32/word_dialog_res.h"
#include "dbclimp/win32/resource.h"
#include "geometry.h"
#include "utilx32/utilx32_exports.h"
#include "utilx32/win32/resource.h"
#include "winshot.h"

namespace {

std::string g_out;      // folder of the screenshots, with a trailing backslash
std::string g_dist;     // the installed folder, with a trailing backslash
std::string g_capture;  // the sample model
int g_failures = 0;

// ---- finding windows ------------------------------------------------------------------------

std::string Text(HWND w) {
  char buf[512] = "";
  SendMessageA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

std::string ClassOf(HWND w) {
  char buf[128] = "";
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

struct TopSearch {
  std::function<bool(HWND)> match;
  bool visible;
  DWORD pid;
  HWND found = nullptr;
};

BOOL CALLBACK MatchTop(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<TopSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != s->pid || (s->visible && !IsWindowVisible(w)) || !s->match(w)) return TRUE;
  s->found = w;
  return FALSE;
}

// A top-level window of this process (or of process `pid`); waits up to a minute (programs
// start slowly under an emulator).
HWND WaitTop(std::function<bool(HWND)> match, bool visible = true, DWORD pid = GetCurrentProcessId()) {
  for (int waited = 0; waited < 60000; waited += 50) {
    TopSearch s{match, visible, pid};
    EnumWindows(MatchTop, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(50);
  }
  return nullptr;
}

HWND WaitCaption(const std::string& caption) {
  return WaitTop([caption](HWND w) { return Text(w) == caption; });
}

HWND WaitClass(const std::string& cls) {
  return WaitTop([cls](HWND w) { return ClassOf(w) == cls; });
}

// The one dialog this process shows (a system dialog whose caption the system chooses).
HWND WaitAnyDialog() {
  return WaitTop([](HWND w) { return ClassOf(w) == "#32770"; });
}

bool WaitGone(HWND w) {
  for (int waited = 0; waited < 30000; waited += 50) {
    if (!IsWindow(w) || !IsWindowVisible(w)) return true;
    Sleep(50);
  }
  return false;
}

void Press(HWND dlg, int id) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

void Cancel(HWND dlg) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  if (!WaitGone(dlg)) {
    std::printf("FAILED: \"%s\" did not close\n", Text(dlg).c_str());
    ++g_failures;
  }
}

// ---- the table -------------------------------------------------------------------------------

struct Window {
  std::string name;                  // of the screenshot: NAME.png
  std::function<HWND()> arrive;      // watcher: brings the window up, returns it (null: failed)
  std::function<void(HWND)> leave;   // watcher: puts it away again
  geometry::Rules rules;
};

struct Program {
  std::string name;
  std::function<void()> run;     // test thread: shows the windows; returns once they are closed
  std::vector<Window> windows;   // in the order they are visited
  std::function<void()> finish;  // watcher, after the windows: closes what is left
};

template <typename Fn>
Fn Export(const char* dll, const char* name) {
  std::string path = g_dist + dll;
  HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  Fn fn = m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
  if (!fn) {
    std::printf("FAILED: %s has no %s (%lu)\n", path.c_str(), name, GetLastError());
    ++g_failures;
  }
  return fn;
}

// One dialog of a library: `call` shows it modally and returns when it closes.
Program LibraryDialog(const std::string& name, std::function<void()> call, std::function<HWND()> find,
                      geometry::Rules rules) {
  Program p;
  p.name = name;
  p.run = std::move(call);
  p.windows.push_back({name, std::move(find), Cancel, rules});
  return p;
}

// hostsvc32's Function32 with its call protocol: name, text arguments, execute.
void Function32(const std::string& name, const std::vector<std::string>& texts) {
  using Fn = void(WINAPI*)(unsigned char*);
  static Fn fn = Export<Fn>("hostsvc32.dll", "Function32");
  if (!fn) return;
  auto call = [](unsigned char kind, const std::string& text) {
    std::vector<unsigned char> b(text.size() + 4096, 0);
    b[0] = kind;
    std::memcpy(b.data() + 1, text.data(), text.size());
    fn(b.data());
  };
  call(1, name);
  for (const std::string& t : texts) call(2, t);
  call(0, "");
}

// The exporter: its main window in three states, then each of its dialogs.
Program Exporter() {
  static HWND main = nullptr;
  auto main_rules = geometry::Rules{};
  main_rules.min_width = 356;
  main_rules.min_height = 421;
  main_rules.centred = true;
  main_rules.owner_drawn_reserve = 12 + 10 + 32 + 12;  // padding, gap, picture, padding
  auto dialog = [](const std::string& caption, int button) {
    return [caption, button]() -> HWND {
      Press(main, button);
      return WaitCaption(caption);
    };
  };
  geometry::Rules html_rules;
  html_rules.min_width = 550;
  html_rules.min_height = 276;
  html_rules.centred = true;
  geometry::Rules centred;
  centred.centred = true;
  geometry::Rules owned_system_dialog;
  owned_system_dialog.system_dialog = true;

  Program p;
  p.name = "dodozed";
  p.run = [] {
    dodozed::StartProgram();
    HWND w = dodozed::CreateMainWindow(GetModuleHandleA(nullptr));
    if (!w) return;
    ShowWindow(w, SW_SHOWNORMAL);
    dodozed::RunMessageLoop(w);
  };
  p.windows = {
      {"dodozed-main", [] { return main = WaitClass("TMainForm"); }, nullptr, main_rules},
      {"dodozed-main-model",
       [] {
         // The sample model, as the host sends it.
         auto fs = talvo::NewSystemFileSystem();
         std::string data;
         std::vector<dodozed::CaptureMessage> messages;
         if (!fs->Read(g_capture, &data).ok() || !dodozed::ParseCapture(data, &messages).ok()) return HWND{};
         for (const auto& m : messages) {
           COPYDATASTRUCT cds = {m.code, static_cast<DWORD>(m.payload.size()),
                                 const_cast<unsigned char*>(m.payload.data())};
           SendMessageA(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
         }
         return main;
       },
       nullptr, main_rules},
      {"dodozed-main-debug",
       [] {
         HWND pages = GetDlgItem(main, IDC_PAGES);
         SendMessageA(pages, TCM_SETCURSEL, 1, 0);
         NMHDR hdr = {pages, IDC_PAGES, static_cast<UINT>(TCN_SELCHANGE)};
         SendMessageA(main, WM_NOTIFY, IDC_PAGES, reinterpret_cast<LPARAM>(&hdr));
         return main;
       },
       [](HWND) {
         HWND pages = GetDlgItem(main, IDC_PAGES);
         SendMessageA(pages, TCM_SETCURSEL, 0, 0);
         NMHDR hdr = {pages, IDC_PAGES, static_cast<UINT>(TCN_SELCHANGE)};
         SendMessageA(main, WM_NOTIFY, IDC_PAGES, reinterpret_cast<LPARAM>(&hdr));
       },
       main_rules},
      {"dodozed-html-export", dialog("Export to HTML", IDC_BTN_HTML), Cancel, html_rules},
      {"dodozed-word-export", dialog("Export to Word", IDC_BTN_WORD), nullptr, centred},
      {"dodozed-word-select-document",
       // The open dialog of "Existing Document" (the system's, owned by the Word dialog).
       []() -> HWND {
         HWND word = WaitCaption("Export to Word");
         if (!word) return nullptr;
         SendMessageA(GetDlgItem(word, IDC_RADIO_EXISTING), BM_CLICK, 0, 0);
         Press(word, IDC_BTNSELECTWORDDOC);
         return WaitCaption("Select an existing Word Document");
       },
       [](HWND w) {
         Cancel(w);
         if (HWND word = WaitCaption("Export to Word")) Cancel(word);
       },
       owned_system_dialog},
      {"dodozed-powerpoint-export",
       // Created at start and never shown by the program: shown here only to be looked at.
       [] {
         HWND w = WaitTop([](HWND x) { return Text(x) == "Export Model to PowerPoint"; }, false);
         if (w) ShowWindow(w, SW_SHOWNA);
         return w;
       },
       [](HWND w) { ShowWindow(w, SW_HIDE); }, centred},
  };
  p.finish = [] { PostMessageA(main, WM_CLOSE, 0, 0); };
  return p;
}

// The database import: its three dialogs walked forward on the data source TalvoOrders (the
// sample database, set up by run.sh), the mapping dialog on each of its four tabs, then Close.
Program DatabaseImport() {
  static HWND f2 = nullptr, f3 = nullptr, f1 = nullptr;
  auto click = [](HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
  };
  auto select = [](HWND dlg, int list_id, const char* text) {
    HWND list = GetDlgItem(dlg, list_id);
    int i = static_cast<int>(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)));
    if (i < 0) return false;
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(list_id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    return true;
  };
  auto tab = [](int index) {
    return [index]() -> HWND {
      HWND tabs = GetDlgItem(f1, IDC_PageControl);
      if (SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0) <= index) return nullptr;
      SendMessageA(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
      NMHDR hdr = {tabs, static_cast<UINT_PTR>(IDC_PageControl), static_cast<UINT>(TCN_SELCHANGE)};
      SendMessageA(f1, WM_NOTIFY, IDC_PageControl, reinterpret_cast<LPARAM>(&hdr));
      return f1;
    };
  };
  auto sized = [](int w, int h) {
    geometry::Rules r;
    r.min_width = w;
    r.min_height = h;
    r.centred = true;
    return r;
  };
  // A window that grew downwards to show its grid keeps its place.
  auto grown = [](int w, int h) {
    geometry::Rules r;
    r.min_width = w;
    r.min_height = h;
    return r;
  };
  Program p;
  p.name = "dbclimp";
  p.run = [] {
    using Fn = void(__cdecl*)(int*);
    if (Fn fn = Export<Fn>("dbclimp.dll", "_DBGetNext")) {
      int result = 0;
      fn(&result);
    }
  };
  p.windows = {
      {"dbclimp-select-database", [] { return f2 = WaitClass("TForm2"); }, nullptr, sized(365, 275)},
      {"dbclimp-select-tables",
       [select, click]() -> HWND {
         if (!select(f2, IDC_DBNamesListBox, "TalvoOrders")) return nullptr;
         click(f2, IDC_F2Open);
         return f3 = WaitClass("TForm3");
       },
       nullptr, sized(730, 275)},
      {"dbclimp-select-tables-grid",
       [select, click]() -> HWND {
         if (!select(f3, IDC_NamesListBox, "classes")) return nullptr;
         click(f3, IDC_TableB);
         return f3;
       },
       [click](HWND) { click(f3, IDC_TableB); }, grown(730, 500)},
      {"dbclimp-mapping-classes",
       [select, click]() -> HWND {
         const struct { const char* table; int button; } picks[] = {
             {"classes", IDC_ClassTB}, {"relations", IDC_RelTB}, {"attributes", IDC_AtrTB}, {"operations", IDC_OpTB}};
         for (const auto& pick : picks) {
           if (!select(f3, IDC_NamesListBox, pick.table)) return nullptr;
           click(f3, pick.button);
         }
         click(f3, IDC_F3OpenB);
         return f1 = WaitClass("TForm1");
       },
       nullptr, sized(750, 350)},
      {"dbclimp-mapping-tab2", tab(1), nullptr, sized(750, 350)},
      {"dbclimp-mapping-tab3", tab(2), nullptr, sized(750, 350)},
      {"dbclimp-mapping-tab4", tab(3), nullptr, sized(750, 350)},
      {"dbclimp-mapping-grid",
       [click, select, tab]() -> HWND {
         // The attribute table, shown as the grid shows a table: with a field chosen.
         if (!tab(1)() || !select(f1, IDC_TAB_LIST(1), "Attribute Name")) return nullptr;
         click(f1, IDC_TAB_SHOW(1));
         return f1;
       },
       [click](HWND) { click(f1, IDC_TAB_SHOW(1)); }, grown(750, 530)},
  };
  p.finish = [] {
    for (HWND w : {f1, f3, f2})
      if (w && IsWindowVisible(w)) PostMessageA(w, WM_CLOSE, 0, 0);
  };
  return p;
}

// The import's progress window, as the host shows it with ShowProgr while it takes the diagrams.
Program ImportProgress() {
  static DWORD thread = 0;
  Program p;
  p.name = "dbclimp-progress";
  p.run = [] {
    using Fn = void(__cdecl*)(int, int);
    Fn fn = Export<Fn>("dbclimp.dll", "@ShowProgr$qii");
    if (!fn) return;
    thread = GetCurrentThreadId();
    fn(0, 0);
    fn(1, 60);
    fn(2, 30);
    fn(3, 10);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  };
  geometry::Rules rules;
  rules.centred = true;
  p.windows = {{"dbclimp-progress", [] { return WaitClass("TForm4"); },
                [](HWND w) { ShowWindow(w, SW_HIDE); }, rules}};
  p.finish = [] {
    while (!thread) Sleep(10);
    PostThreadMessageA(thread, WM_QUIT, 0, 0);
  };
  return p;
}

// Waits until `handle` is signalled (at most `ms`) while dispatching this thread's messages.
// The libraries keep windows of theirs on the thread that called them (dbclimp's forms stay,
// hidden); a thread with windows that stops dispatching holds up every program that sends to
// all top-level windows, as a DDE client does when it looks for its server.
bool WaitDispatching(HANDLE handle, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= ms) return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    const DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, ms - spent, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return true;
    if (r != WAIT_OBJECT_0 + 1) return false;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
}

// Runs a program and waits until it ends (at most `ms`); false when it did not start or end.
bool RunProgram(std::string command, DWORD ms) {
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  bool ended = WaitDispatching(pi.hProcess, ms);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ended;
}

// The voice recorder shows one window: the sound format chooser (the system's), which comes
// up when the host pokes DdeFormat. sndserv.exe runs as installed; the test's DDE client
// (GEOMETRY_DDE_CLIENT, set by run.sh) plays the host.
Program SoundRecorder() {
  static PROCESS_INFORMATION server = {};
  // The recorder's process id for the watcher thread: 0 until it is known, -1 when it did not
  // start.
  static std::atomic<DWORD> server_id{0};
  static std::string client;
  Program p;
  p.name = "sndserv";
  p.run = [] {
    char buf[MAX_PATH] = "";
    GetEnvironmentVariableA("GEOMETRY_DDE_CLIENT", buf, sizeof buf);
    client = std::string("\"") + buf + "\"";
    std::string command = "\"" + g_dist + "sndserv.exe\"";
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    if (!buf[0] || !CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &server)) {
      std::printf("FAILED sndserv: cannot start %s with the client \"%s\"\n", command.c_str(), buf);
      ++g_failures;
      server_id = static_cast<DWORD>(-1);
      return;
    }
    server_id = server.dwProcessId;
    if (!RunProgram(client + " poke DdeFormat x", 120000)) {
      std::printf("FAILED sndserv: the DdeFormat poke did not end\n");
      ++g_failures;
    }
    // Until the watcher has closed the chooser and the program.
    if (!WaitDispatching(server.hProcess, 180000)) {
      std::printf("FAILED sndserv: the program did not end after DdeClose\n");
      ++g_failures;
      TerminateProcess(server.hProcess, 1);
    }
    CloseHandle(server.hThread);
    CloseHandle(server.hProcess);
  };
  geometry::Rules chooser;
  chooser.system_dialog = true;
  chooser.centred = true;
  p.windows = {{"sndserv-format-chooser",
                []() -> HWND {
                  DWORD id;
                  while ((id = server_id) == 0) Sleep(10);
                  if (id == static_cast<DWORD>(-1)) return nullptr;
                  return WaitTop([](HWND w) { return ClassOf(w) == "#32770"; }, true, id);
                },
                Cancel, chooser}};
  p.finish = [] {
    if (server_id != static_cast<DWORD>(-1)) RunProgram(client + " poke DdeClose x", 120000);
  };
  return p;
}

std::vector<Program> Programs() {
  std::vector<Program> all;
  all.push_back(Exporter());

  // utilx32: the parameters dialog, the folder browsers, the open, save and picture dialogs.
  geometry::Rules params;
  params.min_client_width = 349;
  params.min_client_height = 362;
  params.centred = true;
  all.push_back(LibraryDialog(
      "utilx32-html-parameters",
      [] {
        if (auto fn = Export<decltype(&ShowHtmlDialogEx)>("utilx32.dll", "ShowHtmlDialogEx")) fn(0);
      },
      [] { return WaitCaption("Parameters for HTML Export"); }, params));
  // The system lays these out; what is ours is their place (none has an owner here) and the
  // picture dialog's preview.
  geometry::Rules system_dialog;
  system_dialog.centred = true;
  system_dialog.system_dialog = true;
  geometry::Rules picture_dialog = system_dialog;
  picture_dialog.own_ids = {IDC_PREVIEW_CAPTION, IDC_PREVIEW_BOX};
  char answer[256] = "";
  all.push_back(LibraryDialog(
      "utilx32-select-folder",
      [answer]() mutable {
        if (auto fn = Export<decltype(&SelectFolderEx)>("utilx32.dll", "SelectFolderEx"))
          fn(nullptr, "Open repository", "C:\\", answer);
      },
      WaitAnyDialog, system_dialog));
  all.push_back(LibraryDialog(
      "utilx32-select-or-create-folder",
      [answer]() mutable {
        if (auto fn = Export<decltype(&SelectOrCreateFolderEx)>("utilx32.dll", "SelectOrCreateFolderEx"))
          fn(nullptr, "Export folder", "C:\\", answer);
      },
      WaitAnyDialog, system_dialog));
  all.push_back(LibraryDialog(
      "utilx32-open-file",
      [answer]() mutable {
        if (auto fn = Export<decltype(&SelectFileDialogEx)>("utilx32.dll", "SelectFileDialogEx"))
          fn(nullptr, "Open a model file", "Model files (*.eif)|*.eif|All files (*.*)|*.*", "C:\\", answer);
      },
      WaitAnyDialog, system_dialog));
  all.push_back(LibraryDialog(
      "utilx32-save-file",
      [answer]() mutable {
        if (auto fn = Export<decltype(&SaveFileDialogEx)>("utilx32.dll", "SaveFileDialogEx")) {
          std::strcpy(answer, "C:\\model.rtf");
          fn(nullptr, "Save the report", "Rich text (*.rtf)|*.rtf", "rtf", "C:\\", answer);
        }
      },
      WaitAnyDialog, system_dialog));
  all.push_back(LibraryDialog(
      "utilx32-select-picture",
      [answer]() mutable {
        if (auto fn = Export<decltype(&SelectPictureDialogEx)>("utilx32.dll", "SelectPictureDialogEx"))
          fn(nullptr, "Select a picture", "C:\\", answer);
      },
      WaitAnyDialog, picture_dialog));

  // hostsvc32: the decision form with its designed choices, and with many long ones.
  geometry::Rules form;
  form.min_width = 425;
  form.min_height = 212;
  form.centred = true;
  all.push_back(LibraryDialog(
      "hostsvc32-message-form", [] { Function32("MessageForm", {"", "", "Create copy of sub-folder \"EIF\"?", ""}); },
      [] { return WaitCaption("TALVO Modeler"); }, form));
  all.push_back(LibraryDialog(
      "hostsvc32-message-form-many",
      [] {
        // Eighteen choices (as many as the form takes), one with an "&" that must show as it is,
        // and a question of three lines.
        Function32("MessageForm",
                   {"", "",
                    "The folder \"C:\\TALVO\\Models\\Nordwind\\EIF\" already exists in the target model. It "
                    "holds 214 diagrams in the exchange format, some of them newer than those of the model that "
                    "is being copied. What shall be done with it, and with the folders that follow?",
                    "Yes\tNo\tYes to All\tNo to All\tKeep both & rename\tSkip\tSkip All\tOverwrite\t"
                    "Overwrite All\tRename\tRename All\tMerge\tMerge All\tAsk later\tCancel copy\t"
                    "Copy EIF only\tCopy HTML only\tCopy LOG only"});
      },
      [] { return WaitCaption("TALVO Modeler"); }, form));
  all.push_back(DatabaseImport());
  all.push_back(ImportProgress());
  all.push_back(SoundRecorder());
  return all;
}

// ---- running ----------------------------------------------------------------------------------

void Visit(const Window& w) {
  HWND hwnd = w.arrive();
  if (!hwnd) {
    std::printf("FAILED %s: the window did not come up\n", w.name.c_str());
    ++g_failures;
    return;
  }
  winshot::WaitPainted(hwnd);
  Sleep(200);  // the display shows the last drawing a moment later
  std::string error;
  if (!winshot::SaveWindowPng(hwnd, g_out + w.name + ".png", &error)) {
    std::printf("FAILED %s: no screenshot: %s\n", w.name.c_str(), error.c_str());
    ++g_failures;
  }
  std::vector<std::string> faults = geometry::Check(hwnd, w.rules);
  for (const std::string& f : faults) std::printf("FAILED %s: %s\n", w.name.c_str(), f.c_str());
  g_failures += static_cast<int>(faults.size());
  if (faults.empty()) std::printf("%s: ok\n", w.name.c_str());
  std::fflush(stdout);
  if (w.leave) w.leave(hwnd);
}

bool Wanted(const std::string& name, int argc, char** argv) {
  if (argc <= 4) return true;
  for (int i = 4; i < argc; ++i)
    if (name.rfind(argv[i], 0) == 0) return true;
  return false;
}

std::string WithBackslash(std::string s) {
  if (!s.empty() && s.back() != '\\') s += '\\';
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::printf("usage: geometry_wine_test OUTDIR DIST CAPTURE [NAME...]\n");
    return 2;
  }
  g_out = WithBackslash(argv[1]);
  g_dist = WithBackslash(argv[2]);
  g_capture = argv[3];
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  CreateDirectoryA(g_out.c_str(), nullptr);
  int checked = 0;
  for (Program& p : Programs()) {
    std::vector<const Window*> wanted;
    for (const Window& w : p.windows)
      if (Wanted(w.name, argc, argv)) wanted.push_back(&w);
    if (wanted.empty()) continue;
    std::thread watcher([&] {
      // Every window of the program is visited in order; those not asked for are only passed.
      for (const Window& w : p.windows) {
        if (std::find(wanted.begin(), wanted.end(), &w) != wanted.end()) {
          Visit(w);
          ++checked;
        } else if (HWND h = w.arrive()) {
          if (w.leave) w.leave(h);
        }
      }
      if (p.finish) p.finish();
    });
    p.run();
    watcher.join();
  }
  std::printf("%d window(s) checked, %d fault(s); screenshots in %s\n", checked, g_failures, g_out.c_str());
  return g_failures == 0 && checked > 0 ? 0 : 1;
}
