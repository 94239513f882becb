// The file system port. Paths in the core are Windows paths ("C:\site\etc\dict.html"); the
// POSIX implementation reads every backslash as a folder separator.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace talvo {

struct DirEntry {
  std::string name;  // without folder
  bool is_dir = false;
  uint64_t size = 0;
  /// A symbolic link or junction; `is_dir` tells what it leads to. Walks do not enter it.
  bool is_link = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Reads at most `max_bytes` of the file.
  virtual Status Read(const std::string& path, std::string* data, size_t max_bytes = SIZE_MAX) = 0;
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

  /// Creates the folder and every missing folder above it.
  Status MakeDirs(const std::string& path);
};

/// The file system of the machine the program runs on (Win32 or POSIX, chosen at build time).
std::unique_ptr<FileSystem> NewSystemFileSystem();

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

}  // namespace talvo
