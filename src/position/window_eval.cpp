#include "position/window_eval.h"

#include <cstddef>
#include <cstring>

#include "position/board.h"
#include "position/line_codes.h"
#include "position/shape_tables.h"

namespace orin {

std::uint8_t window_lines[4][kWindowLines][kWindowLineLength];
int window_total = 0;
int four_windows[3] = {};

namespace {

constexpr int stones_score(int count) {
  switch (count) {
    case 1: return 10;
    case 2: return 50;
    case 3: return 100;
    case 4: return 200;
    default: return 0;  // an empty window, or a five, which the search scores elsewhere
  }
}

constexpr int score_for_side_1(int count1, int count2) {
  const int s1 = count2 == 0 ? stones_score(count1) : 0;
  const int s2 = count1 == 0 ? stones_score(count2) : 0;
  return s1 - s2;
}

// A window whose packed stones are one of these holds four stones of side 1, or of side 2,
// none of the other side's and no winning-line stone.
constexpr int kFourOf1 = 4;
constexpr int kFourOf2 = 4 * kWindowSide2;

// A change table entry packs three numbers of one window: the change of its score for
// side 1, times kScoreUnit, and how many four windows of side 1 (times kFourUnit) and of
// side 2 it adds or removes (-1, 0 or 1). Over the 20 windows of one change each count
// moves by at most 20, so after adding kBias both fields lie in 0 .. 63 and the score
// change in the bits above: shifts and masks take the sum apart exactly, also when any of
// the three is negative.
constexpr int kFourUnit = 64;
constexpr int kScoreUnit = 64 * 64;
constexpr int kBias = 32 * kFourUnit + 32;
constexpr int score_change_of(int sum) { return (sum + kBias) >> 12; }
constexpr int fours_of_1_change(int sum) { return (((sum + kBias) >> 6) & 63) - 32; }
constexpr int fours_of_2_change(int sum) { return ((sum + kBias) & 63) - 32; }
static_assert(kScoreUnit == 1 << 12);
static_assert(score_change_of(-3 * kScoreUnit - 20 * kFourUnit + 20) == -3);
static_assert(fours_of_1_change(-3 * kScoreUnit - 20 * kFourUnit + 20) == -20);
static_assert(fours_of_2_change(-3 * kScoreUnit - 20 * kFourUnit + 20) == 20);
static_assert(score_change_of(5 * kScoreUnit + 20 * kFourUnit - 20) == 5);
static_assert(fours_of_1_change(5 * kScoreUnit + 20 * kFourUnit - 20) == 20);
static_assert(fours_of_2_change(5 * kScoreUnit + 20 * kFourUnit - 20) == -20);

// How a window's score for side 1, and the four windows, move when one stone of `stone`
// comes (+1) or goes (-1), by the window's packed stones before the change; a window holds
// at most five stones. A winning-line stone counts for nobody, so a blocked window scores
// as its stones of sides 1 and 2 do, but it is never a four window.
struct ChangeTable {
  int change[2 * kWindowBlocked];
  constexpr ChangeTable(int stone, int delta) : change() {
    for (int c1 = 0; c1 < 6; ++c1) {
      for (int c2 = 0; c2 < 6; ++c2) {
        const int n1 = stone == 1 ? c1 + delta : c1;
        const int n2 = stone == 2 ? c2 + delta : c2;
        if (n1 < 0 || n1 > 5 || n2 < 0 || n2 > 5) continue;
        const int before = c1 + kWindowSide2 * c2;
        const int after = n1 + kWindowSide2 * n2;
        const int score = (score_for_side_1(n1, n2) - score_for_side_1(c1, c2)) * kScoreUnit;
        const int fours1 = (after == kFourOf1) - (before == kFourOf1);
        const int fours2 = (after == kFourOf2) - (before == kFourOf2);
        change[before] = score + fours1 * kFourUnit + fours2;
        change[kWindowBlocked + before] = score;
      }
    }
  }
};

template <int stone, int delta>
constexpr ChangeTable kChange(stone, delta);

// The five windows through (x, y) along d, when they all exist: one word of eight counts
// from the window ending at (x, y) on. The three counts past the fifth are read and written
// back unchanged.
template <int stone, int delta, int d>
inline int change_all(int x, int y) {
  std::uint8_t* const counts = &window_lines[d][window_line(x, y, d)][window_pos(x, y, d)];
  std::uint64_t word;
  std::memcpy(&word, counts, sizeof word);
  const int* const change = kChange<stone, delta>.change;
  const int sum = change[word & 0xff] + change[(word >> 8) & 0xff] +
                  change[(word >> 16) & 0xff] + change[(word >> 24) & 0xff] +
                  change[(word >> 32) & 0xff];
  // One stone in each of the five counts. No count goes below 0 or past 5 stones of a side,
  // so no byte carries or borrows into the next.
  constexpr std::uint64_t kFiveCounts = 0x0000000101010101u;
  constexpr std::uint64_t kStep = kFiveCounts * (stone == 1 ? 1 : kWindowSide2);
  word = delta > 0 ? word + kStep : word - kStep;
  std::memcpy(counts, &word, sizeof word);
  return sum;
}

// Updates the window that ends k steps from (x, y) along d; returns the change of its score
// for side 1.
template <int stone, int delta, int d, int k>
inline int change_window(std::uint8_t* counts) {
  const int change = kChange<stone, delta>.change[counts[k]];
  counts[k] = static_cast<std::uint8_t>(counts[k] + delta * (stone == 1 ? 1 : kWindowSide2));
  return change;
}

// Only the windows along d whose first and last cells are both on the board: the last
// cell k steps on (k <= hi), the first k - 4 steps on (k - 4 >= lo).
template <int stone, int delta, int d>
inline int change_on_board(int x, int y) {
  const LineReach reach = line_reach<d>(x, y);
  std::uint8_t* const counts = &window_lines[d][window_line(x, y, d)][window_pos(x, y, d)];
  int change = 0;
  if (reach.lo <= -4 && reach.hi >= 0) change += change_window<stone, delta, d, 0>(counts);
  if (reach.lo <= -3 && reach.hi >= 1) change += change_window<stone, delta, d, 1>(counts);
  if (reach.lo <= -2 && reach.hi >= 2) change += change_window<stone, delta, d, 2>(counts);
  if (reach.lo <= -1 && reach.hi >= 3) change += change_window<stone, delta, d, 3>(counts);
  if (reach.hi >= 4) change += change_window<stone, delta, d, 4>(counts);
  return change;
}

template <int stone, int delta>
int change_windows(int x, int y) {
  if (clear_of_edges(x, y, 4))
    return change_all<stone, delta, 0>(x, y) + change_all<stone, delta, 1>(x, y) +
           change_all<stone, delta, 2>(x, y) + change_all<stone, delta, 3>(x, y);
  return change_on_board<stone, delta, 0>(x, y) +
         change_on_board<stone, delta, 1>(x, y) +
         change_on_board<stone, delta, 2>(x, y) +
         change_on_board<stone, delta, 3>(x, y);
}

// A score or change for side 1 as `side` sees it: side 2 the opposite, anyone else nothing.
inline int seen_by(int side, int score_for_1) {
  return side == 1 ? score_for_1 : side == 2 ? -score_for_1 : 0;
}

}  // namespace

int window_score(int count1, int count2, int side) {
  return seen_by(side, score_for_side_1(count1, count2));
}

namespace {

// The cell of the window ending at `end` along d that holds no stone of `side`: when the
// window is a four window of the side, its fifth cell, which is empty and so a five point.
// It replaces `best` if it comes first in candidate order.
void take_fifth_cell(int side, Point end, int d, Point& best) {
  const Point step = kDirections[d];
  for (int j = 0; j < 5; ++j) {
    const Point cell = {end.x - j * step.x, end.y - j * step.y};
    if (position.board->cell[cell.x][cell.y] == side) continue;
    if (best == kNoMove || cell.x < best.x || (cell.x == best.x && cell.y < best.y)) best = cell;
    return;
  }
}

// The cell at position `pos` of line `line` along d (see window_line).
Point cell_on_line(int d, int line, int pos) {
  switch (d) {
    case 0: return {line, pos};
    case 1: return {pos, pos - (line - (kMaxBoard - 1))};
    case 2: return {pos, line};
    default: return {pos, line - pos};
  }
}

// The positions of line `line` along d whose cells lie in the box, as [first, last]; empty
// when first > last.
struct PosRange {
  int first, last;
};
PosRange box_positions(int d, int line) {
  const Position& p = position;
  auto max = [](int a, int b) { return a > b ? a : b; };
  auto min = [](int a, int b) { return a < b ? a : b; };
  switch (d) {
    case 0: return {p.min_y, p.max_y};
    case 1: {
      const int x_minus_y = line - (kMaxBoard - 1);
      return {max(p.min_x, p.min_y + x_minus_y), min(p.max_x, p.max_y + x_minus_y)};
    }
    case 2: return {p.min_x, p.max_x};
    default: return {max(p.min_x, line - p.max_y), min(p.max_x, line - p.min_y)};
  }
}

// Whether `t` may have a zero byte, for the XOR of a word of counts with a count repeated
// in every byte: the borrow test never misses a zero byte, though it may flag a byte just
// above one too, so a word it passes must still be read byte by byte.
constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
inline bool may_have_zero_byte(std::uint64_t t) {
  return ((t - kEveryByte) & ~t & (kEveryByte << 7)) != 0;
}

// A four window's cells all lie in the box, which holds every stone and the two cells
// beyond it, so the windows that end in the box are all there are to read: along each
// direction, the lines through the box, each from its first position in the box to its
// last. They are read eight counts at a time, and a word's bytes only when it may hold a
// four. A word may take in counts beyond the box or the board, which hold no four (a window
// off the board and the padding hold 0).
Point first_five_point_in_box(int side, int four) {
  const std::uint64_t pattern = kEveryByte * static_cast<std::uint64_t>(four);
  const Position& p = position;
  Point best = kNoMove;
  for (int d = 0; d < 4; ++d) {
    const int first_line = window_line(p.min_x, d == 1 ? p.max_y : p.min_y, d);
    const int last_line = window_line(p.max_x, d == 1 ? p.min_y : p.max_y, d);
    for (int line = first_line; line <= last_line; ++line) {
      const PosRange range = box_positions(d, line);
      for (int pos = range.first; pos <= range.last; pos += 8) {
        const std::uint8_t* bytes = &window_lines[d][line][pos];
        std::uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        if (!may_have_zero_byte(word ^ pattern)) continue;
        for (int b = 0; b < 8; ++b) {
          if (bytes[b] != four) continue;
          take_fifth_cell(side, cell_on_line(d, line, pos + b), d, best);
        }
      }
    }
  }
  return best;
}

// Every window through (x, y) that lies on the board, a winning-line stone's cell, is
// marked blocked.
void mark_blocked_windows(int x, int y) {
  for (int d = 0; d < 4; ++d) {
    const Point step = kDirections[d];
    for (int k = 0; k <= 4; ++k) {
      const Point first = {x + (k - 4) * step.x, y + (k - 4) * step.y};
      const Point last = {x + k * step.x, y + k * step.y};
      if (on_board(first.x, first.y) && on_board(last.x, last.y))
        window_stones(last.x, last.y, d) |= kWindowBlocked;
    }
  }
}

}  // namespace

Point first_five_point(int side, Point near) {
  const int four = side == 1 ? kFourOf1 : kFourOf2;
  if (!(near == kNoMove)) {
    // The windows through `near`: when they hold every four window of the side, the
    // first five point is among their fifth cells. Along each line they are the five counts
    // from near's own on, read as one word: a count whose window does not exist, or ends
    // past the board, holds 0. Only a word that may hold a four is read count by count.
    constexpr std::uint64_t kPastFifth = 0xFFFFFF0000000000u;
    const std::uint64_t pattern = kEveryByte * static_cast<std::uint64_t>(four);
    Point best = kNoMove;
    int found = 0;
    for (int d = 0; d < 4; ++d) {
      const std::uint8_t* counts =
          &window_lines[d][window_line(near.x, near.y, d)][window_pos(near.x, near.y, d)];
      std::uint64_t word;
      std::memcpy(&word, counts, sizeof word);
      // The three counts past the fifth are not the windows through `near`.
      if (!may_have_zero_byte((word ^ pattern) | kPastFifth)) continue;
      const Point step = kDirections[d];
      for (int k = 0; k <= 4; ++k) {
        if (counts[k] != four) continue;
        ++found;
        take_fifth_cell(side, {near.x + k * step.x, near.y + k * step.y}, d, best);
      }
    }
    if (found == four_windows[side]) return best;
  }
  return first_five_point_in_box(side, four);
}

namespace {

// What a stone placed on an empty cell changes in the total along one line, as the side
// placing it sees the total, by the cell's line code as that side sees it: the five windows
// through the cell along the line lie within the code's eight cells and the cell itself. A
// field of 3 (off the board) leaves its windows out, as such windows do not exist; a
// winning-line stone reads as empty in a code, as it counts for nobody in a window. So a
// leaf's total is four lookups instead of twenty window counts. Filled by
// build_window_tables.
std::int16_t placement_gain[kLineCodes];
bool placement_gains_built = false;

void build_placement_gains() {
  for (int code = 0; code < kLineCodes; ++code) {
    int gain = 0;
    for (int first = -4; first <= 0; ++first) {
      int own = 0, other = 0;
      bool on_board = true;
      for (int k = first; k < first + 5; ++k) {
        if (k == 0) continue;
        const int field = (code >> line_code_field_shift(k)) & 3;
        on_board = on_board && field != 3;
        own += field == 1;
        other += field == 2;
      }
      if (on_board) gain += score_for_side_1(own + 1, other) - score_for_side_1(own, other);
    }
    placement_gain[code] = static_cast<std::int16_t>(gain);
  }
  placement_gains_built = true;
}

}  // namespace

void build_window_tables() {
  if (!placement_gains_built) build_placement_gains();
}

void reset_window_counts(int side) {
  build_window_tables();
  window_total = 0;
  four_windows[1] = four_windows[2] = 0;
  const int width = position.width;
  const int height = position.height;
  // The whole array, beyond the board too: the words read take in windows off the board
  // and the padding after each line, which must read as empty.
  std::memset(window_lines, 0, sizeof window_lines);
  const Board& board = *position.board;
  // Blocked windows first, so that the stones added next never count one as a four window.
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (board.cell[x][y] == kWinningLineStone) mark_blocked_windows(x, y);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (board.cell[x][y] != 0) apply_window_change(x, y, board.cell[x][y], 0, side);
}

void apply_window_change(int x, int y, int placed, int lifted, int side) {
  // Only one stone of side 1 or 2 changes a count; anything else leaves every window as is.
  int stone;
  int delta;
  if (lifted == 0) {
    stone = placed;
    delta = 1;
  } else if (placed == 0) {
    stone = lifted;
    delta = -1;
  } else {
    return;
  }
  int sum;
  if (stone == 1)
    sum = delta > 0 ? change_windows<1, 1>(x, y) : change_windows<1, -1>(x, y);
  else if (stone == 2)
    sum = delta > 0 ? change_windows<2, 1>(x, y) : change_windows<2, -1>(x, y);
  else
    return;
  window_total += seen_by(side, score_change_of(sum));
  four_windows[1] += fours_of_1_change(sum);
  four_windows[2] += fours_of_2_change(sum);
}

int window_total_after(int x, int y, int stone, int side) {
  if (stone != 1 && stone != 2) return window_total;
  std::uint64_t codes;
  std::memcpy(&codes, side1_line_code[x][y], sizeof codes);
  if (stone == 2) codes = swap_sides_of_fields(codes);
  const int gain = placement_gain[codes & 0xffff] + placement_gain[(codes >> 16) & 0xffff] +
                   placement_gain[(codes >> 32) & 0xffff] + placement_gain[codes >> 48];
  return window_total + seen_by(side, stone == 1 ? gain : -gain);
}

}  // namespace orin
