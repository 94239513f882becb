// INI files with the rules of the Windows private-profile functions: sections and keys
// match without regard to case, blanks around keys and values do not count, a value in
// matching quotes loses them, lines starting with ';' are comments, and a write keeps every
// other line of the file as it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/filesystem.h"
#include "common/status.h"

namespace talvo {

class IniFile {
 public:
  virtual ~IniFile() = default;
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) = 0;
  virtual Status WriteString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
  /// The value as a decimal (or "0x"/"$" hexadecimal) number; `def` when missing or not a number.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def);
  Status WriteInteger(const std::string& section, const std::string& key, int32_t value);
};

/// Our own reader and writer over a file system port (used natively and in tests).
class ProfileIniFile : public IniFile {
 public:
  ProfileIniFile(FileSystem& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) override;
  Status WriteString(const std::string& section, const std::string& key, const std::string& value) override;

 private:
  FileSystem& fs_;
  std::string path_;
};

/// The INI file at a full path: the Win32 profile functions on Windows, ProfileIniFile over the
/// system's file system elsewhere.
std::unique_ptr<IniFile> OpenIniFile(const std::string& path);

}  // namespace talvo
