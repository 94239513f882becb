/*
 * Tests the folder browser against a memory file system holding a complete repository folder, one
 * whose CONTENTS lacks trepos.ini, and a folder with tree.eif. It covers required-entry lists by
 * title, the OK-button answers, browse flags, the final answer and CopyAnswer's cut.
 */
#include "utilx32/folder_dialogs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace talvo {
namespace {

class FolderBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs.MakeDirs("C:\\Repo\\CONTENTS").ok());
    ASSERT_TRUE(fs.Write("C:\\Repo\\CONTENTS\\trepos.ini", "[x]").ok());
    ASSERT_TRUE(fs.MakeDirs("C:\\Half\\CONTENTS").ok());  // CONTENTS without its trepos.ini
    ASSERT_TRUE(fs.MakeDirs("C:\\Eif").ok());
    ASSERT_TRUE(fs.Write("C:\\Eif\\tree.eif", "").ok());
  }
  MemoryFileSystem fs;
};

TEST_F(FolderBrowserTest, TitlesBringTheirListsOnlyWhenSpelledExactly) {
  struct Case {
    const char* title;
    const char* required_entry;
    const char* folder;
    bool holds;
  } cases[] = {
      {"Open repository", "", "C:\\Repo", true},
      {"Open repository", "", "C:\\Repo\\", true},
      {"Open repository", "", "C:\\Half", false},
      {"Open repository", "", "C:\\Eif", false},
      {"Import from EI Format", "", "C:\\Eif", true},
      {"Import from EI Format", "", "C:\\Repo", false},
      {"Restore model from backup copy", "", "C:\\Repo", false},
      // A required entry decides whatever the title says.
      {"Open repository", "tree.eif", "C:\\Eif", true},
      {"Anything", "tree.eif", "C:\\Repo", false},
  };
  for (const Case& c : cases) {
    // Each case builds the list as a host would: a non-empty required entry replaces the title's
    // list entirely.
    TFolderBrowser b(fs, c.title, "", false, TFolderBrowser::RequiredEntries(c.title, c.required_entry));
    EXPECT_EQ(b.HoldsRequiredEntries(c.folder), c.holds) << c.title << " / " << c.folder;
  }
  // The title match is case-sensitive, so a lowercase title brings no list.
  EXPECT_TRUE(TFolderBrowser::RequiredEntriesForTitle("open repository").empty());
  EXPECT_TRUE(TFolderBrowser::RequiredEntriesForTitle("Select folder").empty());
  // The restore title brings seven entries; the repository folder lacks them, so it fails the
  // check above.
  EXPECT_EQ(TFolderBrowser::RequiredEntriesForTitle("Restore model from backup copy").size(), 7u);
}

TEST_F(FolderBrowserTest, OkButtonFollowsModeAndRequiredEntries) {
  TFolderBrowser create(fs, "New", "C:\\Repo", true, {});
  EXPECT_EQ(create.OnInitialized(), std::optional<bool>(false));
  EXPECT_EQ(create.OnSelectionChanged("C:\\Eif"), std::nullopt);  // the dialog's own choice

  TFolderBrowser plain(fs, "Pick", "C:\\Repo", false, {});
  // With no required list and no create mode, both notifications leave the dialog's own choice.
  EXPECT_EQ(plain.OnInitialized(), std::nullopt);

  TFolderBrowser repo(fs, "Open repository", "C:\\Repo", false,
                      TFolderBrowser::RequiredEntriesForTitle("Open repository"));
  EXPECT_EQ(repo.OnInitialized(), std::optional<bool>(true));
  EXPECT_EQ(repo.OnSelectionChanged("C:\\Half"), std::optional<bool>(false));
  EXPECT_EQ(repo.OnSelectionChanged("C:\\Repo"), std::optional<bool>(true));
  EXPECT_EQ(repo.OnSelectionChanged(""), std::optional<bool>(false));  // My Computer and the like

  TFolderBrowser no_initial(fs, "Open repository", "", false,
                            TFolderBrowser::RequiredEntriesForTitle("Open repository"));
  // With no initial folder, the empty path holds nothing, so OK starts disabled.
  EXPECT_EQ(no_initial.OnInitialized(), std::optional<bool>(false));
}

TEST_F(FolderBrowserTest, BrowseFlags) {
  EXPECT_EQ(TFolderBrowser(fs, "", "", true, {}).BrowseFlags(),
            unsigned{kBifStatusText | kBifNoTranslateTargets | kBifNewDialogStyle | kBifUaHint});
  EXPECT_EQ(TFolderBrowser(fs, "", "", false, {}).BrowseFlags(),
            unsigned{kBifStatusText | kBifNoTranslateTargets | kBifNoNewFolderButton});
}

TEST_F(FolderBrowserTest, AnswerRules) {
  // Create mode, OK before the user moved the selection: the initial text as given.
  TFolderBrowser create(fs, "New", "c:\\repo\\", true, {});
  // A notification during init does not count as a user move, so Answer keeps returning the
  // initial text.
  create.OnSelectionChanged("C:\\Repo", /*during_init=*/true);
  EXPECT_EQ(create.Answer(true, "C:\\Repo"), "c:\\repo\\");
  EXPECT_EQ(create.Answer(false, ""), "");  // Cancel
  // A user move sets the flag, and from now on the item path is answered.
  create.OnSelectionChanged("C:\\Eif");
  EXPECT_EQ(create.Answer(true, "C:\\Eif"), "C:\\Eif");
  EXPECT_EQ(create.Answer(true, ""), "");  // an item without a path answers nothing

  TFolderBrowser create_no_initial(fs, "New", "", true, {});
  // Without an initial folder the item path is answered even though the selection never moved.
  EXPECT_EQ(create_no_initial.Answer(true, "C:\\Eif"), "C:\\Eif");

  TFolderBrowser plain(fs, "Pick", "C:\\Repo", false, {});
  EXPECT_EQ(plain.Answer(true, "C:\\Repo\\CONTENTS"), "C:\\Repo\\CONTENTS");
}

TEST(CopyAnswer, CutsToTheBufferAndNeverWritesPastIt) {
  char buf[kAnswerBufferSize + 8];
  // The '#' fill shows any byte written past the 256-byte answer.
  std::memset(buf, '#', sizeof buf);
  // 300 characters: 255 are copied and the zero lands at index 255, so bytes from 256 on keep
  // their '#'.
  CopyAnswer(std::string(300, 'p'), buf);
  EXPECT_EQ(std::strlen(buf), 255u);
  for (size_t i = kAnswerBufferSize; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#');
  // A short text overwrites only the front of the buffer and ends with its own zero.
  CopyAnswer("C:\\x", buf);
  EXPECT_STREQ(buf, "C:\\x");
}

}  // namespace
}  // namespace talvo
