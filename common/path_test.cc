#include "common/path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "common/text.h"

namespace talvo {
namespace {

TEST(FullPathName, WindowsRulesOnTheText) {
  struct Case {
    const char* text;
    const char* full;  // "" when the text names no path
  } cases[] = {
      {"C:\\Work\\a", "C:\\Work\\a"},
      {"C:/Work//a/./b/../c/", "C:\\Work\\a\\c"},
      {"models", "C:\\Work\\models"},
      {".\\models\\", "C:\\Work\\models"},
      {"..\\..\\..\\x", "C:\\x"},
      // Every spelling of the drive root.
      {"C:\\", "C:\\"},
      {"C:\\\\", "C:\\"},
      {"C:\\.", "C:\\"},
      {"C:/.", "C:\\"},
      {"C:\\x\\..", "C:\\"},
      {"C:\\x\\..\\..\\..", "C:\\"},
      {"\\", "C:\\"},
      {"\\.", "C:\\"},
      {"/", "C:\\"},
      {"\\\\?\\C:\\", "C:\\"},
      {"\\\\?\\C:", "C:\\"},
      {"\\\\.\\C:\\", "C:\\"},
      {"\\\\?\\C:\\x\\..", "C:\\"},
      // Drive-relative: the current folder on its own drive, the root on another.
      {"C:", "C:\\Work"},
      {"C:.", "C:\\Work"},
      {"C:x", "C:\\Work\\x"},
      {"c:..", "C:\\"},
      {"D:x", "D:\\x"},
      {"D:", "D:\\"},
      // Shares: ".." never climbs above the share.
      {"\\\\srv\\share", "\\\\srv\\share\\"},
      {"\\\\srv\\share\\a\\..\\..", "\\\\srv\\share\\"},
      {"//srv/share/x", "\\\\srv\\share\\x"},
      {"\\\\?\\UNC\\srv\\share\\x", "\\\\srv\\share\\x"},
      {"\\\\?\\unc\\srv\\share", "\\\\srv\\share\\"},
      // Trailing dots and blanks go from every name, as Windows drops them.
      {"C:\\Windows.", "C:\\Windows"},
      {"C:\\Windows. .\\", "C:\\Windows"},
      {"C:\\Windows..\\System32", "C:\\Windows\\System32"},
      // No path at all.
      {"", ""},
      {"\\\\", ""},
      {"\\\\srv", ""},
      {"\\\\srv\\", ""},
      {"\\\\.\\nul", ""},
      {"\\\\?\\Volume{12}\\", ""},
      {"\\\\?\\", ""},
      {"C:\\x\\...\\y", ""},
      {"C:\\x\\ .", ""},
      {"C:\\x\\a:b", ""},
      {"C:\\x\\a\tb", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FullPathName(c.text, "C:\\Work"), c.full) << c.text;
  // A canonical path is its own full path.
  for (const auto& c : cases) {
    if (*c.full) {
      EXPECT_EQ(FullPathName(c.full, "C:\\Work"), c.full) << c.full;
    }
  }
}

TEST(FullPathName, PosixRootAndShareCurrentFolders) {
  EXPECT_EQ(FullPathName("/tmp/./x/", "\\"), "\\tmp\\x");
  EXPECT_EQ(FullPathName("x\\..\\..\\..", "\\home\\u"), "\\");
  EXPECT_EQ(FullPathName("x", "\\home\\u"), "\\home\\u\\x");
  EXPECT_EQ(FullPathName("\\x", "\\\\srv\\share\\a"), "\\\\srv\\share\\x");
  EXPECT_EQ(FullPathName("C:x", "\\home\\u"), "C:\\x");
  EXPECT_EQ(FullPathName("x", ""), "") << "a relative path without a current folder";
}

TEST(PathPieces, RootDepthParentAndWithin) {
  EXPECT_EQ(PathRoot("C:\\a\\b"), "C:\\");
  EXPECT_EQ(PathRoot("\\\\srv\\share\\a"), "\\\\srv\\share\\");
  EXPECT_EQ(PathDepth("C:\\"), 0u);
  EXPECT_EQ(PathDepth("\\\\srv\\share\\"), 0u);
  EXPECT_EQ(PathDepth("\\\\srv\\share\\a\\b"), 2u);
  EXPECT_EQ(PathDepth("\\tmp\\x"), 2u);
  EXPECT_EQ(ParentPath("C:\\a\\b"), "C:\\a");
  EXPECT_EQ(ParentPath("C:\\a"), "C:\\");
  EXPECT_TRUE(PathWithin("c:\\WORK\\a", "C:\\Work"));
  EXPECT_TRUE(PathWithin("C:\\Work", "c:\\work"));
  EXPECT_TRUE(PathWithin("C:\\Work", "C:\\"));
  EXPECT_FALSE(PathWithin("C:\\Workshop", "C:\\Work"));
  EXPECT_FALSE(PathWithin("C:\\Work", "C:\\Work\\a"));
}

// Every spelling the guard must refuse, and what it lets through. The fake system has the usual
// Windows folders, C:\Users\me as the profile, a short name and two links.
TEST(CheckRemoval, RefusesRootsProtectedFoldersAndProfilesInEverySpelling) {
  FakePathSystem paths;
  paths.long_names["C:\\PROGRA~1"] = "C:\\Program Files";
  paths.long_names["C:\\Work\\MODELS~1"] = "C:\\Work\\Models Archive";
  paths.links["C:\\Work\\towin"] = "C:\\Windows";
  paths.links["C:\\Work\\toroot"] = "C:\\";
  const char* refused[] = {
      "", "C:\\\\", "C:\\", "C:", "C:.", "C:\\.", "C:/.", "C:\\x\\..", "\\", "\\.", "/", "c:..",
      "\\\\srv\\share", "\\\\srv\\share\\", "\\\\?\\UNC\\srv\\share", "\\\\?\\C:\\", "\\\\.\\C:\\", "\\\\.\\nul",
      "\\\\srv", "C:\\x", "D:\\Models", "..\\..", ".",
      "C:\\Windows", "C:\\Windows\\", "c:\\WINDOWS.", "C:/windows/", "C:\\windows\\system32\\..",
      "\\\\?\\C:\\windows", "C:\\Windows\\System32", "C:\\Windows\\system32\\.\\",
      "C:\\Program Files\\", "C:\\PROGRA~1", "C:\\Program Files (x86)",
      "C:\\Users", "C:\\Users\\", "C:\\Users\\me", "C:\\Users\\me\\", "C:\\Users\\other", "C:\\Users\\Public\\.",
      // Through a link: what the removal would reach is protected.
      "C:\\Work\\towin\\System32", "C:\\Work\\toroot\\Windows", "C:\\Work\\toroot\\x",
  };
  for (const char* text : refused) {
    RemovalCheck r = CheckRemoval(paths, text);
    EXPECT_FALSE(r.allowed) << text << " -> " << r.target;
  }
  struct Allowed {
    const char* text;
    const char* target;
  } allowed[] = {
      {"C:\\Work\\model", "C:\\Work\\model"},
      {"model\\", "C:\\Work\\model"},
      {"C:model", "C:\\Work\\model"},
      {"C:\\Users\\me\\Documents\\M", "C:\\Users\\me\\Documents\\M"},
      {"\\\\srv\\share\\a\\b", "\\\\srv\\share\\a\\b"},
      {"\\\\?\\UNC\\srv\\share\\a\\b", "\\\\srv\\share\\a\\b"},
      {"C:\\Program Files\\TALVO\\old", "C:\\Program Files\\TALVO\\old"},
      {"C:\\Work\\MODELS~1", "C:\\Work\\Models Archive"},
      // A link itself goes as the link; its target is not reached.
      {"C:\\Work\\towin", "C:\\Work\\towin"},
  };
  for (const auto& a : allowed) {
    RemovalCheck r = CheckRemoval(paths, a.text);
    EXPECT_TRUE(r.allowed) << a.text;
    EXPECT_EQ(r.target, a.target) << a.text;
  }
}

// The POSIX side on a real folder tree: links are followed where the data lies, and never
// entered by the tree walks.
class RealTreeTest : public ::testing::Test {
 protected:
  RealTreeTest() {
    char tmpl[] = "/tmp/path-test.XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  ~RealTreeTest() override { std::filesystem::remove_all(root_); }
  void File(const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(root_ + "/" + rel).parent_path());
    ASSERT_TRUE(fs_->Write(root_ + "/" + rel, "x").ok());
  }
  void Link(const std::string& rel, const std::string& target) {
    std::filesystem::create_directories(std::filesystem::path(root_ + "/" + rel).parent_path());
    std::filesystem::create_symlink(target, root_ + "/" + rel);
  }
  std::string W(const std::string& rel) { return FullPathName(ReplaceAll(root_ + "/" + rel, "/", "\\"), "\\"); }
  std::string root_;
  std::unique_ptr<FileSystem> fs_ = NewSystemFileSystem();
};

TEST_F(RealTreeTest, ResolvedFollowsLinksWhereTheyAre) {
  File("real/f.txt");
  Link("m/link", root_ + "/real");
  Link("m/rel", "../real");
  PathSystem& paths = SystemPaths();
  EXPECT_EQ(paths.Resolved(root_ + "/m/link/f.txt", true), W("real/f.txt"));
  EXPECT_EQ(paths.Resolved(root_ + "\\m\\rel\\new\\x", false), W("real/new/x")) << "missing parts as named";
  EXPECT_EQ(paths.Resolved(root_ + "/m/link", false), W("m/link")) << "the link itself";
  EXPECT_EQ(paths.Resolved(root_ + "/m/link", true), W("real"));
  EXPECT_EQ(paths.Canonical(root_ + "/m/./link/.."), W("m"));
  // A link to the file system root makes what lies behind it a first-level folder.
  Link("m/top", "/");
  EXPECT_FALSE(CheckRemoval(paths, root_ + "/m/top/usr").allowed);
  EXPECT_TRUE(CheckRemoval(paths, root_ + "/m/top").allowed);
}

TEST_F(RealTreeTest, TreeWalksRemoveLinksAsLinks) {
  File("outside/keep.txt");
  File("m/a/f.txt");
  Link("m/a/dirlink", root_ + "/outside");
  Link("m/filelink", root_ + "/outside/keep.txt");
  Link("m/dangling", root_ + "/nothing");
  EXPECT_TRUE(TreeHasLinks(*fs_, root_ + "/m"));
  EXPECT_FALSE(TreeHasLinks(*fs_, root_ + "/outside"));
  ASSERT_TRUE(DeleteTree(*fs_, root_ + "/m").ok());
  EXPECT_FALSE(std::filesystem::exists(root_ + "/m"));
  EXPECT_TRUE(fs_->IsFile(root_ + "/outside/keep.txt"));

  File("n/b/f.txt");
  Link("n/b/dirlink", root_ + "/outside");
  ASSERT_TRUE(RemoveLinksInTree(*fs_, root_ + "/n").ok());
  EXPECT_TRUE(fs_->IsFile(root_ + "/n/b/f.txt"));
  EXPECT_FALSE(TreeHasLinks(*fs_, root_ + "/n"));
  EXPECT_TRUE(fs_->IsFile(root_ + "/outside/keep.txt"));

  // A folder that is itself a link goes as the link.
  Link("solo", root_ + "/outside");
  ASSERT_TRUE(DeleteTree(*fs_, root_ + "/solo").ok());
  EXPECT_TRUE(fs_->IsFile(root_ + "/outside/keep.txt"));
}

}  // namespace
}  // namespace talvo
