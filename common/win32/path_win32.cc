// The path system on Windows: GetFullPathNameW makes the full path (with the current folder of
// the process and of each drive), GetLongPathNameW the long names, GetFinalPathNameByHandleW
// follows links. The text rules of FullPathName then hold for every answer, so that a path
// checked is a path the system reads the same way again.
#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "common/path.h"
#include "common/text.h"

namespace talvo {
namespace {

// ANSI texts of the system's code page; a name that code page cannot hold is no path of ours.
bool Wide(const std::string& s, std::wstring* w) {
  w->clear();
  if (s.empty()) return true;
  int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return false;
  w->resize(static_cast<size_t>(n));
  return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), &(*w)[0], n) == n;
}

bool Narrow(const std::wstring& w, std::string* s) {
  s->clear();
  if (w.empty()) return true;
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr,
                              &lossy);
  if (n <= 0 || lossy) return false;
  s->resize(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), &(*s)[0], n, nullptr,
                      &lossy);
  return !lossy;
}

// Calls a path function of the system that answers into a buffer, growing the buffer.
template <class F>
bool AskSystem(F f, std::wstring* out) {
  std::vector<wchar_t> buf(MAX_PATH + 1);
  for (int i = 0; i < 4; ++i) {
    DWORD n = f(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return false;
    if (n < buf.size()) {
      out->assign(buf.data(), n);
      return true;
    }
    buf.resize(n + 1);
  }
  return false;
}

std::string Parts(const std::string& canonical, size_t keep, std::string* rest) {
  // The first `keep` parts as a canonical path; the others, joined, into `rest`.
  std::string root = PathRoot(canonical);
  std::string path = root;
  rest->clear();
  size_t i = 0, start = root.size();
  while (start < canonical.size()) {
    size_t end = canonical.find('\\', start);
    if (end == std::string::npos) end = canonical.size();
    std::string part = canonical.substr(start, end - start);
    if (i < keep) {
      path += (path.size() > root.size() ? "\\" : "") + part;
    } else {
      *rest += (rest->empty() ? "" : "\\") + part;
    }
    ++i;
    start = end + 1;
  }
  return path;
}

std::string Append(const std::string& path, const std::string& rest) {
  if (rest.empty()) return path;
  return FullPathName(IncludeTrailingBackslash(path) + rest, "");
}

std::string SystemFullPath(const std::string& text) {
  std::string s = ReplaceAll(text, "/", "\\");
  // What the text rules call no path is none here either, whatever the system would make of
  // it (some systems read "..." as "..").
  if (FullPathName(s, "C:\\").empty()) return std::string();
  // The system leaves prefixed paths as they are; the text rules read them.
  if (StartsText("\\\\?\\", s) || StartsText("\\\\.\\", s)) return FullPathName(s, "");
  std::wstring w, full;
  if (!Wide(s, &w)) return std::string();
  if (!AskSystem([&](wchar_t* b, DWORD n) { return GetFullPathNameW(w.c_str(), n, b, nullptr); }, &full)) {
    return std::string();
  }
  std::string narrow;
  if (!Narrow(full, &narrow)) return std::string();
  return FullPathName(narrow, "");
}

// The longest part of the path that exists, in long names, and the rest as named.
std::string LongForm(const std::string& full) {
  size_t depth = PathDepth(full);
  for (size_t keep = depth + 1; keep-- > 0;) {
    std::string rest;
    std::string prefix = Parts(full, keep, &rest);
    std::wstring w, long_name;
    if (!Wide(prefix, &w)) return std::string();
    if (!AskSystem([&](wchar_t* b, DWORD n) { return GetLongPathNameW(w.c_str(), b, n); }, &long_name)) continue;
    std::string narrow;
    if (!Narrow(long_name, &narrow)) return std::string();
    std::string base = FullPathName(narrow, "");
    return base.empty() ? std::string() : Append(base, rest);
  }
  return full;
}

// Where the longest existing part of the path really lies, links followed.
std::string FinalForm(const std::string& canonical) {
  size_t depth = PathDepth(canonical);
  for (size_t keep = depth + 1; keep-- > 0;) {
    std::string rest;
    std::string prefix = Parts(canonical, keep, &rest);
    std::wstring w, final_name;
    if (!Wide(prefix, &w)) return std::string();
    HANDLE h = CreateFileW(w.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    bool ok = AskSystem([&](wchar_t* b, DWORD n) { return GetFinalPathNameByHandleW(h, b, n, VOLUME_NAME_DOS); },
                        &final_name);
    CloseHandle(h);
    if (!ok) continue;
    std::string narrow;
    if (!Narrow(final_name, &narrow)) return std::string();
    std::string base = FullPathName(narrow, "");
    return base.empty() ? std::string() : Append(base, rest);
  }
  return canonical;
}

class Win32PathSystem : public PathSystem {
 public:
  std::string Canonical(const std::string& text) override {
    std::string full = SystemFullPath(text);
    return full.empty() ? full : LongForm(full);
  }

  std::string Resolved(const std::string& text, bool last_too) override {
    std::string c = Canonical(text);
    if (c.empty() || last_too || PathDepth(c) == 0) return c.empty() ? c : FinalForm(c);
    std::string parent = FinalForm(ParentPath(c));
    return parent.empty() ? parent : Append(parent, ExtractFileName(c));
  }

  ProtectedFolders Protected() override {
    static const ProtectedFolders folders = Find();
    return folders;
  }

 private:
  ProtectedFolders Find() {
    ProtectedFolders p;
    auto add = [&](const std::wstring& w) {
      std::string narrow;
      if (w.empty() || !Narrow(w, &narrow)) return;
      std::string c = Canonical(narrow);
      if (!c.empty()) p.folders.push_back(c);
    };
    std::wstring w;
    if (AskSystem([](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); }, &w)) add(w);
    if (AskSystem([](wchar_t* b, DWORD n) { return GetSystemDirectoryW(b, n); }, &w)) add(w);
    if (AskSystem([](wchar_t* b, DWORD n) { return GetSystemWow64DirectoryW(b, n); }, &w)) add(w);
    const int kFolders[] = {CSIDL_WINDOWS,       CSIDL_SYSTEM,         CSIDL_SYSTEMX86,
                            CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_PROGRAM_FILES_COMMON,
                            CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROFILE};
    for (int csidl : kFolders) {
      wchar_t buf[MAX_PATH] = {};
      if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf))) add(buf);
    }
    // A 32-bit program on 64-bit Windows is told the (x86) folders; the others are named here.
    for (const wchar_t* name : {L"ProgramW6432", L"CommonProgramW6432", L"ProgramFiles", L"USERPROFILE"}) {
      if (AskSystem([&](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(name, b, n); }, &w)) add(w);
    }
    wchar_t profile[MAX_PATH] = {};
    std::string narrow;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile)) &&
        Narrow(profile, &narrow)) {
      std::string c = Canonical(narrow);
      if (PathDepth(c) >= 1) p.profile_roots.push_back(ParentPath(c));
    }
    return p;
  }
};

}  // namespace

PathSystem& SystemPaths() {
  static Win32PathSystem paths;
  return paths;
}

}  // namespace talvo
