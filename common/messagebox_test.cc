/*
 * Checks the default button for each style and the single line written for a headless box.
 */
#include "common/messagebox.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(MessageBox, DefaultAnswers) {
  // An icon bit leaves the answer unchanged.
  EXPECT_EQ(DefaultAnswer(kMbOk | kMbIconError), kIdOk);
  EXPECT_EQ(DefaultAnswer(kMbYesNo), kIdYes);
  EXPECT_EQ(DefaultAnswer(kMbYesNo | kMbDefButton2), kIdNo);
  EXPECT_EQ(DefaultAnswer(kMbYesNoCancel | kMbDefButton3), kIdCancel);
}

TEST(MessageBox, HeadlessLine) {
  EXPECT_EQ(StderrMessageBox::Line("TALVO - CL diagram export", "E5001: x\nExport aborted."),
            "MessageBox: TALVO - CL diagram export: E5001: x\\nExport aborted.");
  // CRLF gives one \n, the same as the bare LF above.
  EXPECT_EQ(StderrMessageBox::Line("c", "a\r\nb"), "MessageBox: c: a\\nb");
}

}  // namespace
}  // namespace talvo
