#include "threat/combo_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "common/clock.h"
#include "threat/combo_search.h"

namespace orin {
namespace {

// The cache is process-wide and never cleared, and other tests in this executable fill it
// with real positions. These tests therefore use hashes of their own (a tag in the top
// bits no position hash of the fixtures is likely to carry), empty the few slots they use
// by hand, and reason about counter deltas only.
constexpr Key kTag = 0x5A5A'0000'0000'0000ull;

std::int64_t fixed_now = 0;
std::int64_t fixed_clock() { return fixed_now; }

// A probe or a store carried out at once: queued, then the queue flushed.
void probe_now(Key hash, int attacker, bool fours_only, int depth) {
  combo_cache_probe_later(hash, attacker, fours_only, depth);
  combo_cache_flush();
}
void store_now(int depth, Key hash, bool fours_only, int attacker) {
  combo_cache_store_later(depth, hash, fours_only, attacker);
  combo_cache_flush();
}

class ComboCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combo_cache_resize(kComboCacheBits);
    // The tests empty and plant slots by hand, which probes see only in a backed region.
    while (combo_cache_back_next_region()) {
    }
    fixed_now = 1'000'000;
    set_clock_source_for_test(fixed_clock);
    combo_state.start_ms = fixed_now;
    combo_state.budget_ms = 1000;
  }
  void TearDown() override { set_clock_source_for_test(nullptr); }

  static ComboEntry& entry(Key hash, bool fours_only, int attacker) {
    return combo_cache_entry(hash, fours_only, attacker);
  }
  // Test-only: forget whatever any earlier search left in these slots.
  static void empty_slots(Key hash) {
    for (const bool fours_only : {false, true})
      for (int attacker = 1; attacker <= 2; ++attacker) entry(hash, fours_only, attacker) = {};
  }
  static bool holds(const ComboEntry& e, Key hash, int depth) {
    return combo_entry_holds(e, hash) && combo_entry_depth(e) == depth;
  }
};

TEST_F(ComboCacheTest, SlotIsTheMagnitudeOfTheSignedHashModuloTheTableSize) {
  constexpr Key kMostNegative = Key{1} << 63;
  const struct {
    Key hash;
    std::size_t slot;
  } cases[] = {
      {0, 0},
      {5, 5},
      {(Key{1} << 22) - 1, (1 << 22) - 1},
      {Key{1} << 22, 0},
      {(Key{1} << 22) + 7, 7},
      {0x0123'4567'89AB'CDEFull, 0x2BCDEF},
      {static_cast<Key>(-1), 1},  // the hash read as signed is -1: magnitude 1
      {static_cast<Key>(-((std::int64_t{1} << 22) + 3)), 3},  // magnitude 2^22 + 3
      {static_cast<Key>(-std::int64_t{0x2BCDEF}), 0x2BCDEF},
      {kMostNegative, 0},  // no magnitude to form: slot 0
      {kMostNegative + 1, (1 << 22) - 1},  // magnitude 2^63 - 1
      {static_cast<Key>(std::numeric_limits<std::int64_t>::max()), (1 << 22) - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(combo_cache_slot(c.hash), c.slot) << std::hex << c.hash;
  }
}

// One slot, one position: what a store does to the entry and to `total`, and whether a
// probe that follows counts a hit.
TEST_F(ComboCacheTest, StoreReplacesAllButTheSamePositionSearchedDeeper) {
  const Key hash = kTag | 0x1234;
  const Key rival = hash + (Key{1} << 22);  // same slot, another position
  ASSERT_EQ(combo_cache_slot(hash), combo_cache_slot(rival));
  const struct {
    const char* what;
    Key held;  // 0: the slot is empty
    int held_depth;
    int store_depth;
    bool written;
  } cases[] = {
      {"empty slot", 0, 0, 5, true},
      {"same position, deeper", hash, 7, 5, false},
      {"same position, as deep", hash, 5, 5, true},
      {"same position, shallower", hash, 3, 5, true},
      {"another position, much deeper", rival, 35, 1, true},
      {"another position, shallower", rival, 1, 9, true},
      {"the negated hash (same slot), much deeper", Key{0} - hash, 35, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    empty_slots(hash);
    ComboEntry& e = entry(hash, false, 1);
    if (c.held != 0) e = combo_entry(c.held, c.held_depth);
    const std::uint32_t total = combo_cache.total;
    store_now(c.store_depth, hash, false, 1);
    EXPECT_EQ(combo_cache.total - total, c.written ? 1u : 0u);
    if (c.written) {
      EXPECT_TRUE(holds(e, hash, c.store_depth));
    } else {
      EXPECT_TRUE(holds(e, c.held, c.held_depth));
    }
  }
}

// An entry keeps only bits 8..63 of its hash, which is exact only because the slot fixes
// the rest: every other position that can share the slot, at the smallest table and at
// larger ones, must miss. The hash's low bits are 2^(bits - 1), so that flipping its sign
// bit alone keeps it in its slot.
TEST_F(ComboCacheTest, ProbeCountsAHitOnlyForItsOwnPositionAtNoGreaterDepth) {
  for (const int bits : {kComboCacheStaticBits, kComboCacheMinBits, kComboCacheBits}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(combo_cache_resize(bits), bits);
    const Key hash = kTag | 0x2345'0000'0000ull | (Key{1} << (bits - 1));
    empty_slots(hash);
    store_now(6, hash, true, 2);
    const struct {
      const char* what;
      Key hash;
      bool fours_only;
      int attacker;
      int depth;
      bool hit;
    } cases[] = {
        {"shallower", hash, true, 2, 5, true},
        {"as deep", hash, true, 2, 6, true},
        {"deeper", hash, true, 2, 7, false},
        {"other mode's table", hash, false, 2, 6, false},
        {"other attacker's block", hash, true, 1, 6, false},
        {"same slot, only the sign bit differs", hash ^ (Key{1} << 63), true, 2, 6, false},
        {"same slot, the negated hash", Key{0} - hash, true, 2, 6, false},
        {"same slot, only the lowest bit above the slot differs", hash ^ (Key{1} << bits), true,
         2, 6, false},
        {"same slot, the eight bits above the slot differ", hash ^ (Key{0xFF} << bits), true, 2,
         6, false},
        {"same slot, only bit 40 differs", hash ^ (Key{1} << 40), true, 2, 6, false},
        {"same slot, only bit 62 differs", hash ^ (Key{1} << 62), true, 2, 6, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      ASSERT_EQ(combo_cache_slot(c.hash), combo_cache_slot(hash));
      const std::uint32_t hit = combo_cache.hit;
      const std::uint32_t total = combo_cache.total;
      probe_now(c.hash, c.attacker, c.fours_only, c.depth);
      EXPECT_EQ(combo_cache.hit - hit, c.hit ? 1u : 0u);
      EXPECT_EQ(combo_cache.total, total);
    }
  }
}

TEST_F(ComboCacheTest, EachModeAndAttackerHasItsOwnEntry) {
  const Key hash = kTag | 0x3456'0000'0099ull;
  empty_slots(hash);
  store_now(3, hash, false, 1);
  store_now(5, hash, true, 1);
  store_now(7, hash, false, 2);
  store_now(9, hash, true, 2);
  EXPECT_TRUE(holds(entry(hash, false, 1), hash, 3));
  EXPECT_TRUE(holds(entry(hash, true, 1), hash, 5));
  EXPECT_TRUE(holds(entry(hash, false, 2), hash, 7));
  EXPECT_TRUE(holds(entry(hash, true, 2), hash, 9));
}

// The four blocks (two modes, two attackers) of a table of any size lie side by side on
// the table's memory, none overlapping another: 128 MiB at the engine's size, nothing kept
// for a third attacker no search has.
TEST_F(ComboCacheTest, TheFourBlocksShareTheTableWithoutOverlap) {
  EXPECT_EQ(combo_cache_bytes(kComboCacheBits), 128u << 20);
  EXPECT_EQ(combo_cache_bytes(kComboCacheMinBits), 128u << 10);
  for (const int bits : {kComboCacheStaticBits, kComboCacheMinBits, 16, kComboCacheBits}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(combo_cache_resize(bits), bits);
    const std::size_t slots = std::size_t{1} << bits;
    EXPECT_EQ(combo_cache.slot_mask, slots - 1);
    const ComboEntry* first = combo_cache.block[0][0];
    EXPECT_EQ(combo_cache.block[0][1], first + slots);
    EXPECT_EQ(combo_cache.block[1][0], first + 2 * slots);
    EXPECT_EQ(combo_cache.block[1][1], first + 3 * slots);
    // The last slot of the last block is the table's last entry, and it can be written.
    ComboEntry& last = entry(kTag | (slots - 1), true, 2);
    EXPECT_EQ(&last, first + 4 * slots - 1);
    last = combo_entry(kTag, 3);
  }
}

// A table of 2^k slots a block takes the hash's magnitude modulo 2^k, and a resize
// empties the entries but keeps the counters, which count for the life of the process.
TEST_F(ComboCacheTest, ResizedTableSlotsByTheNewSizeAndStartsEmpty) {
  constexpr int kBits = 14;
  const Key hash = kTag | 0x6789'0000'0000'1234ull;
  store_now(5, hash, false, 1);
  const std::uint32_t total = combo_cache.total;
  const std::uint32_t hit = combo_cache.hit;

  ASSERT_EQ(combo_cache_resize(kBits), kBits);
  EXPECT_EQ(combo_cache.total, total);
  EXPECT_EQ(combo_cache.hit, hit);
  const struct {
    Key hash;
    std::size_t slot;
  } cases[] = {
      {0x1234, 0x1234},
      {0x0123'4567'89AB'CDEFull, 0x0DEF},
      {static_cast<Key>(-1), 1},
      {static_cast<Key>(-std::int64_t{0x5432}), 0x1432},
      {Key{1} << 63, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(combo_cache_slot(c.hash), c.slot) << std::hex << c.hash;
  }
  probe_now(hash, 1, false, 5);
  EXPECT_EQ(combo_cache.hit, hit) << "the entry stored before the resize is gone";

  // Asking again for the size it has keeps the table and its entries.
  store_now(5, hash, false, 1);
  ASSERT_EQ(combo_cache_resize(kBits), kBits);
  probe_now(hash, 1, false, 5);
  EXPECT_EQ(combo_cache.hit - hit, 1u);
}

// No table is smaller than the static one, whose slots still fix the 8 hash bits an entry
// leaves out: a request for fewer slots gets it, emptied like any other new table.
TEST_F(ComboCacheTest, NoTableIsSmallerThanTheStaticOne) {
  const Key hash = kTag | 0x7890'0000'0000'0042ull;
  for (const int asked : {kComboCacheStaticBits, kComboCacheStaticBits - 1, 1, 0, -3}) {
    SCOPED_TRACE(asked);
    ASSERT_EQ(combo_cache_resize(kComboCacheBits), kComboCacheBits);
    store_now(5, hash, false, 1);
    EXPECT_EQ(combo_cache_resize(asked), kComboCacheStaticBits);
    EXPECT_EQ(combo_cache_slot_bits(), kComboCacheStaticBits);
    EXPECT_EQ(combo_cache.slot_mask, (Key{1} << kComboCacheStaticBits) - 1);
    const std::uint32_t hit = combo_cache.hit;
    probe_now(hash, 1, false, 5);
    EXPECT_EQ(combo_cache.hit, hit) << "a new table starts empty";
  }
}

// An untouched entry is all zero, so it reads as the hash 0 searched to depth 0.
TEST_F(ComboCacheTest, UntouchedEntryReadsAsHashZeroAtDepthZero) {
  empty_slots(0);
  const std::uint32_t hit = combo_cache.hit;
  probe_now(0, 1, false, 0);
  probe_now(0, 1, false, 1);
  EXPECT_EQ(combo_cache.hit - hit, 1u);
}

TEST_F(ComboCacheTest, StoresAreRefusedOnceTheBudgetIsSpent) {
  const Key hash = kTag | 0x4567;
  const struct {
    std::int64_t elapsed;
    bool written;
  } cases[] = {{0, true}, {1000, true}, {1001, false}, {50'000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elapsed);
    empty_slots(hash);
    fixed_now = combo_state.start_ms + c.elapsed;
    const std::uint32_t total = combo_cache.total;
    store_now(4, hash, false, 1);
    EXPECT_EQ(combo_cache.total - total, c.written ? 1u : 0u);
    EXPECT_EQ(holds(entry(hash, false, 1), hash, 4), c.written);
  }
}

// A fresh table is backed region by region, between turns or by the first store into a
// region; until then its probes read nothing, which must count exactly what reading its
// zeroed slots would. The same seeded stores and probes over a table left unbacked and over
// one backed whole give the same counts.
TEST_F(ComboCacheTest, AnUnbackedTableCountsAsABackedOneDoes) {
  auto run = [](bool back_first) {
    combo_cache_resize(kComboCacheMinBits);
    combo_cache_resize(kComboCacheBits);
    if (back_first) {
      while (combo_cache_back_next_region()) {
      }
    }
    std::uint32_t state = 99;
    auto draw = [&state] { return state = state * 1664525u + 1013904223u; };
    const std::uint32_t total = combo_cache.total;
    const std::uint32_t hit = combo_cache.hit;
    for (int i = 0; i < 20000; ++i) {
      // Few distinct positions, so that probes find some of them stored.
      const Key hash = kTag | (Key{draw() % 3000} * 0x9E37'79B9'7F4Bull);
      const bool fours_only = (draw() & 1) != 0;
      const int attacker = 1 + static_cast<int>(draw() & 1);
      const int depth = static_cast<int>(draw() % 8);
      if (draw() % 3 == 0) {
        store_now(depth, hash, fours_only, attacker);
      } else {
        probe_now(hash, attacker, fours_only, depth);
      }
    }
    return std::pair(combo_cache.total - total, combo_cache.hit - hit);
  };
  const auto backed = run(true);
  const auto unbacked = run(false);
  EXPECT_GT(backed.second, 1000u) << "the run must find what it stored";
  EXPECT_EQ(unbacked, backed);
  EXPECT_GT(combo_cache_regions_to_back(), 0u) << "the stores left some regions unbacked";
}

// Seeded probes and stores: five positions to each of eight slots, so that calls waiting
// together often meet in one slot, and a store there can replace another position's entry.
struct Call {
  Key hash;
  bool fours_only;
  int attacker;
  int depth;
  bool store;
};
std::vector<Call> seeded_calls() {
  std::vector<Call> calls;
  std::uint32_t state = 7;
  auto draw = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < 50000; ++i) {
    const Key hash = kTag | (Key{draw() % 5} << kComboCacheBits) | (draw() % 8);
    calls.push_back({hash, (draw() & 1) != 0, 1 + static_cast<int>(draw() & 1),
                     static_cast<int>(draw() % 6), draw() % 3 == 0});
  }
  return calls;
}

// The search's queued probes and stores against the plain ones they stand for: the same
// seeded calls, carried out at once (each flushed as it is made) on one table and through
// the queue on another, leave the same counters and the same entries once the queue is
// flushed, whatever the calls waiting meanwhile (a store and a probe of one slot close
// together among them).
TEST_F(ComboCacheTest, QueuedProbesAndStoresCountAsThePlainOnes) {
  const std::vector<Call> calls = seeded_calls();
  auto run = [&](bool queued) {
    combo_cache_resize(kComboCacheMinBits);
    combo_cache_resize(kComboCacheBits);
    const std::uint32_t total = combo_cache.total;
    const std::uint32_t hit = combo_cache.hit;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const Call& c = calls[i];
      if (c.store) {
        queued ? combo_cache_store_later(c.depth, c.hash, c.fours_only, c.attacker)
               : store_now(c.depth, c.hash, c.fours_only, c.attacker);
      } else {
        queued ? combo_cache_probe_later(c.hash, c.attacker, c.fours_only, c.depth)
               : probe_now(c.hash, c.attacker, c.fours_only, c.depth);
      }
      if (queued && i % 97 == 0) combo_cache_flush();  // flushes amid the calls too
    }
    combo_cache_flush();
    std::vector<std::uint64_t> entries;
    for (const Call& c : calls) entries.push_back(entry(c.hash, c.fours_only, c.attacker).word);
    return std::tuple(combo_cache.total - total, combo_cache.hit - hit, entries);
  };
  const auto plain = run(false);
  EXPECT_GT(std::get<1>(plain), 2000u) << "the calls must find what they stored";
  EXPECT_EQ(run(true), plain);
}

// In a backed region a call is carried out inline, without the plain forms' region tests:
// the same seeded calls, with empty places of the queue among them, leave the same counters
// and entries carried out either way.
TEST_F(ComboCacheTest, CallsInBackedRegionsCountAsThePlainFormsCount) {
  const std::vector<Call> calls = seeded_calls();
  auto run = [&](void (*carry_out)(const detail::PendingCall&)) {
    combo_cache_resize(kComboCacheMinBits);
    combo_cache_resize(kComboCacheBits);
    while (combo_cache_back_next_region()) {
    }
    const std::uint32_t total = combo_cache.total;
    const std::uint32_t hit = combo_cache.hit;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const Call& c = calls[i];
      const std::uintptr_t slot =
          reinterpret_cast<std::uintptr_t>(&entry(c.hash, c.fours_only, c.attacker));
      carry_out({slot | (c.store ? detail::kStoreBit : 0), combo_entry(c.hash, c.depth).word});
      if (i % 50 == 0) carry_out(detail::kNoCall);
    }
    std::vector<std::uint64_t> entries;
    for (const Call& c : calls) entries.push_back(entry(c.hash, c.fours_only, c.attacker).word);
    return std::tuple(combo_cache.total - total, combo_cache.hit - hit, entries);
  };
  const auto plain = run(detail::carry_out_plainly);
  EXPECT_GT(std::get<1>(plain), 2000u) << "the calls must find what they stored";
  EXPECT_EQ(run(detail::carry_out), plain);
  EXPECT_EQ(detail::never_written.word, 0u);
}

// Backing a region stops the search while the system finds its pages, so a store does it
// only while the clock itself, not the node clock's older reading, shows budget left.
TEST_F(ComboCacheTest, AStoreBacksItsRegionOnlyWhileTheClockShowsTimeLeft) {
  set_clock_source_for_test(fixed_clock, 1000);  // the node clock reads once in 1000 checks
  const Key hash = kTag | 0x6543;
  for (const bool time_left : {false, true}) {
    SCOPED_TRACE(time_left);
    combo_cache_resize(kComboCacheMinBits);
    combo_cache_resize(kComboCacheBits);
    const std::size_t unbacked = combo_cache_regions_to_back();
    fixed_now = combo_state.start_ms;
    now_ms();  // the node clock's reading: at the start, with the whole budget left
    fixed_now = combo_state.start_ms + (time_left ? 1000 : 1001);
    const std::uint32_t total = combo_cache.total;
    store_now(4, hash, false, 1);
    EXPECT_EQ(combo_cache.total - total, time_left ? 1u : 0u);
    EXPECT_EQ(combo_cache_regions_to_back(), time_left ? unbacked - 1 : unbacked);
  }
}

// Every region of a table is backed once, by one call each, whatever the table's size; a
// table smaller than a region is one region.
TEST_F(ComboCacheTest, EveryRegionIsBackedOnce) {
  for (const int bits : {kComboCacheMinBits, 16, kComboCacheBits}) {
    SCOPED_TRACE(bits);
    ASSERT_EQ(combo_cache_resize(bits), bits);
    const std::size_t regions =
        std::max<std::size_t>(1, combo_cache_bytes(bits) / kComboCacheRegionBytes);
    EXPECT_EQ(combo_cache_regions_to_back(), regions);
    std::size_t calls = 0;
    while (combo_cache_back_next_region()) ++calls;
    EXPECT_EQ(calls, regions);
    EXPECT_EQ(combo_cache_regions_to_back(), 0u);
  }
  combo_cache_resize(kComboCacheStaticBits);
  EXPECT_EQ(combo_cache_regions_to_back(), 0u) << "the static table is the program's own";
}

#ifdef __linux__
// The point of leaving a region unbacked: probes of a fresh table take no page from the
// system, so none of them waits for one.
TEST_F(ComboCacheTest, ProbesOfAFreshTableTouchNoPage) {
  combo_cache_resize(kComboCacheMinBits);
  combo_cache_resize(kComboCacheBits);
  for (Key i = 0; i < 5000; ++i) probe_now(kTag | (i * 0x9E37'79B9'7F4Bull), 1, false, 3);
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t bytes = combo_cache_bytes(kComboCacheBits);
  std::vector<unsigned char> resident(bytes / page);
  ASSERT_EQ(mincore(combo_cache.block[0][0], bytes, resident.data()), 0);
  EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }),
            0);
}
#endif

TEST_F(ComboCacheTest, CountersWrapModulo2To32) {
  const Key hash = kTag | 0x5678;
  empty_slots(hash);
  combo_cache.total = 0xFFFF'FFFFu;
  combo_cache.hit = 0xFFFF'FFFFu;
  store_now(2, hash, false, 1);
  probe_now(hash, 1, false, 2);
  EXPECT_EQ(combo_cache.total, 0u);
  EXPECT_EQ(combo_cache.hit, 0u);
}

}  // namespace
}  // namespace orin
