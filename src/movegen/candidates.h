// Candidate moves: the empty cells that draw attention (see Position::marked_rows).
// gather_candidates scans the bounding box (x, then y, ascending); local_candidate_bits
// gives those among the cells on the eight rays from one cell, one to four steps out, for
// the threat search's classification of the cells around its last moves.
// Both read the live position on the thinking thread and change nothing.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "position/board.h"

namespace orin {

MoveList gather_candidates();
// gather_candidates after set_cell_unmarked placed a stone of `side` on `move`: the cells
// marked, with those the stone would have marked, empty and in the box. The search gathers
// them inside gather_five_free_ordered; this is the plain form the tests hold that against.
MoveList gather_candidates_after(Point move, int side);

// Row x's candidates, bit y for column y: its cells marked, or among `extra_marks`, without
// a stone.
inline RowMask candidate_row(int x, RowMask extra_marks = 0) {
  return (position.marked_rows[x] | extra_marks) & ~position.stone_rows[x];
}

// The box's columns as a row mask (bit y for column y), none when the box is empty; the
// gathers take each row's candidates within these.
inline RowMask box_columns() {
  const int min_y = position.min_y;
  const int max_y = position.max_y;
  if (min_y > max_y) return 0;
  return (~RowMask{0} >> (31 - max_y)) & (~RowMask{0} << min_y);
}

// The cells around one cell that the threat search classifies: the eight rays from it, one
// to four steps, in the order of kRays and of the steps along each. Bit 4 * r + t - 1 of a
// set of local cells stands for the cell t steps out along ray r, so that walking a set
// from its lowest bit up visits the cells in that order.
constexpr int kLocalCells = 32;

struct LocalOffsets {
  Point cell[kLocalCells];
  // The same offsets as distances between cell indices (see cell_index).
  int index[kLocalCells];
};

constexpr LocalOffsets local_offsets() {
  LocalOffsets offsets{};
  for (int r = 0; r < 8; ++r)
    for (int t = 1; t <= 4; ++t) {
      const int bit = 4 * r + t - 1;
      offsets.cell[bit] = {t * kRays[r].x, t * kRays[r].y};
      offsets.index[bit] = cell_index(t * kRays[r].x, t * kRays[r].y);
    }
  return offsets;
}

inline constexpr LocalOffsets kLocalOffsets = local_offsets();

// The local cell of `from` that `bit` stands for.
inline Point local_cell(Point from, int bit) {
  return {from.x + kLocalOffsets.cell[bit].x, from.y + kLocalOffsets.cell[bit].y};
}

namespace detail {

// Four bits of `v` spaced `spacing` apart, at 0, spacing, 2 * spacing and 3 * spacing (every
// other bit clear), brought together as bits 0..3 in that order. The product adds four
// copies of v, shifted so that bit spacing * i of copy i lands on bit 3 * spacing + i. Bit
// spacing * i of copy j lands on 3 * spacing + i + (spacing - 1) * (i - j), which for j other
// than i lies outside the four bits read, and no two of the sixteen landing places
// coincide, so no sum carries into them.
template <int spacing>
constexpr std::uint64_t gather_four(std::uint64_t v) {
  static_assert(spacing >= 4 && 6 * spacing + 3 < 64);
  constexpr int top = 3 * spacing;
  constexpr std::uint64_t multiplier =
      std::uint64_t{1} << top | std::uint64_t{1} << (top + 1 - spacing) |
      std::uint64_t{1} << (top + 2 - 2 * spacing) | std::uint64_t{1} << (top + 3 - 3 * spacing);
  return ((v * multiplier) >> top) & 0xfu;
}

// The bits gather_four reads: 0, spacing, 2 * spacing, 3 * spacing.
template <int spacing>
constexpr std::uint64_t kEveryNth =
    std::uint64_t{1} | std::uint64_t{1} << spacing | std::uint64_t{1} << (2 * spacing) |
    std::uint64_t{1} << (3 * spacing);

// [n]: the four bits of n in reverse order.
inline constexpr std::uint8_t kReversedNibble[16] = {0, 8, 4, 12, 2, 10, 6, 14,
                                                     1, 9, 5, 13, 3, 11, 7, 15};

// The set of local cells from the neighbourhood rows: bit s + 4 of near[t] is the cell at
// (x + t - 4, y + s). The four rows past the centre's, one after the other nine bits apart,
// hold the rays that step up in x, and the four before it, nearest first, those that step
// down: along each such ray, step t lies in the t-th of the four rows, at a column offset
// of 0, +t or -t, so that its four steps lie 9, 10 or 8 bits apart.
inline std::uint32_t local_bits(const std::uint32_t (&near)[9]) {
  const std::uint64_t after = std::uint64_t{near[5]} | std::uint64_t{near[6]} << 9 |
                              std::uint64_t{near[7]} << 18 | std::uint64_t{near[8]} << 27;
  const std::uint64_t before = std::uint64_t{near[3]} | std::uint64_t{near[2]} << 9 |
                               std::uint64_t{near[1]} << 18 | std::uint64_t{near[0]} << 27;
  // In the order of kRays: (0, 1), (1, 1), (1, 0), (1, -1), (0, -1), (-1, -1), (-1, 0), (-1, 1).
  const std::uint64_t rays[8] = {
      (near[4] >> 5) & 0xfu,
      gather_four<10>((after >> 5) & kEveryNth<10>),
      gather_four<9>((after >> 4) & kEveryNth<9>),
      gather_four<8>((after >> 3) & kEveryNth<8>),
      kReversedNibble[near[4] & 0xfu],
      gather_four<8>((before >> 3) & kEveryNth<8>),
      gather_four<9>((before >> 4) & kEveryNth<9>),
      gather_four<10>((before >> 5) & kEveryNth<10>),
  };
  std::uint64_t bits = 0;
  for (int r = 0; r < 8; ++r) bits |= rays[r] << (4 * r);
  return static_cast<std::uint32_t>(bits);
}

}  // namespace detail

// The local cells of (x, y) that are candidates (the empty cells that draw attention), as a
// set: the same cells, in the same order, as a walk along the rays that passes over stones
// and cold cells and stops at the edges. Read from the row masks nine rows at a time rather
// than cell by cell: each row from x - 4 to x + 4 is cut to the nine columns y - 4 .. y + 4,
// from which the rays' bits are gathered four at a time. A row off the board holds no
// candidate (its mask may hold leftovers of a larger board). A row on the board has no mark
// past the height: loading clears its mask whole, and stones mark only cells on the board.
inline std::uint32_t local_candidate_bits(int x, int y) {
  // Column y + s lands on bit s + 4; the shift up by four keeps columns left of 0 empty.
  auto cut = [y](RowMask candidates) {
    return static_cast<std::uint32_t>((std::uint64_t{candidates} << 4) >> y) & 0x1ffu;
  };
  std::uint32_t near[9];
  if (x >= 4 && x + 4 < position.width) {
    for (int t = 0; t < 9; ++t) near[t] = cut(candidate_row(x + t - 4));
  } else {
    for (int t = 0; t < 9; ++t) {
      const int cx = x + t - 4;
      const bool on = static_cast<unsigned>(cx) < static_cast<unsigned>(position.width);
      const int row = on ? cx : 0;  // a row on the board is read either way, without a branch
      near[t] = cut(on ? candidate_row(row) : RowMask{0});
    }
  }
  return detail::local_bits(near);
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
