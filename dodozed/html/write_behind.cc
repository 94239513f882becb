#include "dodozed/html/write_behind.h"

#include <system_error>
#include <utility>

namespace talvo::html {

WriteBehind::WriteBehind(bool background, size_t max_bytes) : max_bytes_(max_bytes) {
  if (!background) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had (a process at its limits): each change runs when it is queued.
  }
}

WriteBehind::~WriteBehind() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mu_);
    idle_.wait(lock, [this] { return queue_.empty() && !running_; });
    stop_ = true;
  }
  work_.notify_all();
  thread_.join();
}

void WriteBehind::RethrowLocked() {
  if (thrown_) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void WriteBehind::Queue(Change change, size_t bytes) {
  if (!thread_.joinable()) {
    if (failure_.ok()) failure_ = change();
    return;
  }
  std::unique_lock<std::mutex> lock(mu_);
  // A change larger than the bound waits for an empty queue.
  room_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= max_bytes_ || !failure_.ok() || thrown_; });
  RethrowLocked();
  if (!failure_.ok()) return;
  queue_.push_back({std::move(change), bytes});
  held_ += bytes;
  lock.unlock();
  work_.notify_one();
}

void WriteBehind::RunHere(const Change& change) {
  if (!Wait().ok()) return;
  Status st = change();
  std::lock_guard<std::mutex> lock(mu_);
  if (failure_.ok()) failure_ = st;
}

bool WriteBehind::failed() {
  std::lock_guard<std::mutex> lock(mu_);
  return !failure_.ok();
}

Status WriteBehind::Wait() {
  std::unique_lock<std::mutex> lock(mu_);
  idle_.wait(lock, [this] { return queue_.empty() && !running_; });
  RethrowLocked();
  return failure_;
}

void WriteBehind::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopped
    Item item = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    lock.unlock();
    Status st;
    std::exception_ptr thrown;
    try {
      st = item.change();
    } catch (...) {
      thrown = std::current_exception();
    }
    item.change = nullptr;  // its memory goes before the room is given back
    std::deque<Item> dropped;
    lock.lock();
    running_ = false;
    held_ -= item.bytes;
    if (!st.ok() || thrown) {
      // Nothing runs after a failure: what waits is dropped.
      if (!st.ok()) failure_ = st;
      else thrown_ = thrown;
      dropped.swap(queue_);
      held_ = 0;
    }
    if (!dropped.empty()) {
      lock.unlock();
      dropped.clear();
      lock.lock();
    }
    room_.notify_all();
    if (queue_.empty()) idle_.notify_all();
  }
}

QueuedFile::QueuedFile(WriteBehind& writes, FileSystem& fs, std::string path, std::string_view head)
    : writes_(writes), fs_(fs), path_(std::move(path)), state_(std::make_shared<State>()) {
  writes_.Queue([&fs = fs_, path = path_, head = std::string(head), state = state_] {
    Status st = fs.Create(path, &state->out);
    if (!st.ok()) RemoveRemains(fs, path, head);
    return st;
  }, head.size());
}

Status QueuedFile::Write(std::string_view data) {
  writes_.Queue([piece = std::string(data), state = state_] {
    // After a failed piece the file takes nothing more; the close reports it.
    if (state->status.ok()) state->status = state->out->Write(piece);
    return Status::Ok();
  }, data.size());
  return Status::Ok();
}

Status QueuedFile::Close() {
  writes_.Queue([&fs = fs_, path = path_, state = state_] {
    Status closed = state->out->Close();
    Status st = state->status.ok() ? closed : state->status;
    // The file is the page's own from its creation on: cut short, it goes.
    if (!st.ok()) (void)fs.Remove(path);
    return st;
  });
  return Status::Ok();
}

}  // namespace talvo::html
