// Shared by the search tests: a clock the tests drive, and a fixture that puts every piece
// of the search's module-level state into a known shape before a test and back after it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/board_text.h"
#include "common/clock.h"
#include "common/random.h"
#include "diag/trace.h"
#include "position/board.h"
#include "position/consistency.h"
#include "position/window_eval.h"
#include "search/best_move_memory.h"
#include "search/combo_presearch.h"
#include "search/pvs.h"
#include "search/turn.h"
#include "shared/bench_suite.h"

namespace orin::test {

// The board of the benchmark suite's position `name`: the search tests build the suite in
// for its signature, so they draw its positions from there rather than again.
inline const char* bench_board(std::string_view name) {
  for (const bench::BenchPosition& position : bench::bench_positions())
    if (position.name == name) return position.board;
  ADD_FAILURE() << "no benchmark position " << name;
  return "";
}

// The opponent's open three on row 7 and a pair below (7, 5): blocking at (7, 4) or (7, 10)
// leaves an open four, blocking at (7, 9) leaves a four that makes an open three on
// column 5. Only (7, 5) holds.
constexpr const char* kOneSafeBlock = R"(
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . X . X . . .
  . . . . . . X . X . . .
  . . . . . . O O O . . .
  . . . . . O X . X . . .
  . . . . . O . . . . . .
  . . . . X . X . . . . .
)";


// Two open threes of the opponent: whichever the engine blocks, the other becomes an
// open four.
constexpr const char* kOpponentDoubleThree = R"(
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . O O O . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . O .
  . . . . . . . . . . O .
  . . . . . . . . . . O .
)";


// Time stands still unless a test moves it: set `now`, make every reading advance by
// `step`, or schedule a leap of `leap_ms` after `reads_before_leap` more readings.
struct DrivenClock {
  static constexpr std::int64_t kStart = 1'700'000'000'000;
  static inline std::int64_t now = kStart;
  static inline std::int64_t step = 0;
  static inline std::int64_t reads_before_leap = -1;  // -1: no leap scheduled
  static inline std::int64_t leap_ms = 0;
  static inline std::int64_t reads = 0;

  static std::int64_t read() {
    ++reads;
    if (reads_before_leap == 0) now += leap_ms;
    if (reads_before_leap >= 0) --reads_before_leap;
    const std::int64_t t = now;
    now += step;
    return t;
  }
  static void reset() {
    now = kStart;
    step = 0;
    reads_before_leap = -1;
    leap_ms = 0;
    reads = 0;
  }
  static void leap_after(std::int64_t reads_from_now, std::int64_t ms) {
    reads_before_leap = reads_from_now;
    leap_ms = ms;
  }
};

constexpr int kUnboundedBudget = 1'000'000'000;
constexpr std::uint32_t kTestSeed = 12345;

// While in scope the best-move maps are refused any room larger than `bytes`, as the system
// would refuse it.
struct ReservationCeiling {
  explicit ReservationCeiling(std::size_t bytes) {
    BestMoveMemory::set_reservation_ceiling_for_test(bytes);
  }
  ~ReservationCeiling() { BestMoveMemory::set_reservation_ceiling_for_test(SIZE_MAX); }
  ReservationCeiling(const ReservationCeiling&) = delete;
  ReservationCeiling& operator=(const ReservationCeiling&) = delete;
};

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DrivenClock::reset();
    set_clock_source_for_test(&DrivenClock::read);
    fix_random_seed_for_test(kTestSeed);
    set_turn_budgets(kUnboundedBudget, kUnboundedBudget);
    set_max_depth_for_test(kMaxSearchDepth);
    set_max_combo_level_for_test(kMaxComboLevel);
    set_threat_search_for_test(nullptr);
    set_iteration_observer_for_test(nullptr);
    verbose = false;
    loseset.clear(kMaxBoard, kMaxBoard);
    best_move_memory.reset();
  }

  void TearDown() override {
    set_clock_source_for_test(nullptr);
    fix_random_seed_for_test(std::nullopt);
    set_turn_budgets(20000, 10000);
    set_max_depth_for_test(kMaxSearchDepth);
    set_max_combo_level_for_test(kMaxComboLevel);
    set_threat_search_for_test(nullptr);
    set_iteration_observer_for_test(nullptr);
    verbose = false;
  }

  // Prepares a direct pvs_search call as the driver would for an iteration of `depth`.
  static void begin_iteration(int depth) {
    best_move_memory.begin_iteration();
    search_state.iteration_depth = depth;
    search_state.node_count = 0;
    search_state.stop_search = false;
    search_state.search_start = DrivenClock::now;
  }
};

// Everything a search must put back: the board, the hash and the incremental state.
inline ::testing::AssertionResult position_restored(const Board& before, Key hash_before,
                                                    int total_before, int perspective = 1) {
  const Board& board = *position.board;
  if (board_to_text(board) != board_to_text(before))
    return ::testing::AssertionFailure() << "board changed:\n" << board_to_text(board);
  if (position.hash != hash_before) return ::testing::AssertionFailure() << "hash changed";
  if (window_total != total_before)
    return ::testing::AssertionFailure()
           << "window total " << window_total << " was " << total_before;
  if (!position_is_consistent(perspective))
    return ::testing::AssertionFailure() << "incremental state inconsistent";
  return ::testing::AssertionSuccess();
}

}  // namespace orin::test
