// How far a long job has come. The job reports through the Progress port; the command-line
// tools show it as one line on a terminal (TerminalProgress). A job given no port reports
// nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

namespace talvo {

class Progress {
 public:
  virtual ~Progress() = default;
  /// A step of the job begins: what it counts ("diagram pages"), and how many there are (0 when
  /// that is not known beforehand).
  virtual void Step(std::string_view what, uint64_t total) = 0;
  /// `done` units of the step are done. Called as often as the job likes; one thread at a time.
  virtual void Count(uint64_t done) = 0;
};

/// The progress of a command-line tool: one line on standard error ("dodozed-cli: 1200/20000
/// diagram pages"), rewritten in place at most four times a second and taken away at the end,
/// when standard error is a terminal; nothing at all otherwise. A report comes to the screen
/// at once when the line has stood for a quarter of a second, else a quarter of a second after
/// the last one. One at a time in a process.
class TerminalProgress : public Progress {
 public:
  explicit TerminalProgress(std::string program);
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void Step(std::string_view what, uint64_t total) override;
  void Count(uint64_t done) override;
  /// Takes the line away; the next report shows it again.
  void Clear();

 private:
  friend void ClearProgressLine();
  void Tick();
  void ShowLocked();  // REQUIRES: the line's mutex held (as below)

  const bool on_;
  const std::string program_;
  // Guarded by the line's mutex (progress.cc), which ClearProgressLine takes too.
  std::string what_;
  uint64_t total_ = 0, done_ = 0;
  bool counted_ = false;
  bool pending_ = false;  // a report not yet on the screen
  bool stop_ = false;
  std::chrono::steady_clock::time_point shown_at_;
  std::condition_variable wake_;
  std::thread ticker_;  // shows what waited for the quarter of a second to pass
};

/// Takes away the progress line, if one is shown, before another line goes to standard error
/// (the headless message boxes do); it comes back with the job's next report.
void ClearProgressLine();

}  // namespace talvo
