#include "common/filesystem.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(FailingFileSystemTest, FailsFromTheChosenChangeOnAndLeavesHalfAFile) {
  MemoryFileSystem disk;
  FailingFileSystem fs(disk);
  disk.MakeDir("C:\\d");
  fs.FailFrom(3);
  EXPECT_TRUE(fs.Write("C:\\d\\a", "1234").ok());
  EXPECT_TRUE(fs.MakeDir("C:\\d\\sub").ok());
  EXPECT_FALSE(fs.Write("C:\\d\\b", "123456").ok());  // the third change
  EXPECT_FALSE(fs.Append("C:\\d\\a", "5678").ok());   // and every later one
  EXPECT_FALSE(fs.Copy("C:\\d\\a", "C:\\d\\c", true).ok());
  EXPECT_FALSE(fs.MakeDir("C:\\d\\sub2").ok());
  EXPECT_EQ(fs.changes(), 6);
  EXPECT_EQ(fs.failures(), 4);
  std::string s;
  ASSERT_TRUE(fs.Read("C:\\d\\b", &s).ok());
  EXPECT_EQ(s, "123");
  ASSERT_TRUE(fs.Read("C:\\d\\a", &s).ok());
  EXPECT_EQ(s, "123456");
  ASSERT_TRUE(fs.Read("C:\\d\\c", &s).ok());
  EXPECT_EQ(s, "123");
  EXPECT_FALSE(fs.IsDir("C:\\d\\sub2"));
  EXPECT_TRUE(fs.Remove("C:\\d\\c").ok());  // removing still works on a full disk

  fs.FailFrom(fs.changes() + 1, false);  // only the next change fails
  EXPECT_FALSE(fs.Write("C:\\d\\e", "x").ok());
  EXPECT_TRUE(fs.Write("C:\\d\\e", "x").ok());
}

TEST(RemoveRemainsTest, RemovesOnlyWhatTheFailedWriteLeft) {
  MemoryFileSystem fs;
  fs.MakeDir("C:\\d");
  struct Case {
    const char* what;
    const char* held;  // nullptr: no file
    bool removed;
  } cases[] = {
      {"the first part", "new ", true},
      {"nothing yet", "", true},
      {"the whole text", "new page", false},
      {"an older page the write never reached", "old page", false},
      {"a longer file", "new page and more", false},
      {"no file", nullptr, false},
  };
  for (const Case& c : cases) {
    fs.Remove("C:\\d\\p");
    if (c.held) fs.Write("C:\\d\\p", c.held);
    RemoveRemains(fs, "C:\\d\\p", "new page");
    EXPECT_EQ(fs.IsFile("C:\\d\\p"), c.held && !c.removed) << c.what;
  }
}

}  // namespace
}  // namespace talvo
