#include "common/large_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace talvo {
namespace {

// While a reuse lives, a large block given back is the next one of its size; blocks in use at
// once stay apart.
TEST(LargeMemoryTest, BlocksGivenBackAreUsedAgainWhileAReuseLives) {
  std::pmr::memory_resource* pages = LargePageResource();
  const size_t n = kLargeBlock * 3;
  LargeBlockReuse reuse;
  char* first = static_cast<char*>(pages->allocate(n, 8));
  std::memset(first, 'a', n);
  char* second = static_cast<char*>(pages->allocate(n, 8));
  EXPECT_NE(first, second);
  pages->deallocate(first, n, 8);
  char* again = static_cast<char*>(pages->allocate(n, 8));
  EXPECT_EQ(again, first);
  // A request of another size gets a block of its own.
  char* other = static_cast<char*>(pages->allocate(n * 8, 8));
  EXPECT_NE(other, second);
  EXPECT_NE(other, again);
  for (char* p : {second, again}) pages->deallocate(p, n, 8);
  pages->deallocate(other, n * 8, 8);
}

TEST(LargeMemoryTest, BuffersKeepTheirBytesAsTheyGrow) {
  LargeBuffer b;
  EXPECT_EQ(b.size(), 0u);
  EXPECT_TRUE(b.view().empty());
  b.Reserve(10);
  std::memcpy(b.data(), "0123456789", 10);
  b.SetSize(10);
  b.Reserve(kLargeBlock * 2);
  EXPECT_EQ(b.view(), "0123456789");
  b.SetSize(b.capacity() + 1);  // no further than the room
  EXPECT_EQ(b.size(), b.capacity());
  b.SetSize(4);
  LargeBuffer moved(std::move(b));
  EXPECT_EQ(moved.view(), "0123");
  EXPECT_EQ(b.size(), 0u);
  b = std::move(moved);
  EXPECT_EQ(b.view(), "0123");
}

}  // namespace
}  // namespace talvo
