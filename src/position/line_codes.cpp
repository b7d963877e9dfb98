#include "position/line_codes.h"

#include <cstddef>

namespace orin {

LineCode side1_line_code[kMaxBoard][kMaxBoard][4];

namespace {

static_assert(line_code_field_shift(-4) == 14 && line_code_field_shift(-1) == 8);
static_assert(line_code_field_shift(1) == 6 && line_code_field_shift(4) == 0);

// How a field is rewritten, for the two changes a search makes. A stone of side 1 or 2
// arriving on an empty cell, whose field is 0, only sets bits, and a lift only clears
// them, so each code takes a single OR or AND with a constant instead of a masked merge.
enum PatchMode { kLift, kPlaceSide1, kPlaceSide2 };

// Rewrites the field that the changed cell has in the code of its neighbour at offset k
// along direction d; that neighbour sees the cell at offset -k. `centre` points at the
// changed cell's first code.
template <PatchMode mode, int d, int k>
inline void patch(LineCode* centre) {
  constexpr int shift = line_code_field_shift(-k);
  constexpr std::ptrdiff_t step = line_code_index(kDirections[d].x, kDirections[d].y);
  LineCode& code = centre[k * step + d];
  if constexpr (mode == kLift)
    code &= static_cast<LineCode>(~(3u << shift));
  else  // side 1 sees its own stone as 1 and side 2's as 2
    code |= static_cast<LineCode>((mode == kPlaceSide1 ? 1u : 2u) << shift);
}

// All eight neighbours along d, for a cell at least four steps from every edge.
template <PatchMode mode, int d>
inline void patch_all(LineCode* centre) {
  patch<mode, d, -4>(centre);
  patch<mode, d, -3>(centre);
  patch<mode, d, -2>(centre);
  patch<mode, d, -1>(centre);
  patch<mode, d, 1>(centre);
  patch<mode, d, 2>(centre);
  patch<mode, d, 3>(centre);
  patch<mode, d, 4>(centre);
}

// Only the neighbours along d that are on the board.
template <PatchMode mode, int d>
inline void patch_on_board(int x, int y, LineCode* centre) {
  const LineReach reach = line_reach<d>(x, y);
  switch (reach.lo) {
    case -4: patch<mode, d, -4>(centre); [[fallthrough]];
    case -3: patch<mode, d, -3>(centre); [[fallthrough]];
    case -2: patch<mode, d, -2>(centre); [[fallthrough]];
    case -1: patch<mode, d, -1>(centre); [[fallthrough]];
    default: break;
  }
  switch (reach.hi) {
    case 4: patch<mode, d, 4>(centre); [[fallthrough]];
    case 3: patch<mode, d, 3>(centre); [[fallthrough]];
    case 2: patch<mode, d, 2>(centre); [[fallthrough]];
    case 1: patch<mode, d, 1>(centre); [[fallthrough]];
    default: break;
  }
}

template <PatchMode mode>
inline void patch_lines(int x, int y) {
  // All 32 patches address memory from this one register.
  LineCode* const centre = all_line_codes() + line_code_index(x, y);
  if (clear_of_edges(x, y, 4)) {
    patch_all<mode, 0>(centre);
    patch_all<mode, 1>(centre);
    patch_all<mode, 2>(centre);
    patch_all<mode, 3>(centre);
  } else {
    patch_on_board<mode, 0>(x, y, centre);
    patch_on_board<mode, 1>(x, y, centre);
    patch_on_board<mode, 2>(x, y, centre);
    patch_on_board<mode, 3>(x, y, centre);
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
