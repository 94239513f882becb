// Paths from outside, made canonical before anything looks at them, and the guard that every
// delete, clear or emptying of a folder passes. A canonical path is absolute, uses "\" only,
// holds no "." or ".." parts, no doubled separators and no "\\?\" prefix, and ends in a
// separator only at its root: "C:\", "\\server\share\", or natively "\" (the POSIX root).
// Paths compare without regard to case, as Windows compares them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/filesystem.h"
#include "common/status.h"

namespace talvo {

/// Windows' rules for a full path, applied to the text alone: "/" is read as "\", doubled
/// separators collapse, "." and ".." parts go (never above the root), "\\?\", "\\.\" and
/// "\\?\UNC\" prefixes are dropped, "\x" is on the current folder's root, "C:x" is relative to
/// the current folder when that is on drive C and to "C:\" otherwise, and trailing dots and
/// blanks of every part go. `current` is a canonical path. The answer is "" when the text names
/// no file or folder: empty, a device, a server without a share, a part of dots only, a colon
/// or a control character inside a name.
std::string FullPathName(std::string_view text, std::string_view current);

/// The root of a canonical path ("C:\", "\\server\share\", "\"), or "".
std::string PathRoot(std::string_view canonical);
/// The number of folder levels below the root: 0 for "C:\", 2 for "C:\a\b".
size_t PathDepth(std::string_view canonical);
/// The folder that holds a canonical path; the root for itself.
std::string ParentPath(std::string_view canonical);
/// Equal without regard to case.
bool SamePath(std::string_view a, std::string_view b);
/// `path` is `folder` or lies below it (both canonical).
bool PathWithin(std::string_view path, std::string_view folder);

/// The folders that no delete or clear may remove, nor any folder that holds one of them.
struct ProtectedFolders {
  std::vector<std::string> folders;        // the Windows, system and program folders, the user's profile
  std::vector<std::string> profile_roots;  // every folder directly in one of these is a user's profile
};

/// How the system sees paths: the port behind every guard. Paths are ANSI texts as elsewhere.
class PathSystem {
 public:
  virtual ~PathSystem() = default;
  /// The full path as the system makes it from the text (current folder, drive-relative
  /// paths), then in long names as far as the entries exist; "" when the text names no path.
  virtual std::string Canonical(const std::string& text) = 0;
  /// The canonical path with the links on its way followed as far as the entries exist: where
  /// the data really is. With `last_too` false the last entry is kept as named, since removing
  /// a link removes the link itself.
  virtual std::string Resolved(const std::string& text, bool last_too) = 0;
  /// Canonical forms of the protected folders of this system.
  virtual ProtectedFolders Protected() = 0;
};

/// The path system of the machine the program runs on (Win32 or POSIX, chosen at build time).
/// Natively, drive and share paths stay texts (there are none on disk); POSIX paths are
/// resolved on disk.
PathSystem& SystemPaths();

/// Paths by the text rules alone, with long names and links given by the test.
class FakePathSystem : public PathSystem {
 public:
  FakePathSystem();
  std::string Canonical(const std::string& text) override;
  std::string Resolved(const std::string& text, bool last_too) override;
  ProtectedFolders Protected() override { return protect; }

  std::string current_folder = "C:\\Work";
  /// Short form -> long form of a path prefix ("C:\PROGRA~1" -> "C:\Program Files").
  std::map<std::string, std::string> long_names;
  /// Link -> the canonical path it leads to.
  std::map<std::string, std::string> links;
  ProtectedFolders protect;
};

/// What the guard says about deleting, clearing or emptying the path a text names.
struct RemovalCheck {
  bool allowed = false;
  std::string target;  // the canonical path, the one the removal must act on
};

/// A removal is let through only for a canonical path at least two levels below a drive,
/// share or file system root that is none of the protected folders, holds none of them and is
/// no user's profile folder, both as named and with the links on its way followed.
RemovalCheck CheckRemoval(PathSystem& paths, const std::string& text);

// Folder trees, walked without following links: a link is removed or copied as the link.

/// Removes every link found in the tree below `folder` (the links only, never what they lead
/// to). Folders that are links are not entered.
Status RemoveLinksInTree(FileSystem& fs, const std::string& folder);
/// Removes a link found at `path` itself, or the tree below and including the folder, entry
/// by entry.
Status DeleteTree(FileSystem& fs, const std::string& folder);
/// Whether any entry of the tree below `folder` is a link.
bool TreeHasLinks(FileSystem& fs, const std::string& folder);

}  // namespace talvo
