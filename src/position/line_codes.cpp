#include "position/line_codes.h"

#include <cstddef>

namespace orin {

LineCode side1_line_code[kMaxBoard][kMaxBoard][4];

namespace {

static_assert(line_code_field_shift(-4) == 14 && line_code_field_shift(-1) == 8);
static_assert(line_code_field_shift(1) == 6 && line_code_field_shift(4) == 0);

// Cell coordinates as wide as a pointer, so that the addresses of neighbouring codes
// differ from the centre's by constants.
using Index = std::ptrdiff_t;

// How a field is rewritten, for the two changes a search makes. A stone of side 1 or 2
// arriving on an empty cell, whose field is 0, only sets bits, and a lift only clears
// them, so each code takes a single OR or AND with a constant instead of a masked merge.
enum PatchMode { kLift, kPlaceSide1, kPlaceSide2 };

// Rewrites the field that the changed cell (x, y) has in the code of its neighbour at
// offset k along direction d; that neighbour sees the cell at offset -k.
template <PatchMode mode, int d, int k>
inline void patch(Index x, Index y) {
  constexpr int shift = line_code_field_shift(-k);
  LineCode& code = side1_line_code[x + k * kDirections[d].x][y + k * kDirections[d].y][d];
  if constexpr (mode == kLift)
    code &= static_cast<LineCode>(~(3u << shift));
  else  // side 1 sees its own stone as 1 and side 2's as 2
    code |= static_cast<LineCode>((mode == kPlaceSide1 ? 1u : 2u) << shift);
}

// All eight neighbours along d, for a cell at least four steps from every edge.
template <PatchMode mode, int d>
inline void patch_all(Index x, Index y) {
  patch<mode, d, -4>(x, y);
  patch<mode, d, -3>(x, y);
  patch<mode, d, -2>(x, y);
  patch<mode, d, -1>(x, y);
  patch<mode, d, 1>(x, y);
  patch<mode, d, 2>(x, y);
  patch<mode, d, 3>(x, y);
  patch<mode, d, 4>(x, y);
}

// Only the neighbours along d that are on the board.
template <PatchMode mode, int d>
inline void patch_on_board(Index x, Index y) {
  const LineReach reach = line_reach<d>(x, y);
  switch (reach.lo) {
    case -4: patch<mode, d, -4>(x, y); [[fallthrough]];
    case -3: patch<mode, d, -3>(x, y); [[fallthrough]];
    case -2: patch<mode, d, -2>(x, y); [[fallthrough]];
    case -1: patch<mode, d, -1>(x, y); [[fallthrough]];
    default: break;
  }
  switch (reach.hi) {
    case 4: patch<mode, d, 4>(x, y); [[fallthrough]];
    case 3: patch<mode, d, 3>(x, y); [[fallthrough]];
    case 2: patch<mode, d, 2>(x, y); [[fallthrough]];
    case 1: patch<mode, d, 1>(x, y); [[fallthrough]];
    default: break;
  }
}

template <PatchMode mode>
inline void patch_lines(int x, int y) {
  if (clear_of_edges(x, y, 4)) {
    patch_all<mode, 0>(x, y);
    patch_all<mode, 1>(x, y);
    patch_all<mode, 2>(x, y);
    patch_all<mode, 3>(x, y);
  } else {
    patch_on_board<mode, 0>(x, y);
    patch_on_board<mode, 1>(x, y);
    patch_on_board<mode, 2>(x, y);
    patch_on_board<mode, 3>(x, y);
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

void compute_line_code(int x, int y, int d) {
  side1_line_code[x][y][d] = line_code_from_board(x, y, d, 1);
}

void place_in_line_codes(int x, int y, int stone) {
  if (stone == 1)
    patch_lines<kPlaceSide1>(x, y);
  else
    patch_lines<kPlaceSide2>(x, y);
}

void lift_from_line_codes(int x, int y) { patch_lines<kLift>(x, y); }

}  // namespace orin
