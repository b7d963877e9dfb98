// Line codes: for every cell, side and direction, the eight cells around it on that line
// (offsets -4..-1, +1..+4) packed two bits each, offset -4 in the highest bits. Field
// values: 0 empty (or a winning-line stone), 1 own stone, 2 opponent stone, 3 off board.
// Owned by the thinking thread. Invariant: after any sequence of places and lifts, every
// code equals what compute_line_code gives for the board as it stands.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "position/board.h"
#include "position/shape_tables.h"

namespace orin {

using LineCode = std::uint16_t;

// Where the field of a cell at offset `k` (-4..-1, 1..4) from the centre sits in the
// centre's code.
constexpr int line_code_field_shift(int k) { return k < 0 ? 2 * (-k - 1) + 8 : 2 * (4 - k); }

// [x][y][d]: the codes as side 1 sees the line; the four codes of one cell are adjacent.
// Side 2's code of a line is the same code with every field 1 turned into 2 and every 2
// into 1 (fields 0 and 3 read alike for both sides), so it is not kept: a place or a lift
// rewrites one code per covering cell, not two. The hot readers index tables made for
// side 1's codes (see ShapeTables); the rest turn the code with line_code_seen_by.
extern LineCode side1_line_code[kMaxBoard][kMaxBoard][4];

// The codes as one array: those of (x, y) start at line_code_index(x, y), direction d at +d.
// A neighbour's codes then lie at a distance from a cell's own known at compile time, or
// from a small table, which spares working out each address from x and y.
constexpr int line_code_index(int x, int y) { return cell_index(x, y) * 4; }
inline LineCode* all_line_codes() { return &side1_line_code[0][0][0]; }

// Swaps the two bits of every 2-bit field where they differ, which turns fields 1 and 2
// into each other and leaves 0 and 3 alone: side 1's codes as side 2 sees them, for one
// code or for a cell's four side by side.
constexpr std::uint64_t swap_sides_of_fields(std::uint64_t codes) {
  const std::uint64_t differ = (codes ^ (codes >> 1)) & 0x5555555555555555u;
  return codes ^ (differ * 3);
}

// The code side 1 sees as `side1_code`, as `side` (1 or 2) sees it.
inline LineCode line_code_seen_by(int side, LineCode side1_code) {
  return side == 2 ? static_cast<LineCode>(swap_sides_of_fields(side1_code)) : side1_code;
}

inline LineCode line_code(int side, int x, int y, int d) {
  return line_code_seen_by(side, side1_line_code[x][y][d]);
}

// Stores side 1's code of (x, y) along d, computed from the board.
void compute_line_code(int x, int y, int d);
// The code of (x, y) along d as `side` (1 or 2) sees it, read from the board cell by cell:
// what line_code must give.
LineCode line_code_from_board(int x, int y, int d, int side);
// Patch the field of (x, y) in every code that covers it for the only two changes a search
// makes: a stone of `stone` (1 or 2) arriving on an empty cell, and a stone of side 1 or 2
// leaving (the field becomes 0).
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

// Whether a stone of `side` on `cell` stops the opponent's three on line d there, the
// line's stored code being `side1_code`: the three-defence table, given the two cells five
// steps out, which the code does not cover. The plain form, reading those cells from the
// board; the searches use stops_three_from_codes.
inline bool stops_three(Point cell, int d, LineCode side1_code, int side) {
  const Point step = kDirections[d];
  const int back = cell_state(cell.x - 5 * step.x, cell.y - 5 * step.y, side);
  const int forward = cell_state(cell.x + 5 * step.x, cell.y + 5 * step.y, side);
  const int code = line_code_seen_by(side, side1_code);
  return shape_tables.three_defence[three_defence_index(code, back, forward)] != 0;
}

// stops_three for the cell whose four line codes are `codes` (all_line_codes() plus the
// cell's line_code_index), with the two far cells read from line codes rather than from the
// board. A cell four steps out that is off the board shows as field 3 in the cell's own
// code, and the fifth, further along the same line, is off the board too; one on the board
// holds the fifth cell's state in its own code, one step out. The three-defence index lays
// the code, the back and the forward state side by side as 2-bit fields, so side 1's view of
// all three becomes side 2's in one swap, as each does alone.
inline bool stops_three_from_codes(const LineCode* codes, int d, int side) {
  const int step = line_code_index(kDirections[d].x, kDirections[d].y);
  const LineCode code = codes[d];
  // The state of the cell five steps out, k being -4 or 4 (the cell four steps out).
  auto fifth = [&](int k) {
    if (((code >> line_code_field_shift(k)) & 3) == 3) return 3;
    return (codes[k * step + d] >> line_code_field_shift(k / 4)) & 3;
  };
  const int side1_index = three_defence_index(code, fifth(-4), fifth(4));
  const int index = side == 2 ? static_cast<int>(swap_sides_of_fields(side1_index)) : side1_index;
  return shape_tables.three_defence[index] != 0;
}

// Whether a stone of `side` on the cell whose four line codes are `codes` (as for
// stops_three_from_codes) stops an open three of the opponent on some line.
inline bool stops_some_three(const LineCode* codes, int side) {
  const std::uint8_t* flags = shape_tables.flags[side - 1];
  for (int d = 0; d < 4; ++d) {
    if ((flags[codes[d]] & kShapeThreeDefence) && stops_three_from_codes(codes, d, side))
      return true;
  }
  return false;
}

}  // namespace orin
