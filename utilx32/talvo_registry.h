// The host's per-user parameters: named numbers and short texts under one registry key below
// HKEY_CURRENT_USER, with the carry-over of an older installation's key before every read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace talvo {

/// Keys below HKEY_CURRENT_USER, named by their path without a leading backslash. Each call
/// opens and closes the key itself; nothing is kept between calls.
class RegistryPort {
 public:
  enum class Read { kOk, kMissing, kWrongType, kNoKey };
  virtual ~RegistryPort() = default;
  /// Opens the key without creating it.
  virtual bool KeyExists(const std::string& key) = 0;
  /// Opens the key, creating it (and the keys above it) when missing.
  virtual bool CreateKey(const std::string& key) = 0;
  /// A 32-bit integer value (REG_DWORD).
  virtual Read ReadInteger(const std::string& key, const std::string& name, uint32_t* value) = 0;
  /// A string value (REG_SZ or REG_EXPAND_SZ), read whole.
  virtual Read ReadString(const std::string& key, const std::string& name, std::string* value) = 0;
  /// Writes into an existing key; false when the key cannot be opened or the value not set.
  virtual bool WriteInteger(const std::string& key, const std::string& name, uint32_t value) = 0;
  virtual bool WriteString(const std::string& key, const std::string& name, const std::string& value) = 0;
};

/// The registry of this machine (Windows only).
std::unique_ptr<RegistryPort> NewSystemRegistry();

/// A registry in memory for tests. Key paths and value names compare without regard to case.
class FakeRegistry : public RegistryPort {
 public:
  struct Value {
    bool is_string = false;
    uint32_t number = 0;
    std::string text;
    bool other_type = false;  // a value of a type neither readers accept (binary, multi-string)
  };
  bool KeyExists(const std::string& key) override;
  bool CreateKey(const std::string& key) override;
  Read ReadInteger(const std::string& key, const std::string& name, uint32_t* value) override;
  Read ReadString(const std::string& key, const std::string& name, std::string* value) override;
  bool WriteInteger(const std::string& key, const std::string& name, uint32_t value) override;
  bool WriteString(const std::string& key, const std::string& name, const std::string& value) override;

  /// Keys that refuse to be created or written.
  std::map<std::string, bool> locked;
  /// Key (upper case) -> value name (upper case) -> value.
  std::map<std::string, std::map<std::string, Value>> keys;

 private:
  Value* Find(const std::string& key, const std::string& name);
};

/// The parameter key and the older keys it is carried over from, in the order tried.
extern const char kParameterKey[];
extern const char* const kOlderParameterKeys[2];
/// The longest parameter text a reader hands out.
constexpr size_t kMaxParameterText = 64;

/// Creates the parameter key from the first older key that exists, unless it exists already.
void MigrateParameterKey(RegistryPort& reg);

/// Migration, then the named number cut to 16 bits; 0 when missing or not a number.
uint16_t ReadParameterWord(RegistryPort& reg, const std::string& name);
/// Migration, then the named text (at most 64 characters); false when missing, empty or not
/// a text.
bool ReadParameterText(RegistryPort& reg, const std::string& name, std::string* text);
/// Writes the low 16 bits of `value`; nothing happens when the key cannot be created.
void WriteParameterWord(RegistryPort& reg, const std::string& name, uint32_t value);
void WriteParameterText(RegistryPort& reg, const std::string& name, const std::string& text);

}  // namespace talvo
