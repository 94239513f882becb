// The model folder operations on a real temporary folder tree, with a fake shell (which
// deletes through the file system and records how) and fake dialogs.
#include "hostsvc32/folder_ops.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>

#include "common/text.h"
#include "hostsvc32/fakes.h"
#include "hostsvc32/file_services.h"
#include "hostsvc32/platform.h"
#include "hostsvc32/test_host.h"

namespace hostsvc32 {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Each test gets its own temporary folder tree and fresh fakes. ops_ and host_ share one Ports, so
// the fake shell's deletion record and the fake boxes cover both direct calls and commands run
// through the host.
class FolderTreeTest : public ::testing::Test {
 protected:
  FolderTreeTest() {
    char tmpl[] = "/tmp/hostsvc32-test.XXXXXX";
    // mkdtemp fills in the X's in place, so the template has to be a writable array rather than a
    // string literal.
    root_ = mkdtemp(tmpl);
  }
  // remove_all removes links themselves, not what they lead to, so links left by a test do not
  // reach outside the tree.
  ~FolderTreeTest() override { std::filesystem::remove_all(root_); }

  // Paths are written the way the host writes them, a backslash before the relative part; an empty
  // rel names the root itself.
  std::string P(const std::string& rel) const { return rel.empty() ? root_ : root_ + "\\" + rel; }
  // The shell is handed canonical paths, so expectations on shell_.deleted and shell_.undeletable
  // are built through this.
  std::string C(const std::string& rel) const { return talvo::SystemPaths().Canonical(P(rel)); }
  // The parent folders are made first; an ASSERT failure here returns from this helper only, and
  // the test goes on.
  void File(const std::string& rel, const std::string& data = "data") {
    std::string p = P(rel);
    ASSERT_TRUE(fs_->MakeDirs(talvo::ExcludeTrailingBackslash(talvo::ExtractFilePath(p))).ok());
    ASSERT_TRUE(fs_->Write(p, data).ok());
  }
  void Dir(const std::string& rel) { ASSERT_TRUE(fs_->MakeDirs(P(rel)).ok()); }
  std::vector<std::string> Files(const std::string& rel) { return ListFolder(*fs_, P(rel)).files; }
  std::vector<std::string> Folders(const std::string& rel) { return ListFolder(*fs_, P(rel)).folders; }
  /// Every entry below a folder, sorted, "/" between names, folders ending in "/".
  std::vector<std::string> Tree(const std::string& rel) {
    std::vector<std::string> out;
    // Built with "/" throughout so std::filesystem can walk it; backslashes in rel are replaced.
    std::string base = root_ + "/" + talvo::ReplaceAll(rel, "\\", "/");
    // The walk does not enter directory links, and the sorting makes the result independent of
    // listing order.
    for (const auto& e : std::filesystem::recursive_directory_iterator(base)) {
      // Drops the base and the separator after it: base ".../M/A/B" and entry ".../M/A/B/A/a.txt"
      // give "A/a.txt".
      std::string name = e.path().string().substr(base.size() + 1);
      out.push_back(e.is_directory() ? name + "/" : name);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    // Each box is flattened to "caption: text" so a whole sequence can be matched with
    // ElementsAre.
    for (const auto& b : boxes_.shown) out.push_back(b.caption + ": " + b.text);
    return out;
  }

  std::string root_;
  // Members are built in declaration order, and these lines rely on it: the shell fake wraps fs_,
  // Ports refers to every fake, and ops_ and host_ refer to ports_.
  std::unique_ptr<talvo::FileSystem> fs_ = talvo::NewSystemFileSystem();
  std::unique_ptr<Platform> platform_ = NewSystemPlatform();
  FakeShell shell_{*fs_};
  FakeDialogs dialogs_;
  talvo::FakeMessageBox boxes_;
  Ports ports_{*fs_, *platform_, shell_, dialogs_, boxes_};
  FolderOps ops_{ports_};
  TestHost host_{ports_};
};

TEST_F(FolderTreeTest, ClearFolderRefusesRootsProtectedAndRelativeFolders) {
  // Drive roots, drive-relative and empty paths, a relative path, a desktop in either letter case
  // with a trailing backslash, and system folders. Each must answer 0 with one box quoting the
  // folder as given.
  for (std::string folder : {"C:\\", "C:", "C:x", "", ".\\models", "C:\\Users\\me\\Desktop", "C:\\Users\\me\\desktop\\",
                             "C:\\Program Files", "D:\\winnt"}) {
    // Cleared on every round so ElementsAre sees only this folder's box.
    boxes_.shown.clear();
    EXPECT_EQ(host_.Run("ClearFolder", {folder}), 0) << folder;
    EXPECT_THAT(Boxes(), ElementsAre("TALVO Modeler: Select another folder. Will not try clearing of \"" + folder +
                                     "\". "));
  }
  EXPECT_THAT(shell_.deleted, IsEmpty());
}

TEST_F(FolderTreeTest, ClearFolderOfAnEmptyOrMissingFolderAsksNothing) {
  Dir("empty");
  Dir("dotted");
  File("dotted\\.hidden");
  // ClearDirectory0 runs the same clear. An empty folder, a missing one and one holding only a
  // dot-named file, which the listing skips, all answer 1 with no question and no deletion.
  for (const char* rel : {"empty", "missing", "dotted"}) EXPECT_EQ(host_.Run("ClearDirectory0", {P(rel)}), 1) << rel;
  EXPECT_FALSE(fs_->IsDir(P("missing")));
  EXPECT_THAT(boxes_.shown, IsEmpty());
  EXPECT_THAT(shell_.deleted, IsEmpty());
}

TEST_F(FolderTreeTest, ClearFolderAsksAndClearsThroughTheRecycleBin) {
  File("m\\a.btr");
  File("m\\sub\\b.txt");
  // Answers are used in order: No to the first question leaves the folder as it was with answer 0;
  // Yes on the repeated call clears it.
  boxes_.answers = {talvo::kIdNo, talvo::kIdYes};
  EXPECT_EQ(host_.Run("ClearFolder", {P("m")}), 0);
  EXPECT_THAT(Files("m"), ElementsAre("a.btr"));
  // Execute repeats the same command with the same folder.
  EXPECT_EQ(host_.Execute(), 1);
  EXPECT_TRUE(fs_->IsDir(P("m")));
  EXPECT_THAT(Files("m"), IsEmpty());
  EXPECT_THAT(Folders("m"), IsEmpty());
  ASSERT_EQ(boxes_.shown.size(), 2u);
  EXPECT_EQ(boxes_.shown[0].caption, "Warning");
  EXPECT_EQ(boxes_.shown[0].text, "Folder " + P("m") + " not empty. Clear it?");
  // The low four bits of the style hold the button set.
  EXPECT_EQ(boxes_.shown[0].style & 0xF, talvo::kMbYesNo);
  // The folder itself stays; its contents go in one shell call to the Recycle Bin.
  ASSERT_EQ(shell_.deleted.size(), 1u);
  EXPECT_TRUE(shell_.deleted[0].recycle);
}

TEST_F(FolderTreeTest, ModelFolderClearAndRemove) {
  // A missing model folder answers 0 with the locked-file warning.
  EXPECT_EQ(host_.Run("ClearModelFolder", {P("missing")}), 0);
  EXPECT_THAT(Boxes(), ElementsAre("TALVO Modeler: Warning! File or folder locked by another application and cannot "
                                   "be deleted:\r\n " + P("missing")));
  File("m\\a.btr");
  EXPECT_EQ(host_.Run("ClearModelFolder", {P("m")}), 1);
  EXPECT_TRUE(fs_->IsDir(P("m")));
  EXPECT_THAT(Files("m"), IsEmpty());
  File("m\\a.btr");
  // The current folder is process-wide; it is saved here and restored below so later tests start
  // where they expect.
  std::string cwd = platform_->CurrentFolder();
  EXPECT_EQ(host_.Run("RemoveModelFolder", {P("m")}), 1);
  EXPECT_FALSE(fs_->IsDir(P("m")));
  EXPECT_EQ(platform_->CurrentFolder(), ModuleFolder(*platform_)) << "the current folder moved away";
  platform_->SetCurrentFolder(cwd);
}

TEST_F(FolderTreeTest, CopyFolderOntoItselfIsRefused) {
  File("Model\\a.btr");
  // The same folder in other letters counts as the copy onto itself; the box quotes the
  // destination as given.
  std::string upper = root_ + "\\MODEL";
  EXPECT_EQ(host_.Run("CopyFolder", {P("Model"), upper}), 0);
  EXPECT_THAT(Boxes(), ElementsAre("TALVO Modeler: Cannot copy \"" + upper + "\" onto itself."));
}

TEST_F(FolderTreeTest, CopyFolderMergesIntoAnExistingFolderWithSubFolders) {
  File("src\\a.txt", "new a");
  File("src\\trace.trc", "run");
  File("src\\EIF\\tree.eif", "eif");
  File("src\\x\\y\\deep.txt", "deep");
  File("dst\\a.txt", "old a");
  File("dst\\keep.txt", "keep");
  EXPECT_EQ(host_.Run("CopyFolder", {P("src"), P("dst")}), 1);
  EXPECT_THAT(Files("dst"), UnorderedElementsAre("a.txt", "keep.txt", "trace.trc"));
  std::string data;
  fs_->Read(P("dst\\a.txt"), &data);
  EXPECT_EQ(data, "new a");
  EXPECT_TRUE(fs_->IsFile(P("dst\\EIF\\tree.eif"))) << "no exclusion without the model filter";
  EXPECT_TRUE(fs_->IsFile(P("dst\\x\\y\\deep.txt")));
  EXPECT_THAT(dialogs_.shown, IsEmpty());
}

TEST_F(FolderTreeTest, RestoreLeavesRunTimeFilesBehindAndKeepsTimeStamps) {
  for (const char* name : {"store.btr", "model.mdl", "lock.lck", "x.tmp", "a.grw", "trace.trc", "x.deb",
                           "statandi.dmp", "pp.pro", "ZARI.SSG", "trbr.ini", ".deb"}) {
    File(std::string("backup\\") + name);
  }
  File("backup\\EIF\\tree.eif");
  File("backup\\Diagrams\\d1.gif");
  // A last-write time with odd seconds: the copy keeps it in two-second steps.
  struct utimbuf old_time = {1000000001, 1000000001};
  ASSERT_EQ(utime((root_ + "/backup/store.btr").c_str(), &old_time), 0);
  EXPECT_EQ(host_.Run("RestoreModelFromBackupCopy", {P("backup"), P("model")}), 1);
  EXPECT_THAT(Files("model"), UnorderedElementsAre("store.btr", "model.mdl"));
  // Diagrams is copied with its files while the excluded folders stay out.
  EXPECT_THAT(Folders("model"), ElementsAre("Diagrams")) << "EIF, HTML and LOG stay out";
  EXPECT_TRUE(fs_->IsFile(P("model\\Diagrams\\d1.gif")));
  uint32_t from = 0, to = 0;
  for (const char* name : {"store.btr", "model.mdl"}) {
    ASSERT_TRUE(platform_->GetDosTime(P(std::string("backup\\") + name), &from));
    ASSERT_TRUE(platform_->GetDosTime(P(std::string("model\\") + name), &to));
    EXPECT_EQ(from, to) << name;
  }
  EXPECT_THAT(dialogs_.shown, IsEmpty());
}

TEST_F(FolderTreeTest, CopyModelSubFoldersAsksAboutEachButExcludedFolders) {
  // The lower-case "log" is excluded as well, and the empty A2 must still be created.
  for (const char* d : {"EIF", "HTML", "log", "A\\A1", "A\\A2", "B\\B1"}) Dir(std::string("src\\") + d);
  File("src\\root.txt");
  File("src\\A\\a.txt");
  File("src\\B\\B1\\b.txt");
  Listing top = ListFolder(*fs_, P("src"));
  std::vector<std::string> asked_order;
  // The question order follows the listing, so the first expected question is computed from it
  // rather than assumed.
  for (const auto& f : top.folders) {
    if (f == "A" || f == "B") asked_order.push_back(f);
  }
  // Yes to All on the first question: nothing more is asked, nested folders included.
  dialogs_.replies = {FolderOps::kYesToAll};
  EXPECT_EQ(host_.Run("CopyModelSubFolders", {P("src"), P("dst")}), 1);
  ASSERT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_THAT(dialogs_.shown[0], ElementsAre("MessageForm", "TALVO Modeler",
                                             "Create copy of sub-folder \"" + asked_order[0] + "\"?",
                                             "Yes\t No\t Yes to All\t No to All"));
  EXPECT_THAT(Folders("dst"), UnorderedElementsAre("A", "B"));
  // Only sub-folders are copied, never the files directly in the source.
  EXPECT_THAT(Files("dst"), IsEmpty()) << "files directly in the source are not copied";
  EXPECT_TRUE(fs_->IsFile(P("dst\\A\\a.txt")));
  EXPECT_TRUE(fs_->IsFile(P("dst\\B\\B1\\b.txt")));
  EXPECT_TRUE(fs_->IsDir(P("dst\\A\\A2")));
}

TEST_F(FolderTreeTest, SubFolderDecisionsHoldForTheRestOfTheTree) {
  for (const char* d : {"A\\A1", "B\\B1"}) Dir(std::string("src\\") + d);
  // Ask order follows the listing; answer No to the first top folder, Yes to the second,
  // and cancel the question about its sub-folder.
  std::string first = ListFolder(*fs_, P("src")).folders[0];
  // The listing order of A and B is not fixed, so "second" is whichever is not first.
  std::string second = first == "A" ? "B" : "A";
  // No to the first top folder skips everything below it. Yes to the second, then Cancelled for
  // that folder's own sub-folder, leaves it copied empty. The answer is 1 even after the cancel.
  dialogs_.replies = {2 /* No */, FolderOps::kYes, FolderOps::kCancelled};
  EXPECT_EQ(host_.Run("CopyModelSubFolders", {P("src"), P("dst")}), 1);
  ASSERT_EQ(dialogs_.shown.size(), 3u);
  // The third question is about the second folder's sub-folder, e.g. "B1" when the second is "B".
  EXPECT_EQ(dialogs_.shown[2][2], "Create copy of sub-folder \"" + second + "1\"?");
  EXPECT_THAT(Folders("dst"), ElementsAre(second));
  EXPECT_THAT(Folders("dst\\" + second), IsEmpty());

  // No to All skips everything that follows.
  dialogs_.shown.clear();
  // No to All on the first question: one question only, and the destination is never created.
  dialogs_.replies = {FolderOps::kNoToAll};
  EXPECT_EQ(host_.Run("CopyModelSubFolders", {P("src"), P("dst2")}), 1);
  EXPECT_EQ(dialogs_.shown.size(), 1u);
  EXPECT_FALSE(fs_->IsDir(P("dst2")));
}

TEST_F(FolderTreeTest, SubFolderCopyRefusesAMissingSourceAndSkipsADestinationInsideIt) {
  // A missing source answers 0.
  EXPECT_EQ(host_.Run("CopyModelSubFolders", {P("none"), P("dst")}), 0);
  Dir("src\\copy");
  Dir("src\\other");
  // The destination lies inside the source: it is not copied into itself, and only "other" arrives
  // in it.
  EXPECT_EQ(host_.Run("CopyFolder", {P("src"), P("src\\copy")}), 1);
  EXPECT_THAT(Folders("src\\copy"), ElementsAre("other"));
}

// Only the destination itself is skipped, however it is written; the folders that hold it are
// copied with everything else in them, and every file arrives once.
TEST_F(FolderTreeTest, CopyIntoItsOwnSubFolderCopiesEveryFileOnce) {
  struct Case {
    // Every spelling below reduces to M\A\B: backslashes, forward slashes, "." and ".." segments,
    // a trailing separator and doubled separators.
    const char* dest;  // relative to the source, as the host may write it
  } cases[] = {{"\\A\\B"}, {"/A/B"}, {"\\A\\.\\C\\..\\B\\"}, {"\\A\\C\\..\\..\\A\\B"}, {"//A//B/."}};
  for (const auto& c : cases) {
    // The tree is rebuilt for each spelling so each case starts from the same files.
    std::filesystem::remove_all(root_ + "/M");
    File("M\\m.txt");
    File("M\\A\\a.txt");
    File("M\\A\\C\\c.txt");
    File("M\\A\\B\\b.txt");
    File("M\\D\\d.txt");
    EXPECT_EQ(host_.Run("CopyFolder", {P("M"), P("M") + c.dest}), 1) << c.dest;
    // Everything of M arrives under B except B itself: A without its B, with C and a.txt, then D,
    // m.txt, and b.txt that was already there.
    EXPECT_EQ(Tree("M\\A\\B"), std::vector<std::string>({"A/", "A/C/", "A/C/c.txt", "A/a.txt", "D/", "D/d.txt", "b.txt",
                                                         "m.txt"}))
        << c.dest;
  }
  EXPECT_THAT(dialogs_.shown, IsEmpty());
}

// A link inside a model folder that leads out of it: copy, clear and delete never reach what
// it leads to. The fake shell walks into links, as a shell may; nothing is handed to it while
// a link is left inside.
TEST_F(FolderTreeTest, LinksInAModelFolderAreNeverFollowed) {
  File("outside\\keep.txt");
  File("outside\\deep\\keep2.txt");
  // A link out of the model inside a sub-folder, a link to a single outside file, and a link back
  // to M itself.
  auto make_model = [&] {
    File("M\\a.btr");
    File("M\\sub\\s.txt");
    // create_symlink throws when the name exists, so each make_model call comes after the previous
    // model content is gone.
    std::filesystem::create_symlink(root_ + "/outside", root_ + "/M/sub/out");
    std::filesystem::create_symlink(root_ + "/outside/keep.txt", root_ + "/M/filelink");
    std::filesystem::create_symlink(root_ + "/M", root_ + "/M/loop");
  };
  auto outside_whole = [&] {
    return fs_->IsFile(P("outside\\keep.txt")) && fs_->IsFile(P("outside\\deep\\keep2.txt"));
  };
  make_model();
  EXPECT_EQ(host_.Run("CopyFolder", {P("M"), P("copy")}), 1);
  EXPECT_TRUE(fs_->IsFile(P("copy\\sub\\s.txt")));
  EXPECT_TRUE(fs_->IsLink(P("copy\\sub\\out"))) << "the link is made again as a link";
  // The loop link is made again, not entered, so the copy ends.
  EXPECT_TRUE(fs_->IsLink(P("copy\\loop")));

  // One Yes answers the clear question.
  boxes_.answers = {talvo::kIdYes};
  EXPECT_EQ(host_.Run("ClearFolder", {P("M")}), 1);
  EXPECT_TRUE(outside_whole());
  EXPECT_THAT(Files("M"), IsEmpty());

  make_model();
  EXPECT_EQ(host_.Run("ClearModelFolder", {P("M")}), 1);
  EXPECT_TRUE(outside_whole());
  make_model();
  // DeleteFile answers 0 on success; the whole model folder goes while the outside tree stays
  // whole.
  EXPECT_EQ(host_.Run("DeleteFile", {P("M")}), 0);
  EXPECT_FALSE(fs_->IsDir(P("M")));
  EXPECT_TRUE(outside_whole());
  // A link named itself goes as the link.
  std::filesystem::create_symlink(root_ + "/outside", root_ + "/solo");
  EXPECT_EQ(host_.Run("DeleteFile", {P("solo")}), 0);
  EXPECT_FALSE(fs_->IsLink(P("solo")));
  EXPECT_TRUE(outside_whole());
  // No shell deletion may name the link itself.
  for (const auto& d : shell_.deleted) EXPECT_FALSE(talvo::EndsText("solo", d.path)) << "a link went to the shell";
}

TEST_F(FolderTreeTest, CleanupRemovesOnlyRunTimeResultsPermanently) {
  // Only trace.trc, x.deb and GLOB_VAR.GVT count as run-time results here. The .pro, .ssg, .ini
  // and .lck files that a model copy leaves behind stay, and ".deb" is not listed.
  for (const char* name : {"trace.trc", "x.deb", "GLOB_VAR.GVT", "pp.pro", "zari.ssg", "trbr.ini", "m.lck", "a.btr",
                           ".deb"}) {
    File(std::string("m\\") + name);
  }
  EXPECT_EQ(host_.Run("CleanupModelFolder", {P("m")}), 1);
  EXPECT_THAT(Files("m"), UnorderedElementsAre("pp.pro", "zari.ssg", "trbr.ini", "m.lck", "a.btr"));
  // Every deletion of the cleanup is permanent.
  for (const auto& d : shell_.deleted) EXPECT_FALSE(d.recycle) << d.path;
  // A missing folder still answers 1.
  EXPECT_EQ(host_.Run("CleanupModelFolder", {P("missing")}), 1);
}

TEST_F(FolderTreeTest, PruningRecyclesTheFirstListedFiles) {
  // Twelve files and keep 9: the first three in listing order go, one shell call each, all to the
  // Recycle Bin; the sub-folder is never touched.
  for (int i = 0; i < 12; ++i) File("logs\\f" + std::to_string(i) + ".txt");
  Dir("logs\\sub");
  std::vector<std::string> listed = Files("logs");
  EXPECT_EQ(host_.Run("DeleteOlderFiles", {P("logs"), "9"}), 1);
  EXPECT_THAT(Files("logs"), ElementsAre(listed[3], listed[4], listed[5], listed[6], listed[7], listed[8], listed[9],
                                         listed[10], listed[11]));
  ASSERT_EQ(shell_.deleted.size(), 3u);
  EXPECT_EQ(shell_.deleted[0].path, C("logs\\" + listed[0])) << "the shell gets the canonical path";
  EXPECT_TRUE(shell_.deleted[0].recycle);
  File("logs\\more1.txt");
  File("logs\\more2.txt");
  // Eleven files with a keep text that is not a number fall back to 9, so two go.
  EXPECT_EQ(host_.Run("DeleteOlderFiles", {P("logs"), "many"}), 1);
  EXPECT_EQ(Files("logs").size(), 9u) << "not a number keeps 9";
  EXPECT_TRUE(fs_->IsDir(P("logs\\sub")));
}

TEST_F(FolderTreeTest, PruningALockedFileWarnsOncePerPass) {
  for (int i = 0; i < 3; ++i) File("logs\\f" + std::to_string(i));
  // The undeletable list holds canonical paths because that is what the shell is handed.
  shell_.undeletable = {C("logs\\" + Files("logs")[0])};
  EXPECT_EQ(host_.Run("DeleteOlderFiles", {P("logs"), "1"}), 1);
  EXPECT_EQ(Files("logs").size(), 3u);
  EXPECT_EQ(boxes_.shown.size(), 2u);
}

TEST_F(FolderTreeTest, FreeFolderNames) {
  // With Model_A taken, spaces, dots and hyphens turn into "_", names are cut to eight characters,
  // and a taken name gets a number.
  Dir("p\\Model_A");
  struct Case {
    const char* proposal;
    const char* answer;
  } cases[] = {
      {"Model A", "Model_A1"},
      {"Fresh", "Fresh"},
      {"a.b-c", "a_b_c"},
      {"LongModelName", "LongMode"},
      {"", "1"},
  };
  for (const auto& c : cases) EXPECT_EQ(ops_.FreeFolderName(P("p"), c.proposal), c.answer) << c.proposal;
  for (int i = 1; i <= 9; ++i) Dir("p\\Model_A" + std::to_string(i));
  // "Model_A" plus "10" would be nine characters, so the base is cut to "Model_" to keep eight.
  EXPECT_EQ(ops_.FreeFolderName(P("p"), "Model A"), "Model_10");
  Dir("p\\LongMode");
  // "LongMode" is taken, so the base drops to seven characters for "1", then to six for "10".
  EXPECT_EQ(ops_.FreeFolderName(P("p"), "LongModelName"), "LongMod1");
  for (int i = 1; i <= 9; ++i) Dir("p\\LongMod" + std::to_string(i));
  EXPECT_EQ(ops_.FreeFolderName(P("p"), "LongModelName"), "LongMo10");
  EXPECT_EQ(ops_.FreeFolderName(P("missing"), "Model A"), "Model A");
  Dir("q\\AB");
  // AB and AB1 to AB99 are all taken; with no candidate free the proposal itself comes back.
  for (int i = 1; i <= 99; ++i) Dir("q\\AB" + std::to_string(i));
  EXPECT_EQ(ops_.FreeFolderName(P("q"), "AB"), "AB");
}

}  // namespace
}  // namespace hostsvc32
