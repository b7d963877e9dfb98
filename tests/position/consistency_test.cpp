#include "position/consistency.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "position/board.h"
#include "position/line_codes.h"
#include "position/window_eval.h"
#include "support/position_fixture.h"

namespace orin {
namespace {

constexpr const char* kMiddleGame = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . O . . . . . . . . .
  . . . . . X X O . . . . . . .
  . . . . O X O X . . . . . . .
  . . . . . O X X X O . . . . .
  . . . . . . X O . . . . . . .
  . . . . . O . . # . . . . . .
)";

// The audit is the oracle of the randomised test below, so it must notice each kind of drift.
TEST(Consistency, AuditNoticesEachKindOfDrift) {
  struct Case {
    const char* name;
    std::function<void()> corrupt;
  };
  const Case cases[] = {
      {"hash", [] { position.hash ^= Key{1} << 40; }},
      {"side-1 line code", [] { line_code[1][7][7][1] ^= 0x0040; }},
      {"side-2 line code at the far corner", [] { line_code[2][14][14][3] ^= 0x0001; }},
      {"window count", [] { window_stones[7][11][0] += kWindowSide2; }},
      {"window total", [] { window_total += 10; }},
      {"row mask of counted cells", [] { position.counted_rows[7] ^= 1u << 3; }},
      {"row mask of stones", [] { position.stone_rows[14] ^= 1u << 14; }},
  };
  for (const Case& c : cases) {
    test::setup_position(kMiddleGame, 15, 1);
    ASSERT_TRUE(position_is_consistent(1)) << c.name;
    c.corrupt();
    EXPECT_FALSE(position_is_consistent(1)) << c.name;
  }
  test::setup_position(kMiddleGame, 15, 1);
  EXPECT_FALSE(position_is_consistent(2)) << "total audited for the wrong perspective";
}

struct Box {
  int min_x, max_x, min_y, max_y;
  bool contains(const Box& o) const {
    return min_x <= o.min_x && max_x >= o.max_x && min_y <= o.min_y && max_y >= o.max_y;
  }
};

Box box() { return {position.min_x, position.max_x, position.min_y, position.max_y}; }

// Every cell with a positive count lies in the box; its x and y both do.
bool box_covers_counted_cells() {
  for (int x = 0; x < position.board_size; ++x)
    for (int y = 0; y < position.board_size; ++y)
      if (position.neighbour_count[x][y] > 0 &&
          (x < position.min_x || x > position.max_x || y < position.min_y || y > position.max_y))
        return false;
  return true;
}

struct Placed {
  Point at;
  int side;
  int counts_before[kMaxBoard][kMaxBoard];
};

// A board of `size` with a random share of its cells holding stones of sides 1 and 2 and,
// when asked, a few winning-line stones.
Board random_board(int size, bool with_threes, const std::function<int(int)>& below) {
  Board start;
  start.size = size;
  const int density = 5 + below(40);  // percent of cells with a stone
  for (int x = 0; x < size; ++x) {
    for (int y = 0; y < size; ++y) {
      if (below(100) >= density) continue;
      start.cell[x][y] = with_threes && below(10) == 0 ? 3 : 1 + below(2);
    }
  }
  return start;
}

// From `start`, 200 random last-in-first-out places and lifts, each paired with its window
// change as the searches make it, then every stone lifted again. After every step the
// audit rebuilds every table from the board, the lift restores the counts, the box only
// grows and covers every counted cell, and the total that window_total_after predicted for
// a place is the total counted from the board once the stone is on it.
void stress_round(const Board& start, int perspective, const std::function<int(int)>& below,
                  const std::string& where) {
  Board& board = test::setup_position(start, perspective);
  ASSERT_TRUE(position_is_consistent(perspective)) << where << " at load";
  int empty_cells = 0;
  for (int x = 0; x < start.size; ++x)
    for (int y = 0; y < start.size; ++y) empty_cells += start.cell[x][y] == 0;

  std::vector<Placed> stack;
  stack.reserve(64);
  for (int step = 0; step < 200; ++step) {
    const Box box_before = box();
    const bool place =
        empty_cells > 0 && (stack.empty() || (stack.size() < 60 && below(5) < 3));
    if (place) {
      Point at;
      do at = {below(start.size), below(start.size)};
      while (board.cell[at.x][at.y] != 0);
      Placed& p = stack.emplace_back();
      p.at = at;
      p.side = 1 + below(2);
      std::memcpy(p.counts_before, position.neighbour_count, sizeof p.counts_before);
      const int predicted = window_total_after(at.x, at.y, p.side, perspective);
      apply_window_change(at.x, at.y, p.side, 0, perspective);
      set_cell(at.x, at.y, p.side);
      --empty_cells;
      ASSERT_EQ(predicted, window_total_from_board(perspective))
          << where << " step " << step << ": the total predicted for a stone of " << p.side
          << " on (" << at.x << ", " << at.y << ")";
    } else {
      const Placed& p = stack.back();
      apply_window_change(p.at.x, p.at.y, 0, p.side, perspective);
      set_cell(p.at.x, p.at.y, 0);
      ++empty_cells;
      ASSERT_EQ(std::memcmp(p.counts_before, position.neighbour_count, sizeof p.counts_before), 0)
          << where << " step " << step << ": counts not restored by the lift";
      stack.pop_back();
    }
    ASSERT_TRUE(position_is_consistent(perspective)) << where << " step " << step;
    ASSERT_TRUE(box().contains(box_before)) << where << " step " << step;
    ASSERT_TRUE(box_covers_counted_cells()) << where << " step " << step;
  }

  while (!stack.empty()) {
    const Placed& p = stack.back();
    apply_window_change(p.at.x, p.at.y, 0, p.side, perspective);
    set_cell(p.at.x, p.at.y, 0);
    stack.pop_back();
  }
  ASSERT_EQ(std::memcmp(board.cell, start.cell, sizeof start.cell), 0) << where;
  ASSERT_TRUE(position_is_consistent(perspective)) << where << " unwound";
}

// Random boards, 15 x 15 and 20 x 20, a few with winning-line stones, then random
// last-in-first-out places and lifts with an audit after every step.
TEST(Consistency, RandomPlacesAndLiftsKeepEveryIncrementalTableExact) {
  std::mt19937 rng(20240611);
  const auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 64; ++round) {
    const Board start = random_board(round % 2 == 0 ? 15 : 20, round % 3 == 0, below);
    const int perspective = 1 + below(2);
    stress_round(start, perspective, below, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// The boards of the stress test below: every size the engine plays on. On boards of 5 to 8
// every cell is within four of an edge, so every change takes the edge-checked paths; on
// the larger ones the middle cells take the unchecked ones. One row per board, so that
// other shapes can join the table.
struct StressBoard {
  int size;
};
constexpr StressBoard kEveryBoard[] = {{5},  {6},  {7},  {8},  {9},  {10}, {11}, {12},
                                       {13}, {14}, {15}, {16}, {17}, {18}, {19}, {20}};
static_assert(std::size(kEveryBoard) == kMaxBoard - kMinBoard + 1);

TEST(Consistency, RandomPlacesAndLiftsKeepEveryTableExactOnEveryBoard) {
  std::mt19937 rng(20261216);
  const auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (const StressBoard& b : kEveryBoard) {
    for (int round = 0; round < 6; ++round) {
      const Board start = random_board(b.size, round % 3 == 0, below);
      const int perspective = 1 + below(2);
      stress_round(start, perspective, below,
                   std::to_string(b.size) + "x" + std::to_string(b.size) + " round " +
                       std::to_string(round));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace orin
