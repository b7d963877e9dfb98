#include "movegen/candidates.h"

#include <bit>
#include <limits>

#include "position/board.h"

namespace orin {

// A row of the board is one RowMask, bit y for column y: the shifts below and the 31, the
// mask's top bit, hold only while the mask has 32 bits and a row at most 32 cells.
static_assert(std::numeric_limits<RowMask>::digits == 32);
static_assert(kMaxBoard <= 32);

namespace {

// The box scanned row by row through the row masks: in each row the cells with a mark (or
// an `extra` bit) and no stone, lowest y first, which is the order of a cell-by-cell scan.
template <bool with_extra>
MoveList gather_in_box(const RowMask* extra) {
  MoveList list;
  Point* const out = list.data();  // a board's cells fit inline
  const RowMask columns = box_columns();
  if (columns == 0) return list;
  int n = 0;
  for (int x = position.min_x; x <= position.max_x; ++x) {
    const RowMask extra_marks = with_extra ? extra[x] : 0;
    for (RowMask bits = candidate_row(x, extra_marks) & columns; bits; bits &= bits - 1)
      out[n++] = {x, std::countr_zero(bits)};
  }
  list.count = n;
  return list;
}

}  // namespace

MoveList gather_candidates() { return gather_in_box<false>(nullptr); }

MoveList gather_candidates_after(Point move, int side) {
  RowMask extra[kMaxBoard] = {};
  add_cells_marked_by(move.x, move.y, side, extra);
  return gather_in_box<true>(extra);
}

}  // namespace orin
