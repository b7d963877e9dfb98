#include "position/window_eval.h"

#include <cstddef>

#include "position/board.h"

namespace orin {

std::uint8_t window_stones[kMaxBoard][kMaxBoard][4];
int window_total = 0;

namespace {

constexpr int stones_score(int count) {
  switch (count) {
    case 1: return 10;
    case 2: return 50;
    case 3: return 100;
    case 4: return 200;
    default: return 0;  // an empty window, or a five, which the search scores elsewhere
  }
}

constexpr int score_for_side_1(int count1, int count2) {
  const int s1 = count2 == 0 ? stones_score(count1) : 0;
  const int s2 = count1 == 0 ? stones_score(count2) : 0;
  return s1 - s2;
}

// How a window's score for side 1 moves when one stone of `stone` comes (+1) or goes (-1),
// by the window's packed stones before the change; a window holds at most five stones.
struct ChangeTable {
  int change[kWindowSide2 * 6];
  constexpr ChangeTable(int stone, int delta) : change() {
    for (int c1 = 0; c1 < 6; ++c1) {
      for (int c2 = 0; c2 < 6; ++c2) {
        const int n1 = stone == 1 ? c1 + delta : c1;
        const int n2 = stone == 2 ? c2 + delta : c2;
        const bool valid = n1 >= 0 && n1 <= 5 && n2 >= 0 && n2 <= 5;
        change[c1 + kWindowSide2 * c2] =
            valid ? score_for_side_1(n1, n2) - score_for_side_1(c1, c2) : 0;
      }
    }
  }
};

template <int stone, int delta>
constexpr ChangeTable kChange(stone, delta);

// Cell coordinates as wide as a pointer, so that the addresses of neighbouring windows
// differ from the centre's by constants.
using Index = std::ptrdiff_t;

// Updates the window that ends k steps from (x, y) along d; returns the change of its score
// for side 1.
// With `write` false the counts are only read: the change the move would make.
template <int stone, int delta, bool write, int d, int k>
inline int change_window(Index x, Index y) {
  std::uint8_t& stones = window_stones[x + k * kDirections[d].x][y + k * kDirections[d].y][d];
  const int change = kChange<stone, delta>.change[stones];
  if constexpr (write)
    stones = static_cast<std::uint8_t>(stones + delta * (stone == 1 ? 1 : kWindowSide2));
  return change;
}

// The five windows through (x, y) along d, when they all exist.
template <int stone, int delta, bool write, int d>
inline int change_all(Index x, Index y) {
  return change_window<stone, delta, write, d, 0>(x, y) +
         change_window<stone, delta, write, d, 1>(x, y) +
         change_window<stone, delta, write, d, 2>(x, y) +
         change_window<stone, delta, write, d, 3>(x, y) +
         change_window<stone, delta, write, d, 4>(x, y);
}

// Only the windows along d whose first and last cells are both on the board: the last
// cell k steps on (k <= hi), the first k - 4 steps on (k - 4 >= lo).
template <int stone, int delta, bool write, int d>
inline int change_on_board(Index x, Index y) {
  const LineReach reach = line_reach<d>(x, y);
  int change = 0;
  if (reach.lo <= -4 && reach.hi >= 0) change += change_window<stone, delta, write, d, 0>(x, y);
  if (reach.lo <= -3 && reach.hi >= 1) change += change_window<stone, delta, write, d, 1>(x, y);
  if (reach.lo <= -2 && reach.hi >= 2) change += change_window<stone, delta, write, d, 2>(x, y);
  if (reach.lo <= -1 && reach.hi >= 3) change += change_window<stone, delta, write, d, 3>(x, y);
  if (reach.hi >= 4) change += change_window<stone, delta, write, d, 4>(x, y);
  return change;
}

template <int stone, int delta, bool write = true>
int change_windows(Index x, Index y) {
  if (x >= 4 && y >= 4 && x <= position.width - 5 && y <= position.height - 5)
    return change_all<stone, delta, write, 0>(x, y) + change_all<stone, delta, write, 1>(x, y) +
           change_all<stone, delta, write, 2>(x, y) + change_all<stone, delta, write, 3>(x, y);
  return change_on_board<stone, delta, write, 0>(x, y) +
         change_on_board<stone, delta, write, 1>(x, y) +
         change_on_board<stone, delta, write, 2>(x, y) +
         change_on_board<stone, delta, write, 3>(x, y);
}

// A score or change for side 1 as `side` sees it: side 2 the opposite, anyone else nothing.
inline int seen_by(int side, int score_for_1) {
  return side == 1 ? score_for_1 : side == 2 ? -score_for_1 : 0;
}

}  // namespace

int window_score(int count1, int count2, int side) {
  return seen_by(side, score_for_side_1(count1, count2));
}

void reset_window_counts(int side) {
  window_total = 0;
  const int width = position.width;
  const int height = position.height;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      for (int d = 0; d < 4; ++d) window_stones[x][y][d] = 0;
  const Board& board = *position.board;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (board.cell[x][y] != 0) apply_window_change(x, y, board.cell[x][y], 0, side);
}

void apply_window_change(int x, int y, int placed, int lifted, int side) {
  // Only one stone of side 1 or 2 changes a count; anything else leaves every window as is.
  int stone;
  int delta;
  if (lifted == 0) {
    stone = placed;
    delta = 1;
  } else if (placed == 0) {
    stone = lifted;
    delta = -1;
  } else {
    return;
  }
  int change;
  if (stone == 1)
    change = delta > 0 ? change_windows<1, 1>(x, y) : change_windows<1, -1>(x, y);
  else if (stone == 2)
    change = delta > 0 ? change_windows<2, 1>(x, y) : change_windows<2, -1>(x, y);
  else
    return;
  window_total += seen_by(side, change);
}

int window_total_after(int x, int y, int stone, int side) {
  const int change = stone == 1   ? change_windows<1, 1, false>(x, y)
                     : stone == 2 ? change_windows<2, 1, false>(x, y)
                                  : 0;
  return window_total + seen_by(side, change);
}

}  // namespace orin
