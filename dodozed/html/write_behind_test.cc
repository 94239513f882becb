#include "dodozed/html/write_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/clock.h"
#include "common/progress.h"
#include "common/text.h"
#include "dodozed/html/host_pages.h"
#include "dodozed/html/html_export.h"
#include "dodozed/html/test_fixture.h"

namespace talvo::html {
namespace {

using testing::AddName;
using testing::Dgr;

TEST(WriteBehindTest, ChangesRunInOrderAndNoneAfterAFailure) {
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "on a second thread" : "at once");
    std::vector<int> ran;  // only the one thread that runs the changes touches it
    WriteBehind writes(background);
    for (int i = 1; i <= 50; ++i) {
      writes.Queue([&ran, i] {
        ran.push_back(i);
        return i == 30 ? Status::Error("change 30 failed") : Status::Ok();
      }, 10);
    }
    EXPECT_EQ(writes.Wait().message(), "change 30 failed");
    EXPECT_TRUE(writes.failed());
    writes.Queue([&ran] {
      ran.push_back(99);
      return Status::Ok();
    });
    writes.RunHere([&ran] {
      ran.push_back(100);
      return Status::Ok();
    });
    EXPECT_EQ(writes.Wait().message(), "change 30 failed");
    ASSERT_EQ(ran.size(), 30u);
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(ran[i - 1], i);
  }
}

TEST(WriteBehindTest, RunHereComesAfterTheQueueAndAnExceptionComesOut) {
  WriteBehind writes(true);
  std::atomic<int> done{0};
  for (int i = 0; i < 20; ++i)
    writes.Queue([&done] {
      ++done;
      return Status::Ok();
    });
  int seen = -1;
  writes.RunHere([&] {
    seen = done;
    return Status::Ok();
  });
  EXPECT_EQ(seen, 20);
  writes.Queue([]() -> Status { throw std::runtime_error("no memory"); });
  EXPECT_THROW(writes.Wait(), std::runtime_error);
}

TEST(WriteBehindTest, WaitsWhileTheQueueHoldsItsBound) {
  WriteBehind writes(true, 100);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  writes.Queue([gate] {
    gate.wait();
    return Status::Ok();
  }, 60);
  std::atomic<bool> queued{false};
  std::thread second([&] {
    writes.Queue([] { return Status::Ok(); }, 60);
    queued = true;
  });
  // 60 bytes are held until the first change has run: 60 more would pass the bound.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(queued);
  release.set_value();
  second.join();
  EXPECT_TRUE(queued);
  EXPECT_TRUE(writes.Wait().ok());
}

// A file system whose every call takes one lock, so that a fake may serve two threads.
class LockedFileSystem : public FileSystem {
 private:
  template <class F>
  auto Locked(F f) {
    std::lock_guard<std::mutex> lock(mu_);
    return f();
  }

 public:
  explicit LockedFileSystem(FileSystem& base) : base_(base) {}
  bool ConcurrentReads() const override { return true; }
  Status Read(const std::string& p, std::string* d, size_t max) override { return Locked([&] { return base_.Read(p, d, max); }); }
  Status Write(const std::string& p, std::string_view d) override { return Locked([&] { return base_.Write(p, d); }); }
  Status Append(const std::string& p, std::string_view d) override { return Locked([&] { return base_.Append(p, d); }); }
  bool IsFile(const std::string& p) override { return Locked([&] { return base_.IsFile(p); }); }
  bool IsDir(const std::string& p) override { return Locked([&] { return base_.IsDir(p); }); }
  Status MakeDir(const std::string& p) override { return Locked([&] { return base_.MakeDir(p); }); }
  Status List(const std::string& p, std::vector<DirEntry>* e) override { return Locked([&] { return base_.List(p, e); }); }
  Status Remove(const std::string& p) override { return Locked([&] { return base_.Remove(p); }); }
  Status RemoveDir(const std::string& p) override { return Locked([&] { return base_.RemoveDir(p); }); }
  Status Copy(const std::string& f, const std::string& t, bool o) override {
    return Locked([&] { return base_.Copy(f, t, o); });
  }

 private:
  FileSystem& base_;
  std::mutex mu_;
};

class RecordedProgress : public Progress {
 public:
  void Step(std::string_view what, uint64_t total) override { seen.push_back(std::string(what) + " " + std::to_string(total)); }
  void Count(uint64_t done) override { seen.push_back(std::to_string(done)); }
  std::vector<std::string> seen;
};

// One export into memory whose changes fail from the n-th on, made on this thread or on the
// writer's.
struct Export {
  MemoryFileSystem disk;
  FailingFileSystem failing{disk};
  LockedFileSystem locked{failing};
  testing::TestTypeTexts types;
  RecordedProgress progress;
  Status status;

  Export(int fail_from, bool background) {
    testing::InstallProgramFolder(disk);
    SiteModel m;
    m.ModelName = "Orders";
    m.HtmlFolder = "C:\\host";
    // Type 20 is unknown to the test's texts: each look-up of it is recorded, as the program
    // shows a message for each.
    m.Diagrams = {Dgr(100100, 14, 1, "Main"), Dgr(100200, 15, 1, "Step", 100100), Dgr(100300, 20, 1, "Odd", 100100),
                  Dgr(100400, 18, 1, "Org")};
    AddName(m, 5001, "Clerk", {{100100, 161, 3, 1}, {100300, 162, 20, 2}, {100400, 162, 20, 1}});
    AddName(m, 5002, "Ledger", {{100300, 165, 20, 2}});
    m.BuildIndexes();
    EXPECT_TRUE(WriteHostHtmlFolder(disk, m, types, "C:\\host", HostPageOptions{}).ok());
    types.errors.clear();
    FileSystem& fs = background ? static_cast<FileSystem&>(locked) : failing;
    RecursiveCopier copier(fs);
    FixedClock clock{DateTime{2026, 12, 14}};
    SiteExporter e(m, types, fs, copier, clock, ExportSettings{}, "C:\\prog");
    e.set_progress(&progress);
    failing.FailFrom(fail_from);
    status = e.ExportSite("C:\\site", "Model Orders", "C:\\refs.txt").status;
  }

  // Every file on the disk with its text.
  std::string Files() {
    std::string all;
    std::vector<std::string> folders = {"C:"};
    while (!folders.empty()) {
      std::string folder = folders.back();
      folders.pop_back();
      std::vector<DirEntry> entries;
      disk.List(folder, &entries);
      for (const DirEntry& e : entries) {
        std::string path = folder + "\\" + e.name, text;
        if (e.is_dir) {
          folders.push_back(path);
        } else {
          disk.Read(path, &text);
          all += path + "\n" + text + "\n";
        }
      }
    }
    return all;
  }
};

// The writer thread changes nothing that a failure shows: for every change that can fail, the
// same error, the same files left, the same messages of unknown types (none after the failure)
// and the same progress reports as when the export makes each change itself.
TEST(WriteBehindTest, AnExportEndsTheSameWithOrWithoutTheWriterThread) {
  Export clean(0, true);
  ASSERT_TRUE(clean.status.ok()) << clean.status.message();
  const int changes = clean.failing.changes();
  ASSERT_GT(changes, 20);
  for (int n = 0; n <= changes + 1; ++n) {
    Export here(n, false), behind(n, true);
    SCOPED_TRACE("failing from change " + std::to_string(n));
    EXPECT_EQ(behind.status.message(), here.status.message());
    EXPECT_EQ(behind.status.ok(), n == 0 || n > changes);
    EXPECT_EQ(behind.types.errors, here.types.errors);
    EXPECT_EQ(behind.progress.seen, here.progress.seen);
    EXPECT_EQ(behind.failing.changes(), here.failing.changes());
    EXPECT_EQ(behind.Files(), here.Files());
  }
}

}  // namespace
}  // namespace talvo::html
