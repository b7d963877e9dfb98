// Window evaluation: for every five-cell window of the board (named by its last cell and
// direction) the stones of each side in it, and `window_total`, the sum of window scores
// for the perspective side of the last reset. Owned by the thinking thread. Invariant:
// the counts always match the stones of sides 1 and 2 on the board, and while every
// change uses the reset's perspective the total equals the sum from scratch.
#pragma once

#include "common/types.h"

namespace orin {

extern int window_count[3][kMaxBoard][kMaxBoard][4];  // [side][x][y][d]
extern int window_total;

int window_score(int count1, int count2, int side);
void reset_window_counts(int side);
// Called just before the matching set_cell: (x, y, s, 0, p) to place a stone of side s,
// (x, y, 0, s, p) to lift it, p the perspective side.
void apply_window_change(int x, int y, int placed, int lifted, int side);
// The total that placing a stone of `stone` on the empty cell (x, y) would give, for the
// perspective `side`, with nothing changed: all a leaf below that move reads, so a node
// whose children are leaves need not place and lift them.
int window_total_after(int x, int y, int stone, int side);

}  // namespace orin
