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

// The row masks against the board they summarise. A stone's own cell keeps whatever mark
// it had, so only the empty cells' marks are compared.
bool row_masks_match() {
  for (int x = 0; x < position.width; ++x) {
    RowMask marked = 0;
    RowMask stones = 0;
    for (int y = 0; y < position.height; ++y) {
      if (position.board->cell[x][y] != 0)
        stones |= RowMask{1} << y;
      else if (draws_attention(x, y))
        marked |= RowMask{1} << y;
    }
    if ((position.marked_rows[x] & ~stones) != marked || position.stone_rows[x] != stones)
      return false;
  }
  return true;
}

}  // namespace

// Looking out along each of the eight rays from the cell: a stone on the next cell, or two
// stones of one kind on the two cells after it.
bool draws_attention(int x, int y) {
  const Board& board = *position.board;
  for (const Point ray : kRays) {
    const Point next = {x + ray.x, y + ray.y};
    if (on_board(next.x, next.y) && board.cell[next.x][next.y] != 0) return true;
    const Point second = {x + 2 * ray.x, y + 2 * ray.y};
    const Point third = {x + 3 * ray.x, y + 3 * ray.y};
    if (on_board(third.x, third.y) && board.cell[second.x][second.y] != 0 &&
        board.cell[second.x][second.y] == board.cell[third.x][third.y])
      return true;
  }
  return false;
}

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
