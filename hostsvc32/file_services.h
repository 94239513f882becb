// The host's file and shell services: the module folder, temporary and short names, file
// lists, shell launching, the folder choice for saving, the log and the repository path.
#pragma once

#include <cstdint>
#include <string>
#include <stdexcept>
#include <string_view>

#include "hostsvc32/ports.h"

namespace hostsvc32 {

/// Thrown by a command for a failure that the dispatcher reports in its error box.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The drive of the program followed by the long names of its folders, no trailing separator.
std::string ModuleFolder(Platform& platform);

/// The first "o<n>.o" in the temporary folder at which no file exists (the folder is created
/// when missing).
std::string TempFileName(talvo::FileSystem& fs, Platform& platform);

/// The short form of a path, or of its folder followed by the file name as given; "" when the
/// system has neither.
std::string ShortFileName(Platform& platform, const std::string& path);

/// The names of the files of a folder, each followed by a TAB, in `n` bytes (n from
/// `size_text`, at most 4095) with byte n-1 zero. `complete` is false when a name did not fit.
std::string FileNameList(talvo::FileSystem& fs, const std::string& folder, const std::string& size_text,
                         bool* complete);

/// The shell target for a host text: local paths, relative paths (under `current_folder`) and
/// addresses, cut at the space that ends them.
std::string ShellTarget(std::string_view text, const std::string& current_folder);

/// The file part of a target for looking up its program: lower case, anchor ("#...") after
/// .htm or .html removed.
std::string AnchorFreeFile(const std::string& target);

/// One command-line argument in the form the Windows argument parser reads back unchanged.
std::string QuoteArgument(const std::string& arg);

/// Runs the target; falls back to the program associated with the target's file. Throws
/// CommandError when there is none. `result` receives the shell's value.
void ShellLaunch(Ports& ports, uint32_t owner, const std::string& text, const std::string& parameters,
                 int32_t* result);

/// The folder choice for saving; 1 with the folder in `answer`, else 0.
int32_t SelectFolderSave(Ports& ports, uint32_t owner, const std::string& title, const std::string& initial,
                         std::string* answer);

/// Appends the line and CR LF to the log (the default log in the module folder when `log` is
/// empty). A log that cannot be opened is skipped.
void AppendLineToLog(Platform& platform, const std::string& log, const std::string& line);

std::string RepositoryPath(Platform& platform);
void SetRepositoryPath(Platform& platform, const std::string& path);

/// The start-up service: the short-name check and the user name into rimb4.ini.
void StartUp(Ports& ports);

}  // namespace hostsvc32
