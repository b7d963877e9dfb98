// The rule that ends a game, checked from the board itself: a stone that makes five or more
// in a row wins. The engine's own searches read it off the line codes; referees in tests
// and benchmarks use this plain form.
#pragma once

#include "common/types.h"

namespace orin {

inline bool makes_five(const Board& board, Point p, int side) {
  for (const Point d : kDirections) {
    int run = 1;
    for (const int sign : {1, -1}) {
      for (int k = 1; board.contains(p.x + sign * k * d.x, p.y + sign * k * d.y) &&
                      board.cell[p.x + sign * k * d.x][p.y + sign * k * d.y] == side;
           ++k) {
        ++run;
      }
    }
    if (run >= 5) return true;
  }
  return false;
}

}  // namespace orin
