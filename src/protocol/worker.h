// The thinking thread: waits for a turn, derives the turn's budgets from the time settings,
// runs the turn driver on the manager's board and reports the result, ending with the move
// line. start_event (auto-reset, not signalled) wakes it for exactly one turn; idle_event
// (manual-reset, signalled) is signalled while it is idle. It touches the manager's board
// only while busy, and the search state is its alone.
#pragma once

#include "common/types.h"
#include "protocol/event.h"

namespace orin {

extern Event start_event;
extern Event idle_event;

struct TurnBudgets {
  int time_limit;   // the turn's limit: min(timeout_turn, time_left / 10)
  int search_time;  // two thirds of it, for the deepening
  int combo_time;   // the rest, for the combo pre-search
  int max_memory = 0;  // the memory limit in bytes, 0 for none
};
TurnBudgets turn_budgets(int timeout_turn, int time_left);
// What a turn asked for now takes: the time budgets and the memory limit from the
// protocol's settings as they stand.
TurnBudgets budgets_from_settings();

// Starts the thinking thread, idle.
void start_worker();
[[noreturn]] void worker_loop();

// One turn of the thinking thread, from the time limit line to the move line: announces
// the limit, hands the search its two thirds and the pre-search its third, sizes the tables
// to the memory limit, searches the manager's board and reports the move.
void play_turn(const TurnBudgets& budgets);

// Marks the thread busy, takes the time and memory settings in force for the turn, then
// wakes the thread, so a wait_idle after it waits for this turn's move and an INFO after it
// counts from the next turn.
void wake_worker();
void wait_idle();

// Sends the result's MESSAGE and DEBUG lines, plays the move on the manager's board (or
// reports it as impossible) and sends the move line, always last.
void report_move(const SearchResult& result);

}  // namespace orin
