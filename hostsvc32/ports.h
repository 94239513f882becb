// The ports through which the host services reach the system: the platform's file and process
// facts, the shell's file operations and launching, and the dialogs. Each has a Win32
// implementation (win32/), the file facts a POSIX one for tests, and fakes (fakes.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/filesystem.h"
#include "common/ini.h"
#include "common/messagebox.h"
#include "common/path.h"

namespace hostsvc32 {

/// Outcome of copying a file.
/// (kCannotStamp: the copy is there, but its last-write time could not be read or set.)
enum class CopyOutcome { kOk, kCannotOpen, kCannotRead, kNoMemory, kCannotCreate, kShortWrite, kCannotStamp };
/// Outcome of writing a whole file.
enum class WriteOutcome { kOk, kCannotCreate, kShortWrite };

/// File and process facts beyond the plain file system port.
class Platform {
 public:
  virtual ~Platform() = default;
  /// Full path of the host program's executable (the process's main module).
  virtual std::string ProgramPath() = 0;
  /// The long name of the directory entry at `path`, or "" when there is none.
  virtual std::string LongEntryName(const std::string& path) = 0;
  /// The system's temporary folder as the system gives it (with its trailing separator).
  virtual std::string TempFolder() = 0;
  /// The short (8.3) form of an existing path; false when the system gives none.
  virtual bool ShortPathName(const std::string& path, std::string* short_path) = 0;
  virtual std::string CurrentFolder() = 0;
  virtual bool SetCurrentFolder(const std::string& path) = 0;
  virtual bool SetAttributes(const std::string& path, uint32_t attributes) = 0;
  /// Moves a file (possibly into another folder of the same volume); with `replace` a file at
  /// `to` is replaced in the same step, so that one of the two is always there.
  virtual bool MoveEntry(const std::string& from, const std::string& to, bool replace) = 0;
  /// Copies the bytes of a file into a file created or truncated with normal attributes, with
  /// the system's own copy where it has one, never holding the whole file in memory. What
  /// was written before a failure stays.
  virtual CopyOutcome CopyFileData(const std::string& from, const std::string& to) = 0;
  /// Creates or truncates the file with normal attributes and writes all bytes.
  virtual WriteOutcome WriteWhole(const std::string& path, const std::string& data) = 0;
  /// Whether the file can be opened for reading now (a model in use by others cannot).
  virtual bool CanOpenForRead(const std::string& path) = 0;
  /// Last-write time in the DOS form (date in the high word, time in two-second steps).
  virtual bool GetDosTime(const std::string& path, uint32_t* dos_time) = 0;
  virtual bool SetDosTime(const std::string& path, uint32_t dos_time) = 0;
  /// CopyFileData, then the copy gets the source's last-write time in the DOS form. A system
  /// that does this in fewer calls than the three steps does it its own way.
  virtual CopyOutcome CopyFileStamped(const std::string& from, const std::string& to) {
    CopyOutcome r = CopyFileData(from, to);
    if (r != CopyOutcome::kOk) return r;
    uint32_t stamp = 0;
    return GetDosTime(from, &stamp) && SetDosTime(to, stamp) ? CopyOutcome::kOk : CopyOutcome::kCannotStamp;
  }
  /// Appends to a file that others may be writing too; creates it when missing.
  virtual bool AppendShared(const std::string& path, const std::string& text) = 0;
  /// The logged-on user's name; false when it cannot be read (or does not fit 51 characters).
  virtual bool UserName(std::string* name) = 0;
  /// On NT-family systems of major version 5 and later: the value NtfsDisable8dot3NameCreation
  /// of the file system key as decimal text; "" when not there or not readable.
  virtual std::string ShortNameCreationSetting() = 0;
  virtual std::unique_ptr<talvo::IniFile> OpenIni(const std::string& path) = 0;
  /// How this system makes paths canonical, and its protected folders.
  virtual talvo::PathSystem& Paths() = 0;
};

/// The shell's file operations, launching and help.
class Shell {
 public:
  virtual ~Shell() = default;
  /// Deletes a file or a folder with everything in it, silently; `recycle` sends it to the
  /// Recycle Bin. True when it is gone.
  virtual bool Delete(const std::string& path, bool recycle) = 0;
  /// Renames a file or folder silently. True when done.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  /// Opens `target` with the default verb; the shell's instance value (above 31: started).
  virtual int32_t Execute(uint32_t owner, const std::string& target, const std::string& parameters) = 0;
  /// The program associated with a file; the system's value (above 31: found).
  virtual int32_t FindProgram(const std::string& file, std::string* program) = 0;
  virtual int32_t RunHelp(uint32_t window, const std::string& help_file, uint32_t command, uint32_t data) = 0;
};

/// The dialogs: the decision form and the folder, file and picture dialogs of the utility
/// library. Answers are at most 255 characters.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  /// The decision form; the reply code (0 cancelled, else the 1-based choice).
  virtual int32_t MessageForm(const std::string& caption, const std::string& text, const std::string& choices) = 0;
  virtual bool SelectOrCreateFolder(uint32_t owner, const std::string& title, const std::string& initial,
                                    std::string* answer) = 0;
  virtual bool SelectValidatedFolder(uint32_t owner, const std::string& title, const std::string& initial,
                                     const std::string& required, std::string* answer) = 0;
  virtual bool SelectPicture(uint32_t owner, const std::string& title, const std::string& initial,
                             std::string* answer) = 0;
  virtual bool SelectFile(uint32_t owner, const std::string& title, const std::string& filter,
                          const std::string& initial, std::string* answer) = 0;
  /// `file_name` holds the proposed name and receives the answer.
  virtual bool SaveFile(uint32_t owner, const std::string& title, const std::string& filter,
                        const std::string& default_ext, const std::string& initial, std::string* file_name) = 0;
};

/// Everything a command may reach.
struct Ports {
  talvo::FileSystem& fs;
  Platform& platform;
  Shell& shell;
  Dialogs& dialogs;
  talvo::MessageBoxPort& boxes;
};

}  // namespace hostsvc32
