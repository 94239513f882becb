/*
 * Keeps the host's parameters under kParameterKey through a RegistryPort and fills that key once
 * from the first older key found. Both readers migrate and then call CreateKey before reading, so
 * any read leaves the key in place. The writers only create the key and never migrate, so a write
 * before the first read stops any later carry-over. FakeRegistry offers the same port in memory,
 * with key paths and value names stored upper-cased.
 */
#include "utilx32/talvo_registry.h"

#include "common/text.h"

namespace talvo {

const char kParameterKey[] = "Software\\Vantorix\\TALVO Modeler 4.1";
// Tried in this order; the first one that exists is the only source.
const char* const kOlderParameterKeys[2] = {
    "Software\\Vantorix\\TALVO Modeler 4.0.18",
    "Software\\TALVO TOOLS\\TALVO Modeler 4.0.18",
};

void MigrateParameterKey(RegistryPort& reg) {
  // An existing parameter key, even an empty one, means no migration.
  if (reg.KeyExists(kParameterKey)) return;
  const char* source = nullptr;
  for (const char* key : kOlderParameterKeys) {
    if (reg.KeyExists(key)) {
      source = key;
      break;
    }
  }
  if (!source) return;
  // A text of another type or a missing one carries over as empty; a number that is missing
  // or unreadable as 0.
  std::string install_dir, repository;
  if (reg.ReadString(source, "InstallDir", &install_dir) != RegistryPort::Read::kOk) install_dir.clear();
  if (reg.ReadString(source, "Repository", &repository) != RegistryPort::Read::kOk) repository.clear();
  uint32_t initial_release = 0;
  if (reg.ReadInteger(source, "InitialRelease", &initial_release) != RegistryPort::Read::kOk) initial_release = 0;

  // Write failures are ignored. Release and Update start at 0 instead of being carried over, and
  // Complete and MigrationCompleted are set to 1.
  if (!reg.CreateKey(kParameterKey)) return;
  reg.WriteString(kParameterKey, "InstallDir", install_dir);
  reg.WriteString(kParameterKey, "Repository", repository);
  reg.WriteInteger(kParameterKey, "InitialRelease", initial_release);
  reg.WriteInteger(kParameterKey, "Release", 0);
  reg.WriteInteger(kParameterKey, "Update", 0);
  reg.WriteInteger(kParameterKey, "Complete", 1);
  reg.WriteInteger(kParameterKey, "MigrationCompleted", 1);
}

uint16_t ReadParameterWord(RegistryPort& reg, const std::string& name) {
  MigrateParameterKey(reg);
  // Creates the key even for a read, so a fresh profile ends up with an empty parameter key.
  if (!reg.CreateKey(kParameterKey)) return 0;
  uint32_t v = 0;
  if (reg.ReadInteger(kParameterKey, name, &v) != RegistryPort::Read::kOk) return 0;
  // Keeps the low 16 bits: 70000 reads as 70000 - 65536 = 4464.
  return static_cast<uint16_t>(v & 0xFFFF);
}

bool ReadParameterText(RegistryPort& reg, const std::string& name, std::string* text) {
  MigrateParameterKey(reg);
  if (!reg.CreateKey(kParameterKey)) return false;
  std::string v;
  // An empty text counts as missing; *text changes only on success.
  if (reg.ReadString(kParameterKey, name, &v) != RegistryPort::Read::kOk || v.empty()) return false;
  if (v.size() > kMaxParameterText) v.resize(kMaxParameterText);
  *text = v;
  return true;
}

void WriteParameterWord(RegistryPort& reg, const std::string& name, uint32_t value) {
  if (!reg.CreateKey(kParameterKey)) return;
  reg.WriteInteger(kParameterKey, name, value & 0xFFFF);
}

void WriteParameterText(RegistryPort& reg, const std::string& name, const std::string& text) {
  if (!reg.CreateKey(kParameterKey)) return;
  reg.WriteString(kParameterKey, name, text);
}

// The fake.

bool FakeRegistry::KeyExists(const std::string& key) { return keys.count(UpperCase(key)) != 0; }

bool FakeRegistry::CreateKey(const std::string& key) {
  std::string k = UpperCase(key);
  if (locked.count(k)) return false;
  // The keys above it come into being as well, as they do in the registry.
  for (size_t p = k.find('\\'); p != std::string::npos; p = k.find('\\', p + 1)) keys[k.substr(0, p)];
  keys[k];
  return true;
}

FakeRegistry::Value* FakeRegistry::Find(const std::string& key, const std::string& name) {
  auto k = keys.find(UpperCase(key));
  if (k == keys.end()) return nullptr;
  auto v = k->second.find(UpperCase(name));
  return v == k->second.end() ? nullptr : &v->second;
}

RegistryPort::Read FakeRegistry::ReadInteger(const std::string& key, const std::string& name, uint32_t* value) {
  if (!KeyExists(key)) return Read::kNoKey;
  Value* v = Find(key, name);
  if (!v) return Read::kMissing;
  // Checked in the order kNoKey, kMissing, kWrongType; *value is left untouched unless the result
  // is kOk.
  if (v->is_string || v->other_type) return Read::kWrongType;
  *value = v->number;
  return Read::kOk;
}

RegistryPort::Read FakeRegistry::ReadString(const std::string& key, const std::string& name, std::string* value) {
  if (!KeyExists(key)) return Read::kNoKey;
  Value* v = Find(key, name);
  if (!v) return Read::kMissing;
  if (!v->is_string || v->other_type) return Read::kWrongType;
  *value = v->text;
  return Read::kOk;
}

bool FakeRegistry::WriteInteger(const std::string& key, const std::string& name, uint32_t value) {
  std::string k = UpperCase(key);
  // Never creates the key: a write to a missing or locked key returns false.
  if (!KeyExists(k) || locked.count(k)) return false;
  Value v;
  v.number = value;
  // The whole Value is replaced, so a string under that name turns into a number.
  keys[k][UpperCase(name)] = v;
  return true;
}

bool FakeRegistry::WriteString(const std::string& key, const std::string& name, const std::string& value) {
  std::string k = UpperCase(key);
  if (!KeyExists(k) || locked.count(k)) return false;
  Value v;
  v.is_string = true;
  v.text = value;
  keys[k][UpperCase(name)] = v;
  return true;
}

}  // namespace talvo
