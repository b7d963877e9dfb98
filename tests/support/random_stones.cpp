#include "support/random_stones.h"

namespace orin::test {

void add_random_stones(Board& board, int density, int winning_line_one_in,
                       const std::function<int(int)>& below) {
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      if (below(100) >= density) continue;
      const bool winning_line = winning_line_one_in > 0 && below(winning_line_one_in) == 0;
      board.cell[x][y] = winning_line ? kWinningLineStone : 1 + below(2);
    }
  }
}

}  // namespace orin::test
