// Sound files on a POSIX system (the headless tools and tests).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sndserv/ports.h"

namespace sndserv {

namespace {

// This must run right after the failing call, before anything else can change errno.
Status Errno() { return Status::Error(std::strerror(errno)); }

class PosixFile : public SoundFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { close(fd_); }
  // Reports 0 when fstat fails, the same as for an empty file.
  uint64_t Size() override {
    struct stat st;
    return fstat(fd_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  // pread may return fewer bytes than asked, so the loop continues. EINTR is retried, and 0 means
  // end of file. Reading 50 bytes at offset 80 of a 100-byte file gives *got 20 and Ok.
  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    while (*got < n) {
      ssize_t r = pread(fd_, static_cast<char*>(buf) + *got, n - *got, static_cast<off_t>(offset + *got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Errno();
      if (r == 0) break;
      *got += static_cast<size_t>(r);
    }
    return Status::Ok();
  }
  int fd() const { return fd_; }
  // pwrite may write only part of the bytes, so the loop runs until all n are written. EINTR is
  // retried.
  Status WriteAt(uint64_t offset, const void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      ssize_t r = pwrite(fd_, static_cast<const char*>(data) + done, n - done, static_cast<off_t>(offset + done));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Errno();
      done += static_cast<size_t>(r);
    }
    return Status::Ok();
  }

 private:
  int fd_;
};

class PosixFiles : public SoundFiles {
 public:
  // Returns false for folders, devices and any path stat cannot reach.
  bool Exists(const std::string& path) override {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }
  Status Remove(const std::string& path) override { return unlink(path.c_str()) == 0 ? Status::Ok() : Errno(); }
  Status OpenRead(const std::string& path, std::unique_ptr<SoundFile>* file) override {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Errno();
    *file = std::make_unique<PosixFile>(fd);
    return Status::Ok();
  }
  Status Create(const std::string& path, std::unique_ptr<SoundFile>* file) override {
    // O_TRUNC empties an existing file. New files get mode 0666 less the process umask.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Errno();
    *file = std::make_unique<PosixFile>(fd);
    return Status::Ok();
  }
  // A `beside` that is missing is accepted; only one that exists and is not a regular file is
  // refused. mkstemp replaces the six X's, so the temporary file sits in the same folder, and the
  // later rename stays within one file system.
  Status CreateTemp(const std::string& beside, std::string* temp_path, std::unique_ptr<SoundFile>* file) override {
    struct stat st;
    if (stat(beside.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Status::Error("It is not a file.");
    std::string name = beside + ".XXXXXX";
    int fd = mkstemp(name.data());
    if (fd < 0) return Errno();
    *temp_path = name;
    *file = std::make_unique<PosixFile>(fd);
    return Status::Ok();
  }
  // `file` must be a PosixFile. After the rename, the device and inode of the open descriptor are
  // compared with those now found at `to`.
  Status Replace(SoundFile& file, const std::string& from, const std::string& to) override {
    if (rename(from.c_str(), to.c_str()) != 0) return Errno();
    struct stat ours, there;
    if (fstat(static_cast<PosixFile&>(file).fd(), &ours) != 0 || stat(to.c_str(), &there) != 0 ||
        ours.st_dev != there.st_dev || ours.st_ino != there.st_ino) {
      return Status::Error("The file was not replaced.");
    }
    return Status::Ok();
  }
};

}  // namespace

std::unique_ptr<SoundFiles> NewSystemSoundFiles() { return std::make_unique<PosixFiles>(); }

}  // namespace sndserv
