#include "position/window_eval.h"

#include "position/board.h"

namespace orin {

int window_count[3][kMaxBoard][kMaxBoard][4];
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

// Window scores for side 1 by [count1][count2]; a window holds at most five stones.
struct ScoreTable {
  int score[6][6];
  constexpr ScoreTable() : score() {
    for (int c1 = 0; c1 < 6; ++c1)
      for (int c2 = 0; c2 < 6; ++c2) score[c1][c2] = score_for_side_1(c1, c2);
  }
};
constexpr ScoreTable kScore;

// The windows of direction d through (x, y), by the offset k of their last cell: both
// the last cell (k) and the first (k - 4) must be on the board.
template <int d>
inline int change_direction(int x, int y, int side, int delta) {
  constexpr int dx = kDirections[d].x;
  constexpr int dy = kDirections[d].y;
  const LineReach reach = line_reach<d>(x, y);
  const int from = reach.lo + 4 > 0 ? reach.lo + 4 : 0;
  const int to = reach.hi < 4 ? reach.hi : 4;
  int change = 0;
  for (int k = from; k <= to; ++k) {
    int* counts1 = &window_count[1][x + k * dx][y + k * dy][d];
    int* counts2 = &window_count[2][x + k * dx][y + k * dy][d];
    const int before = kScore.score[*counts1][*counts2];
    (side == 1 ? *counts1 : *counts2) += delta;
    change += kScore.score[*counts1][*counts2] - before;
  }
  return change;
}

}  // namespace

int window_score(int count1, int count2, int side) {
  const int score = score_for_side_1(count1, count2);
  return side == 1 ? score : side == 2 ? -score : 0;
}

void reset_window_counts(int side) {
  window_total = 0;
  const int size = position.board_size;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y)
      for (int d = 0; d < 4; ++d) window_count[1][x][y][d] = window_count[2][x][y][d] = 0;
  const Board& board = *position.board;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y)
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
  if (stone != 1 && stone != 2) return;

  const int change = change_direction<0>(x, y, stone, delta) +
                     change_direction<1>(x, y, stone, delta) +
                     change_direction<2>(x, y, stone, delta) +
                     change_direction<3>(x, y, stone, delta);
  window_total += side == 1 ? change : side == 2 ? -change : 0;
}

}  // namespace orin
