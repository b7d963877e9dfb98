#include "protocol/worker.h"

#include <algorithm>

#include "protocol/command_loop.h"
#include "search/memory_limit.h"
#include "search/turn.h"

namespace orin {

Event start_event(Event::Reset::kAuto, false);
Event idle_event(Event::Reset::kManual, true);

namespace {

// The budgets of the turn asked for, from the settings as they stood then. Written by the
// main thread only while the thinking thread is idle, and read by it after start_event,
// which orders the two.
TurnBudgets next_turn = {};

}  // namespace

TurnBudgets turn_budgets(int timeout_turn, int time_left) {
  TurnBudgets budgets;
  budgets.time_limit = std::min(timeout_turn, time_left / 10);
  // Divide first: the two budgets always add up to the limit exactly.
  budgets.search_time = 2 * (budgets.time_limit / 3);
  budgets.combo_time = budgets.time_limit - budgets.search_time;
  return budgets;
}

TurnBudgets budgets_from_settings() {
  TurnBudgets budgets = turn_budgets(protocol.timeout_turn, protocol.time_left);
  budgets.max_memory = protocol.max_memory;
  return budgets;
}

void start_worker() {
  // Both events exist before the thread runs; it waits for start_event first, which no
  // command can raise before this returns.
  start_thread(worker_loop);
}

void worker_loop() {
  for (;;) {
    start_event.wait();
    play_turn(next_turn);
    idle_event.set();
  }
}

void play_turn(const TurnBudgets& budgets) {
  send_line("MESSAGE time limit %d", budgets.time_limit);
  set_turn_budgets(budgets.search_time, budgets.combo_time);
  set_memory_limit(budgets.max_memory);
  report_move(run_turn(kEngineSide, protocol.manager_board));
}

void wake_worker() {
  idle_event.reset();
  // Taken here rather than when the thread gets to run: an INFO read right behind the
  // TURN would otherwise land in this turn or the next depending on thread scheduling.
  next_turn = budgets_from_settings();
  start_event.set();
}

void wait_idle() { idle_event.wait(); }

void report_move(const SearchResult& result) {
  // The marks are GB2312 pairs, sent as raw bytes: a black star for a win, a black
  // up-pointing triangle for a loss.
  if (result.value == kWin) {
    send_line("MESSAGE \xA1\xEF\xA1\xEF\xA1\xEF");
  } else if (result.value == -kWin) {
    send_line("MESSAGE \xA1\xF8\xA1\xF8\xA1\xF8");
  }
  send_line("MESSAGE [%d,%d] value %d", result.x, result.y, result.value);
  send_line("DEBUG level %d, extend %d, combo %d", result.level, result.extend, result.combo);
  send_line("DEBUG nodes %lld, speed %d k", static_cast<long long>(result.nodes), result.speed);
  send_line("DEBUG combo cache total %d ,combo cache hit %d", result.total, result.hit);

  if (is_valid_pair(result.x, result.y) &&
      protocol.manager_board.cell[result.x][result.y] == 0) {
    protocol.manager_board.cell[result.x][result.y] = kEngineSide;
  } else {
    send_line("ERROR my move [%d,%d]", result.x, result.y);
  }
  // The manager waits for this line whatever happened before it.
  send_line("%d,%d", result.x, result.y);
}

}  // namespace orin
