#include "position/shape_tables.h"

#include <cassert>

#include "position/line_codes.h"

namespace orin {

ShapeTables shape_tables;

namespace {

constexpr int kEmpty = 0;
constexpr int kOwn = 1;
constexpr int kOpponent = 2;
constexpr int kOffBoard = 3;

// Index into c[0..7] of the cell at `offset` (-4..-1, +1..+4) from the centre.
constexpr int field(int offset) { return offset < 0 ? offset + 4 : offset + 3; }

int code_of(const int c[8]) {
  int code = 0;
  for (int i = 0; i < 8; ++i) code = code * 4 + c[i];
  return code;
}

// Marks the three-defence entries of `code` whose far cells (back, forward) pass `keep`.
template <typename Keep>
void set_three_defence(int code, Keep keep) {
  for (int back = 0; back < 4; ++back)
    for (int forward = 0; forward < 4; ++forward)
      if (keep(back, forward))
        shape_tables.three_defence[three_defence_index(code, back, forward)] = 1;
}

}  // namespace

void analyse_code(const int c[8]) {
  const int code = code_of(c);
  auto at = [c](int offset) { return c[field(offset)]; };

  int own[5] = {};
  int opp[5] = {};
  bool on_board[5] = {};
  // The five windows through the centre. Window w (first offset w - 4) holds the centre
  // and the fields c[w] .. c[w + 3]; it lies on the board when its end fields do.
  for (int w = 0; w < 5; ++w) {
    on_board[w] = c[w] != kOffBoard && c[w + 3] != kOffBoard;
    for (int i = w; i < w + 4; ++i) {
      own[w] += c[i] == kOwn;
      opp[w] += c[i] == kOpponent;
    }
  }

  for (int w = 0; w < 5; ++w) {
    if (!on_board[w]) continue;
    if (own[w] == 4 && opp[w] == 0) shape_tables.five[code] = 1;
    if (own[w] == 3 && opp[w] == 0) shape_tables.four[code] = 1;
    if (own[w] == 0 && opp[w] == 4) shape_tables.block_five[code] = 1;
    if (own[w] == 1 && opp[w] == 0) shape_tables.two[code] = 1;
  }

  // Middle windows: first offset s = -3, -2, -1, so the centre lies strictly inside and the
  // cells just outside (B before, A after) are still within the code.
  for (int s = -3; s <= -1; ++s) {
    const int w = s + 4;
    if (!on_board[w]) continue;
    const int f = at(s);
    const int l = at(s + 4);
    const int b = at(s - 1);
    const int a = at(s + 5);
    if (own[w] == 2 && opp[w] == 0) {
      const bool open = (f == kEmpty && l == kEmpty && (b == kEmpty || a == kEmpty)) ||
                        (f == kEmpty && l != kEmpty && a == kEmpty) ||
                        (f != kEmpty && l == kEmpty && b == kEmpty);
      if (open) shape_tables.open_three[code] = 1;
    }
    // The opponent's three becomes an open four through the centre with F..A or B..L free.
    if (own[w] == 0 && opp[w] == 3 &&
        ((f == kEmpty && a == kEmpty) || (l == kEmpty && b == kEmpty)))
      set_three_defence(code, [](int, int) { return true; });
  }

  // Edge windows: their open four may need the cell five steps out, which only the reader
  // can see, hence the entries split by that cell's state.
  if (on_board[0] && own[0] == 0 && opp[0] == 3) {
    if (c[0] == kEmpty && c[4] == kEmpty)
      set_three_defence(code, [](int, int) { return true; });
    else
      set_three_defence(code, [](int back, int) { return back == kEmpty; });
  }
  if (on_board[4] && own[4] == 0 && opp[4] == 3) {
    if (c[7] == kEmpty && c[3] == kEmpty)
      set_three_defence(code, [](int, int) { return true; });
    else
      set_three_defence(code, [](int, int forward) { return forward == kEmpty; });
  }
}

void build_shape_tables() {
  int c[8];
  for (c[7] = 0; c[7] < 4; ++c[7])
    for (c[6] = 0; c[6] < 4; ++c[6])
      for (c[5] = 0; c[5] < 4; ++c[5])
        for (c[4] = 0; c[4] < 4; ++c[4])
          for (c[3] = 0; c[3] < 4; ++c[3])
            for (c[2] = 0; c[2] < 4; ++c[2])
              for (c[1] = 0; c[1] < 4; ++c[1])
                for (c[0] = 0; c[0] < 4; ++c[0]) analyse_code(c);
  for (int side1_code = 0; side1_code < kLineCodes; ++side1_code) {
    for (int side = 1; side <= 2; ++side) {
      const int code = line_code_seen_by(side, static_cast<LineCode>(side1_code));
      int three_defence = 0;
      for (int i = 0; i < 16; ++i) three_defence |= shape_tables.three_defence[code * 16 + i];
      const int flags =
          (shape_tables.five[code] ? kShapeFive : 0) | (shape_tables.four[code] ? kShapeFour : 0) |
          (shape_tables.block_five[code] ? kShapeBlockFive : 0) |
          (shape_tables.open_three[code] ? kShapeOpenThree : 0) |
          (shape_tables.two[code] ? kShapeTwo : 0) | (three_defence ? kShapeThreeDefence : 0);
      shape_tables.flags[side - 1][side1_code] = static_cast<std::uint8_t>(flags);
      shape_tables.order_entry[side - 1][side1_code] = static_cast<std::uint8_t>(
          order_key_of_flags(flags) | ((flags & kOrderAlarmFlags) != 0 ? kOrderAlarmBit : 0));
    }
  }
  assert(count_shape_tables() == kExpectedShapeTableCounts);
}

ShapeTableCounts count_shape_tables() {
  ShapeTableCounts counts = {};
  for (int code = 0; code < kLineCodes; ++code) {
    counts.five += shape_tables.five[code];
    counts.four += shape_tables.four[code];
    counts.block_five += shape_tables.block_five[code];
    counts.open_three += shape_tables.open_three[code];
    counts.two += shape_tables.two[code];
    int entries = 0;
    for (int i = 0; i < 16; ++i) entries += shape_tables.three_defence[code * 16 + i];
    counts.three_defence_codes += entries > 0;
    counts.three_defence_entries += entries;
  }
  return counts;
}

}  // namespace orin
