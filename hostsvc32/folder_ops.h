// Operations on the host's model folders: delete (Recycle Bin or permanent), the check before
// a folder is cleared, folder copy with the model file filter, sub-folder copy with its
// questions, removal of run-time result files, pruning and free folder names. Every operation
// works on the paths it is given and keeps nothing from one call to the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hostsvc32/ports.h"

namespace hostsvc32 {

constexpr int32_t kCopyFailed = 65001;
constexpr int32_t kShortWrite = 65009;
extern const char kCaption[];  // "TALVO Modeler"

/// Run-time result files of a model run (traces, statistics, dumps).
bool IsRunTimeResultFile(std::string_view name);
/// Files that a model copy leaves behind: the run-time results, locks, temporaries, .grw files
/// and the per-user settings files.
bool IsModelFilterFile(std::string_view name);

/// Files and sub-folders of a folder in listing order, without names starting with ".". A
/// link counts by what it leads to and is named in `links` as well.
struct Listing {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  std::vector<std::string> links;
  bool IsLink(const std::string& name) const;
};
Listing ListFolder(talvo::FileSystem& fs, const std::string& folder);

/// folder + "\" + name, without doubling a separator the folder already ends with.
std::string JoinPath(const std::string& folder, const std::string& name);

class FolderOps {
 public:
  enum ClearAnswer { kKeep = 0, kClear = 1, kEmpty = 2 };
  /// Decision state of one sub-folder copy (shared by all its levels).
  enum Decision : int8_t { kCopyAll = -1, kCancelled = 0, kYes = 1, kAsk = 2, kYesToAll = 3, kNoToAll = 4 };

  explicit FolderOps(Ports& ports) : p_(ports) {}

  /// Deletes a file or folder with its contents; shows the delete warning when it stays, and
  /// when the path is one the removal guard refuses. Links go as links, never followed.
  bool Delete(const std::string& path, bool recycle);
  ClearAnswer ClearingCheck(const std::string& folder, bool ask);
  /// 1 done, 0 refused, 65001 failed.
  int32_t CopyFolder(const std::string& source, const std::string& dest, bool filter);
  /// 1 done, 0 refused.
  int32_t CopySubFolders(int8_t* decision, const std::string& source, const std::string& dest, bool exclusion,
                         bool top);
  /// Permanently deletes the run-time result files directly in the folder.
  void Cleanup(const std::string& folder);
  /// Sends the first listed files to the Recycle Bin until `keep_text` files are left (9
  /// when it is not a number).
  void Prune(const std::string& folder, const std::string& keep_text);
  /// A free folder name (at most eight characters) in `parent` from the proposal; the
  /// proposal itself when the parent is missing or no candidate is free.
  std::string FreeFolderName(const std::string& parent, const std::string& proposal);

  // The commands built on them; each answers its result word.
  int32_t ClearFolder(const std::string& folder);
  int32_t ClearModelFolder(const std::string& folder);
  int32_t RemoveModelFolder(const std::string& folder, const std::string& module_folder);
  int32_t CopyModelSubFolders(const std::string& source, const std::string& dest);
  int32_t RestoreModelFromBackupCopy(const std::string& backup, const std::string& model);
  int32_t CopyFolderCommand(const std::string& source, const std::string& dest);

  void Box(const std::string& text);

 private:
  int32_t CopyOneFile(const std::string& from, const std::string& to);
  bool Remove(const std::string& target, bool recycle);
  /// A link of the source is made again as a link, where the system allows, and never entered.
  void CopyLink(const std::string& from, const std::string& to);
  bool OntoItself(const std::string& source, const std::string& dest);
  /// `real_source` is where the source folder really lies (links followed).
  void CopySubFoldersBelow(int8_t* decision, const std::string& source, const std::string& real_source,
                           const std::string& dest, bool exclusion, bool top);
  /// The canonical form of a path, or the text itself when it names no path.
  std::string Canonical(const std::string& text);

  Ports& p_;
  std::string copy_root_;  // where the destination of the current sub-folder copy really lies
};

}  // namespace hostsvc32
