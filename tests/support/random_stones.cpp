/*
 * Draws boards and stones through the caller's `below`, so a seeded source repeats a run only
 * while the number and order of draws stay the same.
 */
#include "support/random_stones.h"

#include "position/board.h"

namespace orin::test {

void add_random_stones(Board& board, int density, int winning_line_one_in,
                       const std::function<int(int)>& below) {
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      // At density 30, draws 0 to 29 get a stone; a skipped cell takes no further draw.
      if (below(100) >= density) continue;
      const bool winning_line = winning_line_one_in > 0 && below(winning_line_one_in) == 0;
      board.cell[x][y] = winning_line ? kWinningLineStone : 1 + below(2);
    }
  }
}

Board random_board(int least_density, int density_spread, int winning_line_one_in,
                   const std::function<int(int)>& below) {
  Board board;
  board.width = kMinBoard + below(kMaxBoard - kMinBoard + 1);
  board.height = kMinBoard + below(kMaxBoard - kMinBoard + 1);
  add_random_stones(board, least_density + below(density_spread), winning_line_one_in, below);
  return board;
}

void place_or_lift(Board& board, Point at, std::vector<Point>& placed,
                   const std::function<int(int)>& below) {
  // An occupied `at` takes no draw here and goes straight to lifting, which clears the newest
  // stone, not the one at `at`.
  if (board.cell[at.x][at.y] == 0 && below(3) != 0) {
    set_cell(at.x, at.y, 1 + below(2));
    placed.push_back(at);
  } else if (!placed.empty()) {
    set_cell(placed.back().x, placed.back().y, 0);
    placed.pop_back();
  }
}

}  // namespace orin::test
