/*
 * Drives Function32Host through TestHost against FakeWorld, whose files live in memory alongside
 * fake platform, shell, dialogs and message boxes. Tests cover the call protocol: name, text and
 * value buffers, a sixth argument, repeated execution and length limits. They also cover the
 * result words and answers of single commands, the guards that keep roots and system folders from
 * the shell, and the answer-buffer limits. Boxes are compared as "caption: text", and deletions
 * through the fake shell's record.
 */
#include "hostsvc32/function32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/text.h"
#include "hostsvc32/folder_ops.h"
#include "hostsvc32/test_host.h"

namespace hostsvc32 {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Function32Test : public ::testing::Test {
 protected:
  Function32Test() {
    // GetUserName1 writes its ini file into the TALVO folder, so it has to exist; C:\Work serves
    // the file commands.
    w.fs.MakeDirs("C:\\PROGRA~1\\TALVO");
    w.fs.MakeDirs("C:\\Work");
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : w.boxes.shown) out.push_back(b.caption + ": " + b.text);
    return out;
  }
  FakeWorld w;
  TestHost host{w.ports};
};

TEST_F(Function32Test, NamesThatDoNotStartWithALetterOrMatchNoCommand) {
  struct Case {
    // Each case uses a world of its own, so exactly one box is expected. An unknown name that does
    // start with a letter is reported with kCaption through the exception path.
    const char* name;  // nullptr: execute before any name call
    const char* box;
  } cases[] = {
      {nullptr, "hostsvc32 Function32: Why? Function name: "},
      {"3D", "hostsvc32 Function32: Why? Function name: 3D"},
      {"_x", "hostsvc32 Function32: Why? Function name: _x"},
      {"Foo", "TALVO Modeler: Exception in Function32: Unknown function \"Foo\"."},
  };
  for (const auto& c : cases) {
    FakeWorld world;
    TestHost h(world.ports);
    if (c.name) h.Name(c.name);
    EXPECT_EQ(h.Execute(), 0) << c.box;
    ASSERT_EQ(world.boxes.shown.size(), 1u) << c.box;
    EXPECT_EQ(world.boxes.shown[0].caption + ": " + world.boxes.shown[0].text, c.box);
    EXPECT_EQ(world.boxes.shown[0].style, talvo::kMbOk | talvo::kMbTaskModal);
  }
}

TEST_F(Function32Test, NamesMatchWithoutRegardToCase) {
  // The lower-case name still runs GetUserName1, which writes the fake's user into rimb4.ini.
  host.Run("getusername1");
  std::string ini;
  ASSERT_TRUE(w.fs.Read("C:\\PROGRA~1\\TALVO\\rimb4.ini", &ini).ok());
  EXPECT_THAT(ini, HasSubstr("User=tester"));
  // The upper-case name and lower-case path both match, since the fake file system ignores letter
  // case.
  EXPECT_EQ(host.Run("DIRECTORYEXISTS", {"c:\\work"}), 1);
}

TEST_F(Function32Test, ASixthArgumentExecutesWithItsOwnBufferAsResult) {
  host.Name("DirectoryExists");
  host.Text("C:\\Work");
  for (int i = 0; i < 4; ++i) host.Text("ignored");
  // Only five arguments are held: the sixth text buffer runs the command and receives the result
  // word, as for an execute call.
  auto& sixth = host.Text("C:\\Nowhere");
  EXPECT_EQ(TestHost::ResultWord(sixth), 1) << "the command ran with the first five arguments";
  EXPECT_EQ(host.host().pending().count, 5);
}

TEST_F(Function32Test, ExecutingAgainRepeatsTheCommandWithTheSameArguments) {
  host.Name("mkdir");
  host.Text("C:\\Work\\New");
  // mkdir runs twice on the same pending call: 0 the first time, then -1 because the folder
  // exists.
  EXPECT_EQ(host.Execute(), 0);
  EXPECT_EQ(host.Execute(), -1) << "an existing folder counts as not created";
  EXPECT_TRUE(w.fs.IsDir("C:\\Work\\New"));
}

TEST_F(Function32Test, LongNamesAndTextsAreCutAndNothingIsReadPastTheLimit) {
  // Buffers without terminators, exactly as long as the limit needs: reading one byte more
  // would be caught by the address sanitizer.
  std::vector<unsigned char> name(1 + 67, 'N');
  // 67 name bytes and 4095 text bytes after the kind byte are the limits; with no terminator, any
  // longer read would be an overrun.
  name[0] = kStartCall;
  host.host().Call(name.data());
  std::vector<unsigned char> text(1 + 4095, 'T');
  text[0] = kTextArgument;
  host.host().Call(text.data());
  EXPECT_EQ(host.host().pending().Name(), std::string(67, 'N'));
  EXPECT_EQ(host.host().pending().Text(0), std::string(4095, 'T'));
  // Four bytes are read little-endian, so 1, 2, 3, 4 give 0x04030201; the value fills slot 1, so
  // that slot has no text.
  std::vector<unsigned char> value = {kValueArgument, 1, 2, 3, 4};
  host.host().Call(value.data());
  EXPECT_EQ(host.host().pending().Value(1), 0x04030201u);
  EXPECT_EQ(host.host().pending().Text(1), "");
}

TEST_F(Function32Test, AStartCallClearsTheArguments) {
  host.Name("FileExists");
  host.Text("C:\\a");
  host.Value(7);
  // A new start call sets the count back to zero and empties every slot.
  host.Name("FileExists");
  EXPECT_EQ(host.host().pending().count, 0);
  EXPECT_EQ(host.host().pending().Text(0), "");
  EXPECT_EQ(host.host().pending().Value(1), 0u);
}

TEST_F(Function32Test, DeleteFileIsPermanentOnlyForTheRepositoryList) {
  for (const char* path : {"C:\\Repo\\CONTENTS\\TREPOS.INI", "C:\\Repo\\model.btr"}) {
    ASSERT_TRUE(w.fs.MakeDirs("C:\\Repo\\CONTENTS").ok());
    ASSERT_TRUE(w.fs.Write(path, "x").ok());
    // TREPOS.INI in capitals still counts as the repository list: deleted permanently. model.btr
    // goes to the Recycle Bin. Both answer 0.
    EXPECT_EQ(host.Run("DeleteFile", {path}), 0) << path;
    EXPECT_FALSE(w.fs.IsFile(path));
  }
  ASSERT_EQ(w.shell.deleted.size(), 2u);
  EXPECT_FALSE(w.shell.deleted[0].recycle);
  EXPECT_TRUE(w.shell.deleted[1].recycle);
  // A missing file answers 1 and the box names it.
  EXPECT_EQ(host.Run("DeleteFile", {"C:\\Repo\\missing"}), 1);
  EXPECT_THAT(Boxes().back(), HasSubstr("cannot be deleted:\r\n C:\\Repo\\missing"));
}

TEST_F(Function32Test, DeleteRefusesPathsTheShellWouldReadAsMore) {
  // A wildcard, a drive root or an empty path would delete other things than the one named.
  for (const char* path : {"C:\\Work\\*", "C:\\", "", "C:\\Work\\a?.txt"}) {
    // Each path answers 1 with its own box, and the shell is never called.
    EXPECT_EQ(host.Run("DeleteFile", {path}), 1) << path;
  }
  EXPECT_TRUE(w.shell.deleted.empty());
  EXPECT_EQ(w.boxes.shown.size(), 4u);
}

// Every spelling of a drive or share root, of the system's folders and of a profile, given to
// every command that deletes, clears or empties a folder: refused with the command's usual
// box and answer, nothing handed to the shell, even with every question answered Yes.
TEST(Function32Guards, RootsAndSystemFoldersNeverReachTheShell) {
  const char* spellings[] = {
      "C:\\\\", "C:\\", "C:", "C:.", "C:\\.", "C:/.", "C:\\x\\..", "\\", "\\.", "/", "..", "C:\\Work",
      "\\\\srv\\share", "\\\\srv\\share\\x\\..", "\\\\?\\UNC\\srv\\share", "\\\\?\\C:\\", "\\\\.\\C:\\",
      "C:\\Windows\\", "c:\\WINDOWS.", "C:\\Windows\\System32\\..", "C:/windows/system32/", "C:/Program Files/",
      "C:\\PROGRA~1", "C:\\Users", "C:\\Users\\me\\", "C:\\Users\\other", "C:\\Work\\towin\\System32",
      "C:\\Work\\toroot\\Users"};
  struct Command {
    const char* name;
    int32_t refused;
    const char* box;
  } commands[] = {
      {"DeleteFile", 1, "TALVO Modeler: Warning! File or folder locked by another application and cannot be deleted:"},
      {"ClearFolder", 0, "TALVO Modeler: Select another folder. Will not try clearing of "},
      {"ClearDirectory0", 0, "TALVO Modeler: Select another folder. Will not try clearing of "},
      {"ClearModelFolder", 0, "TALVO Modeler: Warning! File or folder locked by another application and cannot be deleted:"},
      {"RemoveModelFolder", 0, "TALVO Modeler: Warning! File or folder locked by another application and cannot be deleted:"},
  };
  for (const auto& command : commands) {
    for (const char* path : spellings) {
      FakeWorld w;
      // A short name for Program Files and two links, towin to the Windows folder and toroot to
      // the drive root. Paths through them have to be refused by where they lead.
      w.platform.paths.long_names["C:\\PROGRA~1"] = "C:\\Program Files";
      w.platform.paths.links["C:\\Work\\towin"] = "C:\\Windows";
      w.platform.paths.links["C:\\Work\\toroot"] = "C:\\";
      for (const char* f : {"C:\\boot.ini", "C:\\Windows\\System32\\k.dll", "C:\\Program Files\\TALVO\\host.exe",
                            "C:\\Users\\me\\Desktop\\d.txt", "C:\\Users\\other\\o.txt", "C:\\Work\\w.txt"}) {
        ASSERT_TRUE(w.fs.MakeDirs(talvo::ExcludeTrailingBackslash(talvo::ExtractFilePath(f))).ok());
        ASSERT_TRUE(w.fs.Write(f, "x").ok());
      }
      // Eight Yes answers stand ready, so any question would be accepted and only the guard can
      // stop the deletion.
      w.boxes.answers.assign(8, talvo::kIdYes);
      TestHost host(w.ports);
      std::string what = std::string(command.name) + " " + path;
      EXPECT_EQ(host.Run(command.name, {path}), command.refused) << what;
      // The message is built only when the expectation fails, so deleted[0] is read only when
      // something did reach the shell.
      EXPECT_TRUE(w.shell.deleted.empty()) << what << " reached the shell: " << w.shell.deleted[0].path;
      ASSERT_EQ(w.boxes.shown.size(), 1u) << what;
      EXPECT_THAT(w.boxes.shown[0].caption + ": " + w.boxes.shown[0].text, ::testing::StartsWith(command.box)) << what;
      // The single box quotes the path exactly as the command received it.
      EXPECT_THAT(w.boxes.shown[0].text, HasSubstr(path)) << "the box names the path as given";
    }
  }
}

TEST_F(Function32Test, RenameFileNeverLeavesTheUserWithNeitherFile) {
  std::string data;
  w.fs.Write("C:\\Work\\dest.txt", "keep");
  // With no source nothing moves, and the existing destination keeps its content.
  EXPECT_EQ(host.Run("RenameFile", {"C:\\Work\\missing.txt", "C:\\Work\\dest.txt"}), 1) << "the answer stays 1";
  ASSERT_TRUE(w.fs.Read("C:\\Work\\dest.txt", &data).ok()) << "a missing source deleted the destination";
  EXPECT_EQ(data, "keep");
  // The same file in other letters: renaming it onto itself keeps it.
  w.fs.Write("C:\\Work\\a.txt", "A");
  // Renaming a file onto its own name in other letters keeps it.
  EXPECT_EQ(host.Run("RenameFile", {"C:\\Work\\a.txt", "c:\\work\\A.TXT"}), 1);
  ASSERT_TRUE(w.fs.Read("C:\\Work\\a.txt", &data).ok());
  EXPECT_EQ(data, "A");
}

TEST_F(Function32Test, SmallFileCommands) {
  w.fs.Write("C:\\Work\\a.txt", "A");
  w.fs.Write("C:\\Work\\b.txt", "B");
  EXPECT_EQ(host.Run("FileExists", {"C:\\Work\\a.txt"}), 1);
  EXPECT_EQ(host.Run("FileExists", {"C:\\Work"}), 0);
  EXPECT_EQ(host.Run("DirectoryExists", {"C:\\Work\\a.txt"}), 0);
  // RenameFile replaces an existing target and answers 1 even when the move fails.
  EXPECT_EQ(host.Run("RenameFile", {"C:\\Work\\a.txt", "C:\\Work\\b.txt"}), 1);
  std::string data;
  ASSERT_TRUE(w.fs.Read("C:\\Work\\b.txt", &data).ok());
  EXPECT_EQ(data, "A");
  EXPECT_EQ(host.Run("RenameFile", {"C:\\Work\\none", "C:\\Work\\c.txt"}), 1);
  EXPECT_EQ(host.Run("CopyFile", {"C:\\Work\\b.txt", "C:\\Work\\c.txt"}), 1);
  EXPECT_EQ(host.Run("CopyFile", {"C:\\Work\\none", "C:\\Work\\d.txt"}), 0);
  EXPECT_EQ(host.Run("StringToFile", {"hello", "C:\\Work\\s.txt"}), 1);
  ASSERT_TRUE(w.fs.Read("C:\\Work\\s.txt", &data).ok());
  EXPECT_EQ(data, "hello");
  EXPECT_EQ(host.Run("StringToFile", {"", "C:\\Work\\e.txt"}), 0);
  EXPECT_FALSE(w.fs.IsFile("C:\\Work\\e.txt"));
  // A file that cannot be created answers 0 without a box.
  EXPECT_EQ(host.Run("StringToFile", {"x", "C:\\Nowhere\\s.txt"}), 0);
  EXPECT_EQ(host.Run("RenameFolder", {"C:\\Work\\c.txt", "r.txt"}), 1);
  EXPECT_TRUE(w.fs.IsFile("C:\\Work\\r.txt"));
  // SetFileAttributes never sets a result, so 0 comes back although the attribute is stored; the
  // fake keys attributes by upper-case path.
  EXPECT_EQ(host.Run("SetFileAttributes", {"C:\\Work\\r.txt", "1"}), 0);
  EXPECT_EQ(w.platform.attributes["C:\\WORK\\R.TXT"], 1u);
  EXPECT_EQ(host.Run("chdir", {"D:\\x"}), 1);
  EXPECT_EQ(host.Run("rmdir", {"D:\\y"}), 1);
  EXPECT_THAT(Boxes(), ElementsAre("hostsvc32 Function32: Why? chdir: D:\\x", "hostsvc32 Function32: Why? rmdir: D:\\y"));
}

TEST(Function32Answers, StayWithinTheHostsBufferSizes) {
  struct Case {
    const char* command;
    int slot;
    size_t limit;
    void (*setup)(FakeWorld&);
  } cases[] = {
      {"GetRepositoryPath", 0, 512,
       [](FakeWorld& w) {
         w.fs.MakeDirs("C:\\Talvo");
         w.platform.program_path = "C:\\Talvo\\host.exe";
         w.platform.OpenIni("C:\\Talvo\\rimb4.ini")->WriteString("Setup", "Repository", std::string(600, 'r'));
       }},
      {"ModuleFolder", 0, 1025,
       [](FakeWorld& w) {
         w.platform.program_path = "C:\\A\\B\\C\\D\\E\\host.exe";
         std::string path = "C:";
         for (const char* part : {"A", "B", "C", "D", "E"}) {
           path += std::string("\\") + part;
           w.platform.long_names[path] = std::string(250, part[0]);
         }
       }},
      {"GetTempFileName", 0, 260, [](FakeWorld& w) { w.platform.temp_folder = "C:\\" + std::string(256, 't') + "\\"; }},
      {"ShortFileName", 1, 260,
       [](FakeWorld& w) { w.platform.short_paths["C:\\WORK\\LONG"] = "C:\\" + std::string(300, 's'); }},
      {"SelectFolderOpen", 2, 256, [](FakeWorld& w) { w.dialogs.answers = {std::string(400, 'd')}; }},
      {"OpenDialog", 3, 256, [](FakeWorld& w) { w.dialogs.answers = {std::string(400, 'd')}; }},
  };
  for (const auto& c : cases) {
    FakeWorld w;
    c.setup(w);
    TestHost host(w.ports);
    host.Name(c.command);
    std::vector<unsigned char>* out = nullptr;
    // Slots before the answer slot get "C:\Work\LONG" in slot 0, the source path that
    // ShortFileName maps. The answer slot itself is filled with 0xEE after its kind byte.
    for (int i = 0; i <= c.slot; ++i) {
      auto& b = host.Text(i == 0 && c.slot > 0 ? "C:\\Work\\LONG" : "", 2000);
      if (i == c.slot) std::fill(b.begin() + 1, b.end(), 0xEE);
      out = &b;
    }
    host.Execute();
    // The answer is read from the byte after the kind byte up to its terminator.
    size_t len = std::string(reinterpret_cast<const char*>(out->data() + 1)).size();
    EXPECT_LT(len, c.limit) << c.command;
    // The byte just past the limit must still hold the fill value.
    EXPECT_EQ((*out)[1 + c.limit], 0xEE) << c.command << ": written past the answer size";
  }
}

TEST_F(Function32Test, CopyIntoAnOpenModelWarnsAndALockedSourceFailsTheCopy) {
  w.fs.MakeDirs("C:\\Work\\Src");
  w.fs.MakeDirs("C:\\Work\\Dst");
  w.fs.Write("C:\\Work\\Src\\a.txt", "a");
  w.fs.Write("C:\\Work\\Dst\\model.btr", "in use");
  w.platform.locked = {"C:\\Work\\Dst\\model.btr"};
  // A locked file in the destination only warns; the copy continues and answers 1.
  EXPECT_EQ(host.Run("CopyFolder", {"C:\\Work\\Src", "C:\\Work\\Dst"}), 1) << "the copy merges anyway";
  EXPECT_THAT(Boxes(), ElementsAre("TALVO Modeler: All users must close model C:\\Work\\Dst\\model.btr"));
  EXPECT_TRUE(w.fs.IsFile("C:\\Work\\Dst\\a.txt"));

  w.boxes.shown.clear();
  w.fs.Write("C:\\Work\\Src\\b.txt", "b");
  w.platform.locked = {"C:\\Work\\Src\\a.txt"};
  // A locked source file ends the copy at once with kCopyFailed and its box, so b.txt never
  // arrives.
  EXPECT_EQ(host.Run("CopyFolder", {"C:\\Work\\Src", "C:\\Work\\New"}), kCopyFailed);
  EXPECT_THAT(Boxes(), ElementsAre("TALVO Modeler: Cannot open file C:\\Work\\Src\\a.txt"));
  EXPECT_FALSE(w.fs.IsFile("C:\\Work\\New\\b.txt")) << "the first failure ends the copy";
  // A destination whose parent is missing cannot be created: kCopyFailed.
  EXPECT_EQ(host.Run("CopyFolder", {"C:\\Work\\Src", "C:\\Work\\Missing\\New"}), kCopyFailed)
      << "a destination that cannot be created";
}

TEST_F(Function32Test, CopyIntoItsOwnSubFolderUnderAShortNameFinishes) {
  w.platform.paths.long_names["C:\\Work\\MODELS~1"] = "C:\\Work\\Models";
  w.fs.MakeDirs("C:\\Work\\Models\\A");
  w.fs.Write("C:\\Work\\Models\\m.txt", "m");
  w.fs.Write("C:\\Work\\Models\\A\\a.txt", "a");
  // The destination is inside the source, written through the short name in other letters; it is
  // skipped, so the copy ends without a nested B.
  EXPECT_EQ(host.Run("CopyFolder", {"C:\\Work\\Models", "c:\\work\\MODELS~1\\B"}), 1);
  EXPECT_TRUE(w.fs.IsFile("C:\\Work\\Models\\B\\m.txt"));
  EXPECT_TRUE(w.fs.IsFile("C:\\Work\\Models\\B\\A\\a.txt"));
  EXPECT_FALSE(w.fs.IsDir("C:\\Work\\Models\\B\\B")) << "the copy went into itself";
}

// A destination inside the source that the path rules refuse (here a control character the
// files in memory accept) cannot be told from the source's folders: refused, not copied into
// itself without end.
TEST_F(Function32Test, CopyIntoAnInvalidFolderNameInsideTheSourceIsRefused) {
  w.fs.MakeDirs("C:\\Work\\M\\sub");
  w.fs.Write("C:\\Work\\M\\a.btr", "model");
  for (const char* command : {"CopyFolder", "CopyModelSubFolders", "RestoreModelFromBackupCopy"}) {
    // The source "C:\" holds Work, so each destination lies inside it; the control character makes
    // the name one the path rules refuse.
    const std::string dest = std::string("C:\\Work\\M\\") + command + "\x16";
    w.boxes.shown.clear();
    EXPECT_EQ(host.Run(command, {"C:\\", dest}), 0) << command;
    EXPECT_THAT(Boxes(), ElementsAre("TALVO Modeler: Cannot copy into \"" + dest + "\": it is not a valid folder name."))
        << command;
    // Nothing of the source arrived inside the refused destination.
    EXPECT_FALSE(w.fs.IsDir(dest + "\\Work")) << command;
  }
}

TEST_F(Function32Test, ModifyFolderNameAnswersInTheProposalsBuffer) {
  w.fs.MakeDirs("C:\\Models\\Model_A");
  host.Name("ModifyFolderName");
  host.Text("C:\\Models");
  auto& proposal = host.Text("Model A");
  EXPECT_EQ(host.Execute(), 1);
  // The free name replaces the proposal in its own buffer.
  EXPECT_EQ(TestHost::Answer(proposal), "Model_A1");
  host.Name("ModifyFolderName");
  host.Text("C:\\Models");
  auto& empty = host.Text("");
  EXPECT_EQ(host.Execute(), 1);
  EXPECT_EQ(TestHost::Answer(empty), "1") << "an empty proposal gets a free name too";
}

TEST_F(Function32Test, GetFileNameListFillsTheGivenSize) {
  w.fs.MakeDirs("C:\\L");
  w.fs.Write("C:\\L\\a.txt", "");
  w.fs.Write("C:\\L\\bb.txt", "");
  host.Name("GetFileNameList");
  host.Text("C:\\L");
  auto& out = host.Text("", 40);
  std::fill(out.begin() + 1, out.end(), 0xEE);
  // The third text, 10, is the byte limit of the list.
  host.Text("10");
  // "a.txt\tbb.txt\t" does not fit in 10 bytes: only the whole first name is written and the
  // result is 0 for an incomplete list.
  EXPECT_EQ(host.Execute(), 0);
  EXPECT_EQ(TestHost::Answer(out), "a.txt\t");
  EXPECT_EQ(out[10], 0) << "byte n-1 of the list";
  EXPECT_EQ(out[11], 0xEE) << "nothing past n bytes";
}

TEST_F(Function32Test, MessageFormLogsQuestionChoicesAndReply) {
  w.dialogs.replies = {3};
  // The first argument is not used; text(1) names the log file that receives the question, choices
  // and reply.
  EXPECT_EQ(host.Run("MessageForm", {"unused", "C:\\Work\\log.txt", "Copy?", "Yes\tNo\tMaybe"}), 3);
  std::string log;
  ASSERT_TRUE(w.fs.Read("C:\\Work\\log.txt", &log).ok());
  // Each logged line ends in CR LF.
  EXPECT_EQ(log, "Copy?\r\nYes\tNo\tMaybe\r\nReply: 3\r\n");
  EXPECT_THAT(w.dialogs.shown[0], ElementsAre("MessageForm", "TALVO Modeler", "Copy?", "Yes\tNo\tMaybe"));
}

TEST_F(Function32Test, FileDialogsStartInTheFolderOfTheGivenFileAndAnswerOnlyWhenChosen) {
  host.Name("OpenDialog");
  host.Value(0x1234);
  host.Text("Open");
  host.Text("Models|*.mdl");
  auto& file = host.Text("C:\\Out\\model.rtf");
  // Cancelled: result 0, and the slot keeps the start value the host gave.
  EXPECT_EQ(host.Execute(), 0) << "cancelled";
  EXPECT_EQ(TestHost::Answer(file), "C:\\Out\\model.rtf");
  // The dialog starts in the folder of the given file, with the file itself as the start value.
  EXPECT_THAT(w.dialogs.shown[0], ElementsAre("SelectFile", "Open", "Models|*.mdl", "C:\\Out\\", "C:\\Out\\model.rtf"));
  w.dialogs.answers = {"C:\\In\\chosen.mdl"};
  // Executing again repeats the dialog, and a chosen file is written into the same slot.
  EXPECT_EQ(host.Execute(), 1);
  EXPECT_EQ(TestHost::Answer(file), "C:\\In\\chosen.mdl");

  host.Name("SaveDialog");
  host.Value(0);
  host.Text("Save");
  host.Text("RTF|*.rtf");
  host.Text("rtf");
  auto& save = host.Text("C:\\Out\\model.rtf");
  w.dialogs.answers = {"C:\\Out\\other.rtf"};
  EXPECT_EQ(host.Execute(), 1);
  EXPECT_EQ(TestHost::Answer(save), "C:\\Out\\other.rtf");
  EXPECT_THAT(w.dialogs.shown[2], ElementsAre("SaveFile", "Save", "RTF|*.rtf", "rtf", "C:\\Out\\", "C:\\Out\\model.rtf"));

  host.Name("SelectFolderOpen");
  host.Value(0);
  host.Text("Import from EI Format");
  auto& folder = host.Text("C:\\Work");
  host.Text("tree.eif");
  w.dialogs.answers = {"C:\\Work\\Eif\\"};
  EXPECT_EQ(host.Execute(), 1);
  // The trailing backslash of the chosen folder is dropped.
  EXPECT_EQ(TestHost::Answer(folder), "C:\\Work\\Eif");
  EXPECT_THAT(w.dialogs.shown[3], ElementsAre("SelectValidatedFolder", "Import from EI Format", "C:\\Work", "tree.eif"));
}

TEST_F(Function32Test, ShellExecuteWithoutAnOpenerShowsTheErrorAndKeepsTheShellsValue) {
  host.Name("ShellExecute");
  host.Value(0);
  host.Text("nothing.qqq");
  host.Text("");
  // The shell's value 2 is set before the error ends the command, and the box carries the error
  // text.
  EXPECT_EQ(host.Execute(), 2);
  EXPECT_THAT(Boxes(), ElementsAre("TALVO Modeler: Exception in Function32: Opener not found for "
                                   "\"c:\\work\\nothing.qqq\"."));
}

}  // namespace
}  // namespace hostsvc32
