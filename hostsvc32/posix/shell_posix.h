// The shell and the dialogs on POSIX systems, for the headless `function32` tool: the shell's
// file operations done by our own code (a Recycle Bin delete moves into the user's trash),
// launching and help not available, the decision form and the dialogs answered without a
// window.
#pragma once

#include <string>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "hostsvc32/ports.h"

namespace hostsvc32 {

class PosixShell : public Shell {
 public:
  explicit PosixShell(talvo::FileSystem& fs) : fs_(fs) {}
  /// A permanent delete removes the tree entry by entry (links as links); a recycle delete
  /// moves the entry into the trash folder of the freedesktop.org trash ($XDG_DATA_HOME/Trash,
  /// else ~/.local/share/Trash) with its information file.
  bool Delete(const std::string& path, bool recycle) override;
  bool Rename(const std::string& from, const std::string& to) override;
  /// Nothing is launched here: "no association" (31).
  int32_t Execute(uint32_t owner, const std::string& target, const std::string& parameters) override;
  int32_t FindProgram(const std::string& file, std::string* program) override;
  int32_t RunHelp(uint32_t window, const std::string& help_file, uint32_t command, uint32_t data) override;

 private:
  bool MoveToTrash(const std::string& path);
  talvo::FileSystem& fs_;
};

/// The decision form shows its question as a box line and answers with its default (OK on the
/// first choice); every other dialog shows its title as a line and is cancelled.
class HeadlessDialogs : public Dialogs {
 public:
  explicit HeadlessDialogs(talvo::MessageBoxPort& boxes) : boxes_(boxes) {}
  int32_t MessageForm(const std::string& caption, const std::string& text, const std::string& choices) override;
  bool SelectOrCreateFolder(uint32_t owner, const std::string& title, const std::string& initial,
                            std::string* answer) override;
  bool SelectValidatedFolder(uint32_t owner, const std::string& title, const std::string& initial,
                             const std::string& required, std::string* answer) override;
  bool SelectPicture(uint32_t owner, const std::string& title, const std::string& initial,
                     std::string* answer) override;
  bool SelectFile(uint32_t owner, const std::string& title, const std::string& filter, const std::string& initial,
                  std::string* answer) override;
  bool SaveFile(uint32_t owner, const std::string& title, const std::string& filter, const std::string& default_ext,
                const std::string& initial, std::string* file_name) override;

 private:
  bool Cancelled(const char* kind, const std::string& title);
  talvo::MessageBoxPort& boxes_;
};

}  // namespace hostsvc32
