#include "common/progress.h"

#include <cstdio>
#include <mutex>

#include "common/messagebox.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace talvo {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(250);

bool StderrIsTerminal() {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

// The line on the terminal belongs to the process: one mutex for it and for the state of the
// TerminalProgress that draws it.
std::mutex line_mu;
size_t line_width = 0;  // letters on the line now; 0 when there is none
TerminalProgress* active = nullptr;

void Put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stderr);
  std::fflush(stderr);
}

void EraseLocked() {
  if (line_width == 0) return;
  Put("\r" + std::string(line_width, ' ') + "\r");
  line_width = 0;
}

}  // namespace

TerminalProgress::TerminalProgress(std::string program) : on_(StderrIsTerminal()), program_(std::move(program)) {
  if (!on_) return;
  {
    std::lock_guard<std::mutex> lock(line_mu);
    active = this;
  }
  // A box of the job goes on a line of its own.
  StderrMessageBox::before_line = ClearProgressLine;
  ticker_ = std::thread([this] { Tick(); });
}

TerminalProgress::~TerminalProgress() {
  if (!on_) return;
  {
    std::lock_guard<std::mutex> lock(line_mu);
    stop_ = true;
  }
  wake_.notify_all();
  ticker_.join();
  std::lock_guard<std::mutex> lock(line_mu);
  EraseLocked();
  active = nullptr;
}

void TerminalProgress::Step(std::string_view what, uint64_t total) {
  if (!on_) return;
  std::lock_guard<std::mutex> lock(line_mu);
  what_.assign(what);
  total_ = total;
  done_ = 0;
  counted_ = false;
  pending_ = true;
  if (std::chrono::steady_clock::now() - shown_at_ >= kInterval) ShowLocked();
}

void TerminalProgress::Count(uint64_t done) {
  if (!on_) return;
  std::lock_guard<std::mutex> lock(line_mu);
  done_ = done;
  counted_ = true;
  pending_ = true;
  if (std::chrono::steady_clock::now() - shown_at_ >= kInterval) ShowLocked();
}

void TerminalProgress::Clear() {
  if (on_) ClearProgressLine();
}

void TerminalProgress::Tick() {
  std::unique_lock<std::mutex> lock(line_mu);
  while (!stop_) {
    wake_.wait_for(lock, kInterval);
    if (!stop_ && pending_ && std::chrono::steady_clock::now() - shown_at_ >= kInterval) ShowLocked();
  }
}

void TerminalProgress::ShowLocked() {
  std::string line = program_ + ": ";
  if (total_ > 0) {
    line += std::to_string(done_) + "/" + std::to_string(total_) + " ";
  } else if (counted_) {
    line += std::to_string(done_) + " ";
  }
  line += what_;
  // A shorter line than the last one leaves no letters of it behind.
  std::string out = "\r" + line;
  if (line.size() < line_width) out += std::string(line_width - line.size(), ' ');
  Put(out);
  if (line.size() > line_width) line_width = line.size();
  pending_ = false;
  shown_at_ = std::chrono::steady_clock::now();
}

void ClearProgressLine() {
  std::lock_guard<std::mutex> lock(line_mu);
  EraseLocked();
  // What was reported before stays away until the job reports again.
  if (active != nullptr) active->pending_ = false;
}

}  // namespace talvo
