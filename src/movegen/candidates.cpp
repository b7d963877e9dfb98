#include "movegen/candidates.h"

#include <bit>
#include <limits>

#include "position/board.h"

namespace orin {

namespace {

int min_of(int a, int b) { return a < b ? a : b; }

// Walks one ray from (x, y) for `steps` steps, all known to be on the board, so no step
// tests the edges; the list has inline room for the 32 cells the rays can hold.
// Every cell is written and the count moves only past a candidate, which spares a hard
// to predict branch per cell; the row masks tell a candidate in one read.
template <int dx, int dy>
inline int walk_ray(int x, int y, int steps, Point* out, int n) {
  const RowMask* counted = position.counted_rows;
  const RowMask* stones = position.stone_rows;
  for (int t = 1; t <= steps; ++t) {
    const int cx = x + t * dx;
    const int cy = y + t * dy;
    out[n] = {cx, cy};
    n += static_cast<int>(((counted[cx] & ~stones[cx]) >> cy) & 1);
  }
  return n;
}

}  // namespace

// A row of the board is one RowMask, bit y for column y: the shifts below and the 31, the
// mask's top bit, hold only while the mask has 32 bits and a row at most 32 cells.
static_assert(std::numeric_limits<RowMask>::digits == 32);
static_assert(kMaxBoard <= 32);

// The box scanned row by row through the position's row masks: in each row the cells with
// a count and no stone, lowest y first, which is the order of a cell-by-cell scan.
MoveList gather_candidates() {
  MoveList list;
  Point* const out = list.data();  // a board's cells fit inline
  const int min_y = position.min_y;
  const int max_y = position.max_y;
  if (min_y > max_y) return list;
  const RowMask columns = (~RowMask{0} >> (31 - max_y)) & (~RowMask{0} << min_y);
  int n = 0;
  for (int x = position.min_x; x <= position.max_x; ++x) {
    for (RowMask bits = position.counted_rows[x] & ~position.stone_rows[x] & columns; bits;
         bits &= bits - 1)
      out[n++] = {x, std::countr_zero(bits)};
  }
  list.count = n;
  return list;
}

MoveList gather_local_candidates(int x, int y) {
  MoveList list;
  Point* const out = list.data();
  // How far each ray stays on the board, at most four steps. A stone or a cold cell does
  // not end a ray: what lies behind it still counts.
  const int up_x = min_of(4, position.width - 1 - x), down_x = min_of(4, x);
  const int up_y = min_of(4, position.height - 1 - y), down_y = min_of(4, y);
  int n = 0;  // the rays in the order of kRays
  n = walk_ray<0, 1>(x, y, up_y, out, n);
  n = walk_ray<1, 1>(x, y, min_of(up_x, up_y), out, n);
  n = walk_ray<1, 0>(x, y, up_x, out, n);
  n = walk_ray<1, -1>(x, y, min_of(up_x, down_y), out, n);
  n = walk_ray<0, -1>(x, y, down_y, out, n);
  n = walk_ray<-1, -1>(x, y, min_of(down_x, down_y), out, n);
  n = walk_ray<-1, 0>(x, y, down_x, out, n);
  n = walk_ray<-1, 1>(x, y, min_of(down_x, up_y), out, n);
  list.count = n;
  return list;
}

}  // namespace orin
