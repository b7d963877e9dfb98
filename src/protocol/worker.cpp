#include "protocol/worker.h"

#include <algorithm>
#include <atomic>

#include "protocol/command_loop.h"
#include "search/memory_limit.h"
#include "search/turn.h"

namespace orin {

Event start_event(Event::Reset::kAuto, false);
Event idle_event(Event::Reset::kManual, true);

namespace {

// The budgets of the turn asked for, from the settings as they stood then. Written by the
// main thread only while the thinking thread is idle, before it raises turn_asked, and
// read by the thread once it sees turn_asked raised, which orders the two.
TurnBudgets next_turn = {};
// Raised with a turn asked for, lowered by the thread as it takes the turn. start_event
// also wakes the thread with this lowered, to make its tables ready again.
std::atomic<bool> turn_asked{false};

// The idle thread's work, step by step, until it is done or a turn is asked for; the turn
// then waits for one step at most, and does what is left itself.
void prepare_while_idle() {
  set_memory_limit(protocol.max_memory);
  while (!turn_asked.load() && prepare_turn_step()) {
  }
}

int empty_cells(const Board& board) {
  int empty = 0;
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) empty += board.cell[x][y] == 0;
  }
  return empty;
}

}  // namespace

TurnBudgets turn_budgets(int timeout_turn, int time_left, int moves_after) {
  TurnBudgets budgets;
  budgets.time_limit = std::min(timeout_turn, time_left / 10);
  int to_spend = budgets.time_limit;
  // A limit of 0 or less asks for a move as fast as can be: it is passed on as it is.
  if (to_spend > 0) {
    // A tenth of the match clock, once the moves still to come have their least cost set
    // aside. What is set aside shrinks by one move's cost a move while the rest shrinks by
    // a tenth, so a clock that starts with more than the moves need keeps enough for them
    // as long as no move costs more than it spends plus kMatchMoveCostMs and its reserve.
    const long long kept = static_cast<long long>(moves_after) * kMatchMoveCostMs;
    const long long match_share = (static_cast<long long>(time_left) - kept) / 10;
    to_spend = static_cast<int>(std::clamp<long long>(match_share, 0, to_spend));
    budgets.reserve =
        std::min({kMostReplyReserveMs, kClockStepMs + to_spend / kReplyReserveDivisor, to_spend});
    to_spend -= budgets.reserve;
  }
  // Divide first: the two budgets always add up to what is spent exactly.
  budgets.search_time = 2 * (to_spend / 3);
  budgets.combo_time = to_spend - budgets.search_time;
  return budgets;
}

TurnBudgets budgets_from_settings() {
  // After this move the opponent and the engine take turns on the cells left.
  const int moves_after = std::max(0, (empty_cells(protocol.manager_board) - 1) / 2);
  TurnBudgets budgets = turn_budgets(protocol.timeout_turn, protocol.time_left, moves_after);
  budgets.asked_ms = protocol.line_read_ms;
  budgets.max_memory = protocol.max_memory;
  return budgets;
}

void start_worker() {
  // Both events exist before the thread runs; no command can ask for a turn before this
  // returns. The thread is busy until it has built the tables every turn reads, so that
  // the first command that waits for it (START, or the first turn) bears those few
  // milliseconds instead of the first move.
  idle_event.reset();
  start_thread(worker_loop);
}

void worker_loop() {
  build_turn_tables();
  idle_event.set();
  // The large tables wait for a first turn or an INFO max_memory: a manager sends its
  // memory limit after START, and tables made ready for no limit before it came would hold
  // more than it allows.
  for (;;) {
    start_event.wait();
    if (turn_asked.exchange(false)) {
      play_turn(next_turn);
      idle_event.set();
    }
    prepare_while_idle();
  }
}

void refresh_worker_tables() { start_event.set(); }

void play_turn(const TurnBudgets& budgets) {
  send_line("MESSAGE time limit %d", budgets.time_limit);
  set_turn_budgets(budgets.search_time, budgets.combo_time, budgets.asked_ms);
  set_memory_limit(budgets.max_memory);
  report_move(run_turn(kEngineSide, protocol.manager_board));
}

void wake_worker() {
  idle_event.reset();
  // Taken here rather than when the thread gets to run: an INFO read right behind the
  // TURN would otherwise land in this turn or the next depending on thread scheduling.
  next_turn = budgets_from_settings();
  turn_asked.store(true);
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
