#include "clpetal/output.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace talvo::clpetal {

// Hands full buffers to a file on a thread of its own, so that the next buffer is filled
// while the system takes the last one. One buffer is in the file's hands at a time; without a
// thread the buffers are written here.
class WriteBehind {
 public:
  explicit WriteBehind(FileWriter* file) : file_(file) {}
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  ~WriteBehind() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  /// Hands `n` bytes at `data` over, once the buffer before them is written; `data` stays
  /// untouched until the next Wait. After a failed write nothing more is written.
  void Write(const char* data, size_t n) {
    Wait();
    if (!thread_.joinable() && !no_thread_) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (...) {
        no_thread_ = true;
      }
    }
    if (!thread_.joinable()) {
      if (status_.ok()) status_ = file_->Write(std::string_view(data, n));
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      data_ = data;
      size_ = n;
      busy_ = true;
    }
    changed_.notify_all();
  }
  /// Waits until the buffer handed over is written; the first failure so far.
  Status Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return status_;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return busy_ || stop_; });
      if (!busy_) return;
      if (status_.ok()) {
        const std::string_view bytes(data_, size_);
        lock.unlock();
        Status s = file_->Write(bytes);
        lock.lock();
        status_ = std::move(s);
      }
      busy_ = false;
      // Woken after the lock is let go, the writer does not wait for it again.
      lock.unlock();
      changed_.notify_all();
      lock.lock();
    }
  }

  FileWriter* file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* data_ = nullptr;
  size_t size_ = 0;
  bool busy_ = false, stop_ = false, no_thread_ = false;
  Status status_;
  std::thread thread_;
};

// ---- the diagram part ----

// The pipe's ring of large pages. The maker waits while the ring is full; the taker waits for
// the bytes of the entry it needs, and takes the bytes of an entry larger than the ring as they
// come.
class DiagramPipe::Ring {
 public:
  Ring() : ring_(static_cast<char*>(LargePageResource()->allocate(kRing, 1))) {}
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() { LargePageResource()->deallocate(ring_, kRing, 1); }

  /// Maker: appends `n` bytes, and then the ends of the entries in them (positions in the
  /// stream, ascending). False once the taker has given up.
  bool Put(const char* p, size_t n, const std::vector<uint64_t>& ends) {
    size_t e = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      const size_t published = ends_.size();
      while (e < ends.size() && ends[e] <= written_) ends_.push_back(ends[e++]);
      if (ends_.size() != published && taker_waits_) changed_.notify_all();
      if (n == 0) return !given_up_;
      maker_waits_ = true;
      changed_.wait(lock, [&] { return given_up_ || written_ - read_ < kRing; });
      maker_waits_ = false;
      if (given_up_) return false;
      const size_t at = static_cast<size_t>(written_ % kRing);
      const size_t room = static_cast<size_t>(kRing - (written_ - read_));
      const size_t take = std::min({n, room, kRing - at});
      lock.unlock();  // the bytes from written_ on are the maker's until it moves written_
      std::memcpy(ring_ + at, p, take);
      lock.lock();
      written_ += take;
      p += take;
      n -= take;
      if (taker_waits_) changed_.notify_all();
    }
  }
  /// Maker: no more entries (also after a failure).
  void End() {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
  }
  /// Taker: copies the next entry into `out`; false when the maker ended before it.
  bool Take(Output* out) {
    // The ends taken over last time: those entries lie whole in the ring, and no lock is
    // needed until they are used up. The room they took is given back a block at a time.
    if (next_ < taken_ends_.size()) {
      const uint64_t until = taken_ends_[next_++];
      Copy(taken_, until, out);
      taken_ = until;
      if (taken_ - given_back_ >= kRing / 4) {
        std::lock_guard<std::mutex> lock(mutex_);
        GiveBack();
      }
      return true;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    GiveBack();
    while (true) {
      if (!ends_.empty()) {
        taken_ends_.clear();
        taken_ends_.swap(ends_);
        next_ = 0;
        lock.unlock();
        return Take(out);
      }
      // No entry ends in what is written: the bytes of one larger than the ring, as they come.
      if (written_ > taken_) {
        const uint64_t from = taken_, until = written_;
        lock.unlock();  // the bytes up to written_ stay until read_ moves
        Copy(from, until, out);
        lock.lock();
        taken_ = until;
        GiveBack();
        continue;
      }
      if (ended_) return false;
      taker_waits_ = true;
      changed_.wait(lock, [&] { return !ends_.empty() || written_ > taken_ || ended_; });
      taker_waits_ = false;
    }
  }
  /// Taker: no more entries are needed; the maker stops at its next block.
  void GiveUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    given_up_ = true;
    changed_.notify_all();
  }

 private:
  static constexpr size_t kRing = size_t{4} << 20;
  void Copy(uint64_t from, uint64_t until, Output* out) {
    while (from < until) {
      const size_t at = static_cast<size_t>(from % kRing);
      const size_t n = static_cast<size_t>(std::min<uint64_t>(until - from, kRing - at));
      out->Raw(ring_ + at, n);
      from += n;
    }
  }

  // Taker, with the lock: the maker may write over what has been taken.
  void GiveBack() {
    if (read_ == taken_) return;
    read_ = given_back_ = taken_;
    if (maker_waits_) changed_.notify_all();
  }

  char* const ring_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t written_ = 0, read_ = 0;  // positions in the stream: read_ is what the maker may reuse
  std::vector<uint64_t> ends_;       // ends of entries made and not yet handed to the taker
  bool maker_waits_ = false, taker_waits_ = false, ended_ = false, given_up_ = false;
  // The taker's own: what it has copied out, what of that it has given back, and the ends it
  // took over, from next_ on.
  uint64_t taken_ = 0, given_back_ = 0;
  std::vector<uint64_t> taken_ends_;
  size_t next_ = 0;
};

// ---- Output ----

Output::Output(FileWriter* file) : file_(file), crlf_(file != nullptr), buffer_(NewChunk()) {
  if (file_) {
    spare_ = NewChunk();
    behind_ = std::make_unique<WriteBehind>(file_);
  }
}

Output::Output(DiagramPipe* pipe, bool crlf)
    : file_(nullptr), pipe_(pipe), crlf_(crlf), buffer_(NewChunk()) {}

Output::~Output() = default;

Status Output::Finish() {
  Flush();
  return behind_ ? behind_->Wait() : Status();
}

void Output::RawLong(const char* p, size_t n) {
  while (n > kChunk - used_) {
    const size_t room = kChunk - used_;
    std::memcpy(buffer_.get() + used_, p, room);
    used_ = kChunk;
    p += room;
    n -= room;
    Flush();
  }
  std::memcpy(buffer_.get() + used_, p, n);
  used_ += n;
}

void Output::FlushText() {
  if (file_ == nullptr) {
    text_.append(buffer_.get(), used_);
  } else if (used_ > 0) {
    // The full buffer goes to the file while the spare one (written before) is filled.
    behind_->Write(buffer_.get(), used_);
    buffer_.swap(spare_);
  }
  used_ = 0;
}

Output::Chunk Output::NewChunk() {
  return Chunk(static_cast<char*>(LargePageResource()->allocate(kChunk, 1)));
}

void Output::Flush() {
  if (pipe_ == nullptr) return FlushText();
  pipe_->ring_->Put(buffer_.get(), used_, ends_);
  piped_ += used_;
  used_ = 0;
  ends_.clear();
}

void Output::EndEntry() {
  ends_.push_back(piped_ + used_);
  if (used_ >= kPipeBlock) Flush();
}

void Output::EndPipe() {
  Flush();
  pipe_->ring_->End();
}

// ---- the pipe ----

DiagramPipe::DiagramPipe() : ring_(std::make_unique<Ring>()) {}

DiagramPipe::~DiagramPipe() = default;

bool DiagramPipe::Take(Output* out) { return ring_->Take(out); }

bool MakeInTwoParts(DiagramPipe& pipe, Output& diagrams_out,
                    const std::function<void()>& make_diagrams,
                    const std::function<void()>& make_rest) {
  std::exception_ptr failed;
  std::thread maker;
  try {
    maker = std::thread([&] {
      try {
        make_diagrams();
      } catch (...) {
        failed = std::current_exception();
      }
      try {
        diagrams_out.EndPipe();
      } catch (...) {
      }
      pipe.ring_->End();
    });
  } catch (...) {
    return false;
  }
  try {
    make_rest();
  } catch (...) {
    pipe.ring_->GiveUp();
    maker.join();
    throw;
  }
  maker.join();
  if (failed) std::rethrow_exception(failed);
  return true;
}

// ---- the template's texts ----

Fragments::Fragments(const Template& t, bool crlf) {
  if (!crlf) {
    prologue = t.prologue;
    separator = t.separator;
    epilogue = t.epilogue;
    for (int s = 0; s < kSectionCount; ++s) sections[s] = t.sections[s];
    return;
  }
  // One text for all of them, made before any view into it is taken.
  size_t size = t.prologue.size() + t.separator.size() + t.epilogue.size();
  size_t lfs = Lfs(t.prologue) + Lfs(t.separator) + Lfs(t.epilogue);
  for (const auto& section : t.sections)
    for (std::string_view f : section) size += f.size(), lfs += Lfs(f);
  text_.reserve(size + lfs);
  prologue = Add(t.prologue);
  separator = Add(t.separator);
  epilogue = Add(t.epilogue);
  for (int s = 0; s < kSectionCount; ++s)
    for (std::string_view f : t.sections[s]) sections[s].push_back(Add(f));
}

size_t Fragments::Lfs(std::string_view s) {
  return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

std::string_view Fragments::Add(std::string_view s) {
  const size_t at = text_.size();
  for (char c : s) {
    if (c == '\n') text_.push_back('\r');
    text_.push_back(c);
  }
  return std::string_view(text_.data() + at, text_.size() - at);
}

}  // namespace talvo::clpetal
