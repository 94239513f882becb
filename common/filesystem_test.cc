/*
 * Tests the file system port. The failing wrapper, listing names and RemoveRemains are checked on
 * the in-memory file system. The machine's own file system is checked in a fresh temporary folder:
 * pieces written through Create, large reads, copies, link listings and write failures on
 * /dev/full, each compared with what Read returns. The system tests use POSIX calls and
 * forward-slash paths, and each fixture removes its folder afterwards.
 */
#include "common/filesystem.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>
#include <vector>

namespace talvo {
namespace {

TEST(FailingFileSystemTest, FailsFromTheChosenChangeOnAndLeavesHalfAFile) {
  MemoryFileSystem disk;
  FailingFileSystem fs(disk);
  // Made on the base directly, so it is not counted as a change.
  disk.MakeDir("C:\\d");
  fs.FailFrom(3);
  // Changes 1 and 2 pass; change 3 is the first to fail.
  EXPECT_TRUE(fs.Write("C:\\d\\a", "1234").ok());
  EXPECT_TRUE(fs.MakeDir("C:\\d\\sub").ok());
  EXPECT_FALSE(fs.Write("C:\\d\\b", "123456").ok());  // the third change
  // Fails but appends the first half "56", so the file becomes "123456".
  EXPECT_FALSE(fs.Append("C:\\d\\a", "5678").ok());   // and every later one
  // Copies half of "123456", leaving "123" in c.
  EXPECT_FALSE(fs.Copy("C:\\d\\a", "C:\\d\\c", true).ok());
  EXPECT_FALSE(fs.MakeDir("C:\\d\\sub2").ok());
  // Six counted changes, the last four failed; reads and removals are not counted.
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

  // changes() is 6, so change 7 fails, and since the failure is not sticky, change 8 passes again.
  fs.FailFrom(fs.changes() + 1, false);  // only the next change fails
  EXPECT_FALSE(fs.Write("C:\\d\\e", "x").ok());
  EXPECT_TRUE(fs.Write("C:\\d\\e", "x").ok());
}

// A listing names every entry by a part that leads back to it: an empty name would be the
// folder itself again, and a walk over the tree would never end.
TEST(MemoryFileSystemTest, EveryListedNameLeadsToItsEntry) {
  MemoryFileSystem fs;
  fs.MakeDirs("C:\\d");
  // Trailing separators, doubled or forward, must not leave an empty last name in the listing.
  ASSERT_TRUE(fs.MakeDir("C:\\d\\sub\\\\").ok());
  ASSERT_TRUE(fs.MakeDir("C:/d/other/").ok());
  ASSERT_TRUE(fs.Write("C:\\d\\b:", "x").ok());
  ASSERT_TRUE(fs.Write("C:\\d\\c.txt", "y").ok());
  std::vector<DirEntry> entries;
  ASSERT_TRUE(fs.List("C:\\d", &entries).ok());
  std::vector<std::string> names;
  for (const DirEntry& e : entries) {
    names.push_back(e.name);
    // Each name joined back onto the folder must reach an entry of the listed kind.
    EXPECT_TRUE(e.is_dir ? fs.IsDir("C:\\d\\" + e.name) : fs.IsFile("C:\\d\\" + e.name)) << e.name;
  }
  // Sorted because List keeps the system's order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"b:", "c.txt", "other", "sub"}));
}

TEST(RemoveRemainsTest, RemovesOnlyWhatTheFailedWriteLeft) {
  MemoryFileSystem fs;
  fs.MakeDir("C:\\d");
  // Each case is checked against the text "new page". Any shorter start of it, the empty one
  // included, is taken for remains and removed. The whole text, a different text and a longer file
  // stay.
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
    // Clears the previous case's file; the status is ignored since the file may be absent.
    fs.Remove("C:\\d\\p");
    if (c.held) fs.Write("C:\\d\\p", c.held);
    RemoveRemains(fs, "C:\\d\\p", "new page");
    EXPECT_EQ(fs.IsFile("C:\\d\\p"), c.held && !c.removed) << c.what;
  }
}


// The system's files in a throwaway folder: files written in pieces, copies, listings.
class SystemFilesTest : public ::testing::Test {
 protected:
  SystemFilesTest() {
    char tmpl[] = "/tmp/files-test.XXXXXX";
    // mkdtemp replaces the X's in tmpl in place, and root_ copies the name before tmpl goes out of
    // scope.
    root_ = mkdtemp(tmpl);
  }
  ~SystemFilesTest() override { std::filesystem::remove_all(root_); }
  // Text of n bytes that differs from place to place, so that a piece out of place shows.
  static std::string Bytes(size_t n, char seed) {
    std::string s(n, '\0');
    // Adding i / 251 shifts the pattern, so bytes 256 apart still differ although i * 7 wraps at
    // 256. For example, i = 256 gives seed + 1, while i = 0 gives seed.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 + i / 251);
    return s;
  }
  std::string P(const std::string& rel) const { return root_ + "/" + rel; }
  std::string root_;
  std::unique_ptr<FileSystem> fs_ = NewSystemFileSystem();
};

TEST_F(SystemFilesTest, PiecesArriveInOrderWhateverTheirSizes) {
  struct Case {
    const char* name;
    std::vector<size_t> pieces;
  } cases[] = {
      {"nothing", {}},
      {"empty pieces", {0, 0}},
      {"small pieces", {1, 2, 100}},
      {"pieces that fill the buffer over and over", {100000, 100000, 100000, 100000, 70000}},
      {"a piece larger than the buffer after small ones", {10, 700000, 5}},
      {"a piece larger than the buffer first", {1 << 20, 1}},
  };
  // A longer file at the same place is cut to what is written.
  ASSERT_TRUE(fs_->Write(P("out"), Bytes(3 << 20, 'x')).ok());
  // Every case re-creates the same file, so a shorter case also checks that Create cut what the
  // earlier case or the 3 MiB text left.
  for (const Case& c : cases) {
    std::unique_ptr<FileWriter> w;
    ASSERT_TRUE(fs_->Create(P("out"), &w).ok()) << c.name;
    std::string expected;
    char seed = 'a';
    // The seed changes with each piece, so swapped or repeated pieces would not match.
    for (size_t n : c.pieces) {
      std::string piece = Bytes(n, seed++);
      expected += piece;
      EXPECT_TRUE(w->Write(piece).ok()) << c.name;
    }
    EXPECT_TRUE(w->Close().ok()) << c.name;
    std::string got;
    ASSERT_TRUE(fs_->Read(P("out"), &got).ok()) << c.name;
    EXPECT_EQ(got.size(), expected.size()) << c.name;
    // Compared through EXPECT_TRUE so that a mismatch does not print megabytes; the size check
    // above reports the lengths.
    EXPECT_TRUE(got == expected) << c.name;
  }
}

// A whole-file read into a block of its own holds what the plain read holds: at every size,
// cut at the most asked for, and from a pipe, whose size is known only at its end.
TEST_F(SystemFilesTest, LargeReadsHoldWhatThePlainReadHolds) {
  MemoryFileSystem memory;
  ASSERT_TRUE(memory.MakeDirs("C:\\d").ok());
  struct Case {
    size_t size, max_bytes;
  } cases[] = {{0, SIZE_MAX}, {1, SIZE_MAX}, {65536, SIZE_MAX}, {(3 << 20) + 5, SIZE_MAX},
               {100000, 10},  {100000, 0},  {5, 100000}};
  for (const Case& c : cases) {
    const std::string data = Bytes(c.size, 'r');
    // The expected text is the first min(size, max_bytes) bytes: {100000, 10} expects 10 bytes,
    // {5, 100000} all 5.
    const std::string expected = data.substr(0, std::min(c.size, c.max_bytes));
    ASSERT_TRUE(fs_->Write(P("in"), data).ok());
    ASSERT_TRUE(memory.Write("C:\\d\\in", data).ok());
    // The system's own ReadLarge and the base one, which MemoryFileSystem reaches through Read,
    // must give the same bytes.
    for (auto [files, path] : {std::pair<FileSystem*, std::string>{fs_.get(), P("in")},
                               std::pair<FileSystem*, std::string>{&memory, "C:\\d\\in"}}) {
      LargeBuffer got;
      ASSERT_TRUE(files->ReadLarge(path, &got, c.max_bytes).ok()) << path << " " << c.size;
      EXPECT_EQ(got.size(), expected.size()) << path << " " << c.size;
      EXPECT_TRUE(got.view() == expected) << path << " " << c.size;
    }
  }
  LargeBuffer got;
  // A missing file is an error, not an empty buffer.
  EXPECT_FALSE(fs_->ReadLarge(P("missing"), &got).ok());
  EXPECT_FALSE(memory.ReadLarge("C:\\d\\missing", &got).ok());

  // A named pipe has no size to read ahead, so ReadLarge must read until the writer closes it.
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0600), 0);
  const std::string piped = Bytes(300000, 'p');
  // Opening a pipe blocks until both ends are open, so the write runs on its own thread while the
  // read drains it.
  std::thread writer([&] { EXPECT_TRUE(fs_->Write(P("pipe"), piped).ok()); });
  Status st = fs_->ReadLarge(P("pipe"), &got);
  // Joined before the ASSERT, which could otherwise leave the test with a joinable thread and end
  // the program through std::terminate.
  writer.join();
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_TRUE(got.view() == piped) << got.size();
}

TEST_F(SystemFilesTest, FailedWritesAreReported) {
  std::unique_ptr<FileWriter> w;
  Status st = fs_->Create(P("missing/out"), &w);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("Cannot create file"), std::string::npos) << st.message();

  // /dev/full accepts opens and fails every write for lack of room; without it, the rest is
  // skipped.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  // A full medium: the failure shows at the latest when the file is closed, and it stays.
  ASSERT_TRUE(fs_->Create("/dev/full", &w).ok());
  // Results are ignored: buffered pieces may still report success, and the failure only has to
  // show by Close.
  for (int i = 0; i < 4; ++i) (void)w->Write(Bytes(100000, 'a'));
  st = w->Close();
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("Cannot write file"), std::string::npos) << st.message();
  // A second Close repeats the failure instead of reporting success.
  EXPECT_FALSE(w->Close().ok());
  ASSERT_TRUE(fs_->Create("/dev/full", &w).ok());
  EXPECT_FALSE(w->Write(Bytes(1 << 20, 'a')).ok()) << "a large piece is written at once";
  EXPECT_FALSE(w->Close().ok());
}

// Whole-file writes: a shorter text replaces a longer file, appending adds at the end, and a
// failure on the way is an error, never a success.
TEST_F(SystemFilesTest, WholeFileWritesReplaceAppendAndReport) {
  ASSERT_TRUE(fs_->Write(P("w"), Bytes(3 << 20, 'x')).ok());
  // Must cut the 3 MiB file down to five bytes.
  ASSERT_TRUE(fs_->Write(P("w"), "short").ok());
  ASSERT_TRUE(fs_->Append(P("w"), " and more").ok());
  // Append to a file that does not exist creates it.
  ASSERT_TRUE(fs_->Append(P("new"), "first").ok());
  std::string got;
  ASSERT_TRUE(fs_->Read(P("w"), &got).ok());
  EXPECT_EQ(got, "short and more");
  ASSERT_TRUE(fs_->Read(P("new"), &got).ok());
  EXPECT_EQ(got, "first");
  Status st = fs_->Write(P("missing/w"), "x");
  EXPECT_NE(st.message().find("Cannot create file"), std::string::npos) << st.message();
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  for (const std::string& data : {std::string("small"), Bytes(1 << 20, 'a')}) {
    st = fs_->Write("/dev/full", data);
    EXPECT_NE(st.message().find("Cannot write file"), std::string::npos) << data.size() << ": " << st.message();
  }
}

TEST_F(SystemFilesTest, CopiesAreWholeAndReplaceOnlyWhenAsked) {
  // The target is 4096 bytes longer each time, so the copy must cut it.
  for (size_t n : {size_t{0}, size_t{1}, size_t{5} << 20}) {
    std::string data = Bytes(n, 'c');
    ASSERT_TRUE(fs_->Write(P("from"), data).ok());
    ASSERT_TRUE(fs_->Write(P("to"), Bytes(n + 4096, 'z')).ok());
    ASSERT_TRUE(fs_->Copy(P("from"), P("to"), true).ok()) << n;
    std::string got;
    ASSERT_TRUE(fs_->Read(P("to"), &got).ok());
    EXPECT_TRUE(got == data) << n << " bytes, " << got.size() << " read back";
  }
  EXPECT_FALSE(fs_->Copy(P("from"), P("to"), false).ok()) << "the file exists";
  EXPECT_FALSE(fs_->Copy(P("nothing"), P("to2"), true).ok());
  // A failed copy from a missing source leaves no target behind.
  EXPECT_FALSE(fs_->IsFile(P("to2")));
  EXPECT_FALSE(fs_->Copy(P("from"), P("missing/to"), true).ok());
}

TEST_F(SystemFilesTest, ListingsTellFilesFoldersAndLinks) {
  ASSERT_TRUE(fs_->MakeDir(P("d")).ok());
  ASSERT_TRUE(fs_->Write(P("d/file"), "12345").ok());
  ASSERT_TRUE(fs_->MakeDir(P("d/sub")).ok());
  std::filesystem::create_symlink(P("d/sub"), P("d/dirlink"));
  std::filesystem::create_symlink(P("d/file"), P("d/filelink"));
  std::filesystem::create_symlink(P("d/none"), P("d/dangling"));
  std::vector<DirEntry> entries;
  ASSERT_TRUE(fs_->List(P("d"), &entries).ok());
  struct Want {
    bool is_dir, is_link;
    uint64_t size;
  };
  // A link's is_dir and size describe its target; the dangling link counts as a file of size 0.
  std::map<std::string, Want> want = {{"file", {false, false, 5}},
                                      {"sub", {true, false, 0}},
                                      {"dirlink", {true, true, 0}},
                                      {"filelink", {false, true, 5}},
                                      {"dangling", {false, true, 0}}};
  // Five entries, so "." and ".." are not listed.
  ASSERT_EQ(entries.size(), want.size());
  for (const DirEntry& e : entries) {
    ASSERT_TRUE(want.count(e.name)) << e.name;
    const Want& w = want[e.name];
    EXPECT_EQ(e.is_dir, w.is_dir) << e.name;
    EXPECT_EQ(e.is_link, w.is_link) << e.name;
    // Sizes are compared only for files, since what a folder reports depends on the system.
    if (!w.is_dir) {
      EXPECT_EQ(e.size, w.size) << e.name;
    }
  }
}

}  // namespace
}  // namespace talvo
