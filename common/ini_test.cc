/*
 * Checks ProfileIniFile over an in-memory file system: reads that ignore case, blanks and quotes
 * and fall back to defaults, and writes that create, extend and rewrite sections.
 */
#include "common/ini.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(ProfileIni, ReadsLikeThePrivateProfileFunctions) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.Write("c:\\a.ini",
                           "; comment\r\n[Debug]\r\nTab Enabled = 1\r\n[html image]\r\nmax H on P=\"900\"\r\n"
                           "name= spaced value \r\n[Debug]\r\nTab Enabled=7\r\n")
                  .ok());
  ProfileIniFile ini(fs, "c:\\a.ini");
  // The file holds [Debug] twice; the 7 in the second one is never read.
  EXPECT_EQ(ini.ReadInteger("DEBUG", "tab enabled", 0), 1);  // first section of a name wins
  // The quotes around 900 are dropped before the number is read, so the default 940 goes unused.
  EXPECT_EQ(ini.ReadInteger("HTML Image", "max H on P", 940), 900);
  EXPECT_EQ(ini.ReadString("HTML Image", "name", ""), "spaced value");
  EXPECT_EQ(ini.ReadString("HTML Image", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("Nowhere", "x", 640), 640);
  ProfileIniFile absent(fs, "c:\\none.ini");
  EXPECT_EQ(absent.ReadString("a", "b", "d"), "d");
}

TEST(ProfileIni, WritesKeepOtherLines) {
  MemoryFileSystem fs;
  ProfileIniFile ini(fs, "c:\\b.ini");
  ASSERT_TRUE(ini.WriteString("Export Parameters", "HTML Target Folder", "C:\\site").ok());
  ASSERT_TRUE(ini.WriteInteger("HTML Image", "max W on P", 640).ok());
  // The lower-case name matches the section the first write made, so Other joins it instead of
  // starting another one.
  ASSERT_TRUE(ini.WriteString("export parameters", "Other", "x").ok());
  ASSERT_TRUE(ini.WriteString("Export Parameters", "html target folder", "D:\\out").ok());
  std::string data;
  ASSERT_TRUE(fs.Read("c:\\b.ini", &data).ok());
  EXPECT_EQ(data,
            "[Export Parameters]\r\nhtml target folder=D:\\out\r\nOther=x\r\n\r\n[HTML Image]\r\n"
            "max W on P=640\r\n");
  EXPECT_EQ(ini.ReadString("EXPORT PARAMETERS", "HTML TARGET FOLDER", ""), "D:\\out");
}

}  // namespace
}  // namespace talvo
