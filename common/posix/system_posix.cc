// The ports on POSIX systems: files (backslashes read as slashes), INI files, the clock.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/clock.h"
#include "common/filesystem.h"
#include "common/format.h"
#include "common/ini.h"

namespace talvo {
namespace {

std::string Native(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

Status Errno(const std::string& what, const std::string& path) {
  return Status::Error(what + " \"" + path + "\". " + std::strerror(errno));
}

class PosixFileSystem : public FileSystem {
 public:
  Status Read(const std::string& path, std::string* data, size_t max_bytes) override {
    FILE* f = std::fopen(Native(path).c_str(), "rb");
    if (!f) return Errno("Cannot open file", path);
    data->clear();
    char buf[65536];
    while (data->size() < max_bytes) {
      size_t want = sizeof buf;
      if (max_bytes - data->size() < want) want = max_bytes - data->size();
      size_t got = std::fread(buf, 1, want, f);
      if (got == 0) break;
      data->append(buf, got);
    }
    bool err = std::ferror(f) != 0;
    std::fclose(f);
    if (err) return Errno("Cannot read file", path);
    return Status::Ok();
  }
  Status Write(const std::string& path, std::string_view data, const char* mode) {
    FILE* f = std::fopen(Native(path).c_str(), mode);
    if (!f) return Errno("Cannot create file", path);
    size_t put = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), f);
    bool ok = put == data.size();
    if (std::fclose(f) != 0) ok = false;
    if (!ok) return Errno("Cannot write file", path);
    return Status::Ok();
  }
  Status Write(const std::string& path, std::string_view data) override { return Write(path, data, "wb"); }
  Status Append(const std::string& path, std::string_view data) override { return Write(path, data, "ab"); }
  bool IsFile(const std::string& path) override {
    struct stat st;
    return stat(Native(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  bool IsDir(const std::string& path) override {
    struct stat st;
    return stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  Status MakeDir(const std::string& path) override {
    if (mkdir(Native(path).c_str(), 0777) != 0) return Errno("Cannot create folder", path);
    return Status::Ok();
  }
  Status List(const std::string& path, std::vector<DirEntry>* entries) override {
    entries->clear();
    std::string dir = Native(path);
    DIR* d = opendir(dir.c_str());
    if (!d) return Errno("Cannot open folder", path);
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      DirEntry entry;
      entry.name = name;
      std::string full = dir + "/" + name;
      entry.is_link = lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
      if (stat(full.c_str(), &st) == 0) {
        entry.is_dir = S_ISDIR(st.st_mode);
        entry.size = static_cast<uint64_t>(st.st_size);
      }
      entries->push_back(entry);
    }
    closedir(d);
    return Status::Ok();
  }
  Status Remove(const std::string& path) override {
    if (unlink(Native(path).c_str()) != 0) return Errno("Cannot delete file", path);
    return Status::Ok();
  }
  Status RemoveDir(const std::string& path) override {
    // A link to a folder goes as the link, as on Windows.
    int rc = IsLink(path) ? unlink(Native(path).c_str()) : rmdir(Native(path).c_str());
    if (rc != 0) return Errno("Cannot remove folder", path);
    return Status::Ok();
  }
  bool IsLink(const std::string& path) override {
    std::string p = Native(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    return lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  }
  Status CopyLink(const std::string& from, const std::string& to) override {
    char target[PATH_MAX];
    ssize_t n = readlink(Native(from).c_str(), target, sizeof target - 1);
    if (n < 0) return Errno("Cannot read the link", from);
    target[n] = '\0';
    if (symlink(target, Native(to).c_str()) != 0) return Errno("Cannot create the link", to);
    return Status::Ok();
  }
  Status Copy(const std::string& from, const std::string& to, bool overwrite) override {
    if (!overwrite && IsFile(to)) return Status::Error("Cannot copy to \"" + to + "\". The file exists.");
    std::string data;
    Status s = Read(from, &data, SIZE_MAX);
    if (!s.ok()) return s;
    return Write(to, data);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    if (std::rename(Native(from).c_str(), Native(to).c_str()) != 0) return Errno("Cannot rename file", from);
    return Status::Ok();
  }
};

class PosixClock : public Clock {
 public:
  DateTime Now() override {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  std::string ShortDate() override {
    DateTime d = Now();
    return Fmt("%.2d.%.2d.%d", d.day, d.month, d.year);
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

Clock& SystemClock() {
  static PosixClock clock;
  return clock;
}

namespace {
class OwnedProfileIni : public IniFile {
 public:
  explicit OwnedProfileIni(const std::string& path) : fs_(NewSystemFileSystem()), ini_(*fs_, path) {}
  std::string ReadString(const std::string& s, const std::string& k, const std::string& d) override {
    return ini_.ReadString(s, k, d);
  }
  Status WriteString(const std::string& s, const std::string& k, const std::string& v) override {
    return ini_.WriteString(s, k, v);
  }

 private:
  std::unique_ptr<FileSystem> fs_;
  ProfileIniFile ini_;
};
}  // namespace

std::unique_ptr<IniFile> OpenIniFile(const std::string& path) { return std::make_unique<OwnedProfileIni>(path); }

}  // namespace talvo
