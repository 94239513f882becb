// Loads utilx32.dll as the host does, calls its exports and drives the dialogs they show
// through their real controls. Usage: utilx32_wine_test.exe PATH\utilx32.dll [GROUP...]
#include <windows.h>
#include <shellapi.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "common/text.h"
#include "utilx32/wine_test/dialog_driver.h"

using namespace utilx32_test;

namespace {

// Signatures of the DLL's exports as this test calls them: ANSI strings in, a BOOL answer out.
typedef BOOL(WINAPI* GetWordFn)(LPCSTR, WORD*);
typedef BOOL(WINAPI* GetTextFn)(LPCSTR, LPSTR);
typedef BOOL(WINAPI* SetWordFn)(LPCSTR, DWORD);
typedef BOOL(WINAPI* SetTextFn)(LPCSTR, LPCSTR);
typedef BOOL(WINAPI* FolderFn)(HWND, LPCSTR, LPCSTR, LPSTR);
typedef BOOL(WINAPI* ValidatedFolderFn)(HWND, LPCSTR, LPCSTR, LPSTR, LPCSTR);
typedef BOOL(WINAPI* PictureFn)(HWND, LPCSTR, LPCSTR, LPSTR);
typedef BOOL(WINAPI* OpenFn)(HWND, LPCSTR, LPCSTR, LPCSTR, LPSTR);
typedef BOOL(WINAPI* SaveFn)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPSTR);
typedef BOOL(WINAPI* EmptyFolderFn)(HWND, LPCSTR);
typedef BOOL(WINAPI* HtmlFn)(DWORD);

// Loaded once in main and freed at its end; every Export lookup goes through it.
HMODULE g_dll;
std::string g_work;  // scratch folder of this run, with a trailing backslash

// Looks an export up by name. A missing one is counted as a failure and comes back null, so each
// test group returns early when any of its functions is absent.
template <class F>
F Export(const char* name) {
  F f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(g_dll, name)));
  if (!f) {
    std::printf("FAILED: no export %s\n", name);
    ++g_failures;
  }
  return f;
}

std::string WinPath(std::string p) {
  if (!p.empty() && p[0] == '/') p = "Z:" + p;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

void WriteFile(const std::string& path, const std::string& data) {
  // Creates or truncates the file. A failure to open is silent and shows up later as a failed
  // check.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  if (h != INVALID_HANDLE_VALUE) {
    ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    CloseHandle(h);
  }
}

bool IsDir(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// ---------------------------------------------------------------------------------------------
// Registry parameters and the key migration, on this prefix's registry.

const char kParamKey[] = "Software\\Vantorix\\TALVO Modeler 4.1";
const char kToolsKey[] = "Software\\TALVO TOOLS\\TALVO Modeler 4.0.18";

// Reads a DWORD under HKCU. A missing key, a missing value or a value of another type answers def,
// and the default def is a value no check expects, so a stored 0 can be told apart from absence.
DWORD RegNumber(const char* key, const char* name, DWORD def = 0xDEADBEEF) {
  DWORD v = def, size = sizeof v, type = 0;
  HKEY h;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return def;
  if (RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != ERROR_SUCCESS ||
      type != REG_DWORD)
    v = def;
  RegCloseKey(h);
  return v;
}
std::string RegText(const char* key, const char* name) {
  char buf[512] = "<missing>";
  DWORD size = sizeof buf, type = 0;
  HKEY h;
  // A missing key and a missing or non-text value give different markers, so a failed comparison
  // shows which case happened.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS) return "<no key>";
  if (RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    std::strcpy(buf, "<missing>");
  RegCloseKey(h);
  return buf;
}
void RegSet(const char* key, const char* name, const std::string& text) {
  HKEY h;
  RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
  // The size includes the terminating null, as a REG_SZ value needs.
  RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(h);
}
void RegSetNumber(const char* key, const char* name, DWORD v) {
  HKEY h;
  RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
  RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(h);
}

void TestRegistry() {
  std::printf("registry\n");
  auto get_word = Export<GetWordFn>("GetTalvoParameterWord");
  auto get_text = Export<GetTextFn>("GetTalvoParameterPChar");
  auto set_word = Export<SetWordFn>("SetTalvoParameterWord");
  auto set_text = Export<SetTextFn>("SetTalvoParameterPChar");
  if (!get_word || !get_text || !set_word || !set_text) return;
  // Starts with the parameter key, an older-release key and the tools key all deleted, so the
  // migration runs on the first read below.
  RegDeleteTreeA(HKEY_CURRENT_USER, kParamKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Vantorix\\TALVO Modeler 4.0.18");
  RegDeleteTreeA(HKEY_CURRENT_USER, kToolsKey);

  // An installation of the older product only: the first read carries it over.
  RegSet(kToolsKey, "InstallDir", "C:\\Talvo");
  RegSet(kToolsKey, "Repository", "C:\\Repos");
  RegSetNumber(kToolsKey, "InitialRelease", 7);
  char buf[80];
  // Filling with # first shows that the export really wrote a terminated string.
  std::memset(buf, '#', sizeof buf);
  CHECK(get_text("InstallDir", buf) == 1);
  CHECK_EQ_STR(buf, "C:\\Talvo");
  CHECK_EQ_STR(RegText(kParamKey, "Repository"), "C:\\Repos");
  CHECK(RegNumber(kParamKey, "InitialRelease") == 7);
  CHECK(RegNumber(kParamKey, "Release") == 0);
  CHECK(RegNumber(kParamKey, "Update") == 0);
  CHECK(RegNumber(kParamKey, "Complete") == 1);
  CHECK(RegNumber(kParamKey, "MigrationCompleted") == 1);
  // The source is changed after the migration; the copy must keep the first value, which shows the
  // carry-over runs only once.
  RegSet(kToolsKey, "InstallDir", "D:\\Changed");
  WORD w = 0xFFFF;
  CHECK(get_word("Complete", &w) == 1 && w == 1);
  CHECK_EQ_STR(RegText(kParamKey, "InstallDir"), "C:\\Talvo");

  // Numbers keep 16 bits; texts come back cut to 64 characters; empty texts answer 0.
  CHECK(set_word("Big", 70000) == 1);
  // 70000 does not fit in 16 bits; 70000 - 65536 = 4464 is what is stored.
  CHECK(RegNumber(kParamKey, "Big") == 4464);
  RegSetNumber(kParamKey, "Stored", 70000);
  w = 0;
  // A full DWORD stored outside the export is cut to 16 bits the same way when read.
  CHECK(get_word("Stored", &w) == 1 && w == 4464);
  w = 0x1234;
  // A missing value still answers 1 but sets the word to 0.
  CHECK(get_word("NoSuchValue", &w) == 1 && w == 0);
  CHECK(set_text("Long", std::string(80, 'x').c_str()) == 1);
  std::memset(buf, '#', sizeof buf);
  CHECK(get_text("Long", buf) == 1);
  CHECK_EQ_STR(std::string(buf), std::string(64, 'x'));
  // The 64 characters fill indexes 0 to 63 and the terminator sits at 64, so a # still at 65 shows
  // nothing more was written.
  CHECK(buf[65] == '#');
  set_text("Empty", "");
  std::strcpy(buf, "untouched");
  CHECK(get_text("Empty", buf) == 0);
  CHECK(get_text("Missing", buf) == 0);
  CHECK(get_text("Big", buf) == 0);  // a number is no text
  // None of the three failing reads may change the buffer.
  CHECK_EQ_STR(buf, "untouched");
  w = 0x1234;
  CHECK(get_word("Long", &w) == 1 && w == 0);  // a text is no number

  // Removes both keys so later runs start again from nothing.
  RegDeleteTreeA(HKEY_CURRENT_USER, kParamKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, kToolsKey);
}

// ---------------------------------------------------------------------------------------------
// Folder browser.

const char kBrowseClass[] = "SysTreeView32";

bool OkEnabled(HWND dlg) { return IsWindowEnabled(GetDlgItem(dlg, IDOK)) != FALSE; }
// The tree item showing `name`, searched among the items that are expanded.
HTREEITEM FindTreeItem(HWND tree, HTREEITEM item, const std::string& name) {
  // Walks the siblings through TVGN_NEXT and goes down only into expanded items, so collapsed
  // subtrees are never searched; the first item whose text equals name wins.
  for (; item; item = reinterpret_cast<HTREEITEM>(
                   SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
    char text[MAX_PATH] = "";
    TVITEMA tv = {};
    tv.mask = TVIF_TEXT | TVIF_STATE;
    tv.stateMask = TVIS_EXPANDED;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = sizeof text;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
    if (name == text) return item;
    if (tv.state & TVIS_EXPANDED) {
      HTREEITEM child = reinterpret_cast<HTREEITEM>(
          SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
      if (HTREEITEM found = FindTreeItem(tree, child, name)) return found;
    }
  }
  return nullptr;
}

// Selects a folder as a click in the tree does (the folders of a test are siblings, so the
// tree shows them once it shows one); the status line shows it once the dialog has told the
// library.
void SelectPath(HWND dlg, const std::string& path) {
  HWND tree = FindChild(dlg, "SysTreeView32", "");
  // The tree shows only the last path component. Without a backslash, rfind gives npos and npos +
  // 1 is 0, so the whole string is used.
  std::string name = path.substr(path.rfind('\\') + 1);
  HTREEITEM root = tree ? reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)) : nullptr;
  HTREEITEM item = FindTreeItem(tree, root, name);
  if (item) {
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  } else {
    // When the item is not among the expanded items, the browser's own selection message selects
    // the path instead.
    SendMessageA(dlg, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
  }
  // Only a note, not a failure; the caller's checks of the OK button decide.
  if (!WaitFor([&] { return ShowsText(dlg, path); })) std::printf("note: status line does not show %s\n", path.c_str());
  // Gives the dialog time to finish handling the selection before the caller checks the OK button.
  Sleep(150);
}

DWORD WINAPI BrowseFromMultiThreadedApartment(LPVOID p) {
  // Runs one SelectFolderEx call on a thread in the multi-threaded apartment and returns its BOOL
  // as the thread's exit code.
  auto* args = static_cast<std::pair<FolderFn, char*>*>(p);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  BOOL r = args->first(nullptr, "Never shown", "C:\\", args->second);
  CoUninitialize();
  return static_cast<DWORD>(r);
}

void TestFolderBrowser() {
  std::printf("folder browser\n");
  auto select = Export<FolderFn>("SelectFolderEx");
  auto select_or_create = Export<FolderFn>("SelectOrCreateFolderEx");
  auto validated = Export<ValidatedFolderFn>("SelectValidatedFolderEx");
  if (!select || !select_or_create || !validated) return;
  // Repo holds CONTENTS\trepos.ini, Plain is empty and Eif holds tree.eif; the OK-state checks
  // below depend on which folder holds which file.
  std::string repo = g_work + "Repo", plain = g_work + "Plain", eif = g_work + "Eif";
  CreateDirectoryA(repo.c_str(), nullptr);
  CreateDirectoryA((repo + "\\CONTENTS").c_str(), nullptr);
  WriteFile(repo + "\\CONTENTS\\trepos.ini", "[Repositories]\r\n");
  CreateDirectoryA(plain.c_str(), nullptr);
  CreateDirectoryA(eif.c_str(), nullptr);
  WriteFile(eif + "\\tree.eif", "");

  // "Open repository" brings its list: OK only on a repository folder.
  char answer[300];
  // The # fill makes answer[256] show that nothing was written past the first 256 bytes.
  std::memset(answer, '#', sizeof answer);
  BOOL rc = -1;
  WithDialog(
      "Open repository",
      [&](HWND dlg) {
        CHECK(FindChild(dlg, kBrowseClass, "") != nullptr);
        CHECK(!OkEnabled(dlg));
        CHECK(ShowsText(dlg, plain));  // the status line shows the path
        SelectPath(dlg, repo);
        // Selecting the repository folder enables OK, and selecting the plain folder disables it
        // again.
        CHECK(OkEnabled(dlg));
        CHECK(ShowsText(dlg, repo));
        SelectPath(dlg, plain);
        CHECK(!OkEnabled(dlg));
        SelectPath(dlg, repo);
        PressButton(dlg, IDOK);
      },
      [&] { rc = select(nullptr, "Open repository", plain.c_str(), answer); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, repo);
  CHECK(answer[256] == '#');

  // The same title in other letters has no list.
  WithDialog(
      "open repository",
      [&](HWND dlg) {
        // OK is enabled on the empty Plain folder, which shows the repository rule is not applied
        // to this spelling of the title.
        CHECK(OkEnabled(dlg));
        PressButton(dlg, IDOK);
      },
      [&] { rc = select(nullptr, "open repository", plain.c_str(), answer); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, plain);

  // A required entry decides whatever the title.
  WithDialog(
      "Open repository",
      [&](HWND dlg) {
        CHECK(OkEnabled(dlg));
        SelectPath(dlg, repo);
        // Repo has no tree.eif, so OK turns off even though it is a repository folder.
        CHECK(!OkEnabled(dlg));
        SelectPath(dlg, eif);
        CHECK(OkEnabled(dlg));
        PressButton(dlg, IDOK);
      },
      [&] { rc = validated(nullptr, "Open repository", eif.c_str(), answer, "tree.eif"); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, eif);

  // Cancel answers 0 and leaves the buffer alone.
  std::strcpy(answer, "untouched");
  WithDialog(
      "Pick a folder", [&](HWND dlg) { PressButton(dlg, IDCANCEL); },
      [&] { rc = validated(nullptr, "Pick a folder", plain.c_str(), answer, ""); });
  CHECK(rc == 0);
  CHECK_EQ_STR(answer, "untouched");

  // Create mode: OK starts disabled; OK before any selection by the user answers the initial
  // folder as given; after a selection, the selected folder.
  std::string initial_text = g_work + "Plain\\";
  WithDialog(
      "Export to",
      [&](HWND dlg) {
        CHECK(!OkEnabled(dlg));
        PressButton(dlg, IDOK);
      },
      [&] { rc = select_or_create(nullptr, "Export to", initial_text.c_str(), answer); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, initial_text);
  WithDialog(
      "Export to",
      [&](HWND dlg) {
        // After the user selects a folder, the answer is the selected folder without a trailing
        // backslash.
        SelectPath(dlg, eif);
        PressButton(dlg, IDOK);
      },
      [&] { rc = select_or_create(nullptr, "Export to", initial_text.c_str(), answer); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, eif);

  // A thread in the multi-threaded apartment gets no dialog and the answer 0.
  std::strcpy(answer, "untouched");
  DWORD mta_rc = 99;
  // Static, so the pointers handed to the thread stay valid even if the thread outlives this
  // function after both waits time out.
  static std::pair<FolderFn, char*> args;
  args = {select, answer};
  HANDLE t = CreateThread(nullptr, 0, BrowseFromMultiThreadedApartment, &args, 0, nullptr);
  // A thread still running after five seconds means a dialog opened; the dialog is found by its
  // title and cancelled so the thread can end.
  if (WaitForSingleObject(t, 5000) != WAIT_OBJECT_0) {
    std::printf("FAILED: a dialog opened on a multi-threaded thread\n");
    ++g_failures;
    HWND stray = WaitForDialog("Never shown", 1000);
    if (stray) PostMessageA(stray, WM_COMMAND, IDCANCEL, 0);
    WaitForSingleObject(t, 5000);
  }
  // The thread's exit code carries the export's BOOL answer.
  GetExitCodeThread(t, &mta_rc);
  CloseHandle(t);
  CHECK(mta_rc == 0);
  CHECK_EQ_STR(answer, "untouched");
}

// ---------------------------------------------------------------------------------------------
// Open, save and picture dialogs.

std::string ReadFile(const std::string& path) {
  // Reads the whole file in 4 KB chunks; a file that cannot be opened reads as a marker text.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string data;
  char buf[4096];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got) data.append(buf, got);
  CloseHandle(h);
  return data;
}

// A message box owned by `owner` (or by nobody when null) that shows `text`.
HWND WaitForBox(HWND owner, const std::string& text, DWORD timeout_ms = 10000) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        // Walks every top-level window in z-order. With a null owner any owner matches, and an
        // empty text matches any box.
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
          DWORD pid = 0;
          GetWindowThreadProcessId(w, &pid);
          if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || ClassName(w) != "#32770") continue;
          if (owner && GetWindow(w, GW_OWNER) != owner) continue;
          if (text.empty() || ShowsText(w, text)) {
            found = w;
            return true;
          }
        }
        return false;
      },
      timeout_ms);
  return found;
}

// The file name field of the explorer-style dialog.
void SetFileName(HWND dlg, const std::string& name) {
  // Uses the combo box of the explorer-style dialog, or the plain edit field when there is none.
  HWND field = GetDlgItem(dlg, cmb13);
  if (!field) field = GetDlgItem(dlg, edt1);
  SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
}
std::string FileNameField(HWND dlg) {
  HWND field = GetDlgItem(dlg, cmb13);
  if (!field) field = GetDlgItem(dlg, edt1);
  return WindowText(field);
}

// Written as-is to Pics\small.gif for the picture dialog's preview checks.
const unsigned char kSmallGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x03, 0x00, 0xf2, 0x06, 0x00, 0x00, 0x00, 0x00, 0xff,
    0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0xff, 0x00, 0x00, 0x00, 0xff, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff,
    0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x04,
    0x00, 0x03, 0x00, 0x00, 0x03, 0x08, 0x18, 0x42, 0x06, 0x4a, 0x63, 0x94, 0x92, 0x00, 0x00, 0x3b};

// A 24-bit bitmap of w x h pixels.
std::string MakeBmp(int w, int h) {
  // Each row is padded to a multiple of 4 bytes: width 8 gives 27 & ~3 = 24 bytes, width 5 gives
  // 18 & ~3 = 16.
  int row = (w * 3 + 3) & ~3;
  std::string px(static_cast<size_t>(row) * h, '\x80');
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  // The BM signature, read as a little-endian WORD.
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = static_cast<DWORD>(fh.bfOffBits + px.size());
  ih.biSize = sizeof ih;
  ih.biWidth = w;
  // A positive height means the rows are stored bottom-up.
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  return std::string(reinterpret_cast<char*>(&fh), sizeof fh) + std::string(reinterpret_cast<char*>(&ih), sizeof ih) +
         px;
}

// A placeable metafile of one rectangle whose box is 1440 x 720 units at 1440 per inch.
std::string MakePlaceableWmf() {
  HDC dc = CreateMetaFileA(nullptr);
  Rectangle(dc, 0, 0, 1440, 720);
  HMETAFILE mf = CloseMetaFile(dc);
  // The first call gets the size and the second fills the buffer.
  UINT n = GetMetaFileBitsEx(mf, 0, nullptr);
  std::string bits(n, '\0');
  GetMetaFileBitsEx(mf, n, &bits[0]);
  DeleteMetaFile(mf);
  // Placeable header: the key in the first two words, handle 0, a box from 0,0 to 1440,720, and
  // 1440 units per inch. That box is 1 by 0.5 inch, so at 96 pixels per inch it is 96 x 48, the
  // size the preview check expects.
  WORD head[11] = {0xCDD7, 0x9AC6, 0, 0, 0, 1440, 720, 1440, 0, 0, 0};
  // The last word is the XOR of the first ten words, as the placeable header requires.
  for (int i = 0; i < 10; ++i) head[10] ^= head[i];
  return std::string(reinterpret_cast<char*>(head), sizeof head) + bits;
}

// The colour of a pixel of the preview box, as the box paints itself.
COLORREF PreviewPixel(HWND dlg, int dx, int dy, int* box_w, int* box_h) {
  HWND box = nullptr;
  // 1102 is the preview box's control ID; if several controls have it, the last one found wins.
  for (HWND w : Descendants(dlg))
    if (GetDlgCtrlID(w) == 1102) box = w;
  if (!box) return CLR_INVALID;
  RECT r;
  GetClientRect(box, &r);
  *box_w = r.right;
  *box_h = r.bottom;
  HDC screen = GetDC(box);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(mem, bmp);
  // PrintWindow makes the box paint into a memory bitmap, so the pixel read does not depend on
  // what covers the box on screen.
  PrintWindow(box, mem, PW_CLIENTONLY);
  COLORREF c = GetPixel(mem, dx, dy);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(box, screen);
  return c;
}

HWND FileListView(HWND dlg) {
  // The file list is a list view inside the shell view of the dialog.
  HWND view = FindChild(dlg, "SHELLDLL_DefView", "");
  return view ? FindChild(view, "SysListView32", "") : nullptr;
}

// Selects the named item of the file list as a click does.
bool SelectListItem(HWND dlg, const std::string& name) {
  HWND list = FileListView(dlg);
  if (!list) return false;
  LVFINDINFOA fi = {};
  fi.flags = LVFI_STRING;
  fi.psz = name.c_str();
  // A start index of -1 searches from the first item.
  int index = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)));
  if (index < 0) {
    // Some shells list names without their extension.
    std::string stem = name.substr(0, name.rfind('.'));
    fi.psz = stem.c_str();
    index = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)));
  }
  if (index < 0) return false;
  LVITEMA item = {};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = 0;
  // Clears selection and focus on every item (-1) first, so only the named item ends up selected.
  SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
  return true;
}

void TestFileDialogs() {
  std::printf("file dialogs\n");
  auto open = Export<OpenFn>("SelectFileDialogEx");
  auto save = Export<SaveFn>("SaveFileDialogEx");
  auto picture = Export<PictureFn>("SelectPictureDialogEx");
  if (!open || !save || !picture) return;
  std::string files = g_work + "Files\\", out = g_work + "Out\\", pics = g_work + "Pics\\";
  CreateDirectoryA(files.c_str(), nullptr);
  CreateDirectoryA(out.c_str(), nullptr);
  CreateDirectoryA(pics.c_str(), nullptr);
  // Files has a model to open, Out has a file the save must replace, and Pics has one picture of
  // each kind the filter lists.
  WriteFile(files + "a.mdl", "model");
  WriteFile(out + "model.rtf", "old");
  WriteFile(pics + "small.gif", std::string(reinterpret_cast<const char*>(kSmallGif), sizeof kSmallGif));
  WriteFile(pics + "wide.bmp", MakeBmp(8, 2));
  WriteFile(pics + "box.wmf", MakePlaceableWmf());

  // Open: the caller's filter; a name that does not exist is refused by the dialog itself.
  char answer[300];
  std::strcpy(answer, "untouched");
  BOOL rc = -1;
  WithDialog(
      "Open model",
      [&](HWND dlg) {
        // cmb1 is the file-type combo box; its first entry is the text of the filter's first pair.
        HWND types = GetDlgItem(dlg, cmb1);
        char first[128] = "";
        SendMessageA(types, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        CHECK_EQ_STR(first, "Models (*.mdl)");
        SetFileName(dlg, "missing.mdl");
        PressButton(dlg, IDOK);
        // The dialog answers the missing name with its own box, owned by the dialog; after closing
        // that box the dialog must still be open.
        HWND box = WaitForBox(dlg, "");
        CHECK(box != nullptr);
        if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
        WaitGone(box);
        CHECK(IsWindowVisible(dlg));
        SetFileName(dlg, "a.mdl");
        PressButton(dlg, IDOK);
      },
      [&] { rc = open(nullptr, "Open model", "Models (*.mdl)|*.mdl|All files|*.*", files.c_str(), answer); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, files + "a.mdl");

  std::strcpy(answer, "untouched");
  WithDialog(
      "Open model", [&](HWND dlg) { PressButton(dlg, IDCANCEL); },
      [&] { rc = open(nullptr, "Open model", "All|*.*", "", answer); });
  CHECK(rc == 0);
  CHECK_EQ_STR(answer, "untouched");

  // Save: the proposed whole path; an existing file is taken without asking; the default
  // extension completes a bare name.
  std::string proposed = out + "model.rtf";
  // The buffer also carries the proposed path into the save dialog.
  std::strcpy(answer, proposed.c_str());
  WithDialog(
      "Save as RTF",
      [&](HWND dlg) {
        std::string shown = FileNameField(dlg);
        // The name field may show only the file name or the whole path, so both are accepted.
        CHECK(shown == "model.rtf" || shown == proposed);
        PressButton(dlg, IDOK);
      },
      [&] { rc = save(nullptr, "Save as RTF", "RTF files (*.rtf)|*.rtf", "rtf", out.c_str(), answer); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, proposed);
  // A short wait for any box; none may still be open once the save has returned.
  CHECK(!WaitForBox(nullptr, "", 300));  // no overwrite question was left open
  WithDialog(
      "Save as RTF",
      [&](HWND dlg) {
        SetFileName(dlg, "report");
        PressButton(dlg, IDOK);
      },
      [&] { rc = save(nullptr, "Save as RTF", "RTF files (*.rtf)|*.rtf", "rtf", out.c_str(), answer); });
  CHECK(rc == 1);
  // The bare name report gets the default extension and the current folder.
  CHECK_EQ_STR(answer, out + "report.rtf");

  // Picture: large icons, the fixed filter, a preview of GIF and BMP pictures.
  std::strcpy(answer, "untouched");
  WithDialog(
      "Choose picture",
      [&](HWND dlg) {
        // The list may switch to icon view only after the dialog has appeared, so this polls.
        CHECK(WaitFor([&] {
          HWND list = FileListView(dlg);
          return list && (GetWindowLongA(list, GWL_STYLE) & LVS_TYPEMASK) == LVS_ICON;
        }));
        char first[128] = "";
        SendMessageA(GetDlgItem(dlg, cmb1), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
        CHECK_EQ_STR(first, "All graphic files (*.BMP,*.GIF,*.WMF)");
        // Before any selection the preview shows (None).
        CHECK(ShowsText(dlg, "(None)"));
        CHECK(SelectListItem(dlg, "small.gif"));
        CHECK(WaitFor([&] { return ShowsText(dlg, "4 x 3"); }));
        Linger();
        {
          // The picture is drawn unscaled in the middle of the box: its corners' colours.
          int bw = 0, bh = 0;
          PreviewPixel(dlg, 0, 0, &bw, &bh);
          // The picture's top-left corner when it is centred: in a 100 x 80 box, x0 = (100-4)/2 =
          // 48 and y0 = (80-3)/2 = 38.
          int x0 = (bw - 4) / 2, y0 = (bh - 3) / 2;
          CHECK(PreviewPixel(dlg, x0, y0, &bw, &bh) == RGB(255, 0, 0));
          CHECK(PreviewPixel(dlg, x0 + 3, y0, &bw, &bh) == RGB(255, 255, 255));
          CHECK(PreviewPixel(dlg, x0 + 1, y0 + 1, &bw, &bh) == RGB(255, 0, 0));
          CHECK(PreviewPixel(dlg, x0 + 2, y0 + 2, &bw, &bh) == RGB(0, 255, 255));
          // The pixel just left of the picture belongs to the box's background.
          CHECK(PreviewPixel(dlg, x0 - 1, y0, &bw, &bh) == RGB(255, 255, 255));
        }
        CHECK(SelectListItem(dlg, "wide.bmp"));
        CHECK(WaitFor([&] { return ShowsText(dlg, "8 x 2"); }));
        CHECK(SelectListItem(dlg, "box.wmf"));
        CHECK(WaitFor([&] { return ShowsText(dlg, "96 x 48"); }));
        Linger();
        // The name in the field decides the answer, whatever the list has selected.
        SetFileName(dlg, "small.gif");
        PressButton(dlg, IDOK);
      },
      [&] { rc = picture(nullptr, "Choose picture", pics.c_str(), answer); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, pics + "small.gif");
}

// ---------------------------------------------------------------------------------------------
// Folder preparation.

void TestCreateEmptyFolder() {
  std::printf("folder preparation\n");
  auto prepare = Export<EmptyFolderFn>("CreateEmptyFolderEx");
  if (!prepare) return;
  std::string site = g_work + "Site";
  CreateDirectoryA(site.c_str(), nullptr);
  CreateDirectoryA((site + "\\dgrs").c_str(), nullptr);
  WriteFile(site + "\\index.html", "x");
  WriteFile(site + "\\dgrs\\d1.html", "x");
  // The folder remains as an empty directory: its files and subfolders are gone.
  CHECK(prepare(nullptr, site.c_str()) == 1);
  CHECK(IsDir(site));
  CHECK(!Exists(site + "\\index.html"));
  CHECK(!Exists(site + "\\dgrs"));

  // NoParent does not exist, so Site cannot be created again. The export reports this in a box
  // whose text starts with this phrase and answers 0, and the box is closed with OK.
  std::string orphan = g_work + "NoParent\\Site";
  BOOL rc = -1;
  WithDialog(
      "Cannot prepare export folder: " + orphan, [&](HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); },
      [&] { rc = prepare(nullptr, orphan.c_str()); });
  CHECK(rc == 0);
  CHECK(!Exists(orphan));
}

// The drive root and the Windows, program and profile folders, in every spelling, are never
// emptied. Runs only from drive C of a prefix without drive Z: (hostsvc32's run_guard_test.sh,
// which then checks that drive C is whole).
void TestGuards() {
  std::printf("folder preparation guards\n");
  auto prepare = Export<EmptyFolderFn>("CreateEmptyFolderEx");
  if (!prepare) return;
  char cwd[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, cwd);
  // The guards run only when the current drive is C and there is no Z: drive; otherwise
  // CHECK(safe) records a failure and nothing is called.
  bool safe = (cwd[0] == 'C' || cwd[0] == 'c') && cwd[1] == ':' && GetDriveTypeA("Z:\\") == DRIVE_NO_ROOT_DIR;
  CHECK(safe);
  if (!safe) return;
  char profile[MAX_PATH] = {};
  GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
  const std::string p = profile;
  // The table of every spelling runs natively; here the main ones meet the real system.
  for (const std::string& s : {std::string("C:\\\\"), std::string("C:"), std::string("C:."), std::string("C:\\."),
                               std::string("C:/."), std::string("C:\\x\\.."), std::string("\\"),
                               std::string("\\\\?\\C:\\"), std::string("C:\\windows\\"), std::string("c:\\WINDOWS."),
                               std::string("C:\\windows\\system32\\.."), std::string("\\\\?\\C:\\windows"), p + "\\"}) {
    BOOL rc = -1;
    WithDialog(
        "Cannot prepare export folder: " + s, [&](HWND box) { PostMessageA(box, WM_COMMAND, IDOK, 0); },
        [&] { rc = prepare(nullptr, s.c_str()); });
    // Prints the spelling, so the log shows which one got through.
    if (rc != 0) std::printf("FAILED: CreateEmptyFolderEx(%s) answered %d\n", s.c_str(), static_cast<int>(rc));
    CHECK(rc == 0);
  }
}

// ---------------------------------------------------------------------------------------------
// HTML export parameters.

const int kFlagIds[7] = {1211, 1212, 1213, 1214, 1215, 1216, 1217};
// The captions are in the same order as kFlagIds, the IDs 1211 to 1217 of the resource header.
const char* const kFlagCaptions[7] = {"Glossary Table", "Stereotype Table", "TAG Table", "Class Catalog",
                                      "Allow Navigation to Data Dictionary",
                                      "Allow Navigation to Task Details Diagram",
                                      "In ORG Diagrams, navigate to ORGs only"};
// The extension edit, IDC_EDIT_EXTENSION.
const int kExtensionEdit = 1221;

void TestHtmlDialog() {
  std::printf("HTML export parameters\n");
  auto show = Export<HtmlFn>("ShowHtmlDialogEx");
  if (!show) return;
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string ini = exe;
  // rimb4.ini sits next to this executable; any earlier copy is kept in memory and written back at
  // the end.
  ini = ini.substr(0, ini.rfind('\\') + 1) + "rimb4.ini";
  bool had = Exists(ini);
  std::string saved = had ? ReadFile(ini) : "";
  DeleteFileA(ini.c_str());

  // No section: every box checked, "html"; Cancel writes nothing.
  BOOL rc = -1;
  WithDialog(
      "Parameters for HTML Export",
      [&](HWND dlg) {
        RECT client;
        GetClientRect(dlg, &client);
        // The client area must be at least 349 x 362.
        CHECK(client.right >= 349 && client.bottom >= 362);
        for (int i = 0; i < 7; ++i) {
          // Captions are compared without their mnemonic marker.
          CHECK_EQ_STR(talvo::StripMnemonic(WindowText(GetDlgItem(dlg, kFlagIds[i]))), kFlagCaptions[i]);
          CHECK(SendMessageA(GetDlgItem(dlg, kFlagIds[i]), BM_GETCHECK, 0, 0) == BST_CHECKED);
        }
        CHECK_EQ_STR(WindowText(GetDlgItem(dlg, kExtensionEdit)), "html");
        CHECK(ShowsText(dlg, "Additionally Export Also: "));
        CHECK(ShowsText(dlg, "File Extension for the generated files (e.g., html):"));
        PressButton(dlg, IDCANCEL);
      },
      [&] { rc = show(0); });
  CHECK(rc == 0);
  CHECK(!Exists(ini));

  // A hand-written 2 shows checked and goes back as 1; an emptied edit is written empty; the
  // folder keys stay as they are.
  WriteFile(ini, "[HTML]\r\nExportGLO=2\r\nNavigTD=0\r\nDGRSFolder=pages\r\nETCFolder=misc\r\n");
  WithDialog(
      "Parameters for HTML Export",
      [&](HWND dlg) {
        CHECK(SendMessageA(GetDlgItem(dlg, kFlagIds[0]), BM_GETCHECK, 0, 0) == BST_CHECKED);
        CHECK(SendMessageA(GetDlgItem(dlg, kFlagIds[5]), BM_GETCHECK, 0, 0) == BST_UNCHECKED);
        // BM_CLICK goes through the button's own click handling, so the box toggles as it would
        // for a user.
        SendMessageA(GetDlgItem(dlg, kFlagIds[1]), BM_CLICK, 0, 0);
        CHECK(SendMessageA(GetDlgItem(dlg, kFlagIds[1]), BM_GETCHECK, 0, 0) == BST_UNCHECKED);
        SendMessageA(GetDlgItem(dlg, kExtensionEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        PressButton(dlg, IDOK);
      },
      [&] { rc = show(0); });
  CHECK(rc == 1);
  auto value = [&](const char* key) {
    char buf[64];
    GetPrivateProfileStringA("HTML", key, "<missing>", buf, sizeof buf, ini.c_str());
    return std::string(buf);
  };
  CHECK_EQ_STR(value("ExportGLO"), "1");
  // The box clicked off is written as 0, and keys that were absent from the file are written as 1.
  CHECK_EQ_STR(value("ExportSTE"), "0");
  CHECK_EQ_STR(value("ExportTAG"), "1");
  CHECK_EQ_STR(value("NavigTD"), "0");
  CHECK_EQ_STR(value("NavigORGNames"), "1");
  // The emptied edit is written as an empty value, not left out.
  CHECK_EQ_STR(value("Extension"), "");
  CHECK_EQ_STR(value("DGRSFolder"), "pages");
  CHECK_EQ_STR(value("ETCFolder"), "misc");

  DeleteFileA(ini.c_str());
  // Removes the test's file and writes back any earlier content.
  if (had) WriteFile(ini, saved);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: utilx32_wine_test PATH\\utilx32.dll [GROUP...]\n");
    return 2;
  }
  std::string dll = WinPath(argv[1]);
  g_dll = LoadLibraryA(dll.c_str());
  if (!g_dll) {
    std::printf("FAILED: cannot load %s (%lu)\n", dll.c_str(), GetLastError());
    return 1;
  }
  char tmp[MAX_PATH];
  GetTempPathA(sizeof tmp, tmp);
  // The process ID in the folder name keeps runs apart.
  g_work = std::string(tmp) + "utilx32-test-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(g_work.c_str(), nullptr);

  // With no group names every group runs; otherwise only the groups named on the command line.
  auto wanted = [&](const char* group) {
    if (argc <= 2) return true;
    for (int i = 2; i < argc; ++i)
      if (std::strcmp(argv[i], group) == 0) return true;
    return false;
  };
  // The ordinals other modules bind to lead to the named exports.
  const struct {
    int ordinal;
    const char* name;
  } bound[] = {{2, "SelectOrCreateFolderEx"}, {3, "SelectValidatedFolderEx"}, {11, "SelectPictureDialogEx"},
               {16, "SelectFileDialogEx"}, {17, "SaveFileDialogEx"}};
  for (const auto& b : bound) {
    // Each export is looked up by ordinal and by name; both lookups must give the same address.
    FARPROC by_ordinal = GetProcAddress(g_dll, MAKEINTRESOURCEA(b.ordinal));
    if (!by_ordinal || by_ordinal != GetProcAddress(g_dll, b.name)) {
      std::printf("FAILED: ordinal %d is not %s\n", b.ordinal, b.name);
      ++g_failures;
    }
  }

  if (wanted("registry")) TestRegistry();
  if (wanted("folders")) TestFolderBrowser();
  if (wanted("files")) TestFileDialogs();
  if (wanted("prepare")) TestCreateEmptyFolder();
  if (wanted("html")) TestHtmlDialog();
  // Only when named: it needs drive C as the current drive and no drive Z:.
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "guard") == 0) TestGuards();
  }

  // Leave nothing behind.
  std::string from = g_work.substr(0, g_work.size() - 1);
  from.push_back('\0');
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // Deletes without confirmation, progress or error boxes, so no dialog can block the end of the
  // run.
  op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  SHFileOperationA(&op);

  FreeLibrary(g_dll);
  std::printf(g_failures ? "%d check(s) failed\n" : "all checks passed\n", g_failures);
  // Exit code 1 when any check failed, 0 otherwise.
  return g_failures ? 1 : 0;
}
