#include "search/memory_limit.h"

#include <gtest/gtest.h>

#include <climits>

#include "search/search_fixture.h"

namespace orin {
namespace {

constexpr long long kMiB = 1 << 20;

// What the sizes hold at most, in MiB: 8 fixed, 8 bytes x 4 blocks a cache slot, and the
// maps' two tables of 12-byte slots, which grow in place and so never hold a third.
TEST(MemoryLimit, PeakIsTheFixedPartTheWholeCacheAndBothMapsAtTheirPeak) {
  EXPECT_EQ(memory_peak_bytes(kFullMemorySizes), 184 * kMiB) << "8 + 128 + 48";
  EXPECT_EQ(memory_peak_bytes(kFloorMemorySizes), 9 * kMiB + 640 * 1024) << "8 + 0.125 + 1.5";
  EXPECT_EQ(memory_peak_bytes({12, 17}), 11 * kMiB + 128 * 1024) << "8 + 0.125 + 3";
  EXPECT_EQ(memory_peak_bytes({17, 19}), (8 + 4 + 12) * kMiB);
}

// The sizing rule: no limit or a large one gives the engine's own sizes; below that the
// cache gives way first, then the maps' bound, down to the floor.
TEST(MemoryLimit, EachLimitGivesTheLargestSizesThatFitCacheFirstToGiveWay) {
  const long long full = 184 * kMiB;
  const long long floor = 9 * kMiB + 640 * 1024;
  const struct {
    const char* what;
    long long limit;
    MemorySizes sizes;
  } cases[] = {
      {"no limit", 0, {22, 21}},
      {"a negative limit is none", -5, {22, 21}},
      {"the tournaments' 350 MiB", 367001600, {22, 21}},
      {"the largest the protocol can send", INT_MAX, {22, 21}},
      {"exactly the full peak", full, {22, 21}},
      {"a byte short of it: half the cache", full - 1, {21, 21}},
      {"128 MiB: full maps, a 64 MiB cache", 128 * kMiB, {21, 21}},
      {"64 MiB: full maps, an 8 MiB cache", 64 * kMiB, {18, 21}},
      {"full maps beside the smallest cache", 56 * kMiB + 128 * 1024, {12, 21}},
      {"a byte less: one map bound down, the cache takes the rest", 56 * kMiB + 128 * 1024 - 1,
       {19, 20}},
      {"50 MiB", 50 * kMiB, {19, 20}},
      {"32 MiB", 32 * kMiB, {18, 19}},
      {"the floor exactly", floor, {12, 16}},
      {"below the floor", floor - 1, {12, 16}},
      {"one byte", 1, {12, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MemorySizes sizes = memory_sizes_for(c.limit);
    EXPECT_EQ(sizes.cache_bits, c.sizes.cache_bits);
    EXPECT_EQ(sizes.map_bits, c.sizes.map_bits);
  }
}

// Over every limit from the floor to the full peak, in steps that land on and beside each
// boundary: the sizes fit, never shrink as the limit grows, and leave no room for the next
// size up of the cache.
TEST(MemoryLimit, SizesFitGrowWithTheLimitAndLeaveNoRoomUnused) {
  MemorySizes last = kFloorMemorySizes;
  for (long long limit = 10 * kMiB; limit <= 217 * kMiB; limit += 64 * 1024 + 1) {
    SCOPED_TRACE(limit);
    const MemorySizes sizes = memory_sizes_for(limit);
    if (sizes != kFloorMemorySizes) {
      ASSERT_LE(memory_peak_bytes(sizes), static_cast<unsigned long long>(limit));
    }
    ASSERT_GE(sizes.cache_bits + 64 * sizes.map_bits, last.cache_bits + 64 * last.map_bits);
    if (sizes.cache_bits < kComboCacheBits) {
      ASSERT_GT(memory_peak_bytes({sizes.cache_bits + 1, sizes.map_bits}),
                static_cast<unsigned long long>(limit));
    }
    last = sizes;
  }
  EXPECT_EQ(last, kFullMemorySizes);
}

// The limit is applied at the start of every turn, not only when it changes: a best-move
// map the system refused its room keeps asking, and once memory is there takes the room
// its bound allows.
TEST(MemoryLimit, AMapRefusedItsRoomAsksAgainAtTheNextTurn) {
  set_memory_limit(1);
  {
    test::ReservationCeiling nothing(0);
    apply_memory_limit();
    EXPECT_EQ(best_move_memory.reserved_bytes(), 0u);
  }
  apply_memory_limit();
  EXPECT_EQ(best_move_memory.reserved_bytes(),
            BestMoveMemory::peak_bytes(kFloorMemorySizes.map_bits));
  set_memory_limit(0);
  apply_memory_limit();
  EXPECT_EQ(best_move_memory.reserved_bytes(),
            BestMoveMemory::peak_bytes(kFullMemorySizes.map_bits));
}

}  // namespace
}  // namespace orin
