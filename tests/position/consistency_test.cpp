#include "position/consistency.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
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
      {"four windows of side 1", [] { ++four_windows[1]; }},
      {"four windows of side 2", [] { --four_windows[2]; }},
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

// Random boards, 15 x 15 and 20 x 20, a few with winning-line stones, then random
// last-in-first-out places and lifts with an audit after every step.
TEST(Consistency, RandomPlacesAndLiftsKeepEveryIncrementalTableExact) {
  std::mt19937 rng(20240611);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<Placed> stack;
  stack.reserve(64);

  for (int round = 0; round < 64; ++round) {
    Board start;
    start.size = round % 2 == 0 ? 15 : 20;
    const int density = 5 + below(40);  // percent of cells with a stone
    const bool with_threes = round % 3 == 0;
    for (int x = 0; x < start.size; ++x) {
      for (int y = 0; y < start.size; ++y) {
        if (below(100) >= density) continue;
        start.cell[x][y] = with_threes && below(10) == 0 ? 3 : 1 + below(2);
      }
    }
    const int perspective = 1 + below(2);
    Board& board = test::setup_position(start, perspective);
    ASSERT_TRUE(position_is_consistent(perspective)) << "round " << round << " at load";

    stack.clear();
    for (int step = 0; step < 200; ++step) {
      const Box box_before = box();
      const bool place = stack.empty() || (stack.size() < 60 && below(5) < 3);
      if (place) {
        Point at;
        do at = {below(start.size), below(start.size)};
        while (board.cell[at.x][at.y] != 0);
        Placed& p = stack.emplace_back();
        p.at = at;
        p.side = 1 + below(2);
        std::memcpy(p.counts_before, position.neighbour_count, sizeof p.counts_before);
        apply_window_change(at.x, at.y, p.side, 0, perspective);
        set_cell(at.x, at.y, p.side);
      } else {
        const Placed& p = stack.back();
        apply_window_change(p.at.x, p.at.y, 0, p.side, perspective);
        set_cell(p.at.x, p.at.y, 0);
        ASSERT_EQ(std::memcmp(p.counts_before, position.neighbour_count, sizeof p.counts_before), 0)
            << "round " << round << " step " << step << ": counts not restored by the lift";
        stack.pop_back();
      }
      ASSERT_TRUE(position_is_consistent(perspective)) << "round " << round << " step " << step;
      ASSERT_TRUE(box().contains(box_before)) << "round " << round << " step " << step;
      ASSERT_TRUE(box_covers_counted_cells()) << "round " << round << " step " << step;
    }

    while (!stack.empty()) {
      const Placed& p = stack.back();
      apply_window_change(p.at.x, p.at.y, 0, p.side, perspective);
      set_cell(p.at.x, p.at.y, 0);
      stack.pop_back();
    }
    ASSERT_EQ(std::memcmp(board.cell, start.cell, sizeof start.cell), 0) << "round " << round;
    ASSERT_TRUE(position_is_consistent(perspective)) << "round " << round << " unwound";
  }
}

}  // namespace
}  // namespace orin
