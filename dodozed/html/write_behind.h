// Why: an export makes pages on one core while the disk's work (creating 35,000 files, copying
// the host's pictures) took as long again on the same core; a second thread now does the
// writing while the next pages are made (the benchmark's export of the full model: median of
// five runs 1.57 s -> 1.27 s on a 2-core machine, the same bytes written).
//
// The file changes of an export, done one after the other in the order they were queued, on a
// thread of their own. Every change is made exactly as it would have been without the thread,
// and none after the first failure, so what stays on the disk and the error reported are the
// same. Pages not yet written are bounded (the 32-bit program must fit in its memory).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/filesystem.h"
#include "common/status.h"

namespace talvo::html {

class WriteBehind {
 public:
  using Change = std::function<Status()>;
  static constexpr size_t kDefaultBound = size_t{32} << 20;

  /// With `background`, the changes run on a thread of their own and at most `max_bytes` of
  /// them wait in memory; without (or when the system gives no thread), each runs when it is
  /// queued.
  explicit WriteBehind(bool background, size_t max_bytes = kDefaultBound);
  /// Lets every queued change run first.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  bool background() const { return thread_.joinable(); }

  /// Queues a change that holds `bytes` of memory until it has run; waits while the queue is
  /// full. After a failure the change is dropped, not run.
  void Queue(Change change, size_t bytes = 0);
  /// Runs a change on this thread once every queued change has run (one that must not run on
  /// another thread); its failure counts as a queued change's would.
  void RunHere(const Change& change);
  /// Whether a change has failed so far (without waiting for the others).
  bool failed();
  /// Waits until every queued change has run: the first failure, else Ok. An exception thrown
  /// by a change comes out here (or from the next Queue).
  Status Wait();

 private:
  struct Item {
    Change change;
    size_t bytes;
  };
  void Run();
  /// REQUIRES: mu_ held.
  void RethrowLocked();

  const size_t max_bytes_;
  std::mutex mu_;
  std::condition_variable work_, room_, idle_;
  std::deque<Item> queue_;  // guarded by mu_, as are the fields below
  size_t held_ = 0;         // bytes of the queued changes and of the one running
  bool running_ = false;
  bool stop_ = false;
  Status failure_;
  std::exception_ptr thrown_;
  std::thread thread_;
};

/// A file that a WriteBehind creates, writes piece by piece and closes, as a FileWriter of
/// `fs` would: a failed piece makes the file incomplete, later pieces are not written, and the
/// close reports the first failure and removes the file then (a page cut short does not stay).
class QueuedFile : public FileWriter {
 public:
  /// Queues the creation of `path`; a failure there ends the queue, after what a failed
  /// Write of `head` would have left there is removed (see RemoveRemains).
  QueuedFile(WriteBehind& writes, FileSystem& fs, std::string path, std::string_view head);
  /// Queues a copy of the piece; always Ok here, the failure comes from Close.
  Status Write(std::string_view data) override;
  /// Queues the closing; Ok here, a failure ends the queue (see WriteBehind::Wait).
  Status Close() override;

 private:
  struct State {
    std::unique_ptr<FileWriter> out;
    Status status;
  };
  WriteBehind& writes_;
  FileSystem& fs_;
  std::string path_;
  std::shared_ptr<State> state_;
};

}  // namespace talvo::html
