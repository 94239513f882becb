#include "common/path.h"

#include "common/text.h"

namespace talvo {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool HasDrive(std::string_view s) { return s.size() >= 2 && IsLetter(s[0]) && s[1] == ':'; }

std::vector<std::string> SplitParts(std::string_view s) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('\\', start);
    if (end == std::string_view::npos) end = s.size();
    if (end > start) parts.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A canonical path as its root and its parts.
bool SplitCanonical(std::string_view p, std::string* root, std::vector<std::string>* parts) {
  std::string_view rest;
  if (p.size() >= 3 && HasDrive(p) && p[2] == '\\') {
    *root = std::string(p.substr(0, 3));
    rest = p.substr(3);
  } else if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    size_t server_end = p.find('\\', 2);
    // The server and share names must both be non-empty; a path that ends after the share gets the
    // whole text plus a backslash as its root, and no parts.
    if (server_end == std::string_view::npos || server_end == 2) return false;
    size_t share_end = p.find('\\', server_end + 1);
    if (share_end == server_end + 1) return false;
    if (share_end == std::string_view::npos) {
      *root = std::string(p) + "\\";
    } else {
      *root = std::string(p.substr(0, share_end + 1));
      rest = p.substr(share_end + 1);
    }
  } else if (!p.empty() && p[0] == '\\') {
    *root = "\\";
    rest = p.substr(1);
  } else {
    return false;
  }
  *parts = SplitParts(rest);
  return true;
}

std::string Join(const std::string& root, const std::vector<std::string>& parts, size_t count) {
  std::string out = root;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  return out;
}

// A prefix of "\\?\" or "\\.\": the path behind it, "" for a device or a volume name.
std::string WithoutPrefix(const std::string& s) {
  // Strips the four-character prefix: UNC\srv\share becomes \\srv\share, C: becomes C:\, C:\x
  // stays, and anything else, such as a device name, gives empty.
  std::string rest = s.substr(4);
  if (StartsText("UNC\\", rest)) return "\\\\" + rest.substr(4);
  if (HasDrive(rest) && (rest.size() == 2 || rest[2] == '\\')) return rest.size() == 2 ? rest + "\\" : rest;
  return std::string();
}

}  // namespace

std::string FullPathName(std::string_view text, std::string_view current) {
  if (text.empty()) return std::string();
  std::string s(text);
  for (char& c : s) {
    // Any control character makes the whole text invalid; forward slashes count as backslashes.
    if (static_cast<unsigned char>(c) < 0x20) return std::string();
    if (c == '/') c = '\\';
  }
  if (s.size() >= 4 && s[0] == '\\' && s[1] == '\\' && (s[2] == '?' || s[2] == '.') && s[3] == '\\') {
    s = WithoutPrefix(s);
    if (s.empty()) return std::string();
  }

  std::string root, rest;
  std::vector<std::string> parts;
  if (s.size() >= 2 && s[0] == '\\' && s[1] == '\\') {
    // \\server\share: both names are needed; ".." never climbs above the share.
    size_t server_end = s.find('\\', 2);
    if (server_end == std::string::npos || server_end == 2) return std::string();
    size_t share_end = s.find('\\', server_end + 1);
    std::string server = s.substr(2, server_end - 2);
    std::string share = s.substr(server_end + 1, share_end == std::string::npos ? std::string::npos
                                                                                : share_end - server_end - 1);
    // A server named ? or . (as left by \\?\UNC\?\x) or one holding a colon is refused.
    if (share.empty() || server == "?" || server == "." || server.find(':') != std::string::npos) return std::string();
    root = "\\\\" + server + "\\" + share + "\\";
    if (share_end != std::string::npos) rest = s.substr(share_end + 1);
  } else if (HasDrive(s)) {
    if (s.size() >= 3 && s[2] == '\\') {
      root = s.substr(0, 3);
      rest = s.substr(3);
    } else {
      // "C:x" is relative to the current folder of drive C; we know only the process's own.
      std::string current_root;
      std::vector<std::string> current_parts;
      // The drive letters are compared without case: with current D:\w, C:x gives C:\x and D:x
      // gives D:\w\x.
      if (SplitCanonical(current, &current_root, &current_parts) && current_root.size() == 3 &&
          SameText(current_root.substr(0, 2), s.substr(0, 2))) {
        root = current_root;
        parts = current_parts;
      } else {
        root = s.substr(0, 2) + "\\";
      }
      rest = s.substr(2);
    }
  } else if (s[0] == '\\') {
    std::vector<std::string> ignored;
    // A path starting with one backslash takes only the root of the current folder.
    if (!SplitCanonical(current, &root, &ignored)) return std::string();
    rest = s.substr(1);
  } else {
    // A relative path needs a canonical current folder, or the result is empty.
    if (!SplitCanonical(current, &root, &parts)) return std::string();
    rest = s;
  }

  for (std::string& part : SplitParts(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      // At the root, ".." stays at the root: with current C:\a, ..\..\b gives C:\b.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Windows drops trailing dots and blanks of a name; a name of nothing else is no name
    // (and some systems read "..." as "..").
    size_t end = part.find_last_not_of(". ");
    // For example "b. ." becomes b, while a name made only of blanks or dots makes the whole
    // result empty.
    if (end == std::string::npos) return std::string();
    part.resize(end + 1);
    // A colon inside a name would address a stream or another drive.
    if (part.find(':') != std::string::npos) return std::string();
    parts.push_back(part);
  }
  // Worked through: ..\b. with current C:\x\y pops y and trims the dot, giving C:\x\b.
  return Join(root, parts, parts.size());
}

std::string PathRoot(std::string_view canonical) {
  std::string root;
  std::vector<std::string> parts;
  return SplitCanonical(canonical, &root, &parts) ? root : std::string();
}

size_t PathDepth(std::string_view canonical) {
  std::string root;
  std::vector<std::string> parts;
  // A drive root counts 0, and so does a path that is not canonical.
  return SplitCanonical(canonical, &root, &parts) ? parts.size() : 0;
}

std::string ParentPath(std::string_view canonical) {
  std::string root;
  std::vector<std::string> parts;
  if (!SplitCanonical(canonical, &root, &parts)) return std::string();
  // The parent of a root is the root itself.
  return Join(root, parts, parts.empty() ? 0 : parts.size() - 1);
}

// Only case is ignored; neither text is made canonical here.
bool SamePath(std::string_view a, std::string_view b) { return SameText(a, b); }

bool PathWithin(std::string_view path, std::string_view folder) {
  if (folder.empty() || path.empty()) return false;
  if (SameText(path, folder)) return true;
  std::string prefix(folder);
  // The added backslash keeps C:\Windows2 from counting as within C:\Windows.
  if (prefix.back() != '\\') prefix += '\\';
  return StartsText(prefix, path);
}

// ---------------------------------------------------------------------------------------------

FakePathSystem::FakePathSystem() {
  protect.folders = {"C:\\Windows", "C:\\Windows\\System32", "C:\\Program Files", "C:\\Program Files (x86)",
                     "C:\\Users\\me"};
  protect.profile_roots = {"C:\\Users"};
}

namespace {

// Replaces the longest matching prefix of `path` by its value, once.
bool ReplacePrefix(std::string* path, const std::map<std::string, std::string>& map, bool whole_too) {
  // Takes the first entry in the map's key order whose key contains the path; with whole_too false
  // a path equal to the key is left alone.
  for (const auto& [from, to] : map) {
    if (!PathWithin(*path, from) || (!whole_too && SamePath(*path, from))) continue;
    std::string rest = path->substr(from.size());
    // Drops the separator when the target already ends in one: with C:\l mapped to D:\, C:\l\x
    // becomes D:\x rather than D:\\x.
    if (!rest.empty() && rest[0] == '\\' && !to.empty() && to.back() == '\\') rest.erase(0, 1);
    *path = to + rest;
    return true;
  }
  return false;
}

}  // namespace

std::string FakePathSystem::Canonical(const std::string& text) {
  std::string c = FullPathName(text, current_folder);
  // Each round replaces one prefix; the bound stops names that map onto each other.
  for (int i = 0; i < 8 && !c.empty() && ReplacePrefix(&c, long_names, true); ++i) {
  }
  return c;
}

std::string FakePathSystem::Resolved(const std::string& text, bool last_too) {
  std::string c = Canonical(text);
  // A chain of links ends somewhere; a loop of them is cut off like the system would.
  for (int i = 0; i < 32 && !c.empty() && ReplacePrefix(&c, links, last_too); ++i) {
  }
  return c;
}

RemovalCheck CheckRemoval(PathSystem& paths, const std::string& text) {
  RemovalCheck r;
  std::string named = paths.Canonical(text);
  if (named.empty()) return r;
  // With last_too false the final name is not replaced even if it is a link, so a link is judged
  // by where it sits, with the links above it followed; the named and the resolved path must both
  // pass.
  std::string real = paths.Resolved(text, false);
  if (real.empty()) return r;
  ProtectedFolders p = paths.Protected();
  auto refused = [&](const std::string& path) {
    // A root or a folder directly under one is refused, as is a path holding a protected folder or
    // a profile root, or one that is a direct child of a profile root.
    if (PathDepth(path) < 2) return true;
    for (const auto& f : p.folders) {
      if (PathWithin(f, path)) return true;
    }
    for (const auto& root : p.profile_roots) {
      if (PathWithin(root, path) || SamePath(ParentPath(path), root)) return true;
    }
    return false;
  };
  if (refused(named) || refused(real)) return r;
  r.allowed = true;
  // The target is the named path, not the resolved one.
  r.target = named;
  return r;
}

// ---------------------------------------------------------------------------------------------

namespace {

Status RemoveLink(FileSystem& fs, const std::string& path, bool is_dir) {
  return is_dir ? fs.RemoveDir(path) : fs.Remove(path);
}

}  // namespace

Status RemoveLinksInTree(FileSystem& fs, const std::string& folder) {
  std::vector<DirEntry> entries;
  Status st = fs.List(folder, &entries);
  if (!st.ok()) return st;
  const std::string base = IncludeTrailingBackslash(folder);
  for (const DirEntry& e : entries) {
    // Links are removed and never entered; only real folders are walked.
    if (e.is_link) {
      st = RemoveLink(fs, base + e.name, e.is_dir);
    } else if (e.is_dir) {
      st = RemoveLinksInTree(fs, base + e.name);
    }
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

Status DeleteTree(FileSystem& fs, const std::string& folder) {
  // A link given as the folder is removed by itself, with nothing under it walked.
  if (fs.IsLink(folder)) return RemoveLink(fs, folder, fs.IsDir(folder));
  std::vector<DirEntry> entries;
  Status st = fs.List(folder, &entries);
  if (!st.ok()) return st;
  const std::string base = IncludeTrailingBackslash(folder);
  for (const DirEntry& e : entries) {
    if (e.is_link) {
      st = RemoveLink(fs, base + e.name, e.is_dir);
    } else {
      // Contents go first, depth first, so each folder is empty when RemoveDir reaches it; a
      // failure stops the walk, and whatever was removed before it stays removed.
      st = e.is_dir ? DeleteTree(fs, base + e.name) : fs.Remove(base + e.name);
    }
    if (!st.ok()) return st;
  }
  return fs.RemoveDir(folder);
}

bool TreeHasLinks(FileSystem& fs, const std::string& folder) {
  std::vector<DirEntry> entries;
  // A folder that cannot be listed counts as holding no links.
  if (!fs.List(folder, &entries).ok()) return false;
  const std::string base = IncludeTrailingBackslash(folder);
  for (const DirEntry& e : entries) {
    if (e.is_link) return true;
    if (e.is_dir && TreeHasLinks(fs, base + e.name)) return true;
  }
  return false;
}

}  // namespace talvo
