#include "dodozed/html/page_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>

#include "common/filesystem.h"
#include "common/format.h"

namespace talvo::html {
namespace {

// Numbers go into the pages exactly as the general formatter writes them ("%d" and "%6d").
TEST(PageTextTest, NumbersAsTheFormatterWritesThem) {
  const int64_t values[] = {0, 7, -7, 99999, 100000, 123456, 1234567, -12345, -123456, INT32_MAX, INT32_MIN};
  for (int64_t v : values) {
    PageText p;
    p.Num(v).Put("|").Num(v, 6);
    EXPECT_EQ(p.text(), Fmt("%d|%6d", v, v)) << v;
  }
}

// A page written while it is made arrives whole and in order, in more than one piece.
TEST(PageTextTest, StreamedPageHoldsTheWholeText) {
  MemoryFileSystem fs;
  std::unique_ptr<FileWriter> out;
  ASSERT_TRUE(fs.Create("C:\\page.html", &out).ok());
  PageText whole, streamed;
  streamed.StreamTo(out.get());
  for (int i = 0; i < 60000; ++i)
    for (PageText* p : {&whole, &streamed}) p->Put("<li>").Html("a<b>&c").Put(" ").Num(i, 6).Line("</li>");
  ASSERT_TRUE(streamed.Flush().ok());
  ASSERT_TRUE(out->Close().ok());
  EXPECT_GT(streamed.streamed(), uint64_t{1} << 20);
  EXPECT_EQ(streamed.streamed(), whole.size());
  std::string got;
  ASSERT_TRUE(fs.Read("C:\\page.html", &got).ok());
  EXPECT_TRUE(got == whole.text());
}

// A medium that fills up: the failure of a piece on the way is the page's result.
TEST(PageTextTest, AFailedPieceIsReported) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  std::unique_ptr<FileSystem> fs = NewSystemFileSystem();
  std::unique_ptr<FileWriter> out;
  ASSERT_TRUE(fs->Create("/dev/full", &out).ok());
  PageText page;
  page.StreamTo(out.get());
  for (int i = 0; i < 40000; ++i) page.Line(std::string(60, 'x'));
  Status st = page.Flush();
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("Cannot write file"), std::string::npos) << st.message();
  EXPECT_FALSE(out->Close().ok());
}

}  // namespace
}  // namespace talvo::html
