#include "search/turn.h"

#include <algorithm>

#include "common/clock.h"
#include "diag/trace.h"
#include "movegen/candidates.h"
#include "movegen/ordering.h"
#include "position/board.h"
#include "position/shape_tables.h"
#include "position/window_eval.h"
#include "search/best_move_memory.h"
#include "search/combo_presearch.h"
#include "search/memory_limit.h"
#include "search/pvs.h"
#include "threat/combo_cache.h"

namespace orin {

namespace {

bool shape_tables_built = false;
int turn_search_time = 20000;
std::int64_t turn_asked_ms = kAskedWhenRun;
int max_depth = kMaxSearchDepth;
IterationObserver iteration_observer = nullptr;

void answer(SearchResult& result, Point move) {
  result.x = move.x;
  result.y = move.y;
}

// Thousands of nodes per second over the iteration, 0 when it took no measurable time.
int speed_of(std::int64_t nodes, std::int64_t iteration_start) {
  if (now_ms() - iteration_start <= 0) return 0;
  const double seconds = static_cast<double>(now_ms() - iteration_start) / 1000.0;
  return static_cast<int>(static_cast<double>(nodes) / seconds / 1000.0);
}

void trace_iteration(Board& board, int depth, int value, int speed, std::int64_t iteration_start) {
  const SearchState& state = search_state;
  trace("level %d, extend %d, value %d, speed %d k, time %lld ms\n", depth, state.extend, value,
        speed, static_cast<long long>(now_ms() - iteration_start));
  // A star marks the move found; the cell is emptied again right after the picture.
  int& cell = board.cell[state.best_root_move.x][state.best_root_move.y];
  cell = kWinningLineStone;
  dump_board(board);
  cell = 0;
}

void build_shape_tables_once() {
  if (shape_tables_built) return;
  build_shape_tables();
  shape_tables_built = true;
}

// The deepening's budget when it starts at `search_start`: its own, cut to what is left of
// the turn's two budgets. Only work that overran the pre-search's third can cut it.
int deepening_budget(std::int64_t turn_start, std::int64_t search_start) {
  const std::int64_t left = turn_start + combo_time + turn_search_time - search_start;
  // Nothing left reads as a budget of -1, spent at the first check, whatever the clock.
  return static_cast<int>(
      std::min<std::int64_t>(turn_search_time, std::max<std::int64_t>(left, -1)));
}

}  // namespace

void set_turn_budgets(int search_time, int combo_budget, std::int64_t asked_ms) {
  turn_search_time = search_time;
  search_state.search_time = search_time;
  combo_time = combo_budget;
  turn_asked_ms = asked_ms;
}

void build_turn_tables() {
  build_shape_tables_once();
  build_window_tables();
}

bool prepare_turn_step() {
  apply_memory_limit();
  return combo_cache_back_next_region();
}

void set_iteration_observer_for_test(IterationObserver observer) { iteration_observer = observer; }

void set_max_depth_for_test(int depth) { max_depth = depth; }

SearchResult run_turn(int side, Board& board) {
  SearchState& state = search_state;
  SearchResult result;
  // Everything below counts against the turn, from the moment it was asked for.
  const std::int64_t turn_start = turn_asked_ms == kAskedWhenRun ? now_ms() : turn_asked_ms;

  // A stop left over from the last turn's time-out must not cut this one short.
  state.stop_search = false;

  // The tables take the sizes the memory limit of this turn allows; unless the limit
  // changed since the thread was last idle, they have them already.
  apply_memory_limit();

  // The shape tables are built once per process, before the first search.
  build_shape_tables_once();

  // The position takes the manager's board as its own; the evaluation counts for
  // the side to move.
  load_position(board);
  reset_window_counts(side);

  // The root candidates, cut to the forced moves where there are any.
  MoveList candidates = gather_candidates();
  order_moves(candidates, side);

  // No stone to play next to: the centre.
  if (candidates.count == 0) {
    answer(result, {board.width / 2, board.height / 2});
    return result;
  }
  // One candidate: no choice to make, so no search.
  if (candidates.count == 1) {
    answer(result, candidates[0]);
    return result;
  }

  // The combo pre-search answers forced wins and a lone safe move, and otherwise leaves
  // the loseset filled for the main search.
  const PresearchOutcome presearch = combo_presearch(side, candidates, result, turn_start);
  if (presearch.answered) return result;

  // Iterative deepening, two plies at a time. The search budget counts from here, so the
  // time the pre-search took is not charged to it, unless the turn's work so far overran
  // the pre-search's third; the best-move memory starts empty.
  state.search_start = now_ms();
  state.search_time = deepening_budget(turn_start, state.search_start);
  best_move_memory.reset();
  int last_value = 0;
  bool completed_any = false;

  for (int depth = 2; depth <= max_depth; depth += 2) {
    // A fresh iteration: node count, memory generation and root depth.
    const std::int64_t iteration_start = now_ms();
    state.node_count = 0;
    best_move_memory.begin_iteration();
    state.iteration_depth = depth;
    state.extend = 0;

    const int value = pvs_search(depth, side, side, -kWin, kWin);
    // An iteration cut by the budget is discarded whole.
    if (state.stop_search) {
      if (verbose) trace("time out\n");
      break;
    }
    // Every root move now loses: keep the previous iteration's move, resisting longest.
    if (depth > 2 && loseset.count == candidates.count) {
      result.value = value;
      return result;
    }
    // The result describes the last completed iteration.
    answer(result, state.best_root_move);
    result.speed = speed_of(state.node_count, iteration_start);
    result.nodes = state.node_count;
    last_value = value;
    result.extend = state.extend;
    result.hit = static_cast<int>(combo_cache.hit);
    result.total = static_cast<int>(combo_cache.total);
    result.level = depth;
    completed_any = true;
    if (verbose) trace_iteration(board, depth, value, result.speed, iteration_start);
    if (iteration_observer)
      iteration_observer({depth, value, state.best_root_move, state.node_count, iteration_start});
    // A win needs no deeper look.
    if (value == kWin) break;
    // No new iteration once a third of the budget is gone: the next one would likely
    // not finish. The loop runs once more and that search returns at once.
    if (now_ms() - state.search_start > last_iteration_start(state)) state.stop_search = true;
  }

  // The first iteration was cut: no search result exists, so play the first ordered
  // candidate, which is an empty cell and the ordering's strongest guess.
  if (!completed_any) answer(result, candidates[0]);

  // When the pre-search found that every move loses, say so whatever the search found.
  result.value = presearch.all_lose ? -kWin : last_value;
  return result;
}

}  // namespace orin
