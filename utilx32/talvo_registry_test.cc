/*
 * Drives the parameter functions against FakeRegistry: migration from the older keys, its order
 * and that it happens once, wrong value types, the 16-bit cut of numbers, the 64-character cut of
 * texts, and a key that cannot be created. Number and Text read straight from the fake, without
 * migration, to check what was stored.
 */
#include "utilx32/talvo_registry.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

const char kToolsKey[] = "Software\\TALVO TOOLS\\TALVO Modeler 4.0.18";
const char kVantorixOld[] = "Software\\Vantorix\\TALVO Modeler 4.0.18";

uint32_t Number(FakeRegistry& reg, const char* key, const char* name) {
  // The sentinel stays when the read fails, so a wrong result stands out next to the failed
  // expectation.
  uint32_t v = 0xDEAD;
  EXPECT_EQ(reg.ReadInteger(key, name, &v), RegistryPort::Read::kOk) << name;
  return v;
}
std::string Text(FakeRegistry& reg, const char* key, const char* name) {
  std::string v = "?";
  EXPECT_EQ(reg.ReadString(key, name, &v), RegistryPort::Read::kOk) << name;
  return v;
}

TEST(ParameterMigration, FreshProfileGetsAnEmptyKeyAndZero) {
  FakeRegistry reg;
  EXPECT_EQ(ReadParameterWord(reg, "Anything"), 0);
  ASSERT_TRUE(reg.KeyExists(kParameterKey));
  // The map is looked up by the upper-cased path because the fake stores keys that way; the new
  // key holds no values.
  EXPECT_TRUE(reg.keys["SOFTWARE\\VANTORIX\\TALVO MODELER 4.1"].empty());
}

TEST(ParameterMigration, CarriesTheOlderKeyOverOnceAndLeavesItInPlace) {
  FakeRegistry reg;
  ASSERT_TRUE(reg.CreateKey(kToolsKey));
  reg.WriteString(kToolsKey, "InstallDir", "C:\\Talvo");
  reg.WriteInteger(kToolsKey, "InitialRelease", 17);
  reg.WriteInteger(kToolsKey, "Release", 9);  // not carried: the new key starts at release 0

  std::string s;
  // This first read triggers the migration. Repository was missing in the source, so it is carried
  // over as an empty string, and an empty text reads as false.
  EXPECT_FALSE(ReadParameterText(reg, "Repository", &s));  // missing in the source: empty
  EXPECT_EQ(Text(reg, kParameterKey, "InstallDir"), "C:\\Talvo");
  EXPECT_EQ(Text(reg, kParameterKey, "Repository"), "");
  EXPECT_EQ(Number(reg, kParameterKey, "InitialRelease"), 17u);
  EXPECT_EQ(Number(reg, kParameterKey, "Release"), 0u);
  EXPECT_EQ(Number(reg, kParameterKey, "Update"), 0u);
  EXPECT_EQ(Number(reg, kParameterKey, "Complete"), 1u);
  EXPECT_EQ(Number(reg, kParameterKey, "MigrationCompleted"), 1u);
  EXPECT_EQ(Number(reg, kToolsKey, "Release"), 9u);

  // Later changes of the older key never reach the parameter key.
  reg.WriteString(kToolsKey, "InstallDir", "D:\\Other");
  // The parameter key still has the first value, because migration never runs again once the key
  // exists.
  ASSERT_TRUE(ReadParameterText(reg, "InstallDir", &s));
  EXPECT_EQ(s, "C:\\Talvo");
}

TEST(ParameterMigration, PrefersTheNewerOlderKey) {
  FakeRegistry reg;
  reg.CreateKey(kToolsKey);
  reg.WriteString(kToolsKey, "Repository", "tools");
  reg.CreateKey(kVantorixOld);
  reg.WriteString(kVantorixOld, "Repository", "vantorix");
  std::string s;
  // Both older keys exist; the one listed first in kOlderParameterKeys is the source.
  ASSERT_TRUE(ReadParameterText(reg, "Repository", &s));
  EXPECT_EQ(s, "vantorix");
}

TEST(ParameterMigration, AnExistingEmptyKeyStopsIt) {
  FakeRegistry reg;
  reg.CreateKey(kToolsKey);
  reg.WriteString(kToolsKey, "InstallDir", "C:\\Talvo");
  WriteParameterWord(reg, "Other", 5);  // a setter creates the key without migrating
  std::string s = "untouched";
  // Migration is skipped, so InstallDir was never copied and s keeps its value.
  EXPECT_FALSE(ReadParameterText(reg, "InstallDir", &s));
  EXPECT_EQ(s, "untouched");
}

TEST(ParameterMigration, ValuesOfTheWrongTypeCarryOverAsEmptyOrZero) {
  FakeRegistry reg;
  reg.CreateKey(kToolsKey);
  reg.WriteInteger(kToolsKey, "InstallDir", 3);
  reg.WriteString(kToolsKey, "InitialRelease", "12");
  // Any read starts the migration, whatever name it reads.
  ReadParameterWord(reg, "x");
  EXPECT_EQ(Text(reg, kParameterKey, "InstallDir"), "");
  EXPECT_EQ(Number(reg, kParameterKey, "InitialRelease"), 0u);
}

TEST(Parameters, NumbersKeepTheirLow16Bits) {
  FakeRegistry reg;
  reg.CreateKey(kParameterKey);
  reg.WriteInteger(kParameterKey, "Stored", 70000);
  EXPECT_EQ(ReadParameterWord(reg, "Stored"), 4464);
  WriteParameterWord(reg, "Written", 70000);
  EXPECT_EQ(Number(reg, kParameterKey, "Written"), 4464u);
  EXPECT_EQ(ReadParameterWord(reg, "Written"), 4464);
}

TEST(Parameters, TextsAreCutTo64AndEmptyOrMissingOrWrongTypeAnswerNothing) {
  FakeRegistry reg;
  // WriteParameterText stores all 80 characters; only the reader cuts to 64.
  WriteParameterText(reg, "Long", std::string(80, 'a'));
  WriteParameterText(reg, "Empty", "");
  WriteParameterWord(reg, "Number", 12);
  std::string s;
  ASSERT_TRUE(ReadParameterText(reg, "Long", &s));
  EXPECT_EQ(s, std::string(64, 'a'));
  for (const char* name : {"Empty", "Missing", "Number"}) {
    s = "keep";
    EXPECT_FALSE(ReadParameterText(reg, name, &s)) << name;
    EXPECT_EQ(s, "keep") << name;
  }
  // A number read of a text stores 0.
  WriteParameterText(reg, "Word", "12");
  // ReadInteger of a string value gives kWrongType, so the result is 0.
  EXPECT_EQ(ReadParameterWord(reg, "Word"), 0);
}

TEST(Parameters, AKeyThatCannotBeCreatedWritesNothing) {
  FakeRegistry reg;
  reg.locked["SOFTWARE\\VANTORIX\\TALVO MODELER 4.1"] = true;
  WriteParameterWord(reg, "A", 1);
  WriteParameterText(reg, "B", "b");
  EXPECT_FALSE(reg.KeyExists(kParameterKey));
  // The writers and the reader's CreateKey are all refused, so nothing appears and the read
  // answers 0.
  EXPECT_EQ(ReadParameterWord(reg, "A"), 0);
}

}  // namespace
}  // namespace talvo
