// Candidate moves: the empty cells that draw attention (see Position::marked_rows).
// gather_candidates scans the bounding box (x, then y, ascending); local_candidate_bits
// gives those among the cells on the eight rays from one cell, one to four steps out, for
// the threat search's classification of the cells around its last moves.
// Both read the live position on the thinking thread and change nothing.
#pragma once

#include <cstdint>
#include <utility>

#include "common/types.h"
#include "position/board.h"

namespace orin {

MoveList gather_candidates();
// gather_candidates after set_cell_unmarked placed a stone of `side` on `move`: the cells
// marked, with those the stone would have marked, empty and in the box.
MoveList gather_candidates_after(Point move, int side);

// The cells around one cell that the threat search classifies: the eight rays from it, one
// to four steps, in the order of kRays and of the steps along each. Bit 4 * r + t - 1 of a
// set of local cells stands for the cell t steps out along ray r, so that walking a set
// from its lowest bit up visits the cells in that order.
constexpr int kLocalCells = 32;

struct LocalOffsets {
  Point cell[kLocalCells];
};

constexpr LocalOffsets local_offsets() {
  LocalOffsets offsets{};
  for (int r = 0; r < 8; ++r)
    for (int t = 1; t <= 4; ++t) offsets.cell[4 * r + t - 1] = {t * kRays[r].x, t * kRays[r].y};
  return offsets;
}

inline constexpr LocalOffsets kLocalOffsets = local_offsets();

// The local cell of `from` that `bit` stands for.
inline Point local_cell(Point from, int bit) {
  return {from.x + kLocalOffsets.cell[bit].x, from.y + kLocalOffsets.cell[bit].y};
}

namespace detail {

// Bit 4 * r + t - 1 taken from the neighbourhood rows (see local_candidate_bits).
template <int r, int t>
constexpr std::uint32_t local_bit(const std::uint32_t (&near)[9]) {
  return ((near[4 + t * kRays[r].x] >> (4 + t * kRays[r].y)) & 1u) << (4 * r + t - 1);
}

template <int... i>
constexpr std::uint32_t local_bits(const std::uint32_t (&near)[9],
                                   std::integer_sequence<int, i...>) {
  return (local_bit<i / 4, i % 4 + 1>(near) | ...);
}

}  // namespace detail

// The local cells of (x, y) that are candidates (the empty cells that draw attention), as a
// set: the same cells, in the same order, as a walk along the rays that passes over stones
// and cold cells and stops at the edges. Read from the row masks nine rows at a time rather
// than cell by cell: each row from x - 4 to x + 4 is cut to the nine columns y - 4 .. y + 4,
// so that every cell's bit is then taken with shifts known at compile time. A row off the
// board holds no candidate (its mask may hold leftovers of a larger board). A row on the
// board has no mark past the height: loading clears its mask whole, and stones mark only
// cells on the board.
inline std::uint32_t local_candidate_bits(int x, int y) {
  std::uint32_t near[9];
  for (int t = 0; t < 9; ++t) {
    const int cx = x + t - 4;
    const bool on = static_cast<unsigned>(cx) < static_cast<unsigned>(position.width);
    const int row = on ? cx : 0;  // a row on the board is read either way, without a branch
    const RowMask candidates =
        on ? position.marked_rows[row] & ~position.stone_rows[row] : RowMask{0};
    // Column y + s lands on bit s + 4; the shift up by four keeps columns left of 0 empty.
    near[t] = static_cast<std::uint32_t>((std::uint64_t{candidates} << 4) >> y) & 0x1ffu;
  }
  return detail::local_bits(near, std::make_integer_sequence<int, kLocalCells>{});
}

namespace detail {

// [dx + 8][dy + 8]: the local cells of a cell that are local cells of another cell at
// (dx, dy) from it too. Two cells further apart than eight columns or rows share none.
struct SharedLocalCells {
  std::uint32_t bits[17][17];
};

constexpr SharedLocalCells shared_local_cells() {
  SharedLocalCells shared{};
  for (int dx = -8; dx <= 8; ++dx)
    for (int dy = -8; dy <= 8; ++dy)
      for (int bit = 0; bit < kLocalCells; ++bit) {
        // The cell, seen from the other cell: one of its local cells when it lies on a
        // line through it, one to four steps out.
        const int ox = kLocalOffsets.cell[bit].x - dx;
        const int oy = kLocalOffsets.cell[bit].y - dy;
        const int steps = ox != 0 ? (ox < 0 ? -ox : ox) : (oy < 0 ? -oy : oy);
        const bool on_line = ox == 0 || oy == 0 || ox == oy || ox == -oy;
        if (on_line && steps >= 1 && steps <= 4) shared.bits[dx + 8][dy + 8] |= 1u << bit;
      }
  return shared;
}

inline constexpr SharedLocalCells kSharedLocalCells = shared_local_cells();

}  // namespace detail

// The local cells of `from` that are local cells of `other` as well.
inline std::uint32_t shared_local_bits(Point from, Point other) {
  const int dx = other.x - from.x;
  const int dy = other.y - from.y;
  if (dx < -8 || dx > 8 || dy < -8 || dy > 8) return 0;
  return detail::kSharedLocalCells.bits[dx + 8][dy + 8];
}

}  // namespace orin
