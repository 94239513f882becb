/*
 * Tests of the file and shell services, run against a FakeWorld whose fake platform, file system,
 * shell, dialogs and message boxes record each call. Some tests call the functions directly;
 * others go through TestHost, which names a command, pushes its arguments and runs it the way the
 * dispatcher would, so they also check the command's return value and that no error box appeared.
 */
#include "hostsvc32/file_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "hostsvc32/test_host.h"

namespace hostsvc32 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The program's name is dropped and each folder prefix is looked up for its long name. A program
// at the drive root gives just "C:" with no separator, and a folder with no long-name entry is
// kept as written.
TEST(ModuleFolderTest, DriveAndLongFolderNamesWithoutTheProgram) {
  FakeWorld w;
  w.platform.long_names["C:\\PROGRA~1"] = "Program Files";
  w.platform.long_names["C:\\PROGRA~1\\TALVOM~1"] = "Talvo Modeler";
  struct Case {
    const char* program;
    const char* folder;
  } cases[] = {
      {"C:\\PROGRA~1\\TALVOM~1\\host.exe", "C:\\Program Files\\Talvo Modeler"},
      {"C:\\host.exe", "C:"},
      {"D:\\Gone\\host.exe", "D:\\Gone"},  // no entry to look up: the name as it stands
  };
  for (const auto& c : cases) {
    w.platform.program_path = c.program;
    EXPECT_EQ(ModuleFolder(w.platform), c.folder) << c.program;
  }
}

// Uses the real file system under a fresh mkdtemp folder, which remove_all deletes at the end.
TEST(TempFileNameTest, FirstFreeNameAfterTheFoldersOwnSeparator) {
  char tmpl[] = "/tmp/hostsvc32-temp.XXXXXX";
  std::string root = mkdtemp(tmpl);
  auto fs = talvo::NewSystemFileSystem();
  FakePlatform platform(*fs);
  platform.temp_folder = root + "\\New\\";
  // The result keeps the folder's own trailing separator and adds another before "o0.o".
  EXPECT_EQ(TempFileName(*fs, platform), root + "\\New\\\\o0.o");
  EXPECT_TRUE(fs->IsDir(root + "\\New")) << "a missing temporary folder is created";
  fs->Write(root + "\\New\\o0.o", "");
  fs->Write(root + "\\New\\o1.o", "");
  // o0.o and o1.o now exist, so the search stops at the first gap, o2.o.
  EXPECT_EQ(TempFileName(*fs, platform), root + "\\New\\\\o2.o");
  std::filesystem::remove_all(root);
}

// Order of lookups: the whole path, then the folder with the file name kept as given, then "". A
// bare name has no folder to shorten, so it also gives "".
TEST(ShortFileNameTest, WholePathThenFolderThenNothing) {
  FakeWorld w;
  w.platform.short_paths["C:\\LONG FOLDER\\FILE.TXT"] = "C:\\LONGFO~1\\FILE.TXT";
  w.platform.short_paths["C:\\LONG FOLDER\\"] = "C:\\LONGFO~1\\";
  EXPECT_EQ(ShortFileName(w.platform, "C:\\Long Folder\\file.txt"), "C:\\LONGFO~1\\FILE.TXT");
  EXPECT_EQ(ShortFileName(w.platform, "C:\\Long Folder\\New Long Name.txt"), "C:\\LONGFO~1\\New Long Name.txt");
  EXPECT_EQ(ShortFileName(w.platform, "C:\\Missing\\x.txt"), "");
  EXPECT_EQ(ShortFileName(w.platform, "x.txt"), "");
}

// C:\L holds a sub-folder, two files and a dot-file; only a.txt and bb.txt are ever listed. Size
// 10 leaves 9 bytes before the final zero: "a.txt\t" (6) fits, but "bb.txt\t" (7 more, 13 in all)
// does not. Size 14 leaves exactly 13, so both fit. Size 13 leaves 12, so the list is incomplete.
// A size of zero, a negative size or a non-number gives "" and false.
TEST(FileNameListTest, NamesFitBelowTheGivenSize) {
  FakeWorld w;
  w.fs.MakeDirs("C:\\L\\sub");
  w.fs.Write("C:\\L\\a.txt", "");
  w.fs.Write("C:\\L\\bb.txt", "");
  w.fs.Write("C:\\L\\.hidden", "");
  struct Case {
    const char* size;
    std::string list;
    bool complete;
  } cases[] = {
      {"10", std::string("a.txt\t\0\0\0\0", 10), false},
      {"14", std::string("a.txt\tbb.txt\t\0", 14), true},
      {"13", std::string("a.txt\t\0\0\0\0\0\0\0", 13), false},
      {"0", "", false},
      {"-5", "", false},
      {"nonsense", "", false},
  };
  for (const auto& c : cases) {
    // Starts at the opposite of the expected value, so the check shows that the function sets the
    // flag on every call.
    bool complete = !c.complete;
    EXPECT_EQ(FileNameList(w.fs, "C:\\L", c.size, &complete), c.list) << c.size;
    EXPECT_EQ(complete, c.complete) << c.size;
  }
  bool complete = false;
  // A size above the limit is cut to 4095 bytes.
  EXPECT_EQ(FileNameList(w.fs, "C:\\L", "100000", &complete).size(), 4095u);
  EXPECT_TRUE(complete);
  // A missing folder gives a zero-filled buffer of the full size and counts as complete.
  EXPECT_EQ(FileNameList(w.fs, "C:\\Missing", "20", &complete), std::string(20, '\0'));
  EXPECT_TRUE(complete) << "no files: an empty, complete list";
}

// Relative paths go under C:\Work and "/" becomes "\". A local path is cut at a space that follows
// an extension of up to six characters. A seven-character extension, or an empty one ("a. b"),
// leaves the space in. Addresses are cut at their first space, and www names get "/" separators.
TEST(ShellTargetTest, Normalisation) {
  struct Case {
    const char* text;
    const char* target;
  } cases[] = {
      {"", ""},
      {"help\\index.htm#topic3", "C:\\Work\\help\\index.htm#topic3"},
      {"help/index.htm", "C:\\Work\\help\\index.htm"},
      {"C:\\My Files\\a.txt extra", "C:\\My Files\\a.txt"},
      {"C:/My Files/a.txt", "C:\\My Files\\a.txt"},
      {"\\\\server\\share\\x.doc", "\\\\server\\share\\x.doc"},
      {"C:\\dir\\file.abcdef rest", "C:\\dir\\file.abcdef"},
      {"C:\\dir\\file.abcdefg rest", "C:\\dir\\file.abcdefg rest"},
      {"C:\\dir\\a. b", "C:\\dir\\a. b"},
      {"C:\\dir\\name  ", "C:\\dir\\name"},
      {"C:\\dir\\name   ", "C:\\dir\\name "},
      {"a.b", "a.b"},
      {"www.talvo.com\\docs page", "www.talvo.com/docs"},
      {"HTTP://host/a b", "HTTP://host/a"},
      {"mailto:x@y.z", "mailto:x@y.z"},
      {"news:group", "news:group"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShellTarget(c.text, "C:\\Work"), c.target) << c.text;
}

// Only an anchor after a final .htm or .html is removed, so "#x" inside a folder name and "#x"
// after .txt stay. Quoting escapes an inner quote, which keeps " -evil" inside the one argument,
// and doubles a trailing backslash so that it cannot escape the closing quote.
TEST(ShellTargetTest, AnchorFreeFileAndArgumentQuoting) {
  EXPECT_EQ(AnchorFreeFile("C:\\Help\\Index.HTM#Topic"), "c:\\help\\index.htm");
  EXPECT_EQ(AnchorFreeFile("C:\\a.htm#x\\b.html#y"), "c:\\a.htm#x\\b.html");
  EXPECT_EQ(AnchorFreeFile("C:\\a.txt#x"), "c:\\a.txt#x");
  EXPECT_EQ(QuoteArgument("C:\\My Files\\a.htm#t"), "\"C:\\My Files\\a.htm#t\"");
  EXPECT_EQ(QuoteArgument("a\" -evil"), "\"a\\\" -evil\"");
  EXPECT_EQ(QuoteArgument("C:\\dir\\"), "\"C:\\dir\\\\\"");
}

// The target has no result of its own, so the launch falls back. The program is found through the
// lower-case, anchor-free file. It then runs with the full target, anchor included and quoted, as
// its parameter, and Execute returns that program's result of 33.
TEST(ShellLaunchTest, FallsBackToTheProgramOfTheAnchorFreeFile) {
  FakeWorld w;
  w.shell.associations["c:\\work\\help\\index.htm"] = "C:\\Browser\\browse.exe";
  w.shell.execute_results["C:\\Browser\\browse.exe"] = 33;
  TestHost host(w.ports);
  host.Name("ShellExecute");
  host.Value(0);
  host.Text("help\\index.htm#topic3");
  host.Text("");
  EXPECT_EQ(host.Execute(), 33);
  ASSERT_EQ(w.shell.executed.size(), 2u);
  EXPECT_EQ(w.shell.executed[0].target, "C:\\Work\\help\\index.htm#topic3");
  EXPECT_EQ(w.shell.executed[1].target, "C:\\Browser\\browse.exe");
  EXPECT_EQ(w.shell.executed[1].parameters, "\"C:\\Work\\help\\index.htm#topic3\"");
  EXPECT_THAT(w.boxes.shown, IsEmpty());
}

// The first run succeeds, so there is exactly one execution and the parameters pass through
// unchanged.
TEST(ShellLaunchTest, AStartedTargetNeedsNoFallback) {
  FakeWorld w;
  w.shell.execute_results["http://x/y"] = 42;
  int32_t result = 0;
  ShellLaunch(w.ports, 0, "http://x/y", "-p", &result);
  EXPECT_EQ(result, 42);
  ASSERT_EQ(w.shell.executed.size(), 1u);
  EXPECT_EQ(w.shell.executed[0].parameters, "-p");
}

// C:\TEMP is the folder the dialog falls back to when the initial folder is not absolute.
class SelectFolderSaveTest : public ::testing::Test {
 protected:
  SelectFolderSaveTest() { w.fs.MakeDirs("C:\\TEMP"); }
  FakeWorld w;
  std::string answer;
};

// Empty, relative and drive-relative ("C:x") initial folders all start the dialog in C:\TEMP. The
// chosen folder loses its trailing separator.
TEST_F(SelectFolderSaveTest, StartsInTheTemporaryFolderWithoutAnAbsolutePath) {
  for (const char* initial : {"", "relative\\path", "C:x"}) {
    w.dialogs.answers = {"C:\\Chosen\\"};
    EXPECT_EQ(SelectFolderSave(w.ports, 0, "Save", initial, &answer), 1);
    EXPECT_EQ(w.dialogs.shown.back()[2], "C:\\TEMP") << initial;
    EXPECT_EQ(answer, "C:\\Chosen");
  }
  EXPECT_THAT(w.shell.deleted, IsEmpty());
}

// The initial folder does not exist, so it is created for the dialog. It is then deleted without
// the recycle bin unless the answer names it (in any letter case, with or without a separator) or
// a folder inside it.
TEST_F(SelectFolderSaveTest, ACreatedInitialFolderGoesUnlessTheUserKeepsIt) {
  struct Case {
    const char* answer;  // "" cancels
    int32_t result;
    bool deleted;
  } cases[] = {
      {"", 0, true},
      {"C:\\Elsewhere", 1, true},
      {"C:\\Out\\New\\", 1, false},
      {"c:\\out\\new", 1, false},
      {"C:\\Out\\New\\Inner", 1, false},
  };
  for (const auto& c : cases) {
    w.shell.deleted.clear();
    w.dialogs.answers = {c.answer};
    EXPECT_EQ(SelectFolderSave(w.ports, 0, "Save", "C:\\Out\\New\\", &answer), c.result) << c.answer;
    EXPECT_EQ(w.dialogs.shown.back()[2], "C:\\Out\\New");
    EXPECT_EQ(!w.shell.deleted.empty(), c.deleted) << c.answer;
    if (c.deleted) {
      EXPECT_EQ(w.shell.deleted[0].path, "C:\\Out\\New");
      EXPECT_FALSE(w.shell.deleted[0].recycle);
    }
    // Resets the fake file system and shell so that the next case starts without the folder.
    w.fs.Remove("C:\\Out\\New");
    FakeShell(w.fs).Delete("C:\\Out\\New", false);
  }
  // A folder that existed before the dialog is never deleted, even on cancel.
  w.fs.MakeDirs("C:\\Out\\Existing");
  w.dialogs.answers = {""};
  EXPECT_EQ(SelectFolderSave(w.ports, 0, "Save", "C:\\Out\\Existing", &answer), 0);
  EXPECT_TRUE(w.fs.IsDir("C:\\Out\\Existing")) << "a folder that was there stays";
}

// An empty log name means log.txt in the module folder, C:\Talvo. A log in a missing folder is
// skipped, yet the command still returns 1 and shows no box.
TEST(LogTest, AppendsLinesToTheGivenOrTheDefaultLog) {
  FakeWorld w;
  w.platform.program_path = "C:\\Talvo\\host.exe";
  w.fs.MakeDirs("C:\\Talvo");
  w.fs.MakeDirs("C:\\Logs");
  TestHost host(w.ports);
  EXPECT_EQ(host.Run("AppendLineToLog", {"", "one"}), 1);
  EXPECT_EQ(host.Run("AppendLineToLog", {"", "two"}), 1);
  EXPECT_EQ(host.Run("AppendLineToLog", {"C:\\Logs\\my.log", "three"}), 1);
  EXPECT_EQ(host.Run("AppendLineToLog", {"C:\\Missing\\my.log", "lost"}), 1);
  std::string log;
  ASSERT_TRUE(w.fs.Read("C:\\Talvo\\log.txt", &log).ok());
  EXPECT_EQ(log, "one\r\ntwo\r\n");
  ASSERT_TRUE(w.fs.Read("C:\\Logs\\my.log", &log).ok());
  EXPECT_EQ(log, "three\r\n");
  EXPECT_THAT(w.boxes.shown, IsEmpty());
}

// GetUserName1 returns 0 and writes the user name, or "Unknown" when it is empty, to [StartUp]
// User of rimb4.ini in the module folder. The repository path lives in [Setup] Repository of the
// same file and reads as "" before it is set.
TEST(StartUpTest, UserNameAndRepositoryPathInRimb4Ini) {
  FakeWorld w;
  w.platform.program_path = "C:\\Talvo\\host.exe";
  w.fs.MakeDirs("C:\\Talvo");
  TestHost host(w.ports);
  EXPECT_EQ(host.Run("GetUserName1"), 0);
  auto ini = w.platform.OpenIni("C:\\Talvo\\rimb4.ini");
  EXPECT_EQ(ini->ReadString("StartUp", "User", ""), "tester");
  w.platform.user_name = "";
  host.Run("GetUserName1");
  EXPECT_EQ(ini->ReadString("StartUp", "User", ""), "Unknown");
  EXPECT_THAT(w.boxes.shown, IsEmpty());

  host.Name("GetRepositoryPath");
  // The command writes its answer into this text argument, and Answer reads it back.
  auto& out = host.Text("");
  EXPECT_EQ(host.Execute(), 1);
  EXPECT_EQ(TestHost::Answer(out), "");
  EXPECT_EQ(host.Run("SetRepositoryPath", {"D:\\Repository"}), 1);
  host.Name("GetRepositoryPath");
  auto& out2 = host.Text("");
  EXPECT_EQ(host.Execute(), 1);
  EXPECT_EQ(TestHost::Answer(out2), "D:\\Repository");
  EXPECT_EQ(ini->ReadString("Setup", "Repository", ""), "D:\\Repository");
}

TEST(StartUpTest, DisabledShortNamesAreReportedInTwoMessages) {
  FakeWorld w;
  w.fs.MakeDirs("C:\\PROGRA~1\\TALVO");
  // A setting of "1" means short names are disabled, which produces the two messages. Any other
  // value, even "" or "2", shows nothing.
  w.platform.short_name_setting = "1";
  StartUp(w.ports);
  ASSERT_EQ(w.boxes.shown.size(), 2u);
  EXPECT_THAT(w.boxes.shown[0].text, HasSubstr("creation of short file names is disabled"));
  EXPECT_EQ(w.boxes.shown[1].text,
            "Uninstall TALVO, set to zero registry key "
            "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\FileSystem\\NtfsDisable8dot3NameCreation, "
            "restart Windows and install TALVO again.");
  for (const char* other : {"0", "", "2"}) {
    FakeWorld v;
    v.platform.short_name_setting = other;
    StartUp(v.ports);
    EXPECT_THAT(v.boxes.shown, IsEmpty()) << other;
  }
}

}  // namespace
}  // namespace hostsvc32
