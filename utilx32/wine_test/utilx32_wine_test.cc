// Loads utilx32.dll as the host does, calls its exports and drives the dialogs they show
// through their real controls. Usage: utilx32_wine_test.exe PATH\utilx32.dll [GROUP...]
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "utilx32/wine_test/dialog_driver.h"

using namespace utilx32_test;

namespace {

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

HMODULE g_dll;
std::string g_work;  // scratch folder of this run, with a trailing backslash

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
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD put = 0;
  if (h != INVALID_HANDLE_VALUE) {
    ::WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    CloseHandle(h);
  }
}

[[maybe_unused]] bool IsDir(const std::string& p) {
  DWORD a = GetFileAttributesA(p.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
[[maybe_unused]] bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// ---------------------------------------------------------------------------------------------
// Registry parameters and the key migration, on this prefix's registry.

const char kParamKey[] = "Software\\Vantorix\\TALVO Modeler 4.1";
const char kToolsKey[] = "Software\\TALVO TOOLS\\TALVO Modeler 4.0.18";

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
  RegDeleteTreeA(HKEY_CURRENT_USER, kParamKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Vantorix\\TALVO Modeler 4.0.18");
  RegDeleteTreeA(HKEY_CURRENT_USER, kToolsKey);

  // An installation of the older product only: the first read carries it over.
  RegSet(kToolsKey, "InstallDir", "C:\\Talvo");
  RegSet(kToolsKey, "Repository", "C:\\Repos");
  RegSetNumber(kToolsKey, "InitialRelease", 7);
  char buf[80];
  std::memset(buf, '#', sizeof buf);
  CHECK(get_text("InstallDir", buf) == 1);
  CHECK_EQ_STR(buf, "C:\\Talvo");
  CHECK_EQ_STR(RegText(kParamKey, "Repository"), "C:\\Repos");
  CHECK(RegNumber(kParamKey, "InitialRelease") == 7);
  CHECK(RegNumber(kParamKey, "Release") == 0);
  CHECK(RegNumber(kParamKey, "Update") == 0);
  CHECK(RegNumber(kParamKey, "Complete") == 1);
  CHECK(RegNumber(kParamKey, "MigrationCompleted") == 1);
  RegSet(kToolsKey, "InstallDir", "D:\\Changed");
  WORD w = 0xFFFF;
  CHECK(get_word("Complete", &w) == 1 && w == 1);
  CHECK_EQ_STR(RegText(kParamKey, "InstallDir"), "C:\\Talvo");

  // Numbers keep 16 bits; texts come back cut to 64 characters; empty texts answer 0.
  CHECK(set_word("Big", 70000) == 1);
  CHECK(RegNumber(kParamKey, "Big") == 4464);
  RegSetNumber(kParamKey, "Stored", 70000);
  w = 0;
  CHECK(get_word("Stored", &w) == 1 && w == 4464);
  w = 0x1234;
  CHECK(get_word("NoSuchValue", &w) == 1 && w == 0);
  CHECK(set_text("Long", std::string(80, 'x').c_str()) == 1);
  std::memset(buf, '#', sizeof buf);
  CHECK(get_text("Long", buf) == 1);
  CHECK_EQ_STR(std::string(buf), std::string(64, 'x'));
  CHECK(buf[65] == '#');
  set_text("Empty", "");
  std::strcpy(buf, "untouched");
  CHECK(get_text("Empty", buf) == 0);
  CHECK(get_text("Missing", buf) == 0);
  CHECK(get_text("Big", buf) == 0);  // a number is no text
  CHECK_EQ_STR(buf, "untouched");
  w = 0x1234;
  CHECK(get_word("Long", &w) == 1 && w == 0);  // a text is no number

  RegDeleteTreeA(HKEY_CURRENT_USER, kParamKey);
  RegDeleteTreeA(HKEY_CURRENT_USER, kToolsKey);
}

// ---------------------------------------------------------------------------------------------
// Folder browser.

const char kBrowseClass[] = "SysTreeView32";

bool OkEnabled(HWND dlg) { return IsWindowEnabled(GetDlgItem(dlg, IDOK)) != FALSE; }
// Selects a folder as a click in the tree does; the status line shows it once the dialog has
// told the library.
void SelectPath(HWND dlg, const std::string& path) {
  SendMessageA(dlg, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
  if (!WaitFor([&] { return ShowsText(dlg, path); })) std::printf("note: status line does not show %s\n", path.c_str());
  Sleep(150);
}

void TestFolderBrowser() {
  std::printf("folder browser\n");
  auto select = Export<FolderFn>("SelectFolderEx");
  auto select_or_create = Export<FolderFn>("SelectOrCreateFolderEx");
  auto validated = Export<ValidatedFolderFn>("SelectValidatedFolderEx");
  if (!select || !select_or_create || !validated) return;
  std::string repo = g_work + "Repo", plain = g_work + "Plain", eif = g_work + "Eif";
  CreateDirectoryA(repo.c_str(), nullptr);
  CreateDirectoryA((repo + "\\CONTENTS").c_str(), nullptr);
  WriteFile(repo + "\\CONTENTS\\trepos.ini", "[Repositories]\r\n");
  CreateDirectoryA(plain.c_str(), nullptr);
  CreateDirectoryA(eif.c_str(), nullptr);
  WriteFile(eif + "\\tree.eif", "");

  // "Open repository" brings its list: OK only on a repository folder.
  char answer[300];
  std::memset(answer, '#', sizeof answer);
  BOOL rc = -1;
  WithDialog(
      "Open repository",
      [&](HWND dlg) {
        CHECK(FindChild(dlg, kBrowseClass, "") != nullptr);
        CHECK(!OkEnabled(dlg));
        CHECK(ShowsText(dlg, plain));  // the status line shows the path
        SelectPath(dlg, repo);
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
        SelectPath(dlg, eif);
        PressButton(dlg, IDOK);
      },
      [&] { rc = select_or_create(nullptr, "Export to", initial_text.c_str(), answer); });
  CHECK(rc == 1);
  CHECK_EQ_STR(answer, eif);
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
  g_work = std::string(tmp) + "utilx32-test-" + std::to_string(GetCurrentProcessId()) + "\\";
  CreateDirectoryA(g_work.c_str(), nullptr);

  auto wanted = [&](const char* group) {
    if (argc <= 2) return true;
    for (int i = 2; i < argc; ++i)
      if (std::strcmp(argv[i], group) == 0) return true;
    return false;
  };
  if (wanted("registry")) TestRegistry();
  if (wanted("folders")) TestFolderBrowser();

  // Leave nothing behind.
  std::string from = g_work.substr(0, g_work.size() - 1);
  from.push_back('\0');
  SHFILEOPSTRUCTA op = {};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  SHFileOperationA(&op);

  FreeLibrary(g_dll);
  std::printf(g_failures ? "%d check(s) failed\n" : "all checks passed\n", g_failures);
  return g_failures ? 1 : 0;
}
