// The shell and dialog ports on Windows: the shell's file operations and launching, the
// decision form, and the dialogs of utilx32.dll (bound by ordinal).
#pragma once

#include "hostsvc32/ports.h"

namespace hostsvc32 {

class Win32Shell : public Shell {
 public:
  bool Delete(const std::string& path, bool recycle) override;
  bool Rename(const std::string& from, const std::string& to) override;
  int32_t Execute(uint32_t owner, const std::string& target, const std::string& parameters) override;
  int32_t FindProgram(const std::string& file, std::string* program) override;
  int32_t RunHelp(uint32_t window, const std::string& help_file, uint32_t command, uint32_t data) override;
};

class Win32Dialogs : public Dialogs {
 public:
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
};

/// Shows the decision form modally; the reply code.
int32_t ShowMessageForm(const std::string& caption, const std::string& text, const std::string& choices);

}  // namespace hostsvc32
