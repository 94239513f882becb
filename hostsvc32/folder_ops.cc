#include "hostsvc32/folder_ops.h"

#include <new>

#include "common/format.h"
#include "common/path.h"
#include "common/text.h"
#include "hostsvc32/message_form.h"

namespace hostsvc32 {

using talvo::EndsText;
using talvo::Fmt;
using talvo::SameText;

const char kCaption[] = "TALVO Modeler";

namespace {

constexpr const char* kRunTimeResultNames[] = {
    "statandi.dmp", "trace.trc",    "task_enu.ftn", "task_act.tst", "tsk_idle.ist", "tsk_wprf.fst",
    "tsk_cost.cst", "tsk_prct.pst", "tsk_trig.gst", "tsk_trgc.rst", "q_length.lst", "ev_loc.qst",
    "q_betw.est",   "perf_dyn.dpr", "perf_wt.wtp",  "perf_iu.iup",  "perf_enu.fpn", "glob_var.gvt"};

constexpr const char* kProtectedFolders[] = {"Desktop",      "Desktop\\", "My Documents", "Documents and Settings",
                                             "Program Files", "Windows",  "WINNT"};

constexpr const char* kExcludedSubFolders[] = {"EIF", "HTML", "LOG"};

// The extension is the last four characters, and only names longer than that have one.
bool HasExtension(std::string_view name, std::string_view ext) {
  return name.size() > 4 && SameText(name.substr(name.size() - 4), ext);
}

bool IsOneOf(std::string_view name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (SameText(name, n)) return true;
  }
  return false;
}

// The Windows path buffers of the shell's operations hold 259 characters; a longer path
// would be cut and then name another file.
constexpr size_t kMaxShellPath = 259;

}  // namespace

bool IsRunTimeResultFile(std::string_view name) {
  if (HasExtension(name, ".deb")) return true;
  for (const char* n : kRunTimeResultNames) {
    if (SameText(name, n)) return true;
  }
  return false;
}

bool IsModelFilterFile(std::string_view name) {
  return IsRunTimeResultFile(name) || HasExtension(name, ".lck") || HasExtension(name, ".tmp") ||
         HasExtension(name, ".grw") || IsOneOf(name, {"pp.pro", "zari.ssg", "trbr.ini"});
}

Listing ListFolder(talvo::FileSystem& fs, const std::string& folder) {
  Listing l;
  std::vector<talvo::DirEntry> entries;
  if (folder.empty() || !fs.List(folder, &entries).ok()) return l;
  for (const auto& e : entries) {
    if (e.name.empty() || e.name[0] == '.') continue;
    (e.is_dir ? l.folders : l.files).push_back(e.name);
    if (e.is_link) l.links.push_back(e.name);
  }
  return l;
}

bool Listing::IsLink(const std::string& name) const {
  for (const auto& l : links) {
    if (l == name) return true;
  }
  return false;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) return folder + name;
  return folder + "\\" + name;
}

void FolderOps::Box(const std::string& text) {
  p_.boxes.Show(kCaption, text.substr(0, 1024), talvo::kMbOk | talvo::kMbTaskModal);
}

std::string FolderOps::Canonical(const std::string& text) {
  std::string c = p_.platform.Paths().Canonical(text);
  return c.empty() ? text : c;
}

bool FolderOps::Delete(const std::string& path, bool recycle) {
  // The shell acts on the canonical path the guard has looked at, never on the text as given.
  talvo::RemovalCheck check = talvo::CheckRemoval(p_.platform.Paths(), path);
  const std::string& target = check.target;
  bool safe = check.allowed && target.size() <= kMaxShellPath && target.find_first_of("*?\"<>|") == std::string::npos;
  if (safe && Remove(target, recycle)) return true;
  Box(Fmt("Warning! File or folder locked by another application and cannot be deleted:\r\n %s", path));
  return false;
}

bool FolderOps::Remove(const std::string& target, bool recycle) {
  talvo::FileSystem& fs = p_.fs;
  // A link goes as the link; what it leads to stays.
  if (fs.IsLink(target)) {
    bool dir = fs.IsDir(target);
    return (dir ? fs.RemoveDir(target) : fs.Remove(target)).ok() && !fs.IsLink(target);
  }
  // The shell's delete of a folder may walk into the links inside it: they go first.
  if (fs.IsDir(target) && !talvo::RemoveLinksInTree(fs, target).ok()) return false;
  return p_.shell.Delete(target, recycle);
}

FolderOps::ClearAnswer FolderOps::ClearingCheck(const std::string& folder, bool ask) {
  // A drive letter and colon with at most one more character is taken for the drive itself.
  bool drive = (folder.size() == 2 || folder.size() == 3) && folder[1] == ':';
  bool refuse = folder.empty() || folder[0] == '.' || drive;
  // The names are looked for as given, as the system reads the path, and where its links lead.
  talvo::RemovalCheck check = talvo::CheckRemoval(p_.platform.Paths(), folder);
  if (!check.allowed) refuse = true;
  std::string real = check.allowed ? p_.platform.Paths().Resolved(folder, true) : std::string();
  for (const char* name : kProtectedFolders) {
    if (EndsText(name, folder) || EndsText(name, check.target) || EndsText(name, real)) refuse = true;
  }
  if (refuse) {
    Box(Fmt("Select another folder. Will not try clearing of \"%s\". ", folder));
    return kKeep;
  }
  Listing l = ListFolder(p_.fs, check.target);
  if (l.files.empty() && l.folders.empty()) return kEmpty;
  if (ask) {
    int answer = p_.boxes.Show("Warning", Fmt("Folder %s not empty. Clear it?", folder).substr(0, 1024),
                               talvo::kMbYesNo | talvo::kMbIconQuestion | talvo::kMbTaskModal);
    return answer == talvo::kIdYes ? kClear : kKeep;
  }
  for (const auto& f : l.files) {
    if (!EndsText(".btr", f)) continue;
    std::string path = JoinPath(check.target, f);
    if (!p_.platform.CanOpenForRead(path)) Box(Fmt("All users must close model %s", path));
    break;
  }
  return kKeep;
}

int32_t FolderOps::CopyOneFile(const std::string& from, const std::string& to) {
  // The copy carries the source's last-write time in the DOS form (two-second steps).
  switch (p_.platform.CopyFileStamped(from, to)) {
    case CopyOutcome::kOk:
      return 1;
    case CopyOutcome::kCannotOpen:
      Box(Fmt("Cannot open file %s", from));
      return kCopyFailed;
    case CopyOutcome::kNoMemory:
      Box("32 LOW_MEMORY");
      Box("32 INTERNAL_ERROR");
      return kCopyFailed;
    case CopyOutcome::kCannotRead:
    case CopyOutcome::kCannotCreate:
    case CopyOutcome::kCannotStamp:
      return kCopyFailed;
    case CopyOutcome::kShortWrite:
      Box(Fmt("32 DISK_WRITE_ERR_MSG %s", to));
      return kCopyFailed;
  }
  return kCopyFailed;
}

bool FolderOps::OntoItself(const std::string& source, const std::string& dest) {
  // The same folder however it is written: other letter case, "/", short names, "." or ".."
  // parts, or a link that leads there.
  talvo::PathSystem& paths = p_.platform.Paths();
  std::string s = paths.Resolved(source, true), d = paths.Resolved(dest, true);
  if (!SameText(dest, source) && (s.empty() || !talvo::SamePath(s, d))) return false;
  Box(Fmt("Cannot copy \"%s\" onto itself.", dest));
  return true;
}

void FolderOps::CopyLink(const std::string& from, const std::string& to) {
  // Nothing in the destination is replaced by a link; a link the system will not make is left out.
  if (p_.fs.IsFile(to) || p_.fs.IsDir(to) || p_.fs.IsLink(to)) return;
  p_.fs.CopyLink(from, to);
}

int32_t FolderOps::CopyFolder(const std::string& source_text, const std::string& dest_text, bool filter) {
  if (OntoItself(source_text, dest_text)) return 0;
  const std::string source = Canonical(source_text), dest = Canonical(dest_text);
  if (p_.fs.IsDir(dest)) {
    // Only for its messages (a refused target, a model still open); the copy merges anyway.
    ClearingCheck(dest_text, false);
  } else if (!p_.fs.MakeDir(dest).ok()) {
    return kCopyFailed;
  }
  Listing l = ListFolder(p_.fs, source);
  for (const auto& name : l.files) {
    if (filter && IsModelFilterFile(name)) continue;
    if (l.IsLink(name)) {
      CopyLink(JoinPath(source, name), JoinPath(dest, name));
      continue;
    }
    int32_t r = CopyOneFile(JoinPath(source, name), JoinPath(dest, name));
    if (r != 1) return r;
  }
  return 1;
}

int32_t FolderOps::CopySubFolders(int8_t* decision, const std::string& source_text, const std::string& dest_text,
                                  bool exclusion, bool top) {
  const std::string source = Canonical(source_text), dest = Canonical(dest_text);
  if (top) {
    if (OntoItself(source_text, dest_text)) return 0;
    if (!p_.fs.IsDir(source)) return 0;
    if (*decision != kCopyAll) *decision = kAsk;
    copy_root_ = p_.platform.Paths().Resolved(dest, true);
    // A destination that names no path (a control character, a malformed share) could not be
    // told from the source's own folders, and a copy into the source would never end.
    if (copy_root_.empty()) {
      Box(Fmt("Cannot copy into \"%s\": it is not a valid folder name.", dest_text));
      return 0;
    }
  }
  CopySubFoldersBelow(decision, source, p_.platform.Paths().Resolved(source, true), dest, exclusion, top);
  return 1;
}

void FolderOps::CopySubFoldersBelow(int8_t* decision, const std::string& source, const std::string& real_source,
                                    const std::string& dest, bool exclusion, bool top) {
  Listing l = ListFolder(p_.fs, source);
  for (const auto& name : l.folders) {
    if (top && exclusion) {
      bool excluded = false;
      for (const char* x : kExcludedSubFolders) excluded = excluded || SameText(name, x);
      if (excluded) continue;
    }
    std::string from = JoinPath(source, name);
    std::string to = JoinPath(dest, name);
    bool link = l.IsLink(name);
    // A destination inside the source is not copied into itself: that one folder (and so all
    // below it) is skipped, wherever it lies; the rest of the source is copied.
    std::string real_from = JoinPath(real_source, name);
    if (!link && talvo::SamePath(real_from, copy_root_)) continue;
    bool copy;
    if (*decision == kCopyAll || *decision == kYesToAll) {
      copy = true;
    } else if (*decision == kNoToAll) {
      copy = false;
    } else {
      int32_t reply = p_.dialogs.MessageForm(kCaption, Fmt("Create copy of sub-folder \"%s\"?", name).substr(0, 1024),
                                             "Yes\t No\t Yes to All\t No to All");
      *decision = static_cast<int8_t>(reply);
      copy = reply == kYes || reply == kYesToAll;
    }
    if (!copy) continue;
    // The destination of the whole copy is made when the first sub-folder goes into it.
    if (top && !p_.fs.IsDir(dest)) p_.fs.MakeDir(dest);
    if (link) {
      CopyLink(from, to);
      continue;
    }
    CopyFolder(from, to, false);
    CopySubFoldersBelow(decision, from, real_from, to, false, false);
  }
}

void FolderOps::Cleanup(const std::string& folder) {
  for (const auto& name : ListFolder(p_.fs, folder).files) {
    if (IsRunTimeResultFile(name)) Delete(JoinPath(folder, name), false);
  }
}

void FolderOps::Prune(const std::string& folder, const std::string& keep_text) {
  int32_t keep = talvo::StrToIntDef(keep_text, 9);
  // A negative count keeps nothing; it must not turn into billions of passes over a file
  // that cannot be deleted.
  if (keep < 0) keep = 0;
  int64_t n = static_cast<int64_t>(ListFolder(p_.fs, folder).files.size());
  for (int64_t pass = 0; pass < n - keep; ++pass) {
    Listing l = ListFolder(p_.fs, folder);
    if (l.files.empty()) break;
    Delete(JoinPath(folder, l.files.front()), true);
  }
}

std::string FolderOps::FreeFolderName(const std::string& parent, const std::string& proposal) {
  if (!p_.fs.IsDir(parent)) return proposal;
  std::string base = proposal.substr(0, 8);
  for (char& c : base) {
    unsigned char u = static_cast<unsigned char>(c);
    bool ok = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
    if (!ok) c = '_';
  }
  // An empty base is no free name of its own: numbering starts at once ("1").
  if (!base.empty() && !p_.fs.IsDir(JoinPath(parent, base))) return base;
  size_t b = base.size();
  for (int i = 1; i <= 99; ++i) {
    size_t cut = b;
    if (i < 10 && b > 7) cut = 7;
    if (i >= 10 && b > 6) cut = 6;
    std::string candidate = base.substr(0, cut) + std::to_string(i);
    if (!p_.fs.IsDir(JoinPath(parent, candidate))) return candidate;
  }
  return proposal;
}

int32_t FolderOps::ClearFolder(const std::string& folder) {
  switch (ClearingCheck(folder, true)) {
    case kEmpty:
      return 1;
    case kKeep:
      return 0;
    case kClear:
      break;
  }
  if (!Delete(folder, true)) return 0;
  return p_.fs.MakeDir(Canonical(folder)).ok() ? 1 : 0;
}

int32_t FolderOps::ClearModelFolder(const std::string& folder) {
  if (!Delete(folder, true)) return 0;
  return p_.fs.MakeDir(Canonical(folder)).ok() ? 1 : 0;
}

int32_t FolderOps::RemoveModelFolder(const std::string& folder, const std::string& module_folder) {
  // A folder that is the process's current folder cannot go.
  p_.platform.SetCurrentFolder(module_folder);
  return Delete(folder, true) ? 1 : 0;
}

int32_t FolderOps::CopyModelSubFolders(const std::string& source, const std::string& dest) {
  int8_t decision = kAsk;
  return CopySubFolders(&decision, source, dest, true, true);
}

int32_t FolderOps::RestoreModelFromBackupCopy(const std::string& backup, const std::string& model) {
  int32_t r = CopyFolder(backup, model, true);
  if (r != 1) return r;
  int8_t decision = kCopyAll;
  return CopySubFolders(&decision, backup, model, true, true);
}

int32_t FolderOps::CopyFolderCommand(const std::string& source, const std::string& dest) {
  int32_t r = CopyFolder(source, dest, false);
  if (r != 1) return r;
  int8_t decision = kCopyAll;
  return CopySubFolders(&decision, source, dest, false, true);
}

}  // namespace hostsvc32
