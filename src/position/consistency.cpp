#include "position/consistency.h"

#include "position/board.h"
#include "position/line_codes.h"
#include "position/window_eval.h"

namespace orin {

namespace {

bool hash_matches() {
  Key hash = 0;
  for (int x = 0; x < position.width; ++x) {
    for (int y = 0; y < position.height; ++y) {
      const int v = position.board->cell[x][y];
      if (v == 1 || v == 2) hash ^= position.zobrist[v][x][y];
    }
  }
  return hash == position.hash;
}

bool line_codes_match() {
  for (int side = 1; side <= 2; ++side)
    for (int x = 0; x < position.width; ++x)
      for (int y = 0; y < position.height; ++y)
        for (int d = 0; d < 4; ++d)
          if (line_code(side, x, y, d) != line_code_from_board(x, y, d, side)) return false;
  return true;
}

// Recounts the window that ends at (x, y) in direction d: the stones of sides 1 and 2, and
// whether a winning-line stone lies in it (they count for nobody). A window that does not
// exist counts nothing.
void recount_window(int x, int y, int d, int& count1, int& count2, bool& blocked) {
  count1 = count2 = 0;
  blocked = false;
  const int dx = kDirections[d].x;
  const int dy = kDirections[d].y;
  if (!on_board(x - 4 * dx, y - 4 * dy)) return;
  for (int k = 0; k < 5; ++k) {
    const int v = position.board->cell[x - k * dx][y - k * dy];
    count1 += v == 1;
    count2 += v == 2;
    blocked = blocked || v == kWinningLineStone;
  }
}

bool window_counts_match() {
  int fours[3] = {};
  for (int x = 0; x < position.width; ++x) {
    for (int y = 0; y < position.height; ++y) {
      for (int d = 0; d < 4; ++d) {
        int count1, count2;
        bool blocked;
        recount_window(x, y, d, count1, count2, blocked);
        if (window_count(1, x, y, d) != count1 || window_count(2, x, y, d) != count2) return false;
        if (((window_stones(x, y, d) & kWindowBlocked) != 0) != blocked) return false;
        fours[1] += count1 == 4 && count2 == 0 && !blocked;
        fours[2] += count2 == 4 && count1 == 0 && !blocked;
      }
    }
  }
  return fours[1] == four_windows[1] && fours[2] == four_windows[2];
}

// The row masks against the counts and the board they summarise.
bool row_masks_match() {
  for (int x = 0; x < position.width; ++x) {
    RowMask counted = 0;
    RowMask stones = 0;
    for (int y = 0; y < position.height; ++y) {
      if (position.neighbour_count[x][y] >= 1) counted |= RowMask{1} << y;
      if (position.board->cell[x][y] != 0) stones |= RowMask{1} << y;
    }
    if (position.counted_rows[x] != counted || position.stone_rows[x] != stones) return false;
  }
  return true;
}

}  // namespace

int window_total_from_board(int perspective) {
  int total = 0;
  for (int x = 0; x < position.width; ++x) {
    for (int y = 0; y < position.height; ++y) {
      for (int d = 0; d < 4; ++d) {
        int count1, count2;
        bool blocked;
        recount_window(x, y, d, count1, count2, blocked);
        total += window_score(count1, count2, perspective);
      }
    }
  }
  return total;
}

bool position_is_consistent(int perspective) {
  return hash_matches() && row_masks_match() && line_codes_match() && window_counts_match() &&
         window_total_from_board(perspective) == window_total;
}

}  // namespace orin
