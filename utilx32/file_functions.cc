#include "utilx32/file_functions.h"

#include <vector>

#include "common/text.h"
#include "utilx32/file_dialogs.h"

namespace talvo {

Status FileSystemTreeDeleter::DeleteTree(const std::string& folder) {
  std::vector<DirEntry> entries;
  Status st = fs_.List(folder, &entries);
  if (!st.ok()) return st;
  std::string base = IncludeTrailingBackslash(folder);
  for (const DirEntry& e : entries) {
    st = e.is_dir ? DeleteTree(base + e.name) : fs_.Remove(base + e.name);
    if (!st.ok()) return st;
  }
  return fs_.RemoveDir(folder);
}

bool IsRootOrEmptyPath(const std::string& path) {
  std::string p = path;
  for (char& c : p)
    if (c == '/') c = '\\';
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  if (p.empty() || p == "\\") return true;
  if (p.size() == 2 && p[1] == ':') return true;
  if (p.size() > 2 && p[0] == '\\' && p[1] == '\\') {
    // \\server\share (and \\?\C: and the like): at most one separator after the server name.
    size_t first = p.find('\\', 2);
    if (first == std::string::npos) return true;
    size_t second = p.find('\\', first + 1);
    if (second == std::string::npos) return true;
    if (p.compare(0, 4, "\\\\?\\") == 0 || p.compare(0, 4, "\\\\.\\") == 0)
      return IsRootOrEmptyPath(p.substr(4));
  }
  return false;
}

bool CreateEmptyFolder(FileSystem& fs, TreeDeleter& deleter, MessageBoxPort& boxes, const std::string& folder) {
  // Emptying a whole drive or share is never what an export wants.
  bool ok = !IsRootOrEmptyPath(folder);
  if (ok) {
    std::string path = ExcludeTrailingBackslash(folder);
    if (fs.IsDir(path)) ok = deleter.DeleteTree(path).ok() && !fs.IsDir(path);
    if (ok) ok = fs.MakeDir(path).ok();
  }
  if (!ok) boxes.Show(kErrorCaption, "Cannot prepare export folder: " + folder, kMbOk | kMbIconError);
  return ok;
}

}  // namespace talvo
