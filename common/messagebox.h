// The message box port. The core decides which box to show (caption, text, buttons, icon);
// the outermost layer shows it: a real box on Windows, a line on standard error headless.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace talvo {

// Style bits and answers keep the Windows values so they pass through unchanged.
enum : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbRetryCancel = 0x5,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,
  kMbDefButton3 = 0x200,
  kMbTaskModal = 0x2000,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };

/// The answer of a box of this style when the user just presses Enter.
int DefaultAnswer(unsigned style);

class MessageBoxPort {
 public:
  virtual ~MessageBoxPort() = default;
  /// Shows a modal box and returns the button pressed (kIdOk, kIdYes, ...).
  virtual int Show(std::string_view caption, std::string_view text, unsigned style) = 0;
};

/// Headless boxes: each box is one line "MessageBox: <caption>: <text>" on standard error
/// (a line break inside the text written as \n), answered with the default button.
class StderrMessageBox : public MessageBoxPort {
 public:
  int Show(std::string_view caption, std::string_view text, unsigned style) override;
  /// The line written for a box, without its line end.
  static std::string Line(std::string_view caption, std::string_view text);
  /// Runs before each line: a progress line on the terminal is taken away there (set by
  /// TerminalProgress, common/progress.h).
  static void (*before_line)();
};

/// Records every box; answers from a queue, then with the default button.
class FakeMessageBox : public MessageBoxPort {
 public:
  struct Shown {
    std::string caption;
    std::string text;
    unsigned style;
  };
  int Show(std::string_view caption, std::string_view text, unsigned style) override;
  std::vector<Shown> shown;
  std::vector<int> answers;  // taken from the front
};

}  // namespace talvo
