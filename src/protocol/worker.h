// The thinking thread: waits for a turn, derives the turn's budgets from the time settings,
// runs the turn driver on the manager's board and reports the result, ending with the move
// line. start_event (auto-reset, not signalled) wakes it for exactly one turn; idle_event
// (manual-reset, signalled) is signalled while it is idle. It touches the manager's board
// only while busy, and the search state is its alone.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "protocol/event.h"
#include "search/turn.h"

namespace orin {

extern Event start_event;
extern Event idle_event;

// What a turn keeps back of its limit: time for the search to unwind, for the reply to be
// written and for the manager to read it and stop its clock, which a manager under an
// emulation layer was seen to take 11 to 24 ms for. A millisecond for the clock's own step
// (readings are whole milliseconds, so a budget of b ms can run until b + 1 have passed),
// a tenth of the limit on top, at most kMostReplyReserveMs in all.
constexpr int kMostReplyReserveMs = 30;
constexpr int kReplyReserveDivisor = 10;
constexpr int kClockStepMs = 1;
// What each move still to come is taken to cost the match clock at the least: the manager's
// handling on top of the engine's own time, and a reply made with no time to think.
constexpr int kMatchMoveCostMs = 30;

struct TurnBudgets {
  int time_limit;   // the turn's limit, announced: min(timeout_turn, time_left / 10)
  int reserve = 0;  // kept back of it, so that the move line reaches the manager in time
  int search_time;  // two thirds of what is left to spend, for the deepening
  int combo_time;   // the rest, for the combo pre-search
  std::int64_t asked_ms = kAskedWhenRun;  // clock_ms when the turn was asked for
  int max_memory = 0;                     // the memory limit in bytes, 0 for none
};
// `moves_after` is the most moves the engine may still have to make after this one; with a
// match clock, time for them is kept out of this turn's share.
TurnBudgets turn_budgets(int timeout_turn, int time_left, int moves_after = 0);
// What a turn asked for now takes: the time budgets and the memory limit from the
// protocol's settings as they stand, the moves still to come from the manager's board, and
// the moment the command that asked for it was read.
TurnBudgets budgets_from_settings();

// Starts the thinking thread, busy until it has built the tables every turn reads. While
// idle it makes ready what a turn would otherwise
// begin with (see prepare_turn_step) and gives way as soon as a turn is asked for.
void start_worker();
[[noreturn]] void worker_loop();
// Has the idle thread make its tables ready again, for a memory limit that changed. A busy
// thread does it once its turn is over.
void refresh_worker_tables();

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
