// The main search: negamax with principal-variation re-search over ordered candidates,
// scored at depth 0 by the window total, with the best-move memory, a random draw among
// equal best moves, and the loseset at the root. Its state is shared with the turn
// driver and owned by the thinking thread. Every return leaves the position as found.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace orin {

struct SearchState {
  int iteration_depth = 0;     // depth of the root call of the running iteration
  Point best_root_move{0, 0};  // the root's choice
  std::int64_t node_count = 0;  // calls that passed the time checks this iteration
  bool stop_search = false;    // once set, every call returns 0 at once
  std::int64_t search_start = 0;
  int search_time = 20000;  // budget of the deepening, ms
  int extend = 0;           // reported, never raised
};

extern SearchState search_state;

// No iteration starts once this many ms of the deepening have passed: a third of its budget.
// An iteration's best moves are read only by the next one, so the search makes no record
// past it either: none could ever be read.
inline std::int64_t last_iteration_start(const SearchState& state) {
  return state.search_time / 3;
}

int pvs_search(int depth, int side, int root_side, int alpha, int beta);

}  // namespace orin
