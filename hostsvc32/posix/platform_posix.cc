// The platform port on POSIX systems, for the native tools and tests. Backslashes in paths
// are folder separators; there are no short names and no registry.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "common/text.h"
#include "hostsvc32/platform.h"

namespace hostsvc32 {
namespace {

// Works on a copy and turns every backslash into a slash, so "a\b" becomes "a/b" and the caller's
// string is unchanged.
std::string Native(std::string p) {
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

class PosixPlatform : public Platform {
 public:
  std::string ProgramPath() override {
    char buf[PATH_MAX];
    // readlink writes no closing zero, so only the n bytes it returns are used. An error (-1) or
    // an empty result gives an empty string.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  std::string LongEntryName(const std::string& path) override {
    struct stat st;
    // A path that stat cannot find gives an empty name. Otherwise the last part of the path comes
    // back as it was given, with no lookup of its stored spelling.
    if (stat(Native(path).c_str(), &st) != 0) return std::string();
    return talvo::ExtractFileName(path);
  }
  std::string TempFolder() override {
    const char* t = std::getenv("TMPDIR");
    // TMPDIR is used only when it is set and not empty; otherwise "/tmp".
    std::string s = t && *t ? t : "/tmp";
    return talvo::IncludeTrailingBackslash(s);
  }
  // There are no short names, so this always fails and leaves the output untouched.
  bool ShortPathName(const std::string&, std::string*) override { return false; }
  std::string CurrentFolder() override {
    char buf[PATH_MAX];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
  }
  bool SetCurrentFolder(const std::string& path) override { return chdir(Native(path).c_str()) == 0; }
  // The attributes are ignored; the call succeeds only when the entry exists.
  bool SetAttributes(const std::string& path, uint32_t) override {
    struct stat st;
    return stat(Native(path).c_str(), &st) == 0;
  }
  bool MoveEntry(const std::string& from, const std::string& to, bool replace) override {
    struct stat st;
    // Without replace, an existing target refuses the move. With replace, rename overwrites the
    // target.
    if (!replace && stat(Native(to).c_str(), &st) == 0) return false;
    return std::rename(Native(from).c_str(), Native(to).c_str()) == 0;
  }
  ReadOutcome ReadWhole(const std::string& path, std::string* data) override {
    FILE* f = std::fopen(Native(path).c_str(), "rb");
    if (!f) return ReadOutcome::kCannotOpen;
    data->clear();
    char buf[32714];
    ReadOutcome r = ReadOutcome::kOk;
    // A bad_alloc thrown while appending is turned into kNoMemory so that the file is still
    // closed; data keeps whatever was appended before it.
    try {
      size_t got;
      while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) data->append(buf, got);
      if (std::ferror(f)) r = ReadOutcome::kCannotRead;
    } catch (const std::bad_alloc&) {
      r = ReadOutcome::kNoMemory;
    }
    std::fclose(f);
    return r;
  }
  WriteOutcome WriteWhole(const std::string& path, const std::string& data) override {
    FILE* f = std::fopen(Native(path).c_str(), "wb");
    if (!f) return WriteOutcome::kCannotCreate;
    // Empty data writes nothing but still creates or truncates the file. A failing fclose also
    // counts as a short write, since buffered bytes are flushed there.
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
    // The modification time in local time. The year is given in full and the month counts from 1.
    localtime_r(&st.st_mtime, &t);
    *dos_time = DosTimeFromFields(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return true;
  }
  bool SetDosTime(const std::string& path, uint32_t dos_time) override {
    struct tm t = {};
    // The reverse of GetDosTime: the fields are moved back to struct tm's offsets, and tm_isdst -1
    // lets mktime decide on daylight time. The access time is set to the same value.
    FieldsFromDosTime(dos_time, &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    struct utimbuf u;
    u.actime = u.modtime = mktime(&t);
    return utime(Native(path).c_str(), &u) == 0;
  }
  bool AppendShared(const std::string& path, const std::string& text) override {
    // Each call opens the file in append mode and closes it again, so every text lands at the end.
    FILE* f = std::fopen(Native(path).c_str(), "ab");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
  }
  bool UserName(std::string* name) override {
    const char* u = std::getenv("USER");
    // USER must be set, not empty and at most 51 characters; otherwise the result is false and
    // name is untouched.
    if (!u || !*u || std::string(u).size() > 51) return false;
    *name = u;
    return true;
  }
  std::string ShortNameCreationSetting() override { return std::string(); }
  std::unique_ptr<talvo::IniFile> OpenIni(const std::string& path) override { return talvo::OpenIniFile(path); }
  talvo::PathSystem& Paths() override { return talvo::SystemPaths(); }
};

}  // namespace

// Each call builds a new, independent platform object.
std::unique_ptr<Platform> NewSystemPlatform() { return std::make_unique<PosixPlatform>(); }

}  // namespace hostsvc32
