#include "common/clock.h"

#include <gtest/gtest.h>

namespace orin {
namespace {

// A clock that moves one millisecond at every read, so each reading tells how many reads
// came before it.
std::int64_t reads = 0;
std::int64_t counting_clock() { return ++reads; }

class NodeClockTest : public ::testing::Test {
 protected:
  void SetUp() override { reads = 0; }
  void TearDown() override { set_clock_source_for_test(nullptr); }
};

TEST_F(NodeClockTest, ReadsTheClockOncePerStrideAndRepeatsTheLastReadingInBetween) {
  set_clock_source_for_test(counting_clock, kNodeClockStride);
  const std::int64_t start = now_ms();
  EXPECT_EQ(start, 1);
  // The calls right after a fresh reading repeat it: they can only lag, never lead.
  for (int call = 1; call < kNodeClockStride; ++call) {
    SCOPED_TRACE(call);
    EXPECT_EQ(node_clock_ms(), start);
  }
  EXPECT_EQ(node_clock_ms(), 2);  // the stride-th call reads
  for (int call = 1; call < kNodeClockStride; ++call) EXPECT_EQ(node_clock_ms(), 2);
  EXPECT_EQ(node_clock_ms(), 3);
  EXPECT_EQ(reads, 3);
}

TEST_F(NodeClockTest, AFreshReadingRestartsTheStride) {
  set_clock_source_for_test(counting_clock, kNodeClockStride);
  now_ms();
  for (int call = 1; call < kNodeClockStride - 1; ++call) node_clock_ms();
  EXPECT_EQ(now_ms(), 2);
  for (int call = 1; call < kNodeClockStride; ++call) EXPECT_EQ(node_clock_ms(), 2);
  EXPECT_EQ(node_clock_ms(), 3);
}

// Skipping k calls must leave the clock exactly where k calls would: refused whole when one
// of them would read, so that the read still happens on a real call.
TEST_F(NodeClockTest, SkippedCallsCountAsCallsThatWouldNotRead) {
  set_clock_source_for_test(counting_clock, 8);
  now_ms();  // 7 calls repeat this reading, the 8th reads
  EXPECT_TRUE(skip_node_clock_calls(3));
  EXPECT_FALSE(skip_node_clock_calls(5)) << "the 5th of these would read";
  EXPECT_TRUE(skip_node_clock_calls(4));
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(node_clock_ms(), 2) << "after 3 + 4 skipped calls, the 8th reads";
  EXPECT_FALSE(skip_node_clock_calls(8));
  EXPECT_TRUE(skip_node_clock_calls(7));
}

TEST_F(NodeClockTest, TestSourcesAreReadAtEveryNodeUnlessAskedOtherwise) {
  set_clock_source_for_test(counting_clock);
  for (int call = 1; call <= 5; ++call) EXPECT_EQ(node_clock_ms(), call);
}

}  // namespace
}  // namespace orin
