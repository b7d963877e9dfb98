#include "position/line_codes.h"

namespace orin {

LineCode line_code[3][kMaxBoard][kMaxBoard][4];

namespace {

// Where the field of a cell at offset `k` from the centre sits in the centre's code.
constexpr int field_shift(int k) { return k < 0 ? 2 * (-k - 1) + 8 : 2 * (4 - k); }

static_assert(field_shift(-4) == 14 && field_shift(-1) == 8);
static_assert(field_shift(1) == 6 && field_shift(4) == 0);

// Writes the field of the changed centre cell into the codes of its neighbours along
// direction d. A neighbour at offset k sees the centre at offset -k.
template <int d>
inline void refresh_direction(int x, int y, unsigned field1, unsigned field2) {
  constexpr int dx = kDirections[d].x;
  constexpr int dy = kDirections[d].y;
  const LineReach reach = line_reach<d>(x, y);
  auto patch = [&](int k) {
    const int shift = field_shift(-k);
    const unsigned keep = 0xFFFFu ^ (3u << shift);
    LineCode& code1 = line_code[1][x + k * dx][y + k * dy][d];
    LineCode& code2 = line_code[2][x + k * dx][y + k * dy][d];
    code1 = static_cast<LineCode>((code1 & keep) | (field1 << shift));
    code2 = static_cast<LineCode>((code2 & keep) | (field2 << shift));
  };
  for (int k = reach.lo; k < 0; ++k) patch(k);
  for (int k = 1; k <= reach.hi; ++k) patch(k);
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
  refresh_direction<0>(x, y, field1, field2);
  refresh_direction<1>(x, y, field1, field2);
  refresh_direction<2>(x, y, field1, field2);
  refresh_direction<3>(x, y, field1, field2);
}

}  // namespace orin
