#include "dodozed/core/capture.h"

#include <gtest/gtest.h>

namespace dodozed {
namespace {

TEST(CaptureTest, SplitsMessagesAndRefusesCutShortFiles) {
  std::string c;
  AppendCaptureMessage(&c, 0, {});
  AppendCaptureMessage(&c, 65538, "abc");
  AppendCaptureMessage(&c, 15, std::string("line\0", 5));
  std::vector<CaptureMessage> m;
  ASSERT_TRUE(ParseCapture(c, &m).ok());
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].code, 65538u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m[1].payload.data()), m[1].payload.size()), "abc");
  EXPECT_EQ(m[2].payload.size(), 5u);

  // Every shorter prefix that does not end on a message boundary is an error.
  const size_t boundaries[] = {0, 8, 19, c.size()};
  for (size_t n = 0; n <= c.size(); ++n) {
    bool boundary = std::find(std::begin(boundaries), std::end(boundaries), n) != std::end(boundaries);
    talvo::Status st = ParseCapture(std::string_view(c.data(), n), &m);
    EXPECT_EQ(st.ok(), boundary) << n;
    if (!st.ok()) {
      EXPECT_TRUE(m.empty());
    }
  }
  // A size field far beyond the file.
  std::string huge;
  talvo::PutU32(&huge, 2);
  talvo::PutU32(&huge, 0xFFFFFFF0u);
  EXPECT_FALSE(ParseCapture(huge, &m).ok());
}

}  // namespace
}  // namespace dodozed
