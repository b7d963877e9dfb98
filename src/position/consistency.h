// A from-scratch audit of the incremental position state: hash, the row masks of marked
// cells and stones, every line code, every window count, the window total (for
// `perspective`) and the four windows of each side. Slow by design, so the engine never
// calls it: the tests do, in the seeded place-and-lift stress test and after every search
// they run, to check that the search put the position back exactly.
#pragma once

namespace orin {

bool position_is_consistent(int perspective);

// Whether the empty cell (x, y) draws attention, worked out from the board alone: the rule
// the incremental marks keep (see Position::marked_rows).
bool draws_attention(int x, int y);

// The window total for `perspective` counted from the board alone, window by window, with
// none of the incremental tables.
int window_total_from_board(int perspective);

}  // namespace orin
