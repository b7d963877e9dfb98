#include "search/pvs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "common/random.h"
#include "movegen/candidates.h"
#include "movegen/ordering.h"
#include "position/line_codes.h"
#include "position/shape_tables.h"
#include "search/search_fixture.h"
#include "support/move_cells.h"
#include "support/position_fixture.h"

namespace orin {
namespace {

using test::DrivenClock;
using test::position_restored;
using test::setup_position;

class PvsSearch : public test::SearchTest {};

// The search's value by plain negamax over the same ordered lists, with no window at all.
int plain_negamax(int depth, int side, int root_side) {
  if (depth == 0) return side == root_side ? window_total : -window_total;
  MoveList list = gather_candidates();
  if (list.count == 0) return 0;
  for (const Point& m : list)
    for (int d = 0; d < 4; ++d)
      if (shape_tables.five[line_code(side, m.x, m.y, d)]) return kWin;
  order_moves(list, side);
  int best = -kWin;
  for (const Point& m : list) {
    apply_window_change(m.x, m.y, side, 0, root_side);
    set_cell(m.x, m.y, side);
    best = std::max(best, -plain_negamax(depth - 1, opponent_of(side), root_side));
    apply_window_change(m.x, m.y, 0, side, root_side);
    set_cell(m.x, m.y, 0);
  }
  return best;
}

MoveList ordered_candidates(int side) {
  MoveList list = gather_candidates();
  order_moves(list, side);
  return list;
}

struct Drawn {
  const char* name;
  int perspective;  // the side to move at the root
  int max_depth;    // plain negamax has no pruning: wide positions stay shallow
  const char* text;
};

// Quiet and sharp positions: forced replies, fives one move away, stones by the edge.
const Drawn kPositions[] = {
    {"quiet", 1, 4, R"(
      . . . . . . . . .
      . . . . . . . . .
      . . . . . . . . .
      . . . . X O . . .
      . . . . O X . . .
      . . . . . X . . .
    )"},
    {"opponent_open_three", 1, 4, R"(
      . . . . . . . . .
      . . . . . . . . .
      . . . . X . . . .
      . . . O O O . . .
      . . . . X . . . .
    )"},
    {"own_four_to_finish", 1, 4, R"(
      . . . . . . . . .
      . . X X X X O . .
      . . O O . O . . .
      . . . . O . . . .
    )"},
    {"edge_fight_side_two", 2, 4, R"(
      X O . . . .
      O X X . . .
      . O X . . .
      . . O . . .
    )"},
    {"middle_game", 1, 3, R"(
      . . . . . . . . . . . . .
      . . . . . . . . . . . . .
      . . . . . . . . . . . . .
      . . . . . . . . . . . . .
      . . . . . . . . . . O . .
      . . . . . . . . . . . . .
      . . . . . . . X O O . X .
      . . . . . . . O X X O . .
      . . . . . . X . O O X . .
      . . . . . . O . O X . . .
      . . . . . . . X O O . . .
      . . . . . . . X X . . . .
    )"},
    {"own_five_against_a_four", 1, 3, R"(
      . . . . . . . . .
      . . X X X X . . .
      . . . . . . . . .
      . O O O O . . . .
    )"},
    {"both_threaten", 2, 4, R"(
      . . . . . . . . .
      . . . X X X . . .
      . . . . . . . . .
      . . . O O . O . .
      . . . . . . . . .
    )"},
};

// With the full window the root value is exact, so it must equal plain negamax; with any
// other window the fail-soft bounds must hold: at or below alpha an upper bound, at or
// above beta a lower bound, strictly between them the exact value.
TEST_F(PvsSearch, ValuesMatchPlainNegamaxAndHonourTheirWindows) {
  for (const Drawn& drawn : kPositions) {
    for (int depth = 1; depth <= drawn.max_depth; ++depth) {
      SCOPED_TRACE(std::string(drawn.name) + " depth " + std::to_string(depth));
      const int side = drawn.perspective;
      Board& board = setup_position(drawn.text, 15, side);
      const Board before = board;
      const Key hash = position.hash;
      const int total = window_total;
      const int exact = plain_negamax(depth, side, side);

      begin_iteration(depth);
      EXPECT_EQ(pvs_search(depth, side, side, -kWin, kWin), exact);
      EXPECT_TRUE(position_restored(before, hash, total, side));

      const int windows[][2] = {{exact - 1, exact + 1},   {exact, exact + 1},
                                {exact - 1, exact},       {exact + 10, exact + 40},
                                {exact - 40, exact - 10}, {exact - 300, exact + 300}};
      for (const auto& window : windows) {
        const int alpha = std::max(window[0], -kWin);
        const int beta = std::min(window[1], kWin);
        begin_iteration(depth + 1);  // not the root: no loseset, no root move
        loseset.clear(15, 15);
        const int value = pvs_search(depth, side, side, alpha, beta);
        if (value <= alpha) {
          EXPECT_LE(exact, value) << "window " << alpha << "," << beta;
        } else if (value >= beta) {
          EXPECT_GE(exact, value) << "window " << alpha << "," << beta;
        } else {
          EXPECT_EQ(exact, value) << "window " << alpha << "," << beta;
        }
        EXPECT_TRUE(position_restored(before, hash, total, side));
      }
    }
  }
}

TEST_F(PvsSearch, LeafScoresTheWindowTotalForTheSideToMove) {
  setup_position(kPositions[0].text, 15, 1);
  ASSERT_NE(window_total, 0);
  begin_iteration(2);
  EXPECT_EQ(pvs_search(0, 1, 1, -kWin, kWin), window_total);
  EXPECT_EQ(search_state.node_count, 1);
  EXPECT_EQ(pvs_search(0, 2, 1, -kWin, kWin), -window_total);
  EXPECT_EQ(search_state.node_count, 2);
}

// Also when the opponent has a five point, which a side without a five would have to block.
TEST_F(PvsSearch, AFiveToMakeWinsWithoutSearchingOrRecording) {
  for (const Drawn* drawn : {&kPositions[2], &kPositions[5]}) {
    SCOPED_TRACE(drawn->name);
    setup_position(drawn->text, 15, 1);
    const Key key = position.hash;
    begin_iteration(3);
    EXPECT_EQ(pvs_search(3, 1, 1, -kWin, kWin), kWin);
    EXPECT_EQ(search_state.node_count, 1);
    best_move_memory.begin_iteration();
    EXPECT_FALSE(best_move_memory.lookup(key));
  }
}

// No candidate at depth >= 1 means a full board: a draw, and nothing to remember.
TEST_F(PvsSearch, AFullBoardIsADrawAndRecordsNothing) {
  const char* full = R"(
    X X O O X
    O O X X O
    X X O O X
    O O X X O
    X X O O X
  )";
  setup_position(full, 5, 1);
  const Key full_key = position.hash;
  begin_iteration(2);
  EXPECT_EQ(pvs_search(2, 1, 1, -kWin, kWin), 0);
  EXPECT_EQ(search_state.node_count, 1);
  best_move_memory.begin_iteration();
  EXPECT_FALSE(best_move_memory.lookup(full_key));

  // One empty cell: the root plays it, the node after it has no candidate.
  Board last_cell = board_from_text(full);
  last_cell.cell[2][2] = 0;
  setup_position(last_cell, 1);
  const Key root_key = position.hash;
  const Key child_key = root_key ^ position.zobrist[1][2][2];
  begin_iteration(2);
  EXPECT_EQ(pvs_search(2, 1, 1, -kWin, kWin), 0);
  EXPECT_EQ(search_state.best_root_move, (Point{2, 2}));
  best_move_memory.begin_iteration();
  ASSERT_TRUE(best_move_memory.lookup(root_key));
  EXPECT_EQ(*best_move_memory.lookup(root_key), (Point{2, 2}));
  EXPECT_FALSE(best_move_memory.lookup(child_key)) << "the full-board node recorded";
}

// A lone opponent stone in the middle: its eight neighbours all score the same.
const char* kLoneStone = R"(
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . O .
)";

int first_draw_after(std::uint32_t seed) {
  seed_random(seed);
  return next_random();
}

// A seed whose first draw leaves `remainder` modulo `ties`.
std::uint32_t seed_drawing(int remainder, int ties) {
  for (std::uint32_t seed = 1;; ++seed)
    if (first_draw_after(seed) % ties == remainder) return seed;
}

// At depth 1 every root value is exact, so the ties are exactly the moves of the best
// value, in search order, and the root draws among them with the next random number.
TEST_F(PvsSearch, TheRootDrawsAmongItsBestMovesInSearchOrder) {
  const char* boards[] = {
      kLoneStone,
      // The stone at (7, 5) breaks the symmetry: fewer moves share the best value.
      R"(
        . . . . . . . . .
        . . . . . . . . .
        . . . . . . . . .
        . . . . . . . . .
        . . . . . . . . .
        . . . . . . . . .
        . . . . . . . . .
        . . . . . X . O .
      )",
  };
  std::vector<int> tie_counts;
  for (const char* text : boards) {
    setup_position(text, 15, 1);
    const MoveList order = ordered_candidates(1);
    std::vector<Point> ties;
    int best = -kWin;
    for (const Point& m : order) {
      apply_window_change(m.x, m.y, 1, 0, 1);
      const int value = window_total;
      apply_window_change(m.x, m.y, 0, 1, 1);
      if (value > best) ties.clear();
      if (value >= best) ties.push_back(m);
      best = std::max(best, value);
    }
    tie_counts.push_back(static_cast<int>(ties.size()));
    const int n = static_cast<int>(ties.size());
    for (int remainder = 0; remainder < n; ++remainder) {
      begin_iteration(1);
      seed_random(seed_drawing(remainder, n));
      EXPECT_EQ(pvs_search(1, 1, 1, -kWin, kWin), best);
      EXPECT_EQ(search_state.best_root_move, ties[remainder]) << remainder << " of " << n;
    }
  }
  EXPECT_EQ(tie_counts[0], 8);
  EXPECT_LT(tie_counts[1], 8);
}

// The draw shows the search order: the remembered move comes first and the moves it
// passes follow in their former order; a remembered move the list lacks changes nothing.
TEST_F(PvsSearch, TheRememberedMoveIsSearchedFirst) {
  setup_position(kLoneStone, 15, 1);
  const MoveList order = ordered_candidates(1);
  const Point remembered = order[4];
  const std::vector<Point> expected = {order[4], order[0], order[1], order[2],
                                       order[3], order[5], order[6], order[7]};
  for (int remainder = 0; remainder < 8; ++remainder) {
    best_move_memory.reset();
    best_move_memory.record(position.hash, remembered, 0);
    begin_iteration(1);
    seed_random(seed_drawing(remainder, 8));
    pvs_search(1, 1, 1, -kWin, kWin);
    EXPECT_EQ(search_state.best_root_move, expected[remainder]) << remainder;
  }

  best_move_memory.reset();
  best_move_memory.record(position.hash, {0, 0}, 0);
  begin_iteration(1);
  seed_random(seed_drawing(0, 8));
  pvs_search(1, 1, 1, -kWin, kWin);
  EXPECT_EQ(search_state.best_root_move, order[0]);
}

// The root's moves in the order it searched them, read from its verbose trace, which
// writes one line per move searched.
test::Cells root_moves_searched(int depth) {
  verbose = true;
  std::fflush(stdout);
  ::testing::internal::CaptureStdout();
  pvs_search(depth, 1, 1, -kWin, kWin);
  std::fflush(stdout);
  std::istringstream out(::testing::internal::GetCapturedStdout());
  verbose = false;
  test::Cells moves;
  for (std::string line; std::getline(out, line);) {
    int x = 0, y = 0;
    if (std::sscanf(line.c_str(), "(%d, %d) value:", &x, &y) == 2) moves.emplace_back(x, y);
  }
  return moves;
}

// Ordering cut the list to the forced moves. A remembered move that the cut removed is
// not searched, though the position offers it, and the forced moves keep their order; one
// the cut kept still goes first.
TEST_F(PvsSearch, ARememberedMoveThatOrderingCutIsNotPlayed) {
  const struct {
    const char* rule;
    const char* text;
    Point remembered;
  } cases[] = {
      {"an opponent's four leaves only its block", R"(
        . . . . . . . .
        . O O O O X . .
        . . . . . . X .
      )",
       {2, 2}},
      {"an opponent's open three leaves only its answers", R"(
        . . . . . . . . . . . .
        . . . . . . . . . . . .
        . . . . . . . . . . . .
        . . . . . . . . . . . .
        . . . . . . . . . . . .
        . . . . . . . . . . . .
        . . . . . . . . . . . .
        . . . . . . O O O . . .
        . . . . . . . X . . . .
      )",
       {6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    setup_position(c.text, 15, 1);
    const MoveList all = gather_candidates();
    const MoveList order = ordered_candidates(1);
    ASSERT_NE(std::find(all.begin(), all.end(), c.remembered), all.end());
    ASSERT_EQ(std::find(order.begin(), order.end(), c.remembered), order.end());
    best_move_memory.reset();
    best_move_memory.record(position.hash, c.remembered, 0);
    begin_iteration(2);
    EXPECT_EQ(root_moves_searched(2), test::cells_of(order));
    EXPECT_NE(std::find(order.begin(), order.end(), search_state.best_root_move), order.end());

    test::Cells kept_first = test::cells_of(order);
    std::rotate(kept_first.begin(), kept_first.end() - 1, kept_first.end());
    best_move_memory.reset();
    best_move_memory.record(position.hash, order[order.count - 1], 0);
    begin_iteration(2);
    EXPECT_EQ(root_moves_searched(2), kept_first);
  }
}

// X at (7,7) beside O's (6,7). At depth 1 each move's value is the window total after it:
// 320 at (6,6) (6,8) (7,6) (7,8) (8,6) (8,8), 200 at (8,7) (5,8) (5,6), 170 at (5,7).
// The remembered (5,7) goes first, so the next move, (6,6), rises above it and every
// later move is at or below the alpha that (6,6) sets. A leaf counts one node per visit,
// so the node count tells how many moves were searched again.
TEST_F(PvsSearch, TheNullWindowIsSearchedAgainOnlyStrictlyInsideTheWindow) {
  const char* text = R"(
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . O .
    . . . . . . . X .
  )";
  const struct {
    const char* rule;
    int alpha, beta;
    int searched;     // moves given their null-window (or, for the first, full) search
    int re_searched;  // moves searched again with the full window
    int value;
  } cases[] = {
      {"strictly inside: again; equal to the risen alpha: not", -kWin, kWin, 10, 1, 320},
      {"below or equal to alpha from the start: not again", 320, kWin, 10, 0, 320},
      {"equal to beta: neither again nor a cut", -kWin, 320, 10, 0, 320},
      {"above beta: a cut, with no search again", -kWin, 300, 2, 0, 320},
  };
  constexpr std::uint32_t kSeed = 99;
  const int first_draw = first_draw_after(kSeed);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    setup_position(text, 15, 1);
    const Key key = position.hash;
    ASSERT_EQ(ordered_candidates(1).count, 10);
    best_move_memory.reset();
    best_move_memory.record(key, {5, 7}, 1);  // met one ply below the root
    begin_iteration(2);
    seed_random(kSeed);
    EXPECT_EQ(pvs_search(1, 1, 1, c.alpha, c.beta), c.value);
    EXPECT_EQ(search_state.node_count, 1 + c.searched + c.re_searched);
    // A cut remembers the move that cut, with no draw among equal moves; a node that
    // searched every move draws its choice with the next random number.
    const bool cut = c.searched < 10;
    EXPECT_EQ(next_random() == first_draw, cut);
    best_move_memory.begin_iteration();
    ASSERT_TRUE(best_move_memory.lookup(key));
    if (cut) {
      EXPECT_EQ(*best_move_memory.lookup(key), (Point{6, 6}));
    }
  }
}

// Every interior node records its position with the ply it met it at, the root at 0 and
// the nodes above the leaves at the iteration's depth less one; the next iteration skips
// its lookups deeper than that.
TEST_F(PvsSearch, RecordsReachThePlyAboveTheLeavesAndNoFurther) {
  for (const int depth : {1, 2, 3}) {
    SCOPED_TRACE(depth);
    setup_position(kPositions[0].text, 15, 1);
    best_move_memory.reset();
    begin_iteration(depth);
    pvs_search(depth, 1, 1, -kWin, kWin);
    best_move_memory.begin_iteration();
    EXPECT_TRUE(best_move_memory.may_hold(depth - 1));
    EXPECT_FALSE(best_move_memory.may_hold(depth));
  }
}

TEST_F(PvsSearch, TheRootRecordsItsChoiceForTheNextIteration) {
  setup_position(kPositions[0].text, 15, 1);
  const Key key = position.hash;
  begin_iteration(2);
  pvs_search(2, 1, 1, -kWin, kWin);
  best_move_memory.begin_iteration();
  ASSERT_TRUE(best_move_memory.lookup(key));
  EXPECT_EQ(*best_move_memory.lookup(key), search_state.best_root_move);
}

// An opponent's open three: blocking it one cell away lets the opponent make an open four
// on the other side, which depth 4 sees as lost; the adjacent blocks hold.
TEST_F(PvsSearch, RootMovesThatLoseJoinTheLoseset) {
  setup_position(R"(
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . O O O . . .
  )",
                 15, 1);
  loseset.clear(15, 15);
  begin_iteration(4);
  EXPECT_GT(pvs_search(4, 1, 1, -kWin, kWin), -kWin);
  EXPECT_EQ(loseset.count, 2);
  EXPECT_TRUE(loseset.test(7, 4));
  EXPECT_TRUE(loseset.test(7, 10));
  EXPECT_TRUE(search_state.best_root_move == (Point{7, 5}) ||
              search_state.best_root_move == (Point{7, 9}));
}

// An own open three: (5,4) or (5,8) makes an open four, which wins at depth 3; (5,3) and
// (5,9) make fours that O blocks.
constexpr const char* kOwnOpenThree = R"(
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . O . . . . .
  . . . . . X X X . .
  . . . . . . . . O .
)";

// A win at the root ends its loop at the first winning move in list order: the ordering
// puts (5,3) first, a four that O blocks, then (5,4). The win is played and, there being
// no doubt left about this position, nothing is remembered for it.
TEST_F(PvsSearch, AWinEndsTheRootLoopAtTheFirstWinningMove) {
  setup_position(kOwnOpenThree, 15, 1);
  const Key key = position.hash;
  begin_iteration(3);
  EXPECT_EQ(root_moves_searched(3), (test::Cells{{5, 3}, {5, 4}}));
  EXPECT_EQ(search_state.best_root_move, (Point{5, 4}));
  best_move_memory.begin_iteration();
  EXPECT_FALSE(best_move_memory.lookup(key));
}

// With both cells that make the open four in the loseset, the root does not search them
// and finds no win.
TEST_F(PvsSearch, LosesetMovesAreNotSearchedAtTheRoot) {
  const char* open_three = kOwnOpenThree;
  setup_position(open_three, 15, 1);
  loseset.clear(15, 15);
  begin_iteration(4);
  EXPECT_EQ(pvs_search(4, 1, 1, -kWin, kWin), kWin);
  const Point win = search_state.best_root_move;
  EXPECT_TRUE(win == (Point{5, 4}) || win == (Point{5, 8}));

  setup_position(open_three, 15, 1);
  best_move_memory.reset();
  loseset.clear(15, 15);
  loseset.set(5, 4);
  loseset.set(5, 8);
  begin_iteration(4);
  EXPECT_LT(pvs_search(4, 1, 1, -kWin, kWin), kWin);
  EXPECT_NE(search_state.best_root_move, (Point{5, 4}));
  EXPECT_NE(search_state.best_root_move, (Point{5, 8}));
}

TEST_F(PvsSearch, TheBudgetIsSpentOnlyWhenStrictlyExceeded) {
  setup_position(kPositions[0].text, 15, 1);
  search_state.search_time = 500;

  begin_iteration(2);
  search_state.search_start = DrivenClock::now - 500;
  pvs_search(2, 1, 1, -kWin, kWin);
  EXPECT_FALSE(search_state.stop_search);
  EXPECT_GT(search_state.node_count, 1);

  begin_iteration(2);
  search_state.search_start = DrivenClock::now - 501;
  EXPECT_EQ(pvs_search(2, 1, 1, -kWin, kWin), 0);
  EXPECT_TRUE(search_state.stop_search);
  EXPECT_EQ(search_state.node_count, 0);

  // Once stopped, every call returns 0 at once, whatever the clock says.
  search_state.search_start = DrivenClock::now;
  EXPECT_EQ(pvs_search(2, 1, 1, -kWin, kWin), 0);
  EXPECT_EQ(search_state.node_count, 0);
}

// A long iteration counts past 2^31 nodes: the count goes on, it does not wrap.
TEST_F(PvsSearch, TheNodeCountGoesOnPastTwoToThe31) {
  // The nodes of one depth-2 search of the same position, counted from `start`.
  const auto nodes_from = [](std::int64_t start) {
    setup_position(kPositions[0].text, 15, 1);
    best_move_memory.reset();
    begin_iteration(2);
    search_state.node_count = start;
    pvs_search(2, 1, 1, -kWin, kWin);
    return search_state.node_count - start;
  };
  const std::int64_t nodes = nodes_from(0);
  ASSERT_GT(nodes, 1);
  EXPECT_EQ(nodes_from((std::int64_t{1} << 31) - 1), nodes);
}

TEST_F(PvsSearch, ASearchCutByTheBudgetLeavesThePositionAsFound) {
  for (int reads : {1, 7, 40, 300}) {
    Board& board = setup_position(kPositions[1].text, 15, 1);
    const Board before = board;
    const Key hash = position.hash;
    const int total = window_total;
    search_state.search_time = 1000;
    begin_iteration(4);
    DrivenClock::leap_after(reads, 5000);
    pvs_search(4, 1, 1, -kWin, kWin);
    EXPECT_TRUE(search_state.stop_search) << reads;
    EXPECT_TRUE(position_restored(before, hash, total)) << reads;
  }
}

}  // namespace
}  // namespace orin
