// Folder preparation for exports: the folder exists and is empty afterwards.
#pragma once

#include <string>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/status.h"

namespace talvo {

/// Deletes a folder with everything in it, for good (not to the Recycle Bin).
class TreeDeleter {
 public:
  virtual ~TreeDeleter() = default;
  virtual Status DeleteTree(const std::string& folder) = 0;
};

/// Deletes through the file system port, entry by entry (tests and headless tools).
class FileSystemTreeDeleter : public TreeDeleter {
 public:
  explicit FileSystemTreeDeleter(FileSystem& fs) : fs_(fs) {}
  Status DeleteTree(const std::string& folder) override;

 private:
  FileSystem& fs_;
};

/// True for paths that name no folder of their own to empty: "", a drive ("C:", "C:\"), the
/// root of the current drive ("\") and a share ("\\server\share").
bool IsRootOrEmptyPath(const std::string& path);

/// Deletes the folder when it exists, then creates it (one level). A failure shows
/// "Cannot prepare export folder: <path>" and answers false.
bool CreateEmptyFolder(FileSystem& fs, TreeDeleter& deleter, MessageBoxPort& boxes, const std::string& folder);

}  // namespace talvo
