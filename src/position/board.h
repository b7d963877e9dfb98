// The position of one turn: a reference to the manager's board (stones a search tries
// are written into it and taken out again), the Zobrist hash of sides 1 and 2, the
// bounding box that candidate generation scans and the cells that draw attention.
// Owned by the thinking thread. Invariant: places and lifts made in last-in-first-out
// order restore hash, board, marks and line codes exactly; the box only ever grows
// until the next load.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace orin {

using RowMask = std::uint32_t;  // one bit per cell of a row, bit y for column y

struct Position {
  Board* board = nullptr;
  // The board's extent: x runs below the width and y below the height. Every cell past
  // either lies beyond the edge, for lines, windows and candidates alike.
  int width = 0;
  int height = 0;
  Key hash = 0;
  Key zobrist[3][kMaxBoard][kMaxBoard] = {};       // [side][x][y], side 1 and 2
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;  // inclusive; empty when min > max
  // The cells that draw attention, bit y of entry x: those next to a stone, and those two
  // steps beyond either end of two stones of one kind side by side, each marked by the
  // stone that came last while the cell was empty. A stone leaves the mark of its own cell
  // as it found it. Candidates are the marked cells still empty.
  RowMask marked_rows[kMaxBoard] = {};
  RowMask stone_rows[kMaxBoard] = {};  // a stone of any kind on the cell
  // A stone marks cells at most three rows from its own; its lift puts those rows back as
  // they were before it came, rather than work out which marks only it had made. Entry i
  // holds the rows for the i-th marking stone still on the board, from row `first` on.
  static constexpr int kSavedRows = 7;
  struct SavedRows {
    int first;
    RowMask rows[kSavedRows];
  };
  SavedRows saved_rows[kMaxCells];
  int marking_stones = 0;
  // The loads so far, this one included, never 0: what a search learns of the positions
  // of one load (whose Zobrist keys and root marks are its own) is stamped with it. It
  // comes round to a number seen before only after 2^32 - 1 loads.
  std::uint32_t loads = 0;
};

extern Position position;

// 3 - side for sides 1 and 2, 0 for anything else.
constexpr int opponent_of(int side) { return side == 1 || side == 2 ? 3 - side : 0; }

// Rebuilds everything (keys, box, marks, hash, line codes) from `board`, which the
// position then uses as its own. Reseeds the random generator. Window counts are left
// to reset_window_counts.
void load_position(Board& board);

// Places a stone of side `value` (1 or 2) on an empty cell, or lifts the stone of side 1
// or 2 on (x, y) when `value` is 0; nothing else (a debug build asserts it). Callers pair
// it with apply_window_change made just before.
void set_cell(int x, int y, int value);

// set_cell short of the marks, for a stone placed only for a node whose children are all
// leaves and lifted again by the same call when that node returns: such a node reads the
// marks only to gather its candidates, and gather_candidates_after gathers them from the
// marks before the stone and the stone itself. The box grows as with set_cell.
void set_cell_unmarked(int x, int y, int value);

// Adds to `rows` (bit y of entry x) the cells a stone of `side` placed on (x, y) marks: its
// empty neighbours, and the empty cells two steps beyond either end of a pair it makes with
// a neighbour. The stone's own cell is not read.
void add_cells_marked_by(int x, int y, int side, RowMask rows[kMaxBoard]);

inline bool on_board(int x, int y) {
  return static_cast<unsigned>(x) < static_cast<unsigned>(position.width) &&
         static_cast<unsigned>(y) < static_cast<unsigned>(position.height);
}

// Whether every cell within `reach` steps of (x, y), along any line, is on the board: the
// test by which the hot paths take their form without edge checks.
inline bool clear_of_edges(int x, int y, int reach) {
  return x >= reach && y >= reach && x < position.width - reach && y < position.height - reach;
}

// The offsets k in [-4, 4] for which (x, y) + k * kDirections[d] lies on the board. A line
// leaves the board only at its ends, so they always form one interval [lo, hi] around 0.
struct LineReach {
  int lo;
  int hi;
};

template <int d>
inline LineReach line_reach(int x, int y) {
  static_assert(d >= 0 && d < 4);
  const int last_x = position.width - 1;
  const int last_y = position.height - 1;
  auto max = [](int a, int b) { return a > b ? a : b; };
  auto min = [](int a, int b) { return a < b ? a : b; };
  if constexpr (d == 0) {
    return {max(-4, -y), min(4, last_y - y)};
  } else if constexpr (d == 1) {
    return {max(-4, max(-x, -y)), min(4, min(last_x - x, last_y - y))};
  } else if constexpr (d == 2) {
    return {max(-4, -x), min(4, last_x - x)};
  } else {
    return {max(-4, max(-x, y - last_y)), min(4, min(last_x - x, y))};
  }
}

}  // namespace orin
