// The turn driver: turns the manager's board into the engine's move. Loads the position,
// answers forced situations at once, runs the combo pre-search, then deepens pvs_search
// two plies at a time under the search budget. The board holds on return what it held on
// entry. Runs on the thinking thread.
#pragma once

#include "common/types.h"

namespace orin {

// The budgets of the next turn, in ms: search_time bounds the deepening, combo_time the
// pre-search.
void set_turn_budgets(int search_time, int combo_time);

SearchResult run_turn(int side, Board& board);

}  // namespace orin
