// The turn driver: turns the manager's board into the engine's move. Loads the position,
// answers forced situations at once, runs the combo pre-search, then deepens pvs_search
// two plies at a time under the search budget. The board holds on return what it held on
// entry, and the answer is an empty cell whenever the board has one. Runs on the thinking
// thread.
#pragma once

#include <climits>
#include <cstdint>

#include "common/types.h"

namespace orin {

constexpr int kMaxSearchDepth = 20;

// The budgets of the next turns, in ms: combo_time bounds the pre-search and counts from
// `asked_ms`, the clock reading when the turn was asked for, so that the work before it is
// charged to it; kAskedWhenRun takes the moment run_turn begins. search_time bounds the
// deepening, which counts from its own start, but never past the end of both budgets
// counted from `asked_ms`, which a pre-search that overran would otherwise let it pass.
constexpr std::int64_t kAskedWhenRun = INT64_MIN;
void set_turn_budgets(int search_time, int combo_time, std::int64_t asked_ms = kAskedWhenRun);

SearchResult run_turn(int side, Board& board);

// Builds the tables every turn reads, once per process: a few milliseconds, which the first
// turn spends otherwise.
void build_turn_tables();

// One step of the work a turn would otherwise begin with, done ahead while the thinking
// thread is idle, once build_turn_tables has run: the tables sized for the memory limit in
// force, then the combo cache's pages backed, a region a step. No step takes more than a few
// milliseconds, so the caller can give way to a turn between two. False once nothing is
// left to do.
bool prepare_turn_step();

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
