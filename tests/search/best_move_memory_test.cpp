#include "search/best_move_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "search/search_fixture.h"

namespace orin {
namespace {

constexpr int kRootPly = 0;

TEST(BestMoveMemory, RecordsBecomeVisibleOnlyAfterTheNextIterationBegins) {
  BestMoveMemory memory;
  memory.record(42, {7, 8}, kRootPly);
  memory.record(42, {3, 4}, kRootPly);  // a later record under the same key overwrites
  EXPECT_FALSE(memory.lookup(42));
  memory.begin_iteration();
  ASSERT_TRUE(memory.lookup(42));
  EXPECT_EQ(*memory.lookup(42), (Point{3, 4}));
  EXPECT_FALSE(memory.lookup(43));
}

TEST(BestMoveMemory, AnIterationReadsExactlyWhatThePreviousOneRecorded) {
  BestMoveMemory memory;
  memory.record(1, {1, 1}, kRootPly);
  memory.begin_iteration();
  memory.record(2, {2, 2}, kRootPly);
  memory.begin_iteration();
  EXPECT_FALSE(memory.lookup(1));  // two iterations old
  ASSERT_TRUE(memory.lookup(2));
  EXPECT_EQ(*memory.lookup(2), (Point{2, 2}));
  // An iteration that records nothing leaves nothing to read after it.
  memory.begin_iteration();
  EXPECT_FALSE(memory.lookup(2));
}

TEST(BestMoveMemory, ResetEmptiesBothMaps) {
  BestMoveMemory memory;
  memory.record(5, {0, 0}, kRootPly);
  memory.begin_iteration();
  memory.record(6, {1, 0}, kRootPly);
  memory.reset();
  EXPECT_FALSE(memory.lookup(5));
  memory.begin_iteration();
  EXPECT_FALSE(memory.lookup(6));
  EXPECT_EQ(memory.current_size(), 0);
}

// Emptying a map only moves its 16-bit stamp on, so after 65,535 emptyings the stamp comes
// round to the value of slots written long before: the map then clears every slot's stamp,
// and a position it held then does not come back.
TEST(BestMoveMemory, APositionStaysForgottenWhenItsMapsStampComesRound) {
  BestMoveMemory memory;
  memory.record(5, {3, 4}, kRootPly);  // into the first map, at its first stamp
  constexpr int kEmptyingsToComeRound = 65535;
  for (int i = 0; i < 2 * kEmptyingsToComeRound; ++i) memory.begin_iteration();
  memory.record(6, {1, 2}, kRootPly);  // the first map is current again, emptied that often
  memory.begin_iteration();
  EXPECT_EQ(memory.lookup(6), (Point{1, 2}));
  EXPECT_FALSE(memory.lookup(5));
}

// The deepest ply that `previous` holds bounds the lookups worth making: a position met
// deeper has more stones than any recorded, so its key cannot be there.
TEST(BestMoveMemory, OnlyAPlyThePreviousIterationRecordedAtOrBelowMayBeHeld) {
  BestMoveMemory memory;
  EXPECT_FALSE(memory.may_hold(0)) << "nothing recorded yet";
  memory.record(1, {1, 1}, 2);
  memory.record(2, {2, 2}, 0);
  EXPECT_FALSE(memory.may_hold(0)) << "the records are not visible before the next iteration";
  memory.begin_iteration();
  for (int ply = 0; ply <= 2; ++ply) EXPECT_TRUE(memory.may_hold(ply)) << ply;
  EXPECT_FALSE(memory.may_hold(3));
  memory.record(3, {3, 3}, 5);
  memory.begin_iteration();
  EXPECT_TRUE(memory.may_hold(5));
  memory.begin_iteration();
  EXPECT_FALSE(memory.may_hold(0)) << "an iteration that records nothing leaves nothing";
  memory.record(4, {4, 4}, 1);
  memory.reset();
  memory.begin_iteration();
  EXPECT_FALSE(memory.may_hold(0)) << "reset forgets the plies with the records";
}

// Many keys over several iterations, against a plain map: growth, probing past collisions,
// stale entries of reused storage and the key 0 must all behave like the maps they replace.
TEST(BestMoveMemory, AgreesWithPlainMapsOverManyIterations) {
  BestMoveMemory memory;
  std::unordered_map<Key, Point> previous, current;
  std::mt19937_64 random(7);
  for (int turn = 0; turn < 2; ++turn) {
    memory.reset();
    previous.clear();
    current.clear();
    int keys = 50;
    for (int iteration = 0; iteration < 5; ++iteration, keys *= 6) {
      memory.begin_iteration();
      previous = std::move(current);
      current.clear();
      for (int i = 0; i < keys; ++i) {
        // Small keys share their home slots far more than hashes do; 0 is a real key too.
        const Key key = i % 3 == 0 ? random() : random() % 5000;
        const Point move{static_cast<int>(key % 20), i % 20};
        memory.record(key, move, kRootPly);
        current[key] = move;
      }
      for (const auto& [key, move] : previous) {
        ASSERT_TRUE(memory.lookup(key)) << key;
        ASSERT_EQ(*memory.lookup(key), move);
      }
      for (int i = 0; i < 1000; ++i) {
        const Key key = random() % 5000;
        ASSERT_EQ(memory.lookup(key).has_value(), previous.count(key) == 1) << key;
      }
      EXPECT_EQ(memory.current_size(), static_cast<int>(current.size()));
    }
  }
}

// The search's queued records against records carried out at once, over iterations, turns
// and bounds: the same moves must be found, the same positions dropped once a map is full,
// and the same sizes held. Keys come back within a queue's length of each other, so the
// queue's order decides which move a position keeps. Each call that reads or changes the
// maps is made with records waiting, and must carry them out first.
TEST(BestMoveMemory, RecordsCarriedOutLaterLeaveWhatRecordsAtOnceLeave) {
  struct Case {
    int max_bits;
    int records;  // an iteration's
  };
  // 2^16 slots fill and then only overwrite; 2^18 grow on the way.
  for (const Case c : {Case{16, 70'000}, Case{18, 150'000}}) {
    SCOPED_TRACE(c.max_bits);
    BestMoveMemory plain(c.max_bits);
    BestMoveMemory queued(c.max_bits);
    std::mt19937_64 random(23);
    std::vector<Key> seen;
    for (int iteration = 0; iteration < 8; ++iteration) {
      SCOPED_TRACE(iteration);
      seen.clear();
      for (int i = 0; i < c.records; ++i) {
        // A key met a few records before comes back often, within the queue's reach.
        const Key key =
            i > 8 && random() % 4 == 0 ? seen[seen.size() - 1 - random() % 8] : random();
        seen.push_back(key);
        const Point move{static_cast<int>(random() % 20), i % 20};
        const int ply = static_cast<int>(random() % 12);
        plain.record(key, move, ply);
        queued.record_later(key, move, ply);
      }
      if (iteration % 2 == 1) {  // the even ones leave the queue to the calls below
        ASSERT_EQ(queued.current_size(), plain.current_size());
      }
      if (iteration == 2) {  // the bound in force: the maps are kept
        plain.set_max_bits(c.max_bits);
        queued.set_max_bits(c.max_bits);
      }
      if (iteration == 4) {  // a new turn
        plain.reset();
        queued.reset();
      }
      if (iteration == 6) {  // a new bound: the maps start again
        plain.set_max_bits(c.max_bits + 1);
        queued.set_max_bits(c.max_bits + 1);
      }
      plain.begin_iteration();
      queued.begin_iteration();
      for (int ply = 0; ply < 13; ++ply) ASSERT_EQ(queued.may_hold(ply), plain.may_hold(ply));
      for (const Key key : seen) ASSERT_EQ(queued.lookup(key), plain.lookup(key)) << key;
    }
  }
}

// A key whose home slot in a map of 2^bits slots is `home`: the maps take a slot's home
// from the high bits of the key times an odd constant, which has an inverse modulo 2^64.
Key key_at_home(std::uint64_t home, int bits, std::uint64_t low) {
  constexpr std::uint64_t kMultiplier = BestMoveMemory::kHomeMultiplier;
  std::uint64_t inverse = kMultiplier;  // Newton's iteration, each step doubling the bits
  for (int i = 0; i < 5; ++i) inverse *= 2 - kMultiplier * inverse;
  const std::uint64_t mixed = home << (64 - bits) | (low & ((std::uint64_t{1} << (64 - bits)) - 1));
  return mixed * inverse;
}

// A map grows in place, rehashing all it holds at once: the grown table's top, where its
// positions wait to be placed, is also where positions whose homes lie there go, and a run
// that passes the last slot goes on from the first. A crowd of positions homed at the very
// top, beside many spread at random, must all be found after the growth, with the latest
// move of each.
TEST(BestMoveMemory, AMapThatGrowsKeepsEveryMoveAndTheLatestOfEach) {
  BestMoveMemory memory;
  constexpr int kFirstSlots = 1 << BestMoveMemory::kMinBits;
  constexpr int kGrownBits = BestMoveMemory::kMinBits + BestMoveMemory::kGrowthBits;
  // The record that finds the map full enough to grow, and a few more after it.
  constexpr int kGrowingAt = BestMoveMemory::most_before_growing(kFirstSlots) + 1;
  constexpr int kKeys = kGrowingAt + 500;
  std::mt19937_64 random(11);
  std::vector<Key> keys;
  for (int i = 0; i < kKeys; ++i) {
    // One in twenty homed in the grown table's last 256 slots, the rest anywhere.
    const std::uint64_t home = i % 20 == 0 ? (std::uint64_t{1} << kGrownBits) - 1 - random() % 256
                                           : random() >> (64 - kGrownBits);
    keys.push_back(key_at_home(home, kGrownBits, random()));
  }
  std::unordered_map<Key, Point> expected;
  for (int i = 0; i < kKeys; ++i) {
    memory.record(keys[i], {i % 20, 0}, kRootPly);
    expected[keys[i]] = {i % 20, 0};
  }
  for (int i = 0; i < kKeys; i += 7) {
    memory.record(keys[i], {i % 20, 7}, kRootPly);
    expected[keys[i]] = {i % 20, 7};
  }
  EXPECT_EQ(memory.current_size(), static_cast<int>(expected.size()));
  memory.begin_iteration();
  for (const auto& [key, move] : expected) {
    const std::optional<Point> found = memory.lookup(key);
    ASSERT_TRUE(found) << key;
    ASSERT_EQ(*found, move) << key;
  }
}

// The growth marks the positions it places with the map's next stamp. When that stamp comes
// round to 0, the value of fresh slots (the key 0's among them), every stale slot is
// cleared first, so positions written 65,534 emptyings before come back neither then nor
// after.
TEST(BestMoveMemory, AMapThatGrowsAsItsStampComesRoundKeepsOnlyItsLivePositions) {
  BestMoveMemory memory;
  auto stale_key_of = [](int i) { return static_cast<Key>(i) * 7919 + 5; };
  constexpr int kStale = 1000;  // some outlive the records below in their slots
  for (int i = 0; i < kStale; ++i) memory.record(stale_key_of(i), {3, 4}, kRootPly);
  constexpr int kEmptyingsToTheLastStamp = 65534;
  for (int i = 0; i < 2 * kEmptyingsToTheLastStamp; ++i) memory.begin_iteration();
  // The first map is current again, at its last stamp; these make it grow.
  constexpr int kGrowingAt = BestMoveMemory::most_before_growing(1 << BestMoveMemory::kMinBits) + 1;
  auto key_of = [](int i) { return static_cast<Key>(i) * 0x2545F4914F6CDD1Dull + 3; };
  for (int i = 0; i < kGrowingAt; ++i) memory.record(key_of(i), {i % 20, 1}, kRootPly);
  auto none_stale = [&] {
    for (int i = 0; i < kStale; ++i) {
      if (memory.lookup(stale_key_of(i))) return false;
    }
    return !memory.lookup(0);
  };
  memory.begin_iteration();
  for (int i = 0; i < kGrowingAt; ++i) ASSERT_EQ(memory.lookup(key_of(i)), (Point{i % 20, 1})) << i;
  EXPECT_FALSE(memory.lookup(key_of(kGrowingAt)));
  EXPECT_TRUE(none_stale());
  memory.begin_iteration();
  memory.begin_iteration();  // the grown map is read again, emptied once more
  EXPECT_FALSE(memory.lookup(key_of(0)));
  EXPECT_TRUE(none_stale());
}

// A map held at its first size (as when memory for growing runs out) keeps every move it
// took, refuses new positions once 15/16 full, and still overwrites the ones it holds.
TEST(BestMoveMemory, AMapThatCannotGrowKeepsWhatItHasAndStillOverwrites) {
  BestMoveMemory memory(16);
  constexpr int kSlots = 1 << 16;
  constexpr int kKept = kSlots / 16 * 15;
  for (int i = 0; i < kSlots; ++i) memory.record(static_cast<Key>(i) * 7919, {i % 20, 1}, kRootPly);
  EXPECT_EQ(memory.current_size(), kKept);
  memory.record(0, {9, 9}, kRootPly);                               // held: overwritten
  memory.record(static_cast<Key>(kKept) * 7919, {9, 9}, kRootPly);  // not held: dropped
  memory.begin_iteration();
  for (int i = 1; i < kKept; ++i) {
    ASSERT_TRUE(memory.lookup(static_cast<Key>(i) * 7919)) << i;
    ASSERT_EQ(*memory.lookup(static_cast<Key>(i) * 7919), (Point{i % 20, 1}));
  }
  EXPECT_EQ(*memory.lookup(0), (Point{9, 9}));
  EXPECT_FALSE(memory.lookup(static_cast<Key>(kKept) * 7919));
}

// The engine's own maps stop growing at 2^21 slots of 12 bytes (24 MiB each), and past
// 15/16 of them, 1,966,080 positions, an iteration's further positions are not remembered:
// the bound that keeps a long turn's memory in check, and the point past which it can
// change what the search tries first.
TEST(BestMoveMemory, TheEnginesMapsHoldAtMost1966080PositionsEach) {
  BestMoveMemory memory;
  constexpr int kSlots = 1 << 21;
  constexpr int kKept = kSlots / 16 * 15;
  static_assert(kKept == 1'966'080);
  for (int i = 0; i <= kKept; ++i) memory.record(static_cast<Key>(i) * 7919 + 1, {1, 1}, kRootPly);
  EXPECT_EQ(memory.current_size(), kKept);
  memory.begin_iteration();
  EXPECT_TRUE(memory.lookup(static_cast<Key>(kKept - 1) * 7919 + 1));
  EXPECT_FALSE(memory.lookup(static_cast<Key>(kKept) * 7919 + 1));
}

// A map is set aside for its bound and no more, since the system may make all of that
// resident: a new bound drops both maps, which start again empty at their first size with
// room for that bound alone, lower or higher; the bound in force keeps what they hold. Under
// any bound the maps stop growing at it.
TEST(BestMoveMemory, ANewBoundDropsTheMapsAndSetsAsideRoomForItAlone) {
  BestMoveMemory memory;
  EXPECT_EQ(memory.reserved_bytes(), BestMoveMemory::peak_bytes(BestMoveMemory::kDefaultMaxBits));
  constexpr int kMany = 1 << 17;  // needs maps of 2^18 slots
  auto key_of = [](int i) { return static_cast<Key>(i) * 7919 + 1; };
  for (int i = 0; i < kMany; ++i) memory.record(key_of(i), {2, 3}, kRootPly);
  memory.begin_iteration();
  memory.set_max_bits(BestMoveMemory::kDefaultMaxBits);
  EXPECT_EQ(memory.lookup(key_of(0)), (Point{2, 3})) << "the bound in force drops nothing";

  const struct {
    int bits;
    int max_bits;
    bool dropped;
    int held;  // of kMany positions recorded
  } cases[] = {
      {18, 18, true, kMany},                // lower, still room for them all
      {17, 17, true, (1 << 17) / 16 * 15},  // full
      {16, 16, true, (1 << 16) / 16 * 15},
      {3, 16, false, (1 << 16) / 16 * 15},  // never below the first size
      {21, 21, true, kMany},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    memory.set_max_bits(c.bits);
    EXPECT_EQ(memory.max_bits(), c.max_bits);
    EXPECT_EQ(memory.reserved_bytes(), BestMoveMemory::peak_bytes(c.max_bits));
    EXPECT_EQ(memory.lookup(key_of(0)).has_value(), !c.dropped);
    memory.reset();
    for (int i = 0; i < kMany; ++i) memory.record(key_of(i), {2, 3}, kRootPly);
    EXPECT_EQ(memory.current_size(), c.held);
    memory.begin_iteration();
  }
}

// Room the system refuses is asked for again at half the size, down to the first size with
// none to grow into; refused even that, a map makes do with a small table of 1,024 slots.
// Either way both maps still record and find moves, and never grow past what they were
// granted: they fill it to 15/16 and then only overwrite. Once memory is there, the bound
// set again gives them their whole room.
TEST(BestMoveMemory, ARefusedReservationFallsBackToLessRoomAndNeverGrowsPastIt) {
  constexpr int kBits = 18;
  constexpr std::size_t kSlotBytes = BestMoveMemory::kSlotBytes;
  const struct {
    const char* what;
    std::size_t ceiling;
    int granted_bits;  // the map's most slots, log 2
    bool on_pages;     // false: the small table
  } cases[] = {
      {"nothing refused", SIZE_MAX, 18, true},
      {"the bound's room refused", (kSlotBytes << 18) - 1, 17, true},
      {"a ceiling of exactly half the room", kSlotBytes << 17, 17, true},
      {"any room to grow refused", (kSlotBytes << 17) - 1, 16, true},
      {"the first size refused", (kSlotBytes << 16) - 1, 10, false},
      {"nothing granted", 0, 10, false},
  };
  auto key_of = [](int map, int i) {
    return static_cast<Key>(2 * i + map) * 0x2545F4914F6CDD1Dull;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ReservationCeiling ceiling(c.ceiling);
    BestMoveMemory memory(kBits);
    const int granted = 1 << c.granted_bits;
    EXPECT_EQ(memory.reserved_bytes(), c.on_pages ? 2 * kSlotBytes * granted : 0);
    const int held = granted / 16 * 15;
    for (int map = 0; map < 2; ++map) {
      for (int i = 0; i < 1 << kBits; ++i) memory.record(key_of(map, i), {i % 20, map}, kRootPly);
      EXPECT_EQ(memory.current_size(), held);
      memory.begin_iteration();
      for (int i = 0; i < held; ++i) ASSERT_EQ(memory.lookup(key_of(map, i)), (Point{i % 20, map}));
      EXPECT_FALSE(memory.lookup(key_of(map, held)));
    }
    // Started again (on the small table again where it was on it), a map holds nothing of
    // its earlier life.
    memory.set_max_bits(kBits + 1);
    memory.begin_iteration();
    EXPECT_FALSE(memory.lookup(key_of(0, 0)));
    BestMoveMemory::set_reservation_ceiling_for_test(SIZE_MAX);
    memory.set_max_bits(kBits);
    EXPECT_EQ(memory.reserved_bytes(), BestMoveMemory::peak_bytes(kBits));
  }
}

}  // namespace
}  // namespace orin
