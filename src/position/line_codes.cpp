#include "position/line_codes.h"

#include <cstddef>

namespace orin {

LineCode line_code[3][kMaxBoard][kMaxBoard][4];

namespace {

// Where the field of a cell at offset `k` from the centre sits in the centre's code.
constexpr int field_shift(int k) { return k < 0 ? 2 * (-k - 1) + 8 : 2 * (4 - k); }

static_assert(field_shift(-4) == 14 && field_shift(-1) == 8);
static_assert(field_shift(1) == 6 && field_shift(4) == 0);

// Cell coordinates as wide as a pointer, so that the addresses of neighbouring codes
// differ from the centre's by constants.
using Index = std::ptrdiff_t;

// How a field is rewritten: kMerge writes any new value over any old one; the other modes
// serve the two changes a search makes, where the old value is known. A stone of side 1 or
// 2 arriving on an empty cell, whose field is 0 in both sides' codes, only sets bits, and a
// lift (kLift) only clears them, so each code takes a single OR or AND with a constant
// instead of a masked merge.
constexpr int kMerge = -1;
constexpr int kLift = 0;

// Rewrites the field that the changed cell (x, y) has in the code of its neighbour at
// offset k along direction d; that neighbour sees the cell at offset -k. For kMerge,
// `fill1` and `fill2` hold the cell's new field value for each side repeated in all eight
// fields, so masking picks the right bits without a shift; the other modes ignore them.
template <int mode, int d, int k>
inline void patch(Index x, Index y, unsigned fill1, unsigned fill2) {
  constexpr int shift = field_shift(-k);
  constexpr unsigned field = 3u << shift;
  LineCode& code1 = line_code[1][x + k * kDirections[d].x][y + k * kDirections[d].y][d];
  LineCode& code2 = line_code[2][x + k * kDirections[d].x][y + k * kDirections[d].y][d];
  if constexpr (mode == kMerge) {
    code1 = static_cast<LineCode>((code1 & ~field) | (fill1 & field));
    code2 = static_cast<LineCode>((code2 & ~field) | (fill2 & field));
  } else if constexpr (mode == kLift) {
    code1 &= static_cast<LineCode>(~field);
    code2 &= static_cast<LineCode>(~field);
  } else {
    code1 |= static_cast<LineCode>((mode == 1 ? 1u : 2u) << shift);
    code2 |= static_cast<LineCode>((mode == 1 ? 2u : 1u) << shift);
  }
}

// All eight neighbours along d, for a cell at least four steps from every edge.
template <int mode, int d>
inline void patch_all(Index x, Index y, unsigned fill1, unsigned fill2) {
  patch<mode, d, -4>(x, y, fill1, fill2);
  patch<mode, d, -3>(x, y, fill1, fill2);
  patch<mode, d, -2>(x, y, fill1, fill2);
  patch<mode, d, -1>(x, y, fill1, fill2);
  patch<mode, d, 1>(x, y, fill1, fill2);
  patch<mode, d, 2>(x, y, fill1, fill2);
  patch<mode, d, 3>(x, y, fill1, fill2);
  patch<mode, d, 4>(x, y, fill1, fill2);
}

// Only the neighbours along d that are on the board.
template <int mode, int d>
inline void patch_on_board(Index x, Index y, unsigned fill1, unsigned fill2) {
  const LineReach reach = line_reach<d>(x, y);
  switch (reach.lo) {
    case -4: patch<mode, d, -4>(x, y, fill1, fill2); [[fallthrough]];
    case -3: patch<mode, d, -3>(x, y, fill1, fill2); [[fallthrough]];
    case -2: patch<mode, d, -2>(x, y, fill1, fill2); [[fallthrough]];
    case -1: patch<mode, d, -1>(x, y, fill1, fill2); [[fallthrough]];
    default: break;
  }
  switch (reach.hi) {
    case 4: patch<mode, d, 4>(x, y, fill1, fill2); [[fallthrough]];
    case 3: patch<mode, d, 3>(x, y, fill1, fill2); [[fallthrough]];
    case 2: patch<mode, d, 2>(x, y, fill1, fill2); [[fallthrough]];
    case 1: patch<mode, d, 1>(x, y, fill1, fill2); [[fallthrough]];
    default: break;
  }
}

template <int mode>
inline void patch_lines(int x, int y, unsigned fill1, unsigned fill2) {
  if (x >= 4 && y >= 4 && x <= position.width - 5 && y <= position.height - 5) {
    patch_all<mode, 0>(x, y, fill1, fill2);
    patch_all<mode, 1>(x, y, fill1, fill2);
    patch_all<mode, 2>(x, y, fill1, fill2);
    patch_all<mode, 3>(x, y, fill1, fill2);
  } else {
    patch_on_board<mode, 0>(x, y, fill1, fill2);
    patch_on_board<mode, 1>(x, y, fill1, fill2);
    patch_on_board<mode, 2>(x, y, fill1, fill2);
    patch_on_board<mode, 3>(x, y, fill1, fill2);
  }
}

}  // namespace

LineCode line_code_from_board(int x, int y, int d, int side) {
  const int dx = kDirections[d].x;
  const int dy = kDirections[d].y;
  unsigned code = 0;
  for (int k = -4; k <= 4; ++k) {
    if (k == 0) continue;
    code = code * 4 + static_cast<unsigned>(cell_state(x + k * dx, y + k * dy, side));
  }
  return static_cast<LineCode>(code);
}

void compute_line_code(int x, int y, int d, int side) {
  line_code[side][x][y][d] = line_code_from_board(x, y, d, side);
}

void refresh_line_codes(int x, int y) {
  const int v = position.board->cell[x][y];
  const unsigned field1 = v == 1 ? 1 : v == 2 ? 2 : 0;
  const unsigned field2 = v == 2 ? 1 : v == 1 ? 2 : 0;
  patch_lines<kMerge>(x, y, field1 * 0x5555u, field2 * 0x5555u);
}

void place_in_line_codes(int x, int y, int stone) {
  if (stone == 1)
    patch_lines<1>(x, y, 0, 0);
  else
    patch_lines<2>(x, y, 0, 0);
}

void lift_from_line_codes(int x, int y) { patch_lines<kLift>(x, y, 0, 0); }

}  // namespace orin
