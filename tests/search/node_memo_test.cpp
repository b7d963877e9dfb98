#include "search/node_memo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/clock.h"
#include "position/board.h"
#include "position/window_eval.h"
#include "search/search_fixture.h"
#include "support/position_fixture.h"

namespace orin {
namespace {

using test::DrivenClock;
using test::setup_position;

// What a search shows of itself: its value, the move it chose and how many nodes it took.
struct Outcome {
  int depth;
  int value;
  Point move;
  std::int64_t nodes;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "depth " << o.depth << " value " << o.value << " move (" << o.move.x << ", " << o.move.y
       << ") nodes " << o.nodes;
}

std::vector<Outcome> iterations;
void keep_iteration(const IterationReport& report) {
  iterations.push_back({report.depth, report.value, report.move, report.nodes});
}

// The memo only settles nodes between two reads of the clock, so these searches read it
// once in a stride, as a real turn does; the clock itself stands still.
class NodeMemo : public test::SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    set_clock_source_for_test(&DrivenClock::read, kNodeClockStride);
  }
  void TearDown() override {
    enable_node_memo_for_test(true);
    SearchTest::TearDown();
  }

  // Runs `searches` once with the memo and once without, and expects the same outcomes.
  // Each run starts with no moves remembered, no root move known to lose, and the node
  // checks counted afresh from a reading, so that both read the clock at the same checks.
  template <class Searches>
  static void expect_same_with_and_without(Searches searches) {
    auto run = [&](bool memo) {
      enable_node_memo_for_test(memo);
      best_move_memory.reset();
      loseset.clear(kMaxBoard, kMaxBoard);
      now_ms();
      return searches();
    };
    const std::vector<Outcome> with_memo = run(true);
    const std::vector<Outcome> without = run(false);
    enable_node_memo_for_test(true);
    EXPECT_EQ(with_memo, without);
  }

  // One iteration of `depth` for `side`, on the position loaded now.
  static Outcome search(int depth, int side) {
    begin_iteration(depth);
    const int value = pvs_search(depth, side, side, -kWin, kWin);
    return {depth, value, search_state.best_root_move, search_state.node_count};
  }
};

// Whole turns of the benchmark's positions, deepened as a turn deepens: every iteration's
// value, move and node count come out the same, and so do the moves each iteration records
// for the next (a node settled from the memo that recorded no move, or another, would change
// the next iteration's nodes).
TEST_F(NodeMemo, TurnsSearchWithTheMemoAsWithout) {
  struct Case {
    const char* position;
    int side;
    int depth;
  };
  const Case cases[] = {
      {"opening_diagonal_15", 1, 6}, {"middle_a_15", 1, 6}, {"middle_b_15", 2, 6},
      {"middle_a_20", 1, 6},         {"middle_c_20", 2, 6}, {"crowded_15", 1, 8},
  };
  set_iteration_observer_for_test(keep_iteration);
  set_max_combo_level_for_test(bench::kFullLimits.combo_level);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    set_max_depth_for_test(c.depth);
    expect_same_with_and_without([&] {
      Board board = board_from_text(test::bench_board(c.position));
      fix_random_seed_for_test(test::kTestSeed);
      iterations.clear();
      run_turn(c.side, board);
      return iterations;
    });
  }
}

// Two loads of boards of one size draw the same keys under the test seed, so the same
// stones make the same hash. A nobody's stone, which no key counts, changes the lines and
// windows near it and so the candidates' order and the leaves' values; and a search for the
// other side meets the same stones with the other side to move, or valued for the other
// side. None of these may take what the memo learned for another.
TEST_F(NodeMemo, AnEntryCountsOnlyForItsLoadAndItsSides) {
  const char* const kBlocked = R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . # . . . .
    . . . . X O . . . .
    . . . . O X X . . .
    . . . . . X O . . .
    . . . . . . . . . .
  )";
  const char* const kOpen = R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . X O . . . .
    . . . . O X X . . .
    . . . . . X O . . .
    . . . . . . . . . .
  )";
  expect_same_with_and_without([&] {
    std::vector<Outcome> outcomes;
    setup_position(kOpen, 15, 1);  // so that the next two loads' keys are drawn alike
    setup_position(kBlocked, 15, 1);
    const Key blocked_hash = position.hash;
    outcomes.push_back(search(4, 1));
    reset_window_counts(2);
    outcomes.push_back(search(4, 2));
    setup_position(kOpen, 15, 1);
    EXPECT_EQ(position.hash, blocked_hash) << "the loads were meant to share their keys";
    outcomes.push_back(search(4, 1));
    return outcomes;
  });
}

// A search cut by its budget values every leaf after the cut as 0. Whatever node was in
// progress then must learn nothing of its moves' values, or the next search of the same
// load, which passes that node again with the same window, takes the 0s for facts. The cut
// search reads the clock at every node check, so that it stops at each node in turn.
TEST_F(NodeMemo, ValuesFoundOnceTheBudgetRanOutAreNotLearned) {
  for (int reads = 1; reads <= 300; reads += 1) {
    SCOPED_TRACE(reads);
    expect_same_with_and_without([&] {
      std::vector<Outcome> outcomes;
      setup_position(test::bench_board("middle_c_15"), 15, 1);
      set_clock_source_for_test(&DrivenClock::read, 1);
      search_state.search_time = 1000;
      DrivenClock::leap_after(reads, 5000);
      outcomes.push_back(search(4, 1));
      EXPECT_TRUE(search_state.stop_search);
      set_clock_source_for_test(&DrivenClock::read, kNodeClockStride);
      search_state.search_time = test::kUnboundedBudget;
      outcomes.push_back(search(4, 1));
      return outcomes;
    });
  }
}

// The entry of a position holds only for the board it was learned on and the sides it was
// learned for: the side to move, and the side whose values the leaves give.
TEST_F(NodeMemo, AnEntryHoldsOnlyForItsKeyLoadAndSides) {
  setup_position(test::bench_board("middle_c_15"), 15, 1);
  NodeMemoEntry entry{};
  const Key key = position.hash;
  node_memo_learn_order(entry, key, 1, 2, {3, 4}, 7, Ordering::kUnsorted);
  EXPECT_TRUE(node_memo_holds(entry, key, 1, 2));
  EXPECT_FALSE(node_memo_holds(entry, key ^ 1, 1, 2)) << "another position";
  EXPECT_FALSE(node_memo_holds(entry, key, 2, 2)) << "the other side to move";
  EXPECT_FALSE(node_memo_holds(entry, key, 1, 1)) << "valued for the other side";
  position.board->cell[3][4] = 1;
  EXPECT_FALSE(node_memo_holds(entry, key, 1, 2)) << "a first move on a stone";
  position.board->cell[3][4] = 0;
  setup_position(test::bench_board("middle_c_15"), 15, 1);
  EXPECT_FALSE(node_memo_holds(entry, key, 1, 2)) << "a later load";
}

}  // namespace
}  // namespace orin
