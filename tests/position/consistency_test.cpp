#include "position/consistency.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "support/random_stones.h"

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
      {"line code", [] { side1_line_code[7][7][1] ^= 0x0040; }},
      {"line code at the far corner", [] { side1_line_code[14][14][3] ^= 0x0001; }},
      {"window count", [] { window_stones(7, 11, 0) += kWindowSide2; }},
      {"window marked blocked", [] { window_stones(7, 11, 0) ^= kWindowBlocked; }},
      {"window total", [] { window_total += 10; }},
      {"row mask of marked cells", [] { position.marked_rows[7] ^= 1u << 3; }},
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

// Every marked empty cell lies in the box; its x and y both do.
bool box_covers_marked_cells() {
  for (int x = 0; x < position.width; ++x)
    for (int y = 0; y < position.height; ++y)
      if (((position.marked_rows[x] & ~position.stone_rows[x]) >> y & 1) &&
          (x < position.min_x || x > position.max_x || y < position.min_y || y > position.max_y))
        return false;
  return true;
}

// What the position holds for the cells beyond the board's width or height: leftovers of
// an earlier, larger board that no change on this board may touch. For the window counts,
// every count not of a window ending on the board, the padding after each line included.
struct Beyond {
  int width, height;
  LineCode codes[kMaxBoard][kMaxBoard][4];
  std::uint8_t windows[4][kWindowLines][kWindowLineLength];
  RowMask marked_rows[kMaxBoard];

  void take() {
    width = position.width;
    height = position.height;
    std::memcpy(codes, side1_line_code, sizeof codes);
    std::memcpy(windows, window_lines, sizeof windows);
    std::memcpy(marked_rows, position.marked_rows, sizeof marked_rows);
  }
  bool untouched() const {
    const RowMask beyond_height = ~((RowMask{1} << height) - 1);
    for (int x = 0; x < kMaxBoard; ++x) {
      const RowMask beyond = x >= width ? ~RowMask{0} : beyond_height;
      if ((marked_rows[x] ^ position.marked_rows[x]) & beyond) return false;
      for (int y = 0; y < kMaxBoard; ++y) {
        if (x < width && y < height) continue;
        if (std::memcmp(codes[x][y], side1_line_code[x][y], sizeof codes[x][y]) != 0) return false;
      }
    }
    bool on_board_window[4][kWindowLines][kWindowLineLength] = {};
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y)
        for (int d = 0; d < 4; ++d)
          on_board_window[d][window_line(x, y, d)][window_pos(x, y, d)] = true;
    for (int d = 0; d < 4; ++d)
      for (int line = 0; line < kWindowLines; ++line)
        for (int pos = 0; pos < kWindowLineLength; ++pos)
          if (!on_board_window[d][line][pos] && windows[d][line][pos] != window_lines[d][line][pos])
            return false;
    return true;
  }
};

struct Placed {
  Point at;
  int side;
  RowMask marks_before[kMaxBoard];
};

// A `width` x `height` board with a random share of its cells holding stones of sides 1
// and 2 and, when asked, a few winning-line stones.
Board random_board(int width, int height, bool with_threes,
                   const std::function<int(int)>& below) {
  Board start;
  start.width = width;
  start.height = height;
  test::add_random_stones(start, 5 + below(40), with_threes ? 10 : 0, below);
  return start;
}

// From `start`, 200 random last-in-first-out places and lifts, each paired with its window
// change as the searches make it, then every stone lifted again. After every step the
// audit rebuilds every table from the board, the lift restores the marks, the box only
// grows and covers every marked empty cell, nothing beyond the board's width or height changes,
// and the total that window_total_after predicted for a place is the total counted from
// the board once the stone is on it.
void stress_round(const Board& start, int perspective, const std::function<int(int)>& below,
                  const std::string& where) {
  Board& board = test::setup_position(start, perspective);
  ASSERT_TRUE(position_is_consistent(perspective)) << where << " at load";
  static Beyond beyond;
  beyond.take();
  int empty_cells = 0;
  for (int x = 0; x < start.width; ++x)
    for (int y = 0; y < start.height; ++y) empty_cells += start.cell[x][y] == 0;

  std::vector<Placed> stack;
  stack.reserve(64);
  for (int step = 0; step < 200; ++step) {
    const Box box_before = box();
    const bool place =
        empty_cells > 0 && (stack.empty() || (stack.size() < 60 && below(5) < 3));
    if (place) {
      Point at;
      do at = {below(start.width), below(start.height)};
      while (board.cell[at.x][at.y] != 0);
      Placed& p = stack.emplace_back();
      p.at = at;
      p.side = 1 + below(2);
      std::memcpy(p.marks_before, position.marked_rows, sizeof p.marks_before);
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
      ASSERT_EQ(std::memcmp(p.marks_before, position.marked_rows, sizeof p.marks_before), 0)
          << where << " step " << step << ": marks not restored by the lift";
      stack.pop_back();
    }
    ASSERT_TRUE(position_is_consistent(perspective)) << where << " step " << step;
    ASSERT_TRUE(box().contains(box_before)) << where << " step " << step;
    ASSERT_TRUE(box_covers_marked_cells()) << where << " step " << step;
    ASSERT_TRUE(beyond.untouched()) << where << " step " << step;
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
    const int size = round % 2 == 0 ? 15 : 20;
    const Board start = random_board(size, size, round % 3 == 0, below);
    const int perspective = 1 + below(2);
    stress_round(start, perspective, below, "round " + std::to_string(round));
    if (HasFatalFailure()) return;
  }
}

// The boards of the stress test below: every square size the engine plays on, and
// rectangles wide and tall. On boards of 5 to 8 every cell is within four of an edge, so
// every change takes the edge-checked paths; on the larger ones the middle cells take the
// unchecked ones. On the narrow and short rectangles most cells take the checked paths in
// x or in y alone, where a bound taken from the wrong side shows.
struct StressBoard {
  int width;
  int height;
};
constexpr StressBoard kEveryBoard[] = {
    {5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},   {10, 10}, {11, 11}, {12, 12},
    {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}, {18, 18}, {19, 19}, {20, 20},
    {20, 5},  {5, 20},  {6, 5},   {5, 6},   {10, 6},  {6, 10},  {19, 12}, {12, 19}};

TEST(Consistency, RandomPlacesAndLiftsKeepEveryTableExactOnEveryBoard) {
  std::mt19937 rng(20261216);
  const auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (const StressBoard& b : kEveryBoard) {
    for (int round = 0; round < 6; ++round) {
      const Board start = random_board(b.width, b.height, round % 3 == 0, below);
      const int perspective = 1 + below(2);
      stress_round(start, perspective, below,
                   std::to_string(b.width) + "x" + std::to_string(b.height) + " round " +
                       std::to_string(round));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace orin
