#include "platform/arena.h"

#include <gtest/gtest.h>

using namespace zor::platform;

TEST(Arena, WordsAreLittleEndianAndBoundsChecked) {
  Arena a;
  a.setWord(0x1000, 0x1234);
  EXPECT_EQ(a.byte(0x1000), 0x34);
  EXPECT_EQ(a.byte(0x1001), 0x12);
  EXPECT_THROW(a.at(kArenaSize - 1, 2), BadAddress);
  EXPECT_THROW(a.at(0xFFFFFFFFu), BadAddress);
  EXPECT_NO_THROW(a.at(kArenaSize - 2, 2));
}

TEST(Arena, ParagraphAllocatorFirstFitAndMerge) {
  Arena a;
  std::uint32_t all = a.largestFree();
  int err = -1;
  Linear p = a.allocate(2, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(p % 16, 0u);
  Linear q = a.allocate(10, &err);
  EXPECT_EQ(q, p + 32);
  EXPECT_EQ(a.release(p), 0);
  EXPECT_EQ(a.release(p), 9);
  EXPECT_EQ(a.allocate(1, &err), p);
  EXPECT_EQ(a.resize(q, 20), 0);
  EXPECT_EQ(a.allocate(all, &err), 0u);
  EXPECT_EQ(err, 8);
  a.resetHeap();
  EXPECT_EQ(a.largestFree(), all);
  a.limitFree(128000);
  EXPECT_EQ(a.largestFree(), 8000u);
}
