// The file system port. Paths in the core are Windows paths ("C:\site\etc\dict.html"); the
// POSIX implementation reads every backslash as a folder separator.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/large_memory.h"
#include "common/status.h"

namespace talvo {

struct DirEntry {
  std::string name;  // without folder
  bool is_dir = false;
  uint64_t size = 0;
  /// A symbolic link or junction; `is_dir` tells what it leads to. Walks do not enter it.
  bool is_link = false;
};

/// A file being written in pieces. A failed piece makes the file incomplete: later pieces are
/// not written and Close() reports the first failure.
class FileWriter {
 public:
  virtual ~FileWriter() = default;
  virtual Status Write(std::string_view data) = 0;
  /// Writes what is still held back and closes the file; its status is the whole file's (a
  /// write the system had only buffered can still fail here).
  virtual Status Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Reads at most `max_bytes` of the file.
  virtual Status Read(const std::string& path, std::string* data, size_t max_bytes = SIZE_MAX) = 0;
  /// Reads at most `max_bytes` of the file into a block of its own: a large file lands in
  /// large pages, read there directly. Here through Read.
  virtual Status ReadLarge(const std::string& path, LargeBuffer* data, size_t max_bytes = SIZE_MAX);
  /// Creates or replaces the file.
  virtual Status Write(const std::string& path, std::string_view data) = 0;
  virtual Status Append(const std::string& path, std::string_view data) = 0;
  virtual bool IsFile(const std::string& path) = 0;
  virtual bool IsDir(const std::string& path) = 0;
  /// Creates one folder level; fails when it exists.
  virtual Status MakeDir(const std::string& path) = 0;
  /// Entries of a folder except "." and "..", in the order the system lists them.
  virtual Status List(const std::string& path, std::vector<DirEntry>* entries) = 0;
  virtual Status Remove(const std::string& path) = 0;
  /// Removes an empty folder, or a link that leads to a folder (the link, never its target).
  virtual Status RemoveDir(const std::string& path) = 0;
  virtual Status Copy(const std::string& from, const std::string& to, bool overwrite) = 0;
  /// Moves a file to a new name in the same folder, replacing a file of that name in one step
  /// (a save through a temporary file). Without an implementation it fails.
  virtual Status Rename(const std::string& from, const std::string& to);
  /// Whether the entry at `path` is itself a symbolic link or junction.
  virtual bool IsLink(const std::string& path) {
    (void)path;
    return false;
  }
  /// Makes `to` a link to where the link `from` leads, where the system allows it.
  virtual Status CopyLink(const std::string& from, const std::string& to) {
    (void)to;
    return Status::Error("Cannot copy the link \"" + from + "\".");
  }

  /// Whether reads may run on one thread while another thread makes changes to other files:
  /// so on the system's file systems; the fakes of the tests are plain containers.
  virtual bool ConcurrentReads() const { return false; }

  /// Creates or truncates a file to be written in pieces. Here the pieces are collected and
  /// written with one Write() at Close(); the system's file systems write them through one
  /// buffer, never holding the whole file.
  virtual Status Create(const std::string& path, std::unique_ptr<FileWriter>* writer);

  /// Creates the folder and every missing folder above it.
  Status MakeDirs(const std::string& path);
};

/// The file system of the machine the program runs on (Win32 or POSIX, chosen at build time).
std::unique_ptr<FileSystem> NewSystemFileSystem();

/// After a failed `Write` of `meant` to `path`: removes what that write left behind (a file
/// holding a shorter start of `meant`, as a disk that filled up mid-way leaves it), so that no
/// cut-short file passes for a whole one. A file the write never reached is left alone.
void RemoveRemains(FileSystem& fs, const std::string& path, std::string_view meant);

/// Folders and files in memory, for tests. Paths compare without regard to case and with
/// either separator, as on Windows.
class MemoryFileSystem : public FileSystem {
 public:
  Status Read(const std::string& path, std::string* data, size_t max_bytes = SIZE_MAX) override;
  Status Write(const std::string& path, std::string_view data) override;
  Status Append(const std::string& path, std::string_view data) override;
  bool IsFile(const std::string& path) override;
  bool IsDir(const std::string& path) override;
  Status MakeDir(const std::string& path) override;
  Status List(const std::string& path, std::vector<DirEntry>* entries) override;
  Status Remove(const std::string& path) override;
  Status RemoveDir(const std::string& path) override;
  Status Copy(const std::string& from, const std::string& to, bool overwrite) override;
  Status Rename(const std::string& from, const std::string& to) override;

  /// Paths that refuse writes (a read-only medium, a locked file).
  std::vector<std::string> read_only;

 private:
  static std::string Key(const std::string& path);
  static std::string Parent(const std::string& key);
  bool ParentExists(const std::string& key) const;
  bool IsReadOnly(const std::string& key) const;
  std::map<std::string, std::string> files_;  // key -> contents
  std::map<std::string, std::string> names_;  // key -> name as written
  std::map<std::string, bool> dirs_;
};

/// Another file system whose changes fail from a chosen one on, as on a disk that fills up or
/// a medium that turns read-only: changes (Write, Append, Copy, MakeDir) are counted from 1;
/// the `FailFrom` one fails and, unless told otherwise, every later one too. A failing Write,
/// Append or Copy leaves the first half of its data behind, as a full disk does. Reads,
/// listings and removals pass through.
class FailingFileSystem : public FileSystem {
 public:
  explicit FailingFileSystem(FileSystem& base) : base_(base) {}
  /// 0: nothing fails.
  void FailFrom(int n, bool every_later_one = true) {
    fail_from_ = n;
    sticky_ = every_later_one;
  }
  /// Changes attempted so far.
  int changes() const { return changes_; }
  /// Changes that failed so far.
  int failures() const { return failures_; }

  Status Read(const std::string& path, std::string* data, size_t max_bytes = SIZE_MAX) override;
  Status Write(const std::string& path, std::string_view data) override;
  Status Append(const std::string& path, std::string_view data) override;
  bool IsFile(const std::string& path) override { return base_.IsFile(path); }
  bool IsDir(const std::string& path) override { return base_.IsDir(path); }
  Status MakeDir(const std::string& path) override;
  Status List(const std::string& path, std::vector<DirEntry>* entries) override { return base_.List(path, entries); }
  Status Remove(const std::string& path) override { return base_.Remove(path); }
  Status RemoveDir(const std::string& path) override { return base_.RemoveDir(path); }
  Status Copy(const std::string& from, const std::string& to, bool overwrite) override;
  /// Renames, links and link copies need no room on the disk: they pass through.
  Status Rename(const std::string& from, const std::string& to) override { return base_.Rename(from, to); }
  bool IsLink(const std::string& path) override { return base_.IsLink(path); }
  /// The changes are counted where they are made: one thread at a time.
  bool ConcurrentReads() const override { return base_.ConcurrentReads(); }
  Status CopyLink(const std::string& from, const std::string& to) override { return base_.CopyLink(from, to); }

 private:
  /// Counts a change; true when it is to fail.
  bool NextFails();
  static Status DiskFull(const std::string& path);

  FileSystem& base_;
  int fail_from_ = 0;
  bool sticky_ = true;
  int changes_ = 0;
  int failures_ = 0;
};

}  // namespace talvo
