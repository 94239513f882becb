/*
 * Provides the host's file and shell services on top of the platform, shell, dialog and
 * file-system ports. The module folder comes from the program path with long folder names
 * restored, and its rimb4.ini holds the repository path and the user written at startup.
 * ShellLaunch turns user text into a shell target, then falls back to the program that opens the
 * file without its anchor. Other helpers fill fixed-size name lists, pick temporary names, select
 * folders and append to the log.
 */
#include "hostsvc32/file_services.h"

#include "common/format.h"
#include "common/text.h"
#include "hostsvc32/folder_ops.h"

namespace hostsvc32 {

using talvo::Fmt;

namespace {

constexpr size_t kModuleFolderMax = 1024;
constexpr size_t kShellTargetMax = 10000;
constexpr size_t kCurrentFolderMax = 511;
constexpr size_t kRepositoryMax = 511;
constexpr const char* kFileSystemKey = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";
constexpr const char* kShortNameValue = "NtfsDisable8dot3NameCreation";

bool IsAddress(std::string_view s) {
  for (const char* prefix : {"www.", "http:", "https:", "mailto:", "ftp:", "news:"}) {
    if (talvo::StartsText(prefix, s)) return true;
  }
  return false;
}

// In a path, a space ends the target when a "." stands two to seven characters before it with
// no space between: the space follows a file name with an extension.
std::string CutPathAtSpace(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != ' ') continue;
    for (size_t k = 1; k <= 7 && k <= i; ++k) {
      char c = s[i - k];
      if (c == ' ') break;
      // k >= 2 needs at least one character between dot and space: "C:\docs\a.doc more" is cut to
      // "C:\docs\a.doc", while "C:\My docs\x" keeps its space.
      if (c == '.' && k >= 2) {
        s.resize(i);
        return s;
      }
    }
  }
  return s;
}

void DropTrailingSpaces(std::string* s) {
  // At most two trailing spaces are removed.
  for (int i = 0; i < 2 && !s->empty() && s->back() == ' '; ++i) s->pop_back();
}

std::string IniPath(Platform& platform) { return ModuleFolder(platform) + "\\rimb4.ini"; }

}  // namespace

std::string ModuleFolder(Platform& platform) {
  std::string path = platform.ProgramPath().substr(0, 259);
  std::string folder;
  // For "C:\PROGRA~1\TALVO\host.exe" each folder up to a backslash becomes LongEntryName of its
  // prefix, or stays as written when that is empty; the file name after the last backslash is
  // dropped.
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
    folder = path.substr(0, 2);
    size_t start = 3;
    for (size_t i = 3; i < path.size(); ++i) {
      if (path[i] != '\\') continue;
      std::string name = platform.LongEntryName(path.substr(0, i));
      if (name.empty()) name = path.substr(start, i - start);
      folder += "\\" + name;
      start = i + 1;
    }
  } else {
    folder = talvo::ExcludeTrailingBackslash(talvo::ExtractFilePath(path));
  }
  return folder.substr(0, kModuleFolderMax);
}

std::string TempFileName(talvo::FileSystem& fs, Platform& platform) {
  std::string temp = platform.TempFolder().substr(0, 255);
  if (!fs.IsDir(temp)) fs.MakeDirs(temp);
  // Counts from o0.o upward and returns the first name that no file has yet.
  for (uint32_t n = 0;; ++n) {
    // The system's temporary folder keeps its separator, hence two in a row.
    std::string candidate = temp + "\\o" + std::to_string(n) + ".o";
    if (!fs.IsFile(candidate)) return candidate;
  }
}

std::string ShortFileName(Platform& platform, const std::string& path) {
  std::string s;
  if (platform.ShortPathName(path, &s)) return s;
  std::string folder = talvo::ExtractFilePath(path);
  // Next, the folder's short form is joined with the file name as given; failing both, empty.
  if (!folder.empty() && platform.ShortPathName(folder, &s)) return s + talvo::ExtractFileName(path);
  return std::string();
}

std::string FileNameList(talvo::FileSystem& fs, const std::string& folder, const std::string& size_text,
                         bool* complete) {
  int32_t n = talvo::StrToIntDef(size_text, 0);
  // The buffer size comes from text, defaults to 0 and is capped at 4095.
  if (n >= 4096) n = 4095;
  std::string list;
  *complete = true;
  for (const auto& name : ListFolder(fs, folder).files) {
    // Each name needs room for itself and a tab, with one byte kept for the final zero: with n =
    // 10 and names "ab", "cde", "fgh" the list is "ab\tcde\t" (7 bytes), "fgh" would need 11, so
    // complete turns false.
    if (static_cast<int64_t>(list.size() + name.size() + 1) >= n) {
      *complete = false;
      break;
    }
    list += name;
    list += '\t';
  }
  if (n <= 0) return std::string();
  // The result is exactly n bytes, zero-padded, with the last byte zero.
  std::string out(static_cast<size_t>(n), '\0');
  out.replace(0, list.size(), list);
  out[static_cast<size_t>(n) - 1] = '\0';
  return out;
}

std::string ShellTarget(std::string_view text, const std::string& current_folder) {
  std::string s(text.substr(0, kShellTargetMax));
  if (s.empty()) return s;
  // Text of under four characters, a drive colon or a UNC prefix marks a local path, which is
  // never prefixed or treated as an address.
  bool local = s.size() < 4 || s[1] == ':' || (s[0] == '\\' && s[1] == '\\');
  if (!local && IsAddress(s)) {
    for (char& c : s) {
      if (c == '\\') c = '/';
    }
    size_t space = s.find(' ');
    if (space != std::string::npos) s.resize(space);
    return s;
  }
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  s = CutPathAtSpace(s);
  DropTrailingSpaces(&s);
  // A relative path gets the current folder: "docs/a.txt x" in C:\Work becomes
  // "C:\Work\docs\a.txt".
  if (!local) s = current_folder.substr(0, kCurrentFolderMax) + "\\" + s;
  return s;
}

std::string AnchorFreeFile(const std::string& target) {
  std::string lower = talvo::LowerCase(target);
  size_t html = lower.find("html#");
  // Lower-cased even with no anchor; "Help.HTML#top" gives "help.html".
  if (html != std::string::npos) return lower.substr(0, html + 4);
  size_t htm = lower.find("htm#");
  if (htm != std::string::npos) return lower.substr(0, htm + 3);
  return lower;
}

std::string QuoteArgument(const std::string& arg) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

void ShellLaunch(Ports& ports, uint32_t owner, const std::string& text, const std::string& parameters,
                 int32_t* result) {
  std::string target = ShellTarget(text, ports.platform.CurrentFolder());
  *result = ports.shell.Execute(owner, target, parameters);
  // As with ShellExecute, 31 or below means failure.
  if (*result > 31) return;
  // A help page with an anchor is no file the shell can open: start the page's program with
  // the whole target instead.
  std::string file = AnchorFreeFile(target);
  std::string program;
  if (ports.shell.FindProgram(file, &program) > 31) {
    *result = ports.shell.Execute(owner, program, QuoteArgument(target));
    return;
  }
  throw CommandError(Fmt("Opener not found for \"%s\"", file));
}

int32_t SelectFolderSave(Ports& ports, uint32_t owner, const std::string& title, const std::string& initial_text,
                         std::string* answer) {
  // Only text of at least four characters starting with a drive and a backslash is used; anything
  // else starts in the temp folder.
  bool absolute = initial_text.size() >= 4 && initial_text[1] == ':' && initial_text[2] == '\\';
  std::string initial = absolute ? initial_text : ports.platform.TempFolder();
  if (!initial.empty() && initial.back() == '\\') initial.pop_back();
  bool created = false;
  if (!ports.fs.IsDir(initial)) created = ports.fs.MakeDirs(initial).ok();
  std::string chosen;
  bool ok = ports.dialogs.SelectOrCreateFolder(owner, title, initial, &chosen);
  FolderOps ops(ports);
  if (!ok) {
    if (created) ops.Delete(initial, false);
    return 0;
  }
  if (!chosen.empty() && chosen.back() == '\\') chosen.pop_back();
  *answer = chosen;
  // A folder made here is removed again on cancel, or when the choice neither equals nor contains
  // it.
  if (created && !talvo::SameText(chosen, initial) && chosen.find(initial) == std::string::npos) {
    ops.Delete(initial, false);
  }
  return 1;
}

void AppendLineToLog(Platform& platform, const std::string& log, const std::string& line) {
  std::string path = log.empty() ? ModuleFolder(platform) + "\\log.txt" : log;
  // Lines end in CRLF; the append's result is ignored.
  platform.AppendShared(path, line + "\r\n");
}

std::string RepositoryPath(Platform& platform) {
  auto ini = platform.OpenIni(IniPath(platform));
  return ini->ReadString("Setup", "Repository", "").substr(0, kRepositoryMax);
}

void SetRepositoryPath(Platform& platform, const std::string& path) {
  auto ini = platform.OpenIni(IniPath(platform));
  ini->WriteString("Setup", "Repository", path);
}

void StartUp(Ports& ports) {
  std::string ini_path = IniPath(ports.platform);
  // A setting of "1" means short-name creation is off, so two boxes tell the user how to turn it
  // on.
  if (ports.platform.ShortNameCreationSetting() == "1") {
    unsigned style = talvo::kMbOk | talvo::kMbTaskModal;
    ports.boxes.Show(kCaption,
                     "Currently, in your system, creation of short file names is disabled. To work with TALVO, you "
                     "must enable it. See instructions in the next message.",
                     style);
    ports.boxes.Show(kCaption,
                     Fmt("Uninstall TALVO, set to zero registry key HKEY_LOCAL_MACHINE\\%s\\%s, restart Windows and "
                         "install TALVO again.",
                         kFileSystemKey, kShortNameValue),
                     style);
  }
  std::string user;
  // An unreadable name is stored as "Unknown".
  if (!ports.platform.UserName(&user)) user = "Unknown";
  ports.platform.OpenIni(ini_path)->WriteString("StartUp", "User", user);
}

}  // namespace hostsvc32
