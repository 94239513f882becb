/*
 * Dispatches each complete host call by name to its command and writes the result word and any
 * answer back into the host's buffers. Call hands every buffer to PendingCall; only when Take
 * reports the call ready does Execute run, so name and argument buffers only collect data. Execute
 * checks the name, then turns any exception from Run into a message box so nothing propagates to
 * the host. Run compares the name against each command without regard to letter case. It reads
 * slots through Text and Value and answers through SetResult, WriteAnswer and WriteBytes, blanking
 * or cutting answers to the host's buffer sizes. Folder commands go to a FolderOps built for each
 * call on the same ports.
 */
#include "hostsvc32/function32.h"

#include <exception>

#include "common/format.h"
#include "common/text.h"
#include "hostsvc32/file_services.h"
#include "hostsvc32/folder_ops.h"

namespace hostsvc32 {

using talvo::Fmt;

namespace {

// Caption for boxes about the call itself (a bad name, chdir, rmdir); failures inside a command
// use kCaption instead.
constexpr const char kDispatcherCaption[] = "hostsvc32 Function32";

// Plain range checks instead of isalpha, so the locale plays no part and a negative char value is
// harmless.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The folder part of a path, up to and including its last backslash.
std::string FolderPart(const std::string& path) {
  size_t sep = path.rfind('\\');
  // Without a backslash the result is empty: "C:\Out\model.rtf" gives "C:\Out\", while "model.rtf"
  // gives "".
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// Removes at most one backslash, so "C:\Work\Eif\" becomes "C:\Work\Eif" and "C:\" becomes "C:".
std::string DropOneTrailingBackslash(std::string s) {
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

// Keeps the first n characters, e.g. box texts are held to 1024 and dialog start values to one
// less than the answer size.
std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

void Function32Host::Call(unsigned char* buffer) {
  if (!buffer) return;
  // Name and argument buffers only fill the pending call; a command runs when Take answers true.
  if (call_.Take(buffer)) Execute();
}

void Function32Host::Box(const char* caption, const std::string& text) {
  // Every box has only an OK button and is task modal, whichever caption it carries.
  p_.boxes.Show(caption, Cut(text, 1024), talvo::kMbOk | talvo::kMbTaskModal);
}

void Function32Host::Execute() {
  std::string name = call_.Name();
  // An empty name, which is what executing before any name call gives, or one like "3D" or "_x",
  // gets the dispatcher box. No command runs and no result is set here.
  if (name.empty() || !IsAsciiLetter(name[0])) {
    Box(kDispatcherCaption, Fmt("Why? Function name: %s", name));
    return;
  }
  // Nothing may leave the library towards the host: every error ends the command with a box.
  try {
    Run(name);
  } catch (const CommandError& e) {
    Box(kCaption, Fmt("Exception in Function32: %s.", e.what()));
  } catch (const std::exception& e) {
    Box(kCaption, Fmt("Exception in Function32: %s.", e.what()));
  }
}

void Function32Host::Run(const std::string& name) {
  PendingCall& c = call_;
  auto text = [&](size_t i) { return c.Text(i); };
  auto is = [&](const char* command) { return talvo::SameText(name, command); };
  // A fresh FolderOps per call, so copy_root_ never carries over from one command to the next.
  FolderOps ops(p_);

  if (is("GetUserName1")) {
    StartUp(p_);
  } else if (is("GetTempFileName")) {
    std::string temp = TempFileName(p_.fs, p_.platform);
    // A name that does not fit the host's buffer would name another file.
    bool fits = temp.size() < kFileNameAnswerSize;
    c.WriteAnswer(0, fits ? temp : std::string(), kFileNameAnswerSize);
    c.SetResult(fits ? 1 : 0);
  } else if (is("SetFileAttributes")) {
    int32_t bits;
    // Attribute text that is not a number changes nothing and sets no result.
    if (talvo::TryStrToInt(text(1), &bits)) p_.platform.SetAttributes(text(0), static_cast<uint32_t>(bits));
  } else if (is("DeleteFile")) {
    std::string path = text(0);
    // The last ten characters are compared without case, so "...\CONTENTS\TREPOS.INI" is deleted
    // permanently and every other path goes to the Recycle Bin. The answer is inverted: 0 on
    // success, 1 when Delete fails.
    bool permanent = path.size() >= 10 && talvo::SameText(path.substr(path.size() - 10), "trepos.ini");
    c.SetResult(ops.Delete(path, !permanent) ? 0 : 1);
  } else if (is("FileExists")) {
    c.SetResult(p_.fs.IsFile(text(0)) ? 1 : 0);
  } else if (is("DirectoryExists")) {
    c.SetResult(p_.fs.IsDir(text(0)) ? 1 : 0);
  } else if (is("AppendLineToLog")) {
    AppendLineToLog(p_.platform, text(0), text(1));
    c.SetResult(1);
  } else if (is("chdir")) {
    // chdir and rmdir only show the box and answer 1; nothing on disk changes.
    Box(kDispatcherCaption, Fmt("Why? chdir: %s", text(0)));
    c.SetResult(1);
  } else if (is("ShortFileName")) {
    std::string s = ShortFileName(p_.platform, text(0));
    // The answer goes into slot 1, the path's own buffer, and the result is 1 even when the answer
    // was blanked for length.
    c.WriteAnswer(1, s.size() < kFileNameAnswerSize ? s : std::string(), kFileNameAnswerSize);
    c.SetResult(1);
  } else if (is("ModuleFolder")) {
    c.WriteAnswer(0, ModuleFolder(p_.platform), kModuleFolderAnswerSize);
    c.SetResult(1);
  } else if (is("RenameFile")) {
    // The move replaces a file at the new path in the same step; without anything to move,
    // nothing is deleted.
    if (p_.fs.IsFile(text(0)) || p_.fs.IsDir(text(0))) p_.platform.MoveEntry(text(0), text(1), true);
    c.SetResult(1);
  } else if (is("RenameFolder")) {
    // The second argument is a bare name placed in the first path's folder: "C:\Work\c.txt" with
    // "r.txt" becomes "C:\Work\r.txt".
    std::string to = FolderPart(text(0)) + text(1);
    c.SetResult(p_.shell.Rename(text(0), to) ? 1 : 0);
  } else if (is("CopyFile")) {
    c.SetResult(p_.fs.Copy(text(0), text(1), true).ok() ? 1 : 0);
  } else if (is("StringToFile")) {
    std::string data = text(0);
    // Empty text writes no file and leaves the result unset.
    if (data.empty()) return;
    switch (p_.platform.WriteWhole(text(1), data)) {
      case WriteOutcome::kOk:
        c.SetResult(1);
        break;
      case WriteOutcome::kCannotCreate:
        // A file that cannot be created gives neither a result nor a box.
        break;
      case WriteOutcome::kShortWrite:
        c.SetResult(kShortWrite);
        Box(kCaption, Fmt("32 DISK_WRITE_ERR_MSG %s", text(1)));
        break;
    }
  } else if (is("mkdir")) {
    // 0 on success and -1 on any failure, an existing folder included.
    c.SetResult(p_.fs.MakeDir(text(0)).ok() ? 0 : -1);
  } else if (is("rmdir")) {
    Box(kDispatcherCaption, Fmt("Why? rmdir: %s", text(0)));
    c.SetResult(1);
  } else if (is("ClearFolder") || is("ClearDirectory0")) {
    c.SetResult(ops.ClearFolder(text(0)));
  } else if (is("ClearModelFolder")) {
    c.SetResult(ops.ClearModelFolder(text(0)));
  } else if (is("RemoveModelFolder")) {
    // The module folder is passed because the remove moves the current folder there before the
    // model folder goes.
    c.SetResult(ops.RemoveModelFolder(text(0), ModuleFolder(p_.platform)));
  } else if (is("CopyModelSubFolders")) {
    c.SetResult(ops.CopyModelSubFolders(text(0), text(1)));
  } else if (is("RestoreModelFromBackupCopy")) {
    c.SetResult(ops.RestoreModelFromBackupCopy(text(0), text(1)));
  } else if (is("CopyFolder")) {
    c.SetResult(ops.CopyFolderCommand(text(0), text(1)));
  } else if (is("CleanupModelFolder")) {
    ops.Cleanup(text(0));
    c.SetResult(1);
  } else if (is("DeleteOlderFiles")) {
    ops.Prune(text(0), text(1));
    c.SetResult(1);
  } else if (is("ModifyFolderName")) {
    std::string proposal = text(1);
    std::string name8 = ops.FreeFolderName(text(0), proposal);
    // Written only when the free name differs from the proposal, into the proposal's own slot:
    // nine bytes hold eight characters and the terminator. An empty proposal comes back as "1",
    // which differs, so it is written.
    if (name8 != proposal) c.WriteAnswer(1, name8, 9);
    c.SetResult(1);
  } else if (is("GetFileNameList")) {
    bool complete = true;
    std::string list = FileNameList(p_.fs, text(0), text(2), &complete);
    // Raw bytes into slot 1; the result word tells the host whether every name fit.
    c.WriteBytes(1, list.data(), list.size());
    c.SetResult(complete ? 1 : 0);
  } else if (is("ShellExecute")) {
    int32_t result = 0;
    try {
      ShellLaunch(p_, c.Value(0), text(1), text(2), &result);
    } catch (...) {
      // The result is stored before rethrowing, so the host keeps the shell's value while Execute
      // shows the error box.
      c.SetResult(result);
      throw;
    }
    c.SetResult(result);
  } else if (is("WinHelp")) {
    // Non-numeric texts for the two numeric arguments become 0.
    c.SetResult(p_.shell.RunHelp(c.Value(0), text(1), static_cast<uint32_t>(talvo::StrToIntDef(text(2), 0)),
                                 static_cast<uint32_t>(talvo::StrToIntDef(text(3), 0))));
  } else if (is("MessageForm")) {
    // The question and its choices are logged to the file named by text(1) before the dialog; the
    // reply is logged after it.
    AppendLineToLog(p_.platform, text(1), text(2));
    AppendLineToLog(p_.platform, text(1), text(3));
    int32_t reply = p_.dialogs.MessageForm(kCaption, text(2), text(3));
    c.SetResult(reply);
    AppendLineToLog(p_.platform, text(1), "Reply: " + std::to_string(reply));
  } else if (is("OpenDialog")) {
    // The start value is cut to one less than the buffer so it fits with its terminator. A
    // cancelled dialog writes nothing and sets no result.
    std::string answer = Cut(text(3), kDialogAnswerSize - 1);
    if (p_.dialogs.SelectFile(c.Value(0), text(1), text(2), FolderPart(text(3)), &answer)) {
      c.WriteAnswer(3, answer, kDialogAnswerSize);
      c.SetResult(1);
    }
  } else if (is("PictureDialog")) {
    std::string answer;
    if (p_.dialogs.SelectPicture(c.Value(0), text(1), text(2), &answer)) {
      c.WriteAnswer(3, answer, kDialogAnswerSize);
      c.SetResult(1);
    }
  } else if (is("SaveDialog")) {
    std::string answer = Cut(text(4), kDialogAnswerSize - 1);
    if (p_.dialogs.SaveFile(c.Value(0), text(1), text(2), text(3), FolderPart(text(4)), &answer)) {
      c.WriteAnswer(4, answer, kDialogAnswerSize);
      c.SetResult(1);
    }
  } else if (is("SelectFolderSave")) {
    std::string answer;
    int32_t r = SelectFolderSave(p_, c.Value(0), text(1), text(2), &answer);
    // SelectFolderSave's own result is passed on; the answer is written only when it is 1.
    if (r == 1) c.WriteAnswer(2, answer, kDialogAnswerSize);
    c.SetResult(r);
  } else if (is("SelectFolderOpen")) {
    std::string answer;
    if (p_.dialogs.SelectValidatedFolder(c.Value(0), text(1), text(2), text(3), &answer)) {
      c.WriteAnswer(2, DropOneTrailingBackslash(answer), kDialogAnswerSize);
      c.SetResult(1);
    }
  } else if (is("GetRepositoryPath")) {
    c.WriteAnswer(0, RepositoryPath(p_.platform), kRepositoryAnswerSize);
    c.SetResult(1);
  } else if (is("SetRepositoryPath")) {
    SetRepositoryPath(p_.platform, text(0));
    c.SetResult(1);
  } else {
    // Unmatched names throw, which Execute turns into the "Unknown function" box.
    throw CommandError(Fmt("Unknown function \"%s\"", name));
  }
}

}  // namespace hostsvc32
