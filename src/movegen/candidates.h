// Candidate moves: the empty cells that draw attention (see Position::marked_rows).
// gather_candidates scans the bounding box (x, then y, ascending); walk_local_cells walks
// the eight rays from one cell, one to four steps, passing over stones and unmarked cells,
// for the threat search's classification of the cells around its last moves.
// Both read the live position on the thinking thread and change nothing.
#pragma once

#include "common/types.h"
#include "position/board.h"

namespace orin {

MoveList gather_candidates();
// gather_candidates after set_cell_unmarked placed a stone of `side` on `move`: the cells
// marked, with those the stone would have marked, empty and in the box.
MoveList gather_candidates_after(Point move, int side);

namespace detail {

inline int min_of(int a, int b) { return a < b ? a : b; }

// Visits one ray from (x, y) for `steps` steps, all known to be on the board, so no step
// tests the edges; the row masks tell a candidate in one read.
template <int dx, int dy, typename Visit>
inline void walk_ray(int x, int y, int steps, Visit& visit) {
  const RowMask* marked = position.marked_rows;
  const RowMask* stones = position.stone_rows;
  for (int t = 1; t <= steps; ++t) {
    const int cx = x + t * dx;
    const int cy = y + t * dy;
    visit(Point{cx, cy}, static_cast<bool>(((marked[cx] & ~stones[cx]) >> cy) & 1));
  }
}

}  // namespace detail

// Calls visit(cell, is_candidate) for every on-board cell of the eight rays from (x, y),
// one to four steps, in the order of kRays and of the steps along each; is_candidate tells
// the empty cells that draw attention.
template <typename Visit>
inline void walk_local_cells(int x, int y, Visit&& visit) {
  using detail::min_of;
  using detail::walk_ray;
  // How far each ray stays on the board, at most four steps. A stone or a cold cell does
  // not end a ray: what lies behind it still counts.
  const int up_x = min_of(4, position.width - 1 - x), down_x = min_of(4, x);
  const int up_y = min_of(4, position.height - 1 - y), down_y = min_of(4, y);
  // The rays in the order of kRays.
  walk_ray<0, 1>(x, y, up_y, visit);
  walk_ray<1, 1>(x, y, min_of(up_x, up_y), visit);
  walk_ray<1, 0>(x, y, up_x, visit);
  walk_ray<1, -1>(x, y, min_of(up_x, down_y), visit);
  walk_ray<0, -1>(x, y, down_y, visit);
  walk_ray<-1, -1>(x, y, min_of(down_x, down_y), visit);
  walk_ray<-1, 0>(x, y, down_x, visit);
  walk_ray<-1, 1>(x, y, min_of(down_x, up_y), visit);
}

}  // namespace orin
