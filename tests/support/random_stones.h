// Test support: random stones on a board, for the seeded differential and stress tests.
#pragma once

#include <functional>
#include <vector>

#include "common/types.h"

namespace orin::test {

// Draws, cell by cell (x, then y), whether the cell gets a stone (`density` percent) and
// then which: a winning-line stone one time in `winning_line_one_in` (never when it is 0),
// else side 1 or 2. `below(n)` draws from [0, n). Cells past the board's width and height
// are left as they are.
void add_random_stones(Board& board, int density, int winning_line_one_in,
                       const std::function<int(int)>& below);

// A board of every shape: its width, then its height, each drawn from 5 to 20, then a
// density of `least_density` plus a draw below `density_spread`, and add_random_stones
// with it.
Board random_board(int least_density, int density_spread, int winning_line_one_in,
                   const std::function<int(int)>& below);

// One step of a random last-in-first-out walk of the loaded position's stones, made as the
// searches make them (window counts left alone): two times in three, when `at` is empty, a
// stone of a side drawn then is placed there and noted in `placed`; otherwise the stone
// placed last, if any, is lifted.
void place_or_lift(Board& board, Point at, std::vector<Point>& placed,
                   const std::function<int(int)>& below);

}  // namespace orin::test
