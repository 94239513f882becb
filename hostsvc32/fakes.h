// Fakes of the ports for tests and the fuzz target: a platform over any file system port
// (times kept in memory), a shell that deletes through the file system port and records what
// it was asked, and dialogs that answer from queues.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "hostsvc32/ports.h"

namespace hostsvc32 {

class FakePlatform : public Platform {
 public:
  explicit FakePlatform(talvo::FileSystem& fs) : fs_(fs) {}
  std::string ProgramPath() override { return program_path; }
  std::string LongEntryName(const std::string& path) override;
  std::string TempFolder() override { return temp_folder; }
  bool ShortPathName(const std::string& path, std::string* short_path) override;
  std::string CurrentFolder() override { return current_folder; }
  bool SetCurrentFolder(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool MoveEntry(const std::string& from, const std::string& to, bool replace) override;
  ReadOutcome ReadWhole(const std::string& path, std::string* data) override;
  WriteOutcome WriteWhole(const std::string& path, const std::string& data) override;
  bool CanOpenForRead(const std::string& path) override;
  bool GetDosTime(const std::string& path, uint32_t* dos_time) override;
  bool SetDosTime(const std::string& path, uint32_t dos_time) override;
  bool AppendShared(const std::string& path, const std::string& text) override;
  bool UserName(std::string* name) override;
  std::string ShortNameCreationSetting() override { return short_name_setting; }
  std::unique_ptr<talvo::IniFile> OpenIni(const std::string& path) override;
  talvo::PathSystem& Paths() override { return paths; }

  std::string program_path = "C:\\PROGRA~1\\TALVO\\host.exe";
  std::map<std::string, std::string> long_names;   // path -> long name of its last part
  std::map<std::string, std::string> short_paths;  // path -> its short form
  std::string temp_folder = "C:\\TEMP\\";
  std::string current_folder = "C:\\Work";
  std::string user_name = "tester";  // empty: cannot be read
  std::string short_name_setting;
  std::vector<std::string> locked;  // files that cannot be opened for reading
  std::map<std::string, uint32_t> attributes;
  std::map<std::string, uint32_t> times;
  /// Paths by the text rules, from the current folder above.
  talvo::FakePathSystem paths;

 private:
  talvo::FileSystem& fs_;
};

class FakeShell : public Shell {
 public:
  explicit FakeShell(talvo::FileSystem& fs) : fs_(fs) {}
  bool Delete(const std::string& path, bool recycle) override;
  bool Rename(const std::string& from, const std::string& to) override;
  int32_t Execute(uint32_t owner, const std::string& target, const std::string& parameters) override;
  int32_t FindProgram(const std::string& file, std::string* program) override;
  int32_t RunHelp(uint32_t window, const std::string& help_file, uint32_t command, uint32_t data) override;

  struct Deleted {
    std::string path;
    bool recycle;
  };
  std::vector<Deleted> deleted;
  std::vector<std::string> undeletable;  // paths the shell refuses to delete
  struct Executed {
    std::string target, parameters;
  };
  std::vector<Executed> executed;
  std::map<std::string, int32_t> execute_results;  // target -> value; 2 (not found) otherwise
  std::map<std::string, std::string> associations;  // file -> program

 private:
  bool DeleteTree(const std::string& path);
  talvo::FileSystem& fs_;
};

class FakeDialogs : public Dialogs {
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

  /// Every dialog shown: its kind, then the texts it was given.
  std::vector<std::vector<std::string>> shown;
  std::deque<int32_t> replies;        // decision form; 0 (cancel) when empty
  std::deque<std::string> answers;    // other dialogs; "" answers cancel

 private:
  bool Answer(std::string* answer);
};

}  // namespace hostsvc32
