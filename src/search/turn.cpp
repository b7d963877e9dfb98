// STUB: placeholder until this module is built; replace the whole file.
#include "search/turn.h"
namespace orin {
void set_turn_budgets(int, int) {}
SearchResult run_turn(int, Board& board) {
  SearchResult r;
  for (int x = 0; x < board.size; ++x)
    for (int y = 0; y < board.size; ++y)
      if (board.cell[x][y] == 0) { r.x = x; r.y = y; return r; }
  return r;
}
}  // namespace orin
