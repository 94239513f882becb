// The platform port on POSIX systems, for the native tools and tests. Backslashes in paths
// are folder separators; there are no short names and no registry.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include "common/text.h"
#include "hostsvc32/platform.h"

namespace hostsvc32 {
namespace {

std::string Native(std::string p) {
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

class PosixPlatform : public Platform {
 private:
  // The system copies within the kernel; where it cannot (another file system, an old
  // kernel), the rest goes through one buffer kept for every copy.
  CopyOutcome CopyBytes(int in, int out) {
    for (;;) {
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n == 0) return CopyOutcome::kOk;
      if (errno == EINTR) continue;
      break;
    }
    if (buffer_.empty()) {
      try {
        buffer_.resize(size_t{1} << 20);
      } catch (const std::bad_alloc&) {
        return CopyOutcome::kNoMemory;
      }
    }
    for (;;) {
      ssize_t got = read(in, buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return CopyOutcome::kCannotRead;
      if (got == 0) return CopyOutcome::kOk;
      for (ssize_t done = 0; done < got;) {
        ssize_t put = write(out, buffer_.data() + done, static_cast<size_t>(got - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return CopyOutcome::kShortWrite;
        done += put;
      }
    }
  }
  std::vector<char> buffer_;

 public:
  std::string ProgramPath() override {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  std::string LongEntryName(const std::string& path) override {
    struct stat st;
    if (stat(Native(path).c_str(), &st) != 0) return std::string();
    return talvo::ExtractFileName(path);
  }
  std::string TempFolder() override {
    const char* t = std::getenv("TMPDIR");
    std::string s = t && *t ? t : "/tmp";
    return talvo::IncludeTrailingBackslash(s);
  }
  bool ShortPathName(const std::string&, std::string*) override { return false; }
  std::string CurrentFolder() override {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
  }
  bool SetCurrentFolder(const std::string& path) override { return chdir(Native(path).c_str()) == 0; }
  bool SetAttributes(const std::string& path, uint32_t) override {
    struct stat st;
    return stat(Native(path).c_str(), &st) == 0;
  }
  bool MoveEntry(const std::string& from, const std::string& to, bool replace) override {
    struct stat st;
    if (!replace && stat(Native(to).c_str(), &st) == 0) return false;
    return std::rename(Native(from).c_str(), Native(to).c_str()) == 0;
  }
  CopyOutcome CopyFileData(const std::string& from, const std::string& to) override {
    int in = open(Native(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return CopyOutcome::kCannotOpen;
    int out = open(Native(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
      close(in);
      return CopyOutcome::kCannotCreate;
    }
    CopyOutcome r = CopyBytes(in, out);
    // A write the system had only buffered can still fail when the file is closed.
    if (close(out) != 0 && r == CopyOutcome::kOk) r = CopyOutcome::kShortWrite;
    close(in);
    return r;
  }
  WriteOutcome WriteWhole(const std::string& path, const std::string& data) override {
    FILE* f = std::fopen(Native(path).c_str(), "wb");
    if (!f) return WriteOutcome::kCannotCreate;
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (std::fclose(f) != 0) ok = false;
    return ok ? WriteOutcome::kOk : WriteOutcome::kShortWrite;
  }
  bool CanOpenForRead(const std::string& path) override {
    FILE* f = std::fopen(Native(path).c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
  }
  bool GetDosTime(const std::string& path, uint32_t* dos_time) override {
    struct stat st;
    if (stat(Native(path).c_str(), &st) != 0) return false;
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    *dos_time = DosTimeFromFields(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return true;
  }
  bool SetDosTime(const std::string& path, uint32_t dos_time) override {
    struct tm t = {};
    FieldsFromDosTime(dos_time, &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    struct utimbuf u;
    u.actime = u.modtime = mktime(&t);
    return utime(Native(path).c_str(), &u) == 0;
  }
  bool AppendShared(const std::string& path, const std::string& text) override {
    FILE* f = std::fopen(Native(path).c_str(), "ab");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
  }
  bool UserName(std::string* name) override {
    const char* u = std::getenv("USER");
    if (!u || !*u || std::string(u).size() > 51) return false;
    *name = u;
    return true;
  }
  std::string ShortNameCreationSetting() override { return std::string(); }
  std::unique_ptr<talvo::IniFile> OpenIni(const std::string& path) override { return talvo::OpenIniFile(path); }
  talvo::PathSystem& Paths() override { return talvo::SystemPaths(); }
};

}  // namespace

std::unique_ptr<Platform> NewSystemPlatform() { return std::make_unique<PosixPlatform>(); }

}  // namespace hostsvc32
