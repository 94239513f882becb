// The path system on POSIX systems, for the native tools and tests. Drive and share paths are
// texts here; paths from the file system root ("\tmp\x", "/tmp/x") are resolved on disk.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "common/path.h"
#include "common/text.h"

namespace talvo {
namespace {

std::string FromNative(const std::string& p) { return ReplaceAll(p, "/", "\\"); }

class PosixPathSystem : public PathSystem {
 public:
  std::string Canonical(const std::string& text) override { return FullPathName(text, Current()); }

  std::string Resolved(const std::string& text, bool last_too) override {
    std::string c = Canonical(text);
    if (c.empty() || PathRoot(c) != "\\") return c;
    std::vector<std::string> parts;
    for (const std::string& part : Split(c.substr(1))) parts.push_back(part);
    std::string real;  // native form, "" for the root
    for (size_t i = 0; i < parts.size(); ++i) {
      std::string next = real + "/" + parts[i];
      struct stat st;
      if (lstat(next.c_str(), &st) != 0) {
        // Not there (yet): the rest is taken as named.
        for (size_t j = i; j < parts.size(); ++j) real += "/" + parts[j];
        break;
      }
      char buf[PATH_MAX];
      bool last = i + 1 == parts.size();
      if (S_ISLNK(st.st_mode) && (last_too || !last) && realpath(next.c_str(), buf)) {
        real = buf;
        if (real == "/") real.clear();
      } else {
        real = next;
      }
    }
    return FullPathName(real.empty() ? "\\" : FromNative(real), "\\");
  }

  ProtectedFolders Protected() override {
    ProtectedFolders p;
    const char* home = std::getenv("HOME");
    if (home && *home) {
      std::string h = FullPathName(FromNative(home), "\\");
      if (!h.empty()) p.folders.push_back(h);
    }
    p.profile_roots.push_back("\\home");
    return p;
  }

 private:
  static std::string Current() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return std::string();
    return FullPathName(FromNative(buf), "\\");
  }
  static std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
      size_t end = s.find('\\', start);
      if (end == std::string::npos) end = s.size();
      if (end > start) out.push_back(s.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }
};

}  // namespace

PathSystem& SystemPaths() {
  static PosixPathSystem paths;
  return paths;
}

}  // namespace talvo
