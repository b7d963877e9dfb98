// Window evaluation: for every five-cell window of the board (named by its last cell and
// direction) the stones of each side in it, and `window_total`, the sum of window scores
// for the perspective side of the last reset. Owned by the thinking thread. Invariant:
// the counts match the stones of sides 1 and 2 on the board (except inside the threat
// search, which never reads them and takes back every stone it places without them), and
// while every change uses the reset's perspective the total equals the sum from scratch.
// The counts of four windows are kept with the window counts and lag with them in the same
// way.
#pragma once

#include <cstdint>
#include <cstring>

#include "common/types.h"

namespace orin {

// The stones of both sides in every window, packed as count1 + kWindowSide2 * count2 (each
// 0..5), plus kWindowBlocked when a winning-line stone lies in it, so that one byte read
// tells how the window's score moves and whether it can ever hold five. A window is named
// by its last cell and direction. The windows along each direction are kept line by line,
// so that the five windows through a cell along d, which end on that cell and the four
// after it, lie side by side and one 8-byte word reads or changes them all:
// window_lines[d][window_line(x, y, d)][window_pos(x, y, d)]. A window that does not exist
// holds 0, whether it ends on the board or past its width or height, and so does the
// padding after each line: the reset clears the whole array and no change reaches them.
constexpr int kWindowSide2 = 8;
// Winning-line stones come only with the board of a turn, and the search never places or
// lifts one, so the mark is set by the reset and stays until the next.
constexpr int kWindowBlocked = 64;
constexpr int kWindowLines = 2 * kMaxBoard - 1;
// Room for a word read at the line's last cell.
constexpr int kWindowLineLength = 32;
static_assert(kWindowLineLength >= kMaxBoard + 7);
extern std::uint8_t window_lines[4][kWindowLines][kWindowLineLength];

// Lines along y are numbered by x, lines along x by y and diagonals by x - y (shifted to
// start at 0) or x + y; the position along a line is y for lines along y and x otherwise,
// so that it grows by one a step along d.
constexpr int window_line(int x, int y, int d) {
  return d == 0 ? x : d == 1 ? x - y + kMaxBoard - 1 : d == 2 ? y : x + y;
}
constexpr int window_pos(int x, int y, int d) { return d == 0 ? y : x; }

inline std::uint8_t& window_stones(int x, int y, int d) {
  return window_lines[d][window_line(x, y, d)][window_pos(x, y, d)];
}
extern int window_total;

// The number of stones of `side` (1 or 2) in the window that ends at (x, y) along d.
inline int window_count(int side, int x, int y, int d) {
  const int stones = window_stones(x, y, d) & (kWindowBlocked - 1);
  return side == 1 ? stones % kWindowSide2 : stones / kWindowSide2;
}

// [side]: the windows on the board holding four stones of that side, none of the other's
// and no winning-line stone. The fifth cell of such a window is empty: a five point of the
// side, a cell where its stone completes five.
extern int four_windows[3];

// The first five point of `side` in candidate order (x, then y), found among the fifth
// cells of its four windows; kNoMove when there is none. Every five point is a candidate,
// a stone of its window being next to it. The windows through `near` are read first: when
// they hold all the side's four windows (as after a move that made a four), nothing else is.
Point first_five_point(int side, Point near = kNoMove);

// Whether `side` has a five point: every four window has one.
inline bool has_five_point(int side) { return four_windows[side] > 0; }

int window_score(int count1, int count2, int side);
void reset_window_counts(int side);
// Builds, once, the table that scores a leaf's moves (a few milliseconds). The first
// reset_window_counts builds it when nothing did before; the engine builds it ahead of its
// first turn instead, so that the turn's time is not spent on it.
void build_window_tables();
// Called just before the matching set_cell: (x, y, s, 0, p) to place a stone of side s,
// (x, y, 0, s, p) to lift it, p the perspective side.
void apply_window_change(int x, int y, int placed, int lifted, int side);
// What placing a stone on (x, y) changes of the window state, as it stood before: along each
// direction the word of eight counts from the window ending at (x, y) on (the five a stone
// there changes and three it leaves alone), the total and the four windows of both sides.
// The search saves it before it places a stone and puts it back instead of lifting the
// stone: once every stone placed after it has been taken back, the state is exactly what the
// place made of it, so putting back what the place found is what the lift would give, a few
// stores in place of the lift's twenty table reads.
struct WindowsBefore {
  std::uint64_t counts[4];
  int total;
  int fours_of_1, fours_of_2;
};
inline WindowsBefore save_windows(int x, int y) {
  WindowsBefore saved;
  for (int d = 0; d < 4; ++d) std::memcpy(&saved.counts[d], &window_stones(x, y, d), 8);
  saved.total = window_total;
  saved.fours_of_1 = four_windows[1];
  saved.fours_of_2 = four_windows[2];
  return saved;
}
// Puts back what save_windows(x, y) found, for a stone placed on (x, y) since then with
// apply_window_change and everything placed after it taken back.
inline void restore_windows(int x, int y, const WindowsBefore& saved) {
  for (int d = 0; d < 4; ++d) std::memcpy(&window_stones(x, y, d), &saved.counts[d], 8);
  window_total = saved.total;
  four_windows[1] = saved.fours_of_1;
  four_windows[2] = saved.fours_of_2;
}

// The total that placing a stone of `stone` on the empty cell (x, y) would give, for the
// perspective `side`, with nothing changed: all a leaf below that move reads, so a node
// whose children are leaves need not place and lift them. Worked out from the cell's line
// codes, which must be current.
int window_total_after(int x, int y, int stone, int side);

}  // namespace orin
