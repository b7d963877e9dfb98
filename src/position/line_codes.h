// Line codes: for every cell, side and direction, the eight cells around it on that line
// (offsets -4..-1, +1..+4) packed two bits each, offset -4 in the highest bits. Field
// values: 0 empty (or a winning-line stone), 1 own stone, 2 opponent stone, 3 off board.
// Owned by the thinking thread. Invariant: after any sequence of places and lifts, every
// code equals what compute_line_code gives for the board as it stands.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "position/board.h"

namespace orin {

using LineCode = std::uint16_t;

// [side][x][y][d]: the four codes of one cell and side are adjacent.
extern LineCode line_code[3][kMaxBoard][kMaxBoard][4];

void compute_line_code(int x, int y, int d, int side);
// The code compute_line_code would store, read from the board without storing it.
LineCode line_code_from_board(int x, int y, int d, int side);
// Patch the field of (x, y) in every code that covers it, for both sides, for the only two
// changes a search makes: a stone of `stone` (1 or 2) arriving on an empty cell, and a
// stone of side 1 or 2 leaving (the field becomes 0).
void place_in_line_codes(int x, int y, int stone);
void lift_from_line_codes(int x, int y);

// The field value of cell (x, y) as `side` sees it (the encoding of the line codes).
inline int cell_state(int x, int y, int side) {
  if (!on_board(x, y)) return 3;
  const int v = position.board->cell[x][y];
  if (v == side) return 1;
  if (v == opponent_of(side)) return 2;
  return 0;
}

}  // namespace orin
