// Folder preparation for exports: the folder exists and is empty afterwards.
#pragma once

#include <string>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/path.h"
#include "common/status.h"

namespace talvo {

/// Deletes a folder with everything in it, for good (not to the Recycle Bin).
class TreeDeleter {
 public:
  virtual ~TreeDeleter() = default;
  virtual Status DeleteTree(const std::string& folder) = 0;
};

/// Deletes through the file system port, entry by entry, links as links (tests and headless
/// tools).
class FileSystemTreeDeleter : public TreeDeleter {
 public:
  explicit FileSystemTreeDeleter(FileSystem& fs) : fs_(fs) {}
  Status DeleteTree(const std::string& folder) override;

 private:
  FileSystem& fs_;
};

/// Deletes the folder when it exists, then creates it (one level). The folder is the canonical
/// form of the path; one that the removal guard refuses (a drive or share root, a first-level
/// folder, the Windows, system or program folders, a profile) is left alone. A folder that is
/// a link is replaced by an empty folder; links inside go as links. A failure shows "Cannot
/// prepare export folder: <path>" and answers false.
bool CreateEmptyFolder(FileSystem& fs, TreeDeleter& deleter, MessageBoxPort& boxes, PathSystem& paths,
                       const std::string& folder);

}  // namespace talvo
