/*
 * Implements the Platform, Shell and Dialogs ports over a FileSystem port and over public fields
 * that a test fills in. Lookups in long_names, short_paths and times go by the upper-cased path,
 * so their keys must be stored upper-case to be found. The shell and the dialogs record each call
 * in deleted, executed and shown before answering. The dialogs take their answers in order from
 * the replies and answers queues.
 */
#include "hostsvc32/fakes.h"

#include "common/text.h"

namespace hostsvc32 {

namespace {
std::string Upper(const std::string& s) { return talvo::UpperCase(s); }
}  // namespace

std::string FakePlatform::LongEntryName(const std::string& path) {
  auto it = long_names.find(Upper(path));
  if (it != long_names.end()) return it->second;
  // With no configured name, an existing path yields its last component and a missing one an empty
  // string.
  if (!fs_.IsDir(path) && !fs_.IsFile(path)) return std::string();
  return talvo::ExtractFileName(path);
}

bool FakePlatform::ShortPathName(const std::string& path, std::string* short_path) {
  auto it = short_paths.find(Upper(path));
  if (it == short_paths.end()) return false;
  *short_path = it->second;
  return true;
}

bool FakePlatform::SetCurrentFolder(const std::string& path) {
  if (!fs_.IsDir(path)) return false;
  current_folder = path;
  // The fake path system resolves the new folder against its previous current folder, so relative
  // changes chain.
  paths.current_folder = talvo::FullPathName(path, paths.current_folder);
  return true;
}

bool FakePlatform::SetAttributes(const std::string& path, uint32_t bits) {
  if (!fs_.IsFile(path) && !fs_.IsDir(path)) return false;
  attributes[Upper(path)] = bits;
  return true;
}

bool FakePlatform::MoveEntry(const std::string& from, const std::string& to, bool replace) {
  if (!fs_.IsFile(from) || (fs_.IsFile(to) && !replace)) return false;
  // Moving a path onto itself, in any case, succeeds without touching the file system.
  if (talvo::SameText(from, to)) return true;
  // Copy, then remove; only a file can be moved.
  if (!fs_.Copy(from, to, true).ok()) return false;
  return fs_.Remove(from).ok();
}

ReadOutcome FakePlatform::ReadWhole(const std::string& path, std::string* data) {
  // A locked path is refused before the file system is asked, giving kCannotOpen rather than
  // kCannotRead.
  if (!CanOpenForRead(path)) return ReadOutcome::kCannotOpen;
  return fs_.Read(path, data).ok() ? ReadOutcome::kOk : ReadOutcome::kCannotRead;
}

WriteOutcome FakePlatform::WriteWhole(const std::string& path, const std::string& data) {
  return fs_.Write(path, data).ok() ? WriteOutcome::kOk : WriteOutcome::kCannotCreate;
}

bool FakePlatform::CanOpenForRead(const std::string& path) {
  for (const auto& l : locked) {
    if (talvo::SameText(l, path)) return false;
  }
  return fs_.IsFile(path);
}

bool FakePlatform::GetDosTime(const std::string& path, uint32_t* dos_time) {
  if (!fs_.IsFile(path)) return false;
  auto it = times.find(Upper(path));
  *dos_time = it == times.end() ? (0x21u << 16) : it->second;  // 1980-01-01 00:00
  return true;
}

bool FakePlatform::SetDosTime(const std::string& path, uint32_t dos_time) {
  if (!fs_.IsFile(path)) return false;
  times[Upper(path)] = dos_time;
  return true;
}

bool FakePlatform::AppendShared(const std::string& path, const std::string& text) {
  return fs_.Append(path, text).ok();
}

bool FakePlatform::UserName(std::string* name) {
  // An empty name, or one over 51 characters, counts as unreadable.
  if (user_name.empty() || user_name.size() > 51) return false;
  *name = user_name;
  return true;
}

std::unique_ptr<talvo::IniFile> FakePlatform::OpenIni(const std::string& path) {
  return std::make_unique<talvo::ProfileIniFile>(fs_, path);
}

bool FakeShell::DeleteTree(const std::string& path) {
  if (fs_.IsFile(path)) return fs_.Remove(path).ok();
  if (!fs_.IsDir(path)) return false;
  std::vector<talvo::DirEntry> entries;
  if (!fs_.List(path, &entries).ok()) return false;
  for (const auto& e : entries) {
    // Depth-first: children go before the folder itself, and the first failure stops the walk.
    if (!DeleteTree(talvo::IncludeTrailingBackslash(path) + e.name)) return false;
  }
  return fs_.RemoveDir(path).ok();
}

bool FakeShell::Delete(const std::string& path, bool recycle) {
  // Recorded before the undeletable check, so refused deletions appear in deleted too; recycle is
  // only recorded.
  deleted.push_back({path, recycle});
  for (const auto& u : undeletable) {
    if (talvo::SameText(u, path)) return false;
  }
  return DeleteTree(path);
}

bool FakeShell::Rename(const std::string& from, const std::string& to) {
  // Unlike MoveEntry, an existing file or folder at the target is always a refusal.
  if (!fs_.IsFile(from) || fs_.IsFile(to) || fs_.IsDir(to)) return false;
  if (!fs_.Copy(from, to, false).ok()) return false;
  return fs_.Remove(from).ok();
}

int32_t FakeShell::Execute(uint32_t, const std::string& target, const std::string& parameters) {
  executed.push_back({target, parameters});
  auto it = execute_results.find(target);
  // ShellLaunch treats only values above 31 as success, so an unknown target fails with 2.
  return it == execute_results.end() ? 2 : it->second;
}

int32_t FakeShell::FindProgram(const std::string& file, std::string* program) {
  auto it = associations.find(file);
  if (it == associations.end()) return 2;
  *program = it->second;
  // Any value above 31 counts as a found program in ShellLaunch.
  return 42;
}

int32_t FakeShell::RunHelp(uint32_t, const std::string&, uint32_t, uint32_t) { return 1; }

bool FakeDialogs::Answer(std::string* answer) {
  std::string a;
  if (!answers.empty()) {
    a = answers.front();
    answers.pop_front();
  }
  // An exhausted queue and an empty string both cancel and leave *answer untouched.
  if (a.empty()) return false;
  *answer = a;
  return true;
}

int32_t FakeDialogs::MessageForm(const std::string& caption, const std::string& text, const std::string& choices) {
  shown.push_back({"MessageForm", caption, text, choices});
  // With no replies queued, the form answers 0 once the call is recorded.
  if (replies.empty()) return 0;
  int32_t r = replies.front();
  replies.pop_front();
  return r;
}

bool FakeDialogs::SelectOrCreateFolder(uint32_t, const std::string& title, const std::string& initial,
                                       std::string* answer) {
  shown.push_back({"SelectOrCreateFolder", title, initial});
  return Answer(answer);
}

bool FakeDialogs::SelectValidatedFolder(uint32_t, const std::string& title, const std::string& initial,
                                        const std::string& required, std::string* answer) {
  shown.push_back({"SelectValidatedFolder", title, initial, required});
  return Answer(answer);
}

bool FakeDialogs::SelectPicture(uint32_t, const std::string& title, const std::string& initial,
                                std::string* answer) {
  shown.push_back({"SelectPicture", title, initial});
  return Answer(answer);
}

bool FakeDialogs::SelectFile(uint32_t, const std::string& title, const std::string& filter,
                             const std::string& initial, std::string* answer) {
  // The incoming *answer is recorded as the last text, so a test can see what the caller preset.
  shown.push_back({"SelectFile", title, filter, initial, *answer});
  return Answer(answer);
}

bool FakeDialogs::SaveFile(uint32_t, const std::string& title, const std::string& filter,
                           const std::string& default_ext, const std::string& initial, std::string* file_name) {
  shown.push_back({"SaveFile", title, filter, default_ext, initial, *file_name});
  return Answer(file_name);
}

}  // namespace hostsvc32
