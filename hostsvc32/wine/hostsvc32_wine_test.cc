// A test host for hostsvc32.dll under Wine: loads the library (utilx32.dll beside it), runs
// commands through Function32 with real buffers and checks result words, answers and what
// happened on disk. A watcher thread finds the message boxes and the decision form by
// caption, reads their texts and answers them through their controls.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using Function32Fn = void(WINAPI*)(unsigned char*);
// Set once in main from GetProcAddress; every Host call goes through it.
Function32Fn g_function32 = nullptr;
int g_failures = 0;

// Flushes after each line so the output so far survives a hang or a crash. Each failure raises
// g_failures, which sets main's exit code.
void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++g_failures;
}

// ---- the watcher ---------------------------------------------------------------------------

struct Seen {
  std::string caption;
  std::string texts;  // static texts, then button texts, each followed by "|"
};
// One queued reply. The watcher gives it to the next matching dialog, in FIFO order.
struct Action {
  std::string caption;
  std::string choose;  // a radio button to click first, or ""
  int command;         // IDOK, IDYES, ... or 0 for the window's close button
  std::string file_name;  // typed into a file dialog's name field first, or ""
  bool wait_for_ok = false;  // press only once the dialog has enabled its OK button
  std::string select;        // a folder browser selects this folder first, as a click does
};

// g_mutex guards g_actions and g_seen between the test thread and the watcher. g_handled is used
// only by the watcher thread.
std::mutex g_mutex;
std::deque<Action> g_actions;
std::vector<Seen> g_seen;
// Set by the test thread and read by the watcher on each pass.
volatile bool g_stop = false;
volatile bool g_yes_to_everything = false;  // an unexpected window is answered Yes (or OK)

std::string WindowText(HWND w) {
  char buf[2048];
  int n = GetWindowTextA(w, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

std::string ClassOf(HWND w) {
  char buf[64];
  int n = GetClassNameA(w, buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Static texts go into first and button texts into second, so a dialog's texts can be joined with
// all static texts first. EnumChildWindows also visits nested children.
BOOL CALLBACK CollectChild(HWND child, LPARAM lp) {
  auto* texts = reinterpret_cast<std::pair<std::string, std::string>*>(lp);
  std::string cls = ClassOf(child);
  if (cls == "Static") texts->first += WindowText(child) + "|";
  if (cls == "Button") texts->second += WindowText(child) + "|";
  return TRUE;
}

struct FindButton {
  std::string text;
  HWND found = nullptr;
};
// Returning FALSE stops the enumeration at the first button with that exact text.
BOOL CALLBACK FindButtonProc(HWND child, LPARAM lp) {
  auto* f = reinterpret_cast<FindButton*>(lp);
  if (ClassOf(child) == "Button" && WindowText(child) == f->text) {
    f->found = child;
    return FALSE;
  }
  return TRUE;
}

// Holds the dialogs already answered, so a dialog still open after its reply was posted is not
// answered twice.
std::set<HWND> g_handled;

// The folder browser's tree selection, as the text of the selected item ("" when none).
std::string SelectedTreeText(HWND browser) {
  // Returns "" when there is no tree, no caret item, or the item text cannot be read.
  HWND tree = FindWindowExA(browser, nullptr, "SysTreeView32", nullptr);
  if (!tree) return "";
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  if (!item) return "";
  char text[MAX_PATH] = {};
  TVITEMA tv{};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = sizeof text;
  if (!SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return "";
  return text;
}

// Selects a folder in the browser as a click would. Wine sometimes drops a selection asked
// for while the browser is still filling its tree (more often on a busy machine), so the
// request is repeated until the tree shows the folder's item.
void SelectInBrowser(HWND browser, const std::string& path) {
  const UINT kSetSelection = WM_USER + 102;  // BFFM_SETSELECTIONA
  // Takes the last path component, so "C:\t\eif" gives "eif". A path with no backslash gives npos
  // + 1 = 0, which keeps the whole string.
  std::string name = path.substr(path.find_last_of('\\') + 1);
  // Tries 200 times at 50 ms, about 10 s in all, and resends the request on every 20th try, about
  // once a second. The compare ignores case.
  for (int i = 0; i < 200; ++i) {
    if (i % 20 == 0) SendMessageA(browser, kSetSelection, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
    if (lstrcmpiA(SelectedTreeText(browser).c_str(), name.c_str()) == 0) return;
    Sleep(50);
  }
  // A failure only prints a note; the queued command is still pressed.
  std::printf("note: the folder browser did not select %s\n", path.c_str());
}

BOOL CALLBACK VisitTopLevel(HWND w, LPARAM) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  // Only visible windows of this process with the standard dialog class "#32770" are considered.
  if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || ClassOf(w) != "#32770") return TRUE;
  if (g_handled.count(w)) return TRUE;
  g_handled.insert(w);
  std::pair<std::string, std::string> texts;
  EnumChildWindows(w, CollectChild, reinterpret_cast<LPARAM>(&texts));
  Seen seen{WindowText(w), texts.first + texts.second};
  // With no matching action and no yes-to-everything setting, the dialog is cancelled.
  Action action{"", "", IDCANCEL, "", false, ""};
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_seen.push_back(seen);
    // A window is named by its caption or by a text it shows (the folder browser shows its
    // title above the tree).
    if (!g_actions.empty() &&
        (g_actions.front().caption == seen.caption || seen.texts.find(g_actions.front().caption + "|") != std::string::npos)) {
      action = g_actions.front();
      g_actions.pop_front();
    } else if (g_yes_to_everything) {
      // Picks the Yes button when the dialog has one, and OK otherwise.
      action.command = GetDlgItem(w, IDYES) ? IDYES : IDOK;
      std::printf("note: unexpected window \"%s\": %s (answered Yes)\n", seen.caption.c_str(), seen.texts.c_str());
    } else {
      std::printf("note: unexpected window \"%s\": %s (cancelled)\n", seen.caption.c_str(), seen.texts.c_str());
    }
  }
  // The radio button is clicked before the command, so the dialog reads the choice when the
  // command arrives.
  if (!action.choose.empty()) {
    FindButton f{action.choose};
    EnumChildWindows(w, FindButtonProc, reinterpret_cast<LPARAM>(&f));
    if (f.found) SendMessageA(f.found, BM_CLICK, 0, 0);
  }
  if (!action.file_name.empty()) {
    HWND field = GetDlgItem(w, 0x47c);  // the name field: a combo box, or an edit
    if (!field) field = GetDlgItem(w, 0x480);
    if (field) SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(action.file_name.c_str()));
  }
  if (!action.select.empty()) SelectInBrowser(w, action.select);
  // Waits up to 200 × 50 ms for OK to become enabled, then 200 ms more in every case.
  if (action.wait_for_ok) {
    HWND ok = GetDlgItem(w, IDOK);
    for (int i = 0; i < 200 && ok && !IsWindowEnabled(ok); ++i) Sleep(50);
    Sleep(200);
  }
  if (action.command == 0) {
    // Posting returns at once, so the watcher never blocks inside the dialog's own handling while
    // the test thread waits in Function32.
    PostMessageA(w, WM_CLOSE, 0, 0);
  } else {
    HWND button = GetDlgItem(w, action.command);
    // This mimics a click on the button with that id.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(action.command, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }
  return TRUE;
}

// Polls every 50 ms until g_stop is set.
DWORD WINAPI Watcher(LPVOID) {
  while (!g_stop) {
    EnumWindows(VisitTopLevel, 0);
    for (auto it = g_handled.begin(); it != g_handled.end();) {
      // Destroyed windows are dropped, so a later window that gets a reused handle value is still
      // answered.
      it = IsWindow(*it) ? std::next(it) : g_handled.erase(it);
    }
    Sleep(50);
  }
  return 0;
}

// Expect calls must come in the order their dialogs will appear, because only the front action is
// ever matched.
void Expect(const std::string& caption, int command, const std::string& choose = "",
            const std::string& file_name = "", bool wait_for_ok = false, const std::string& select = "") {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_actions.push_back({caption, choose, command, file_name, wait_for_ok, select});
}

// Hands over the windows seen and clears any actions left over. Leftovers count as one failure,
// and clearing them stops them from matching a dialog in a later step.
std::vector<Seen> TakeSeen() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<Seen> s;
  s.swap(g_seen);
  bool left = !g_actions.empty();
  g_actions.clear();
  if (left) Check(false, "every expected window appeared");
  return s;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// ---- the host's side of the call protocol ---------------------------------------------------

class Host {
 public:
  // Each buffer is zero-filled, has the kind byte at 0 and the text from byte 1. With 4200 bytes
  // the text stays zero-ended as long as it is shorter than 4199.
  std::vector<unsigned char>& Buffer(unsigned char kind, const std::string& text, size_t size = 4200) {
    buffers_.emplace_back(size, 0);
    auto& b = buffers_.back();
    b[0] = kind;
    std::memcpy(b.data() + 1, text.data(), text.size());
    return b;
  }
  void Name(const std::string& name) { g_function32(Buffer(1, name).data()); }
  // Returns the buffer itself, so a test can read the answer written into it after Execute.
  std::vector<unsigned char>& Text(const std::string& text) {
    auto& b = Buffer(2, text);
    g_function32(b.data());
    return b;
  }
  void Value(uint32_t v) {
    // Sends the value's four bytes in host byte order.
    auto& b = Buffer(3, std::string(reinterpret_cast<const char*>(&v), 4));
    g_function32(b.data());
  }
  int32_t Execute() {
    auto& b = Buffer(0, "", 8);
    g_function32(b.data());
    // After the call, the first 4 bytes of the 8-byte kind-0 buffer hold the result word.
    return Word(b);
  }
  // Sends the name, then each argument as a text buffer in order, then the execute buffer.
  int32_t Run(const std::string& name, const std::vector<std::string>& args = {}) {
    Name(name);
    for (const auto& a : args) Text(a);
    return Execute();
  }
  static int32_t Word(const std::vector<unsigned char>& b) {
    int32_t v;
    std::memcpy(&v, b.data(), 4);
    return v;
  }
  static std::string Answer(const std::vector<unsigned char>& b) {
    // Reads from byte 1 up to the first zero.
    return std::string(reinterpret_cast<const char*>(b.data() + 1));
  }

 private:
  // std::list nodes never move, so references returned by Buffer stay valid as more buffers are
  // added, for the whole life of the Host.
  std::list<std::vector<unsigned char>> buffers_;
};

// ---- helpers on disk ----------------------------------------------------------------------

std::string g_dir;  // the test's own folder (the module folder), no trailing separator

// P("a\\b") gives g_dir followed by "\a\b".
std::string P(const std::string& rel) { return g_dir + "\\" + rel; }
bool IsDir(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool IsFile(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}
// Errors are ignored, so a folder that already exists is fine.
void MakeDir(const std::string& rel) { CreateDirectoryA(P(rel).c_str(), nullptr); }
void WriteFileText(const std::string& rel, const std::string& text) {
  HANDLE h = CreateFileA(P(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(h);
}
// Reads at most 8192 bytes in one call. "<missing>" marks a failed open.
std::string ReadFileText(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[8192];
  DWORD got = 0;
  ReadFile(h, buf, sizeof buf, &got, nullptr);
  CloseHandle(h);
  return std::string(buf, got);
}
bool SameText(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// ---- the tests ------------------------------------------------------------------------------

void TestCallingConvention() {
#if defined(__i386__)
  // Function32 removes its one argument itself (the standard Windows convention).
  std::vector<unsigned char> b(16, 0);
  // Only on i386: ESP is saved in esi before the push and in edi after the call. Both registers
  // survive a stdcall callee, so the two values match only when Function32 pops its own argument.
  b[0] = 1;
  unsigned char* arg = b.data();
  uint32_t before = 0, after = 0;
  asm volatile(
      "movl %%esp, %0\n\t"
      "pushl %2\n\t"
      "call *%3\n\t"
      "movl %%esp, %1\n\t"
      : "=&S"(before), "=&D"(after)
      : "b"(arg), "m"(g_function32)
      : "eax", "ecx", "edx", "memory", "cc");
  // On a mismatch ESP is put back, so the rest of the run can continue after the failure is
  // recorded.
  if (after != before) asm volatile("movl %0, %%esp" ::"r"(before));
  Check(after == before, "Function32 removes its argument from the stack");
#endif
}

void TestDispatcher() {
  Host h;
  // Both boxes are expected in the order the two calls raise them.
  Expect("TALVO Modeler", IDOK);
  Check(h.Run("Foo") == 0, "an unknown name leaves 0");
  Expect("hostsvc32 Function32", IDOK);
  Check(h.Run("3D") == 0, "a name not starting with a letter leaves 0");
  auto seen = TakeSeen();
  Check(seen.size() == 2 && Contains(seen[0].texts, "Exception in Function32: Unknown function \"Foo\"."),
        "unknown function box");
  Check(seen.size() == 2 && seen[1].caption == "hostsvc32 Function32" &&
            Contains(seen[1].texts, "Why? Function name: 3D"),
        "function name box");

  // A sixth argument executes, its own buffer taking the result word.
  MakeDir("six");
  // Sends a name and then six texts with no execute buffer; the check expects the sixth text
  // buffer to hold the result word. The name is in lower case.
  h.Name("directoryexists");
  h.Text(P("six"));
  for (int i = 0; i < 4; ++i) h.Text("x");
  auto& sixth = h.Text("x");
  Check(Host::Word(sixth) == 1, "a sixth argument runs the command (names ignore case)");
}

void TestStartUpAndModuleFolder() {
  Host h;
  h.Name("ModuleFolder");
  // An empty text buffer receives the answer, and Execute runs the command afterwards.
  auto& folder = h.Text("");
  Check(h.Execute() == 1, "ModuleFolder answers 1");
  Check(SameText(Host::Answer(folder), g_dir), "module folder is the program's folder: " + Host::Answer(folder));

  h.Run("GetUserName1");
  // Any window raised here is cancelled by the watcher, and the list is discarded unchecked.
  TakeSeen();
  char user[256] = {};
  DWORD n = sizeof user;
  GetUserNameA(user, &n);
  char ini[256] = {};
  GetPrivateProfileStringA("StartUp", "User", "", ini, sizeof ini, P("rimb4.ini").c_str());
  Check(std::string(ini) == user, std::string("rimb4.ini StartUp User is the user name: ") + ini);

  Check(h.Run("SetRepositoryPath", {"D:\\Repos\\Main"}) == 1, "SetRepositoryPath answers 1");
  h.Name("GetRepositoryPath");
  auto& repo = h.Text("");
  Check(h.Execute() == 1 && Host::Answer(repo) == "D:\\Repos\\Main", "the repository path comes back");

  // An empty first argument selects the default log file.
  Check(h.Run("AppendLineToLog", {"", "first line"}) == 1, "AppendLineToLog answers 1");
  Check(ReadFileText(P("log.txt")) == "first line\r\n", "the default log is log.txt in the module folder");
}

void TestNames() {
  Host h;
  h.Name("GetTempFileName");
  auto& temp = h.Text("");
  Check(h.Execute() == 1, "GetTempFileName answers 1");
  std::string t = Host::Answer(temp);
  // A name is accepted when it contains "\o", ends in ".o" and names no existing file.
  Check(Contains(t, "\\o") && t.size() > 2 && t.substr(t.size() - 2) == ".o" && !IsFile(t),
        "a free temporary name: " + t);

  MakeDir("Long Folder Name");
  std::string wanted = P("Long Folder Name\\a new file.txt");
  char short_folder[MAX_PATH] = {};
  // The input folder has a trailing backslash, so the short form keeps it. The file does not
  // exist, so its long name is expected to stay as given.
  GetShortPathNameA(P("Long Folder Name\\").c_str(), short_folder, MAX_PATH);
  h.Name("ShortFileName");
  h.Text(wanted);
  auto& out = h.Text("");
  Check(h.Execute() == 1, "ShortFileName answers 1");
  Check(Host::Answer(out) == std::string(short_folder) + "a new file.txt",
        "short folder and the long name of a new file: " + Host::Answer(out));
}

void TestFileCommands() {
  Host h;
  Check(h.Run("mkdir", {P("made")}) == 0, "mkdir creates");
  Check(h.Run("mkdir", {P("made")}) == -1, "mkdir of an existing folder leaves -1");
  Check(h.Run("DirectoryExists", {P("made")}) == 1, "DirectoryExists");
  Check(h.Run("StringToFile", {"some text", P("made\\s.txt")}) == 1, "StringToFile answers 1");
  Check(ReadFileText(P("made\\s.txt")) == "some text", "StringToFile writes the text without terminator");
  Check(h.Run("FileExists", {P("made\\s.txt")}) == 1 && h.Run("FileExists", {P("made")}) == 0, "FileExists");
  Check(h.Run("CopyFile", {P("made\\s.txt"), P("made\\c.txt")}) == 1, "CopyFile");
  Check(h.Run("RenameFile", {P("made\\c.txt"), P("made\\s.txt")}) == 1 && !IsFile(P("made\\c.txt")),
        "RenameFile replaces the existing target");
  Check(h.Run("RenameFolder", {P("made"), "renamed"}) == 1 && IsDir(P("renamed")), "RenameFolder");

  h.Name("GetFileNameList");
  h.Text(P("renamed"));
  auto& list = h.Text("");
  // "100" leaves room for "s.txt\t". "5" is below those six characters, so the call gives 0 and an
  // empty answer.
  h.Text("100");
  int32_t r = h.Execute();
  Check(r == 1 && Host::Answer(list) == "s.txt\t", "GetFileNameList lists the file: " + Host::Answer(list));
  h.Name("GetFileNameList");
  h.Text(P("renamed"));
  auto& cut = h.Text("");
  h.Text("5");
  Check(h.Execute() == 0 && Host::Answer(cut).empty(), "GetFileNameList cut to the given size leaves 0");
}

void TestDeletes() {
  Host h;
  MakeDir("trash");
  MakeDir("trash\\inner");
  WriteFileText("trash\\inner\\f.txt", "x");
  Check(h.Run("DeleteFile", {P("trash")}) == 0, "DeleteFile to the Recycle Bin answers 0");
  Check(!IsDir(P("trash")), "the recycled folder is gone");
  MakeDir("Repo");
  MakeDir("Repo\\CONTENTS");
  WriteFileText("Repo\\CONTENTS\\trepos.ini", "[x]");
  // The name is spelled in upper case for a file written in lower case.
  Check(h.Run("DeleteFile", {P("Repo\\CONTENTS\\TREPOS.INI")}) == 0, "permanent delete of the repository list");
  Check(!IsFile(P("Repo\\CONTENTS\\trepos.ini")), "the repository list is gone");
  MakeDir("model");
  WriteFileText("model\\a.btr", "x");
  Check(h.Run("RemoveModelFolder", {P("model")}) == 1 && !IsDir(P("model")), "RemoveModelFolder");

  Expect("TALVO Modeler", IDOK);
  Check(h.Run("ClearModelFolder", {P("missing")}) == 0, "ClearModelFolder of a missing folder leaves 0");
  auto seen = TakeSeen();
  Check(seen.size() == 1 && Contains(seen[0].texts, "cannot be deleted:"), "the delete warning");

  MakeDir("full");
  WriteFileText("full\\a.txt", "x");
  Expect("Warning", IDNO);
  Check(h.Run("ClearFolder", {P("full")}) == 0 && IsFile(P("full\\a.txt")), "No keeps the folder");
  Expect("Warning", IDYES);
  // The second Execute sends no new name or argument; the check expects ClearFolder to run again,
  // now answered Yes.
  Check(h.Execute() == 1 && IsDir(P("full")) && !IsFile(P("full\\a.txt")), "Yes clears the folder");
  seen = TakeSeen();
  Check(seen.size() == 2 && Contains(seen[0].texts, "Folder " + P("full") + " not empty. Clear it?"),
        "the clearing question");
}

// Works out the DOS time the way the platform port does; 0 means the attributes could not be read.
uint32_t DosTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return 0;
  FILETIME local;
  WORD d = 0, t = 0;
  FileTimeToLocalFileTime(&a.ftLastWriteTime, &local);
  FileTimeToDosDateTime(&local, &d, &t);
  return (static_cast<uint32_t>(d) << 16) | t;
}

void TestCopies() {
  Host h;
  for (const char* d : {"src", "src\\EIF", "src\\A", "src\\A\\A1", "src\\B"}) MakeDir(d);
  WriteFileText("src\\model.btr", "model");
  WriteFileText("src\\lock.lck", "lock");
  WriteFileText("src\\A\\A1\\deep.txt", "deep");
  // An old last-write time that the copy must keep.
  HANDLE f = CreateFileA(P("src\\model.btr").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME old_local, old_utc;
  // DOS date: year offset 21 in bits 9–15, month 5, day 17, that is 17 May 2001. DOS time: 10:20
  // with a seconds field of 15, that is 30 s, since DOS counts in 2-second steps.
  DosDateTimeToFileTime(static_cast<WORD>(((2001 - 1980) << 9) | (5 << 5) | 17), static_cast<WORD>((10 << 11) | (20 << 5) | 15),
                        &old_local);
  LocalFileTimeToFileTime(&old_local, &old_utc);
  SetFileTime(f, nullptr, nullptr, &old_utc);
  CloseHandle(f);

  Check(h.Run("RestoreModelFromBackupCopy", {P("src"), P("restored")}) == 1, "restore answers 1");
  Check(IsFile(P("restored\\model.btr")) && !IsFile(P("restored\\lock.lck")), "restore leaves lock files behind");
  Check(DosTime(P("restored\\model.btr")) == DosTime(P("src\\model.btr")), "restore keeps the last-write time");
  Check(!IsDir(P("restored\\EIF")) && IsFile(P("restored\\A\\A1\\deep.txt")), "restore skips EIF, copies the rest");

  // A read-only source: the system's copy takes its attributes along, ours is a plain file
  // with the source's time, and a second copy replaces it.
  WriteFileText("src\\readonly.txt", "read-only");
  SetFileAttributesA(P("src\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  Check(h.Run("CopyFolder", {P("src"), P("plain")}) == 1 && h.Run("CopyFolder", {P("src"), P("plain")}) == 1,
        "CopyFolder of a read-only file answers 1, twice");
  DWORD attributes = GetFileAttributesA(P("plain\\readonly.txt").c_str());
  Check(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY), "the copy is not read-only");
  Check(DosTime(P("plain\\readonly.txt")) == DosTime(P("src\\readonly.txt")), "the copy keeps the last-write time");
  // The read-only flag is cleared so later copies of src are not hindered.
  SetFileAttributesA(P("src\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);

  // A last-write time between two DOS steps (1.7 s past one): the copy gets that step, exactly.
  WriteFileText("src\\between.txt", "between");
  ULARGE_INTEGER step;
  step.LowPart = old_utc.dwLowDateTime;
  step.HighPart = old_utc.dwHighDateTime;
  ULARGE_INTEGER later = step;
  // 17,000,000 × 100 ns is 1.7 s, so the source reads 10:20:31.7. The 2-second DOS step below it
  // is exactly old_utc again.
  later.QuadPart += 17000000;  // 100 ns units
  FILETIME between = {later.LowPart, later.HighPart};
  f = CreateFileA(P("src\\between.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(f, nullptr, nullptr, &between);
  CloseHandle(f);
  Check(h.Run("CopyFolder", {P("src"), P("stepped")}) == 1, "CopyFolder answers 1");
  WIN32_FILE_ATTRIBUTE_DATA stepped;
  Check(GetFileAttributesExA(P("stepped\\between.txt").c_str(), GetFileExInfoStandard, &stepped) &&
            stepped.ftLastWriteTime.dwLowDateTime == step.LowPart && stepped.ftLastWriteTime.dwHighDateTime == step.HighPart &&
            !(stepped.dwFileAttributes & FILE_ATTRIBUTE_READONLY),
        "the copy's last-write time is the DOS step below the source's");

  Expect("TALVO Modeler", IDOK);
  // "SRC" differs from "src" only in case, so on a case-insensitive file system the target is the
  // source itself.
  Check(h.Run("CopyFolder", {P("src"), P("SRC")}) == 0, "CopyFolder onto itself leaves 0");
  auto seen = TakeSeen();
  Check(seen.size() == 1 && Contains(seen[0].texts, "onto itself."), "the onto-itself message");

  // Choosing "Yes to All" in the first decision form must cover every later sub-folder, so exactly
  // one form is expected.
  Expect("TALVO Modeler", IDOK, "Yes to All");
  Check(h.Run("CopyModelSubFolders", {P("src"), P("subs")}) == 1, "CopyModelSubFolders answers 1");
  seen = TakeSeen();
  Check(seen.size() == 1 && Contains(seen[0].texts, "Create copy of sub-folder \"") &&
            Contains(seen[0].texts, "Decision|") && Contains(seen[0].texts, "No to All|"),
        "one decision form, then Yes to All holds: " + (seen.empty() ? std::string() : seen[0].texts));
  Check(IsDir(P("subs\\A\\A1")) && IsDir(P("subs\\B")) && !IsDir(P("subs\\EIF")) && !IsFile(P("subs\\model.btr")),
        "sub-folders copied without EIF and without the top files");
}

void TestMessageForm() {
  Host h;
  // The choices are separated by a tab and then a space.
  const std::string choices = "Yes\t No\t Yes to All\t No to All";
  struct Case {
    std::string choices;
    std::string choose;
    int command;
    int32_t reply;
  } cases[] = {
      {choices, "Yes to All", IDOK, 3},
      {choices, "No", IDCANCEL, 0},
      {choices, "No", 0, 0},  // the close button
      {"", "Modify Name", IDOK, 5},
      {choices, "", IDOK, 1},
  };
  // Each case queues one reply and passes an empty first argument, the log path, the question and
  // the choices.
  for (const auto& c : cases) {
    Expect("TALVO Modeler", c.command, c.choose);
    int32_t r = h.Run("MessageForm", {"", P("form.log"), "Which one?", c.choices});
    Check(r == c.reply, "MessageForm reply " + std::to_string(r) + " for '" + c.choose + "'");
    auto seen = TakeSeen();
    Check(seen.size() == 1 && Contains(seen[0].texts, "Which one?|"), "the question is shown");
    if (c.choices.empty() && !seen.empty()) {
      Check(Contains(seen[0].texts, "Ignore|Ignore All|Overwrite|Overwrite All|Modify Name|Modify All Names|"),
            "no choices keep the designed items");
    }
  }
  std::string log = ReadFileText(P("form.log"));
  // rfind(..., 0) == 0 is a starts-with test. The log's first entry comes from the first case,
  // whose reply is 3.
  Check(log.rfind("Which one?\r\n" + choices + "\r\nReply: 3\r\n", 0) == 0, "the form logs question, choices, reply");
}

void TestShellAndFolderSave() {
  Host h;
  Expect("TALVO Modeler", IDOK);
  h.Name("ShellExecute");
  h.Value(0);
  h.Text("nothing_here.qqq");
  h.Text("");
  int32_t r = h.Execute();
  auto seen = TakeSeen();
  // Values of 31 or less are taken as the shell's error codes.
  Check(r <= 31, "ShellExecute of a target without a program leaves the shell's value " + std::to_string(r));
  Check(seen.size() == 1 && Contains(seen[0].texts, "Opener not found for \"") &&
            Contains(seen[0].texts, "nothing_here.qqq\"."),
        "the opener message");

  // The folder dialog is cancelled; the folder made for it goes again.
  Expect("Save model", IDCANCEL);
  h.Name("SelectFolderSave");
  h.Value(0);
  h.Text("Save model");
  // The initial folder does not exist yet and ends in a separator. The checks expect it created
  // for the dialog and removed again on cancel.
  auto& answer = h.Text(P("NewSave\\"));
  Check(h.Execute() == 0, "SelectFolderSave cancelled leaves 0");
  Check(!IsDir(P("NewSave")), "a created initial folder goes when the user does not keep it");
  Check(Host::Answer(answer) == P("NewSave\\"), "the answer buffer is left alone");
  TakeSeen();
}

void TestDialogs() {
  Host h;
  // The folder for saving, accepted as it opens: the initial folder, made for the dialog, stays.
  Expect("Save model here", IDOK);
  h.Name("SelectFolderSave");
  h.Value(0);
  h.Text("Save model here");
  // On OK the answer is expected without the trailing separator.
  auto& save_folder = h.Text(P("SaveHere\\"));
  int32_t r = h.Execute();
  auto seen = TakeSeen();
  Check(seen.size() == 1, "the folder browser shows its title");
  Check(r == 1 && Host::Answer(save_folder) == P("SaveHere") && IsDir(P("SaveHere")),
        "SelectFolderSave answers the initial folder and keeps it: " + std::to_string(r) + " " +
            Host::Answer(save_folder));

  MakeDir("eif");
  WriteFileText("eif\\tree.eif", "x");
  // The watcher selects the eif folder in the browser and waits for OK to be enabled before
  // pressing it.
  Expect("Import from EI Format", IDOK, "", "", true, P("eif"));
  h.Name("SelectFolderOpen");
  h.Value(0);
  h.Text("Import from EI Format");
  auto& open_folder = h.Text(P("eif"));
  h.Text("tree.eif");
  r = h.Execute();
  TakeSeen();
  Check(r == 1 && SameText(Host::Answer(open_folder), P("eif")),
        "SelectFolderOpen answers the folder without trailing backslash: " + std::to_string(r) + " " +
            Host::Answer(open_folder));

  WriteFileText("pick.mdl", "m");
  Expect("Open model", IDCANCEL);
  h.Name("OpenDialog");
  h.Value(0);
  h.Text("Open model");
  h.Text("Models (*.mdl)|*.mdl|All files (*.*)|*.*");
  auto& open_file = h.Text(P("start.mdl"));
  Check(h.Execute() == 0 && Host::Answer(open_file) == P("start.mdl"), "OpenDialog cancelled leaves 0 and the buffer");
  // The second Execute sends no new name or arguments; the check expects the picked file in the
  // same open_file buffer.
  Expect("Open model", IDOK, "", P("pick.mdl"));
  r = h.Execute();
  TakeSeen();
  Check(r == 1 && SameText(Host::Answer(open_file), P("pick.mdl")),
        "OpenDialog answers the chosen file: " + std::to_string(r) + " " + Host::Answer(open_file));

  Expect("Save as", IDOK, "", P("saved.rtf"));
  h.Name("SaveDialog");
  h.Value(0);
  h.Text("Save as");
  h.Text("RTF (*.rtf)|*.rtf");
  h.Text("rtf");
  auto& save_file = h.Text(P("proposed.rtf"));
  r = h.Execute();
  TakeSeen();
  Check(r == 1 && SameText(Host::Answer(save_file), P("saved.rtf")),
        "SaveDialog answers the chosen name: " + std::to_string(r) + " " + Host::Answer(save_file));

  Expect("Pick a picture", IDCANCEL);
  h.Name("PictureDialog");
  h.Value(0);
  h.Text("Pick a picture");
  h.Text(g_dir);
  auto& picture = h.Text("untouched");
  Check(h.Execute() == 0 && Host::Answer(picture) == "untouched", "PictureDialog cancelled leaves 0 and the buffer");
  TakeSeen();
}

// The spellings of the drive root, of the Windows folder and of the profile, given to
// DeleteFile and ClearFolder with every question answered Yes: each is refused with the
// command's box and answer. Runs only from drive C of a prefix
// without drive Z: (run_guard_test.sh), which then checks that drive C is whole.
void TestGuards() {
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, cwd);
  // Runs only when the current folder is on drive C and no drive Z exists, which bounds what a
  // wrong delete could reach.
  bool safe = (cwd[0] == 'C' || cwd[0] == 'c') && cwd[1] == ':' && GetDriveTypeA("Z:\\") == DRIVE_NO_ROOT_DIR;
  Check(safe, std::string("running on drive C without drive Z: (current folder ") + cwd + ")");
  if (!safe) return;
  char profile[MAX_PATH] = {};
  GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
  const std::string p = profile;
  // The table of every spelling runs natively; here the main ones meet the real system.
  const std::vector<std::string> spellings = {
      "C:\\\\", "C:", "C:.", "C:\\.", "C:/.", "C:\\x\\..", "\\", "\\\\?\\C:\\",
      "C:\\windows\\", "c:\\WINDOWS.", "C:\\windows\\system32\\..", "\\\\?\\C:\\windows", p + "\\"};
  // refused is the answer each command must give for every spelling, and box is a text its message
  // box must show.
  struct Command {
    const char* name;
    int32_t refused;
    const char* box;
  } commands[] = {
      {"DeleteFile", 1, "cannot be deleted:"},
      {"ClearFolder", 0, "Select another folder. Will not try clearing of"},
  };
  // Every other window is answered Yes, so the refusals must come from the commands' own checks
  // and not from a cancelled question.
  g_yes_to_everything = true;
  Host h;
  for (const auto& c : commands) {
    for (const auto& s : spellings) {
      Expect("TALVO Modeler", IDOK);
      int32_t r = h.Run(c.name, {s});
      auto seen = TakeSeen();
      Check(r == c.refused && seen.size() == 1 && Contains(seen[0].texts, c.box),
            std::string(c.name) + " " + s + " refused (answer " + std::to_string(r) + ")");
    }
  }
  g_yes_to_everything = false;
}

}  // namespace

int main(int argc, char** argv) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  char long_exe[MAX_PATH];
  // Falls back to the path as returned when the long form cannot be had, then cuts it at the last
  // backslash.
  if (GetLongPathNameA(exe, long_exe, MAX_PATH) == 0) lstrcpyA(long_exe, exe);
  g_dir = long_exe;
  g_dir.resize(g_dir.rfind('\\'));

  // LOAD_WITH_ALTERED_SEARCH_PATH searches the library's own folder first for its dependencies,
  // which is how utilx32.dll beside it is found.
  HMODULE lib = LoadLibraryExA((g_dir + "\\hostsvc32.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!lib) {
    std::printf("FAIL cannot load hostsvc32.dll (error %lu)\n", GetLastError());
    return 1;
  }
  // The cast goes through void* to turn the FARPROC into the function pointer type.
  g_function32 = reinterpret_cast<Function32Fn>(reinterpret_cast<void*>(GetProcAddress(lib, "Function32")));
  Check(g_function32 != nullptr, "Function32 is exported by its plain name");
  Check(GetModuleHandleA("utilx32.dll") != nullptr, "utilx32.dll came with it");
  if (!g_function32) return 1;

  // The watcher starts before any call, because a call blocks until the dialog it raises is
  // answered.
  HANDLE watcher = CreateThread(nullptr, 0, Watcher, nullptr, 0, nullptr);
  // The "guard" argument runs only TestGuards.
  if (argc > 1 && std::strcmp(argv[1], "guard") == 0) {
    TestGuards();
    g_stop = true;
    WaitForSingleObject(watcher, 5000);
    std::printf("%d failure(s)\n", g_failures);
    return g_failures == 0 ? 0 : 1;
  }
  TestCallingConvention();
  TestDispatcher();
  TestStartUpAndModuleFolder();
  TestNames();
  TestFileCommands();
  TestDeletes();
  TestCopies();
  TestMessageForm();
  TestShellAndFolderSave();
  TestDialogs();
  // The watcher is given up to 5 s to see the stop flag and end.
  g_stop = true;
  WaitForSingleObject(watcher, 5000);
  CloseHandle(watcher);
  std::printf("%d failure(s)\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
