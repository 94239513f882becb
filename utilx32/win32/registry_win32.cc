// The registry port on Windows: keys below HKEY_CURRENT_USER, opened and closed per call.
#include <windows.h>

#include <vector>

#include "utilx32/talvo_registry.h"

namespace talvo {
namespace {

// Each method opens the key below HKEY_CURRENT_USER, does one operation and closes the handle
// before returning, so no handle outlives a call.
class Win32Registry : public RegistryPort {
 public:
  bool KeyExists(const std::string& key) override {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    RegCloseKey(h);
    return true;
  }
  bool CreateKey(const std::string& key) override {
    HKEY h;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &h, nullptr) != ERROR_SUCCESS)
      return false;
    RegCloseKey(h);
    return true;
  }
  Read ReadInteger(const std::string& key, const std::string& name, uint32_t* value) override {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return Read::kNoKey;
    DWORD type = 0, v = 0, size = sizeof v;
    LONG rc = RegQueryValueExA(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    RegCloseKey(h);
    if (rc == ERROR_FILE_NOT_FOUND) return Read::kMissing;
    // A missing key gives kNoKey, a missing value gives kMissing, and any other failure, type or
    // size gives kWrongType; value is set only on kOk.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof v) return Read::kWrongType;
    *value = v;
    return Read::kOk;
  }
  Read ReadString(const std::string& key, const std::string& name, std::string* value) override {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return Read::kNoKey;
    DWORD type = 0, size = 0;
    // This first query passes no buffer, so it learns only the value's type and size.
    LONG rc = RegQueryValueExA(h, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<char> buf;
    // The value may grow between the two queries; ask again with the new size.
    while (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
      // The extra byte keeps a terminator even when the stored text has none.
      buf.assign(size + 1, '\0');
      DWORD got = size;
      rc = RegQueryValueExA(h, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
      // ERROR_MORE_DATA puts the size now needed into got, and the loop allocates again with it.
      if (rc == ERROR_MORE_DATA) {
        size = got;
        rc = ERROR_SUCCESS;
        continue;
      }
      size = got;
      break;
    }
    RegCloseKey(h);
    if (rc == ERROR_FILE_NOT_FOUND) return Read::kMissing;
    if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return Read::kWrongType;
    // Example: "abc" stored with its terminator has size 4, giving a buffer of 5 and the string
    // "abc\0", which is then cut at the first zero to "abc".
    buf.resize(size < buf.size() ? size : buf.size());
    std::string s(buf.begin(), buf.end());
    size_t zero = s.find('\0');
    if (zero != std::string::npos) s.resize(zero);
    *value = s;
    return Read::kOk;
  }
  bool WriteInteger(const std::string& key, const std::string& name, uint32_t value) override {
    HKEY h;
    // The key is only opened for KEY_SET_VALUE, never created, so a missing key answers false;
    // CreateKey is the call that makes one.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS) return false;
    DWORD v = value;
    LONG rc = RegSetValueExA(h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
  }
  bool WriteString(const std::string& key, const std::string& name, const std::string& value) override {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &h) != ERROR_SUCCESS) return false;
    // The size includes the terminator, as REG_SZ data expects.
    LONG rc = RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
  }
};

}  // namespace

// Each call returns a new object; the exports create one for each call.
std::unique_ptr<RegistryPort> NewSystemRegistry() { return std::make_unique<Win32Registry>(); }

}  // namespace talvo
