// libFuzzer target: INI files of any content (the settings files the programs read) through our
// reader and writer. The input is the file, then (after zero bytes) a section, a key and a value
// that are written into it; a plain section, key and value must read back as written, and the
// file's other sections keep what they held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/ini.h"
#include "common/text.h"

namespace {

bool Plain(const std::string& s, const char* refused) {
  return !s.empty() && talvo::Trim(s) == s && s.find_first_of(refused) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvo;
  std::vector<std::string> parts(4);
  size_t k = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && k < 3) {
      ++k;
    } else {
      parts[k] += static_cast<char>(data[i]);
    }
  }
  const std::string& section = parts[1].empty() ? std::string("HTML") : parts[1];
  const std::string& key = parts[2].empty() ? std::string("Extension") : parts[2];
  const std::string& value = parts[3];
  MemoryFileSystem fs;
  fs.Write("c:\\rimb4.ini", parts[0]);
  ProfileIniFile ini(fs, "c:\\rimb4.ini");
  const std::string other = ini.ReadString("Other", "Key", "none");
  (void)ini.ReadInteger(section, key, 7);
  if (!ini.WriteString(section, key, value).ok()) __builtin_trap();
  const bool plain = Plain(section, "[]\r\n") && Plain(key, "=[\r\n") && key[0] != ';' &&
                     (value.empty() || (Plain(value, "\r\n") && value.front() != '"' && value.front() != '\''));
  if (plain && ini.ReadString(section, key, "?") != value) __builtin_trap();
  if (plain && !SameText(section, "Other") && ini.ReadString("Other", "Key", "none") != other) __builtin_trap();
  return 0;
}
