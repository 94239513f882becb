// A Word for tests: it takes the export's calls and writes each as one line of a trace
// ("Visible=true", "Collapse 0", "Text=Model X", ..., "Release" when the application is
// released), in call order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dodozed/word/automation.h"

namespace talvo::word {

class RecordingWord : public WordConnector {
 public:
  /// `word_running`: behave as a Word the user was already running. `fail_at`: the n-th call
  /// (counting from 1) fails after it was traced; 0 for none.
  explicit RecordingWord(bool word_running = false, int fail_at = 0);
  ~RecordingWord() override;

  Status Connect(std::unique_ptr<WordApplication>* app, WordSession* session) override;

  const std::vector<std::string>& lines() const;
  /// The lines, each ended by LF.
  std::string Trace() const;

  struct Log;

 private:
  std::shared_ptr<Log> log_;
  bool word_running_;
};

/// The error text of a call made to fail.
std::string RecordedFailure(const std::string& call);

}  // namespace talvo::word
