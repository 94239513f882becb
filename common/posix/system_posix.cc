// The ports on POSIX systems: files (backslashes read as slashes), INI files, the clock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "common/clock.h"
#include "common/filesystem.h"
#include "common/format.h"
#include "common/ini.h"
#include "common/large_memory.h"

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

// Pieces are gathered in one buffer and written when it is full; a large piece goes straight
// through.
class PosixFileWriter : public FileWriter {
 public:
  PosixFileWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) { buffer_.reserve(kBuffer); }
  ~PosixFileWriter() override {
    if (fd_ >= 0) close(fd_);
  }
  Status Write(std::string_view data) override {
    if (!status_.ok()) return status_;
    if (buffer_.size() + data.size() > kBuffer) {
      Put(buffer_.data(), buffer_.size());
      buffer_.clear();
      if (data.size() >= kBuffer) {
        Put(data.data(), data.size());
        return status_;
      }
    }
    buffer_.append(data);
    return status_;
  }
  Status Close() override {
    if (fd_ < 0) return status_;
    if (status_.ok()) Put(buffer_.data(), buffer_.size());
    buffer_.clear();
    // A write the system had only buffered can still fail when the file is closed.
    if (close(fd_) != 0 && status_.ok()) status_ = Errno("Cannot write file", path_);
    fd_ = -1;
    return status_;
  }

 private:
  static constexpr size_t kBuffer = size_t{1} << 18;
  void Put(const char* p, size_t n) {
    while (n > 0 && status_.ok()) {
      ssize_t put = write(fd_, p, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (put == 0) errno = ENOSPC;
        status_ = Errno("Cannot write file", path_);
        return;
      }
      p += put;
      n -= static_cast<size_t>(put);
    }
  }
  int fd_;
  std::string path_;
  std::string buffer_;
  Status status_;
};

class PosixFileSystem : public FileSystem {
 private:
  // The system copies within the kernel; where it cannot (another file system, an old
  // kernel), the rest goes through one buffer.
  Status CopyBytes(int in, const std::string& from, int out, const std::string& to) {
    for (;;) {
      ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
      if (n > 0) continue;
      if (n == 0) return Status::Ok();
      if (errno == EINTR) continue;
      break;
    }
    if (copy_buffer_.empty()) copy_buffer_.resize(size_t{1} << 18);
    for (;;) {
      ssize_t got = read(in, copy_buffer_.data(), copy_buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Errno("Cannot read file", from);
      if (got == 0) return Status::Ok();
      for (ssize_t done = 0; done < got;) {
        ssize_t put = write(out, copy_buffer_.data() + done, static_cast<size_t>(got - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
          if (put == 0) errno = ENOSPC;
          return Errno("Cannot write file", to);
        }
        done += put;
      }
    }
  }
  std::vector<char> copy_buffer_;

 public:
  Status Create(const std::string& path, std::unique_ptr<FileWriter>* writer) override {
    int fd = open(Native(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Errno("Cannot create file", path);
    *writer = std::make_unique<PosixFileWriter>(fd, path);
    return Status::Ok();
  }
  // Reads `fd` to its end, at most `max_bytes`, into the room that `room(n)` makes for n bytes
  // in all (keeping those read so far) and returns the start of. At first that is the file's
  // size and a byte more, so that the read that finds the end needs no more room (the room is
  // filled with zeros first: a whole block more cost a page of 2 KB its 64 KB of zeros); a file
  // of unknown size gets a block, and one that grows meanwhile (or a pipe) more as it comes.
  // `*got` is what was read; false, with errno, when a read failed.
  template <class Room>
  static bool ReadAll(int fd, size_t max_bytes, Room room, size_t* got) {
    struct stat st;
    size_t want = 65536;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<uint64_t>(st.st_size) < SIZE_MAX - 1)
      want = static_cast<size_t>(st.st_size) + 1;
    if (want > max_bytes) want = max_bytes;
    *got = 0;
    char* data = room(want);
    while (*got < max_bytes) {
      if (*got == want) {
        want = *got < max_bytes / 2 ? 2 * *got : max_bytes;
        data = room(want);
      }
      ssize_t n = read(fd, data + *got, want - *got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      *got += static_cast<size_t>(n);
    }
    return true;
  }
  Status Read(const std::string& path, std::string* data, size_t max_bytes) override {
    int fd = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Errno("Cannot open file", path);
    data->clear();
    size_t got = 0;
    const bool read = ReadAll(fd, max_bytes, [&](size_t n) {
      if (data->empty()) {
        data->reserve(n);
        AdviseLargePages(&(*data)[0], data->capacity());
      }
      data->resize(n);
      return &(*data)[0];
    }, &got);
    const int read_errno = errno;
    data->resize(got);
    close(fd);
    if (!read) {
      errno = read_errno;
      return Errno("Cannot read file", path);
    }
    return Status::Ok();
  }
  Status ReadLarge(const std::string& path, LargeBuffer* data, size_t max_bytes) override {
    int fd = open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Errno("Cannot open file", path);
    data->Clear();
    size_t got = 0;
    bool read = false;
    try {
      read = ReadAll(fd, max_bytes, [&](size_t n) {
        data->SetSize(got);
        data->Reserve(n);
        return data->data();
      }, &got);
    } catch (const std::bad_alloc&) {
      errno = ENOMEM;
    }
    const int read_errno = errno;
    close(fd);
    if (!read) {
      data->Clear();
      errno = read_errno;
      return Errno("Cannot read file", path);
    }
    data->SetSize(got);
    return Status::Ok();
  }
  // The whole text in one system write (a page, a settings file): no stream buffer between.
  Status Write(const std::string& path, std::string_view data, int mode) {
    int fd = open(Native(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0666);
    if (fd < 0) return Errno("Cannot create file", path);
    const char* p = data.data();
    size_t n = data.size();
    bool ok = true;
    while (n > 0) {
      ssize_t put = write(fd, p, n);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        if (put == 0) errno = ENOSPC;
        ok = false;
        break;
      }
      p += put;
      n -= static_cast<size_t>(put);
    }
    int write_errno = errno;
    // A write the system had only buffered can still fail when the file is closed.
    if (close(fd) != 0 && ok) {
      ok = false;
      write_errno = errno;
    }
    if (!ok) {
      errno = write_errno;
      return Errno("Cannot write file", path);
    }
    return Status::Ok();
  }
  Status Write(const std::string& path, std::string_view data) override { return Write(path, data, O_TRUNC); }
  Status Append(const std::string& path, std::string_view data) override { return Write(path, data, O_APPEND); }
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
      // One look at the entry itself; a link is looked at again for what it leads to.
      if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        entry.is_link = S_ISLNK(st.st_mode);
        if (!entry.is_link || fstatat(dirfd(d), e->d_name, &st, 0) == 0) {
          entry.is_dir = S_ISDIR(st.st_mode);
          entry.size = static_cast<uint64_t>(st.st_size);
        }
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
    int in = open(Native(from).c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Errno("Cannot open file", from);
    int out = open(Native(to).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
      Status st = Errno("Cannot create file", to);
      close(in);
      return st;
    }
    Status st = CopyBytes(in, from, out, to);
    // A write the system had only buffered can still fail when the file is closed.
    if (close(out) != 0 && st.ok()) st = Errno("Cannot write file", to);
    close(in);
    return st;
  }
  // No state of its own but the copy's buffer, which only changes use.
  bool ConcurrentReads() const override { return true; }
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
