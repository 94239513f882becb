/*
 * Picks the default answer of a box from its style bits, and shows boxes headless on standard
 * error or records them for tests.
 */
#include "common/messagebox.h"

#include <cstdio>

namespace talvo {

int DefaultAnswer(unsigned style) {
  static const int kButtons[6][3] = {
      {kIdOk, kIdOk, kIdOk},          {kIdOk, kIdCancel, kIdCancel},  {kIdAbort, kIdRetry, kIdIgnore},
      {kIdYes, kIdNo, kIdCancel},     {kIdYes, kIdNo, kIdNo},         {kIdRetry, kIdCancel, kIdCancel},
  };
  // Rows follow the button set in the low four bits and columns the default button in bits 8 to
  // 11; icon bits are ignored, and values out of range fall back to the first: kMbYesNo |
  // kMbDefButton2 gives row 4, column 1, kIdNo.
  unsigned kind = style & 0xF;
  if (kind > 5) kind = 0;
  unsigned def = (style >> 8) & 0xF;
  if (def > 2) def = 0;
  return kButtons[kind][def];
}

std::string StderrMessageBox::Line(std::string_view caption, std::string_view text) {
  std::string line = "MessageBox: ";
  line.append(caption).append(": ");
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A CR before an LF is dropped, so CRLF becomes a single \n, just as a lone CR or LF does.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      line.append("\\n");
    } else {
      line.push_back(c);
    }
  }
  return line;
}

void (*StderrMessageBox::before_line)() = nullptr;

int StderrMessageBox::Show(std::string_view caption, std::string_view text, unsigned style) {
  std::string line = Line(caption, text);
  line.push_back('\n');
  if (before_line) before_line();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return DefaultAnswer(style);
}

int FakeMessageBox::Show(std::string_view caption, std::string_view text, unsigned style) {
  shown.push_back({std::string(caption), std::string(text), style});
  if (!answers.empty()) {
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  return DefaultAnswer(style);
}

}  // namespace talvo
