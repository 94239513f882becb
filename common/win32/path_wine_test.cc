// The path system on a real Windows (Wine): the system's full paths agree with the text rules
// that the native build uses, the protected folders are found, and the guard refuses them.
// Nothing is deleted. Exit code 0 when all hold.
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/path.h"

namespace {
int failures = 0;
void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what.c_str());
    ++failures;
  }
}
bool Has(const std::vector<std::string>& list, const std::string& path) {
  for (const auto& p : list) {
    if (talvo::SamePath(p, path)) return true;
  }
  return false;
}
}  // namespace

int main() {
  using namespace talvo;
  PathSystem& paths = SystemPaths();
  char windows[MAX_PATH] = {}, profile[MAX_PATH] = {}, tmp[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetEnvironmentVariableA("USERPROFILE", profile, MAX_PATH);
  GetTempPathA(MAX_PATH, tmp);
  // A current folder on drive C, so that "\" and "C:x" mean drive C.
  SetCurrentDirectoryA(tmp);
  const std::string current = paths.Canonical(".");
  Check(current.size() > 3 && (current[0] == 'C' || current[0] == 'c'), "the current folder is on drive C: " + current);

  const char* spellings[] = {"C:\\",        "C:\\\\",     "C:",         "C:.",          "C:\\x\\..",  "\\",
                             "\\.",         "/",          "..\\..",     "a\\b\\",       "a/./b/../c", "D:x",
                             "c:\\WINDOWS.", "C:/windows/./system32/..", "C:\\Windows..\\System32", "\\\\?\\C:\\windows\\",
                             "\\\\.\\C:\\x", "\\\\?\\UNC\\srv\\share\\x", "//srv/share/a/../b", "\\\\srv\\share\\..\\.."};
  for (const char* s : spellings) {
    std::string system = paths.Canonical(s), rules = FullPathName(s, current);
    Check(!system.empty() && SamePath(system, rules), std::string(s) + ": system " + system + ", rules " + rules);
  }
  for (const char* s : {"\\\\.\\nul", "C:\\x\\...\\y", "\\\\srv", "\\\\?\\Volume{0}\\"}) {
    Check(paths.Canonical(s).empty(), std::string(s) + " names no path, system says " + paths.Canonical(s));
  }

  ProtectedFolders p = paths.Protected();
  Check(Has(p.folders, windows), std::string("protected: ") + windows);
  Check(Has(p.folders, std::string(windows) + "\\system32"), "protected: system32");
  Check(Has(p.folders, profile), std::string("protected: ") + profile);
  Check(Has(p.profile_roots, ParentPath(paths.Canonical(profile))), "the profiles' folder");
  for (const std::string& s : {std::string("C:\\\\"), std::string("\\."), std::string(windows) + "\\",
                               std::string(windows) + "\\system32\\..", std::string(profile),
                               ParentPath(paths.Canonical(profile)) + "\\Public"}) {
    Check(!CheckRemoval(paths, s).allowed, "the guard refuses " + s);
  }
  Check(CheckRemoval(paths, current + "\\model\\x").allowed, "the guard lets a folder of the temporary folder go");
  std::printf("%d failure(s)\n", failures);
  return failures == 0 ? 0 : 1;
}
