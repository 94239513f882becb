/*
 * Runs THtmlExportForm against an ini file in a MemoryFileSystem: defaults without the file,
 * reading odd values, writing back while other keys and sections survive, and a refused write.
 */
#include "utilx32/html_export_dialog.h"

#include <gtest/gtest.h>

#include "common/filesystem.h"
#include "common/ini.h"

namespace talvo {
namespace {

using F = THtmlExportForm;

TEST(HtmlExportForm, WithoutTheSectionEverythingIsCheckedAndTheExtensionIsHtml) {
  MemoryFileSystem fs;
  ProfileIniFile ini(fs, "C:\\Talvo\\rimb4.ini");
  F form;
  // These values are set before LoadINI and must be overwritten, so the defaults are shown to come
  // from the load and not from the constructor.
  form.set_checked(F::kNavigTD, false);
  form.set_extension("x");
  form.LoadINI(ini);
  for (int i = 0; i < F::kFlagCount; ++i) EXPECT_TRUE(form.checked(F::Flag(i))) << F::Key(F::Flag(i));
  EXPECT_EQ(form.extension(), "html");
  EXPECT_FALSE(fs.IsFile("C:\\Talvo\\rimb4.ini"));  // reading writes nothing
}

TEST(HtmlExportForm, ReadsAnyNonZeroAsCheckedAndWritesBackOneOrZero) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.MakeDirs("C:\\Talvo").ok());
  // The section mixes a non-zero other than 1, an explicit 0, a non-number and two folder keys
  // that SaveINI must leave alone.
  ASSERT_TRUE(fs.Write("C:\\Talvo\\rimb4.ini",
                       "[StartUp]\r\nUser=ann\r\n[HTML]\r\nExportGLO=2\r\nExportSTE=0\r\nNavigTD=abc\r\n"
                       "Extension=htm\r\nDGRSFolder=pages\r\nETCFolder=misc\r\n")
                  .ok());
  ProfileIniFile ini(fs, "C:\\Talvo\\rimb4.ini");
  F form;
  form.LoadINI(ini);
  EXPECT_TRUE(form.checked(F::kExportGLO));
  EXPECT_FALSE(form.checked(F::kExportSTE));
  EXPECT_TRUE(form.checked(F::kNavigTD));  // not a number: the default
  EXPECT_EQ(form.extension(), "htm");

  form.set_checked(F::kNavigORGNames, false);
  // An empty extension is still written, as an empty value.
  form.set_extension("");
  ASSERT_TRUE(form.SaveINI(ini).ok());
  const char* want[][2] = {{"ExportGLO", "1"}, {"ExportSTE", "0"},  {"ExportTAG", "1"},     {"UseCatalog", "1"},
                           {"NavigDICT", "1"}, {"NavigTD", "1"},    {"NavigORGNames", "0"}, {"Extension", ""},
                           {"DGRSFolder", "pages"}, {"ETCFolder", "misc"}};
  // With "<missing>" as the default, a written empty value can be told apart from an absent key.
  for (auto& kv : want) EXPECT_EQ(ini.ReadString("HTML", kv[0], "<missing>"), kv[1]) << kv[0];
  EXPECT_EQ(ini.ReadString("StartUp", "User", ""), "ann");

  // An emptied extension stays empty on the next read: no default replaces it.
  F again;
  again.LoadINI(ini);
  EXPECT_EQ(again.extension(), "");
}

TEST(HtmlExportForm, ASaveThatFailsIsReported) {
  MemoryFileSystem fs;
  ASSERT_TRUE(fs.MakeDirs("C:\\Talvo").ok());
  ASSERT_TRUE(fs.Write("C:\\Talvo\\rimb4.ini", "").ok());
  // Marking the file read-only makes the write fail, and SaveINI passes the error back.
  fs.read_only.push_back("C:\\Talvo\\rimb4.ini");
  ProfileIniFile ini(fs, "C:\\Talvo\\rimb4.ini");
  F form;
  Status st = form.SaveINI(ini);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(HtmlExportErrorText("disk full"), "Error in Html Export Dialog: disk full");
  // ExtractFilePath keeps the trailing backslash, so the ini name is appended directly.
  EXPECT_EQ(F::IniPath("C:\\Program Files\\Talvo\\talvo.exe"), "C:\\Program Files\\Talvo\\rimb4.ini");
}

}  // namespace
}  // namespace talvo
