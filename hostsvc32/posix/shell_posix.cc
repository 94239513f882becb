/*
 * Implements the POSIX shell and the windowless dialogs over a talvo::FileSystem and a message box
 * port. Delete checks that the entry exists, then either removes it for good through the file
 * system or hands it to MoveToTrash. MoveToTrash finds the trash folder, makes its files and info
 * folders, claims a free name by creating the information file exclusively, and only then renames
 * the entry into the trash. Execute and FindProgram answer 31 and RunHelp answers 0 without doing
 * anything. Each dialog shows one line through the box port; the decision form then returns its
 * own OK answer, and the other dialogs return false.
 */
#include "hostsvc32/posix/shell_posix.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "common/format.h"
#include "common/path.h"
#include "common/text.h"
#include "hostsvc32/message_form.h"

namespace hostsvc32 {

namespace {

// Works on a copy and turns every backslash into a slash, so "a\b" becomes "a/b".
std::string Native(std::string p) {
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  return p;
}

// Characters kept as they are in the Path line of a trash information file.
bool PlainInUri(unsigned char c) {
  // Letters, digits and "-_.~" are kept, and so is "/" so that the path's separators stay
  // readable; every other byte is escaped by UriPath.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

std::string UriPath(const std::string& path) {
  std::string out;
  for (unsigned char c : path) {
    if (PlainInUri(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      // Each escaped byte becomes "%" and two uppercase hex digits, so a space becomes "%20". Four
      // chars hold the three digits and the closing zero.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

bool PosixShell::Delete(const std::string& path, bool recycle) {
  // Returns false when there is nothing at the path, whether the delete is permanent or to the
  // trash.
  if (!fs_.IsFile(path) && !fs_.IsDir(path) && !fs_.IsLink(path)) return false;
  if (recycle) return MoveToTrash(path);
  // A real folder is deleted as a tree. A link to a folder goes through RemoveDir and every other
  // entry through Remove, so a link never leads DeleteTree into its target.
  if (fs_.IsDir(path) && !fs_.IsLink(path)) return talvo::DeleteTree(fs_, path).ok();
  return (fs_.IsLink(path) && fs_.IsDir(path) ? fs_.RemoveDir(path) : fs_.Remove(path)).ok();
}

bool PosixShell::MoveToTrash(const std::string& path) {
  std::string home;
  // XDG_DATA_HOME counts only when it is an absolute path; otherwise HOME must be absolute. With
  // neither, nothing is moved.
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d == '/') {
    home = d;
  } else if (const char* h = std::getenv("HOME"); h && *h == '/') {
    home = std::string(h) + "/.local/share";
  } else {
    return false;
  }
  const std::string trash = home + "/Trash";
  if (!fs_.MakeDirs(trash + "/files").ok() || !fs_.MakeDirs(trash + "/info").ok()) return false;
  const std::string native = Native(path);
  // The slashes become backslashes again so that ExtractFileName finds the last part of the path.
  const std::string name = talvo::ExtractFileName(talvo::ReplaceAll(native, "/", "\\"));
  // A free name in the trash: the info file is made first, exclusively, so that two deletes of
  // the same name cannot take the same one.
  for (int n = 1; n < 10000; ++n) {
    // The first try uses the plain name and later tries add a number: "a.txt", then "a.txt.2",
    // "a.txt.3".
    std::string entry = n == 1 ? name : name + "." + std::to_string(n);
    std::string info = trash + "/info/" + entry + ".trashinfo";
    // With "x" the open fails when the info file already exists, so a taken name is skipped. Any
    // other failure to open also moves on to the next number.
    FILE* f = std::fopen(info.c_str(), "wx");
    if (!f) continue;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[32];
    // The deletion date is local time and carries no zone.
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &tm);
    std::fprintf(f, "[Trash Info]\nPath=%s\nDeletionDate=%s\n", UriPath(native).c_str(), date);
    bool written = std::fclose(f) == 0;
    // When the info file cannot be closed or the rename fails (for example across file systems),
    // the info file is removed and no further name is tried.
    if (written && std::rename(native.c_str(), (trash + "/files/" + entry).c_str()) == 0) return true;
    std::remove(info.c_str());
    return false;
  }
  // Reached only after all 9999 names fail to open.
  return false;
}

bool PosixShell::Rename(const std::string& from, const std::string& to) {
  return std::rename(Native(from).c_str(), Native(to).c_str()) == 0;
}

int32_t PosixShell::Execute(uint32_t, const std::string&, const std::string&) { return 31; }

int32_t PosixShell::FindProgram(const std::string&, std::string* program) {
  program->clear();
  return 31;
}

int32_t PosixShell::RunHelp(uint32_t, const std::string&, uint32_t, uint32_t) { return 0; }

int32_t HeadlessDialogs::MessageForm(const std::string& caption, const std::string& text, const std::string& choices) {
  TMessageForm form(caption, text, choices);
  // Tabs between the choices are shown as "|", so "Sure?" with "Yes\tNo" becomes "Sure? [Yes|No]".
  std::string shown = text + " [" + talvo::ReplaceAll(choices, "\t", "|") + "]";
  boxes_.Show(caption, shown, talvo::kMbOk);
  // No choice is made here: the form returns whatever OK gives for the item it starts with.
  return form.ButtonOKClick();
}

bool HeadlessDialogs::Cancelled(const char* kind, const std::string& title) {
  boxes_.Show(kind, title + " (cancelled: no dialogs here)", talvo::kMbOk);
  // Always returns false and leaves the answer untouched, so the caller sees a cancel.
  return false;
}

bool HeadlessDialogs::SelectOrCreateFolder(uint32_t, const std::string& title, const std::string&, std::string*) {
  return Cancelled("SelectOrCreateFolderEx", title);
}
bool HeadlessDialogs::SelectValidatedFolder(uint32_t, const std::string& title, const std::string&,
                                            const std::string&, std::string*) {
  return Cancelled("SelectValidatedFolderEx", title);
}
bool HeadlessDialogs::SelectPicture(uint32_t, const std::string& title, const std::string&, std::string*) {
  return Cancelled("SelectPictureDialogEx", title);
}
bool HeadlessDialogs::SelectFile(uint32_t, const std::string& title, const std::string&, const std::string&,
                                 std::string*) {
  return Cancelled("SelectFileDialogEx", title);
}
bool HeadlessDialogs::SaveFile(uint32_t, const std::string& title, const std::string&, const std::string&,
                               const std::string&, std::string*) {
  return Cancelled("SaveFileDialogEx", title);
}

}  // namespace hostsvc32
