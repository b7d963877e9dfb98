// The turn driver: turns the manager's board into the engine's move. Loads the position,
// answers forced situations at once, runs the combo pre-search, then deepens pvs_search
// two plies at a time under the search budget. The board holds on return what it held on
// entry, and the answer is an empty cell whenever the board has one. Runs on the thinking
// thread.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace orin {

constexpr int kMaxSearchDepth = 20;

// The budgets of the next turn, in ms: search_time bounds the deepening, combo_time the
// pre-search.
void set_turn_budgets(int search_time, int combo_time);

SearchResult run_turn(int side, Board& board);

// Test and benchmark seams; the protocol never reaches them.
struct IterationReport {
  int depth;
  int value;
  Point move;
  std::int64_t nodes;
  std::int64_t iteration_start;  // now_ms when the iteration began
};
using IterationObserver = void (*)(const IterationReport&);
// Called after every completed iteration, before the driver decides whether to go deeper,
// so a test clock may be moved from inside it. nullptr removes the observer.
void set_iteration_observer_for_test(IterationObserver observer);
// Caps the deepening at `depth` (an even number from 2); kMaxSearchDepth restores it.
void set_max_depth_for_test(int depth);

}  // namespace orin
