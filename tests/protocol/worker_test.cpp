// The thinking thread's pieces, run in-process: the time budgets and the searches they go
// to, the move report and the events.
#include "protocol/worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/board_text.h"
#include "common/clock.h"
#include "protocol/capture_stdout.h"
#include "protocol/command_loop.h"
#include "protocol/protocol_support.h"
#include "search/combo_presearch.h"
#include "search/memory_limit.h"
#include "search/pvs.h"
#include "search/turn.h"

namespace orin::test {
namespace {

// The announced limit stays min(timeout_turn, time_left / 10); what the searches share is
// that, less the match clock's time for the moves still to come, less the reply's reserve:
// 30 ms of a long limit, a millisecond and a tenth of a short one, nothing of a limit of 0
// or less.
TEST(TurnBudgets, KeepAReserveAndTheMatchClocksShareAndSplitTheRestTwoToOne) {
  struct Case {
    int timeout_turn, time_left, moves_after, limit, reserve, search, combo;
  };
  const Case cases[] = {
      {30000, 1000000000, 0, 30000, 30, 19980, 9990},  // the defaults
      {30000, 100000, 0, 10000, 30, 6646, 3324},
      {1000, 1000000000, 0, 1000, 30, 646, 324},
      {300, 2147483647, 0, 300, 30, 180, 90},
      {100, 1000000000, 0, 100, 11, 58, 31},
      {20, 1000000000, 0, 20, 3, 10, 7},
      {5, 1000000000, 0, 5, 1, 2, 2},
      {1, 1000000000, 0, 1, 1, 0, 0},
      {0, 1000000000, 0, 0, 0, 0, 0},
      {30000, 9, 0, 0, 0, 0, 0},
      {30000, -50, 0, -5, 0, -2, -3},
      {-5, 1000, 0, -5, 0, -2, -3},
      // A 20 s match clock with 199 moves to come after this one: 5970 ms are kept for them.
      {5000, 20000, 199, 2000, 30, 914, 459},
      // The moves to come need more than is left: as fast as can be, the limit announced.
      {5000, 5000, 199, 500, 0, 0, 0},
      // A long match clock: the turn's own limit decides, as without moves to come.
      {5000, 180000, 199, 5000, 30, 3312, 1658},
      {30000, 1000000000, 199, 30000, 30, 19980, 9990},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.timeout_turn << " " << c.time_left << " " << c.moves_after);
    const TurnBudgets budgets = turn_budgets(c.timeout_turn, c.time_left, c.moves_after);
    EXPECT_EQ(budgets.time_limit, c.limit);
    EXPECT_EQ(budgets.reserve, c.reserve);
    EXPECT_EQ(budgets.search_time, c.search);
    EXPECT_EQ(budgets.combo_time, c.combo);
  }
}

// A manager that charges each move what the engine took plus 15 ms of its own, on a 20 s
// match clock and a full 20x20 board, the engine spending its budgets to the last
// millisecond and a few more: the clock lasts the 200 moves, and the first moves still get
// a good part of a tenth of it.
TEST(TurnBudgets, AMatchClockLastsToAFullBoard) {
  for (const int overrun_ms : {0, 5, 10}) {
    SCOPED_TRACE(overrun_ms);
    int time_left = 20000;
    int empty = 400;
    int lowest = time_left;
    for (int move = 0; empty > 0; ++move) {
      const int moves_after = std::max(0, (empty - 1) / 2);
      const TurnBudgets budgets = turn_budgets(5000, time_left, moves_after);
      if (move == 0) {
        EXPECT_GT(budgets.search_time + budgets.combo_time, 1300);
      }
      time_left -= budgets.search_time + budgets.combo_time + overrun_ms + 15;
      lowest = std::min(lowest, time_left);
      empty -= 2;  // the engine's move and the opponent's
    }
    EXPECT_GE(lowest, 0);
  }
}

// A turn's budgets reach their searches: seen from inside, the pre-search is handed a third
// of the limit and the deepening runs under two thirds. The threat search is replaced by
// one that records its budget and finds nothing; the clock stands still unless moved.
class PlayTurn : public ::testing::Test {
 protected:
  static inline std::int64_t clock_now = 0;
  static inline std::int64_t presearch_budget = -1;
  static inline std::int64_t presearch_start = -1;
  static inline int deepening_budget = -1;
  static inline std::vector<int> depths;

  static std::int64_t read_clock() { return clock_now; }
  // Four empty cells: a turn runs the pre-search and the deepening, and every iteration
  // is over at once.
  static Board few_moves_left() {
    return board_from_text(R"(
      . X O O X
      O . X X O
      X X . O X
      O O X X O
      X X O O .
    )");
  }
  static ComboResult record_budget(int, int, std::int64_t start_ms, std::int64_t budget_ms) {
    presearch_start = start_ms;
    presearch_budget = budget_ms;
    return {};
  }

  void SetUp() override {
    clock_now = 1'000'000;
    presearch_budget = -1;
    depths.clear();
    set_clock_source_for_test(read_clock);
    set_threat_search_for_test(record_budget);
  }
  void TearDown() override {
    set_clock_source_for_test(nullptr);
    set_threat_search_for_test(nullptr);
    set_iteration_observer_for_test(nullptr);
    set_turn_budgets(20000, 10000);
  }
};

TEST_F(PlayTurn, TheSearchGetsTwoThirdsOfTheLimitAndThePresearchOneThird) {
  // Of 3000 ms, 2970 are spent: no iteration starts once a third of the search budget of
  // 1980 ms has passed, after 660 ms, while the pre-search's 990 ms would stop it after 330.
  set_iteration_observer_for_test([](const IterationReport& report) {
    depths.push_back(report.depth);
    clock_now = search_state.search_start + (report.depth == 2 ? 660 : 661);
  });
  protocol.board_width = protocol.board_height = 5;
  protocol.manager_board = few_moves_left();
  const std::string report = capture_stdout([] { play_turn(turn_budgets(3000, 1000000)); });
  EXPECT_EQ(report.rfind("MESSAGE time limit 3000\n", 0), 0u) << report;
  EXPECT_EQ(presearch_budget, 990);
  EXPECT_EQ(depths, (std::vector<int>{2, 4}));
}

// Work before the searches counts against the turn: the pre-search's budget runs from the
// moment the command was read, and the deepening, which counts its own budget from its own
// start, never runs past the end of both budgets counted from that moment.
TEST_F(PlayTurn, TheTurnCountsFromTheMomentItWasAskedFor) {
  set_iteration_observer_for_test([](const IterationReport&) {
    deepening_budget = search_state.search_time;
    clock_now = search_state.search_start + search_state.search_time;  // no deeper look
  });
  const Board board = few_moves_left();
  const struct {
    std::int64_t asked_ago;
    int deepening;
  } cases[] = {{0, 1980}, {989, 1980}, {991, 1979}, {2000, 970}, {5000, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked_ago);
    protocol.board_width = protocol.board_height = 5;
    protocol.manager_board = board;
    TurnBudgets budgets = turn_budgets(3000, 1000000);  // 1980 ms and 990 ms
    budgets.asked_ms = clock_now - c.asked_ago;
    deepening_budget = -2;
    capture_stdout([&] { play_turn(budgets); });
    EXPECT_EQ(presearch_start, budgets.asked_ms);
    EXPECT_EQ(presearch_budget, 990);
    if (c.deepening >= 0) {
      EXPECT_EQ(deepening_budget, c.deepening);
    } else {
      EXPECT_EQ(deepening_budget, -2) << "no time left: not even the first iteration ends";
    }
  }
}

// INFO max_memory, in any case and with the INFO reading of numbers, becomes the memory
// limit of the next turn asked for, beside its time budgets, and is never answered.
TEST(TurnBudgets, InfoMaxMemoryBecomesTheNextTurnsMemoryLimit) {
  const struct {
    const char* line;
    int limit;
  } cases[] = {
      {"INFO max_memory 33554432", 33554432},
      {"INFO max_memory", 0},
      {"info MAX_MEMORY 367001600", 367001600},
      {"INFO max_memory   64x", 64},
      {"INFO max_memory 99999999999", 2147483647},
      {"INFO max_memory -1", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::snprintf(protocol.command_line, sizeof protocol.command_line, "%s", c.line);
    EXPECT_EQ(capture_stdout([] { handle_command(); }), "");
    EXPECT_EQ(budgets_from_settings().max_memory, c.limit);
  }
  std::snprintf(protocol.command_line, sizeof protocol.command_line, "INFO timeout_turn 5");
  handle_command();
  EXPECT_EQ(budgets_from_settings().max_memory, -1) << "another key leaves the limit alone";
  EXPECT_EQ(budgets_from_settings().time_limit, 5);
  protocol.timeout_turn = 30000;
  protocol.max_memory = 0;
}

// The limit a turn is asked with reaches the search: its tables have the limit's sizes
// once the turn has been played, and the engine's own again under no limit.
TEST_F(PlayTurn, TheTurnsMemoryLimitSizesTheTables) {
  const struct {
    int limit;
    MemorySizes sizes;
  } cases[] = {{32 << 20, {18, 19}}, {50 << 20, {19, 20}}, {0, kFullMemorySizes}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    protocol.board_width = protocol.board_height = 15;
    protocol.manager_board = new_board(15, 15);
    TurnBudgets budgets = turn_budgets(100, 1000000000);
    budgets.max_memory = c.limit;
    const std::string said = capture_stdout([&] { play_turn(budgets); });
    EXPECT_EQ(said.substr(0, 23), "MESSAGE time limit 100\n");
    EXPECT_EQ(combo_cache_slot_bits(), c.sizes.cache_bits);
    EXPECT_EQ(best_move_memory.max_bits(), c.sizes.map_bits);
  }
}

// Sets up the manager's side as the given START or RECTSTART would, and reports `result`.
std::string report_on(int width, int height, const SearchResult& result) {
  protocol.board_width = width;
  protocol.board_height = height;
  protocol.manager_board = new_board(width, height);
  protocol.manager_board.cell[3][4] = kOpponentSide;
  return capture_stdout([&] { report_move(result); });
}

SearchResult result_at(int x, int y, int value) {
  SearchResult result;
  result.x = x;
  result.y = y;
  result.value = value;
  result.level = 6;
  result.combo = 9;
  result.nodes = 12345;
  result.speed = 678;
  result.total = 11;
  result.hit = 2;
  return result;
}

const std::string kFigures =
    "DEBUG level 6, extend 0, combo 9\n"
    "DEBUG nodes 12345, speed 678 k\n"
    "DEBUG combo cache total 11 ,combo cache hit 2\n";

TEST(MoveReport, MarksAWinOrALossBeforeTheValueLine) {
  EXPECT_EQ(report_on(15, 15, result_at(7, 7, kWin)),
            kStarLine + "\nMESSAGE [7,7] value 100000\n" + kFigures + "7,7\n");
  EXPECT_EQ(report_on(15, 15, result_at(7, 7, -kWin)),
            kTriangleLine + "\nMESSAGE [7,7] value -100000\n" + kFigures + "7,7\n");
  EXPECT_EQ(report_on(15, 15, result_at(7, 7, -35)),
            "MESSAGE [7,7] value -35\n" + kFigures + "7,7\n");
  EXPECT_EQ(protocol.manager_board.cell[7][7], kEngineSide);
}

// The node count is printed whole, also past what 32 bits hold.
TEST(MoveReport, TheNodeCountIsPrintedWhole) {
  SearchResult result = result_at(7, 7, 0);
  for (const std::int64_t nodes : {std::int64_t{2147483647}, std::int64_t{2147483648},
                                   std::int64_t{412345678901}}) {
    result.nodes = nodes;
    const std::string report = report_on(15, 15, result);
    EXPECT_NE(report.find("\nDEBUG nodes " + std::to_string(nodes) + ", speed 678 k\n"),
              std::string::npos)
        << report;
  }
}

TEST(MoveReport, ImpossibleMoveIsReportedAndStillSent) {
  struct Case {
    int width, height, x, y;
  };
  const Case cases[] = {
      {15, 15, 3, 4},   // the opponent's stone
      {15, 15, 15, 0},  // past the board
      {15, 15, -1, 2},
      {20, 15, 3, 16},  // past the height of a wide board
      {15, 20, 15, 3},  // past the width of a tall one
  };
  for (const Case& c : cases) {
    const std::string moved = std::to_string(c.x) + "," + std::to_string(c.y);
    EXPECT_EQ(report_on(c.width, c.height, result_at(c.x, c.y, 0)),
              "MESSAGE [" + moved + "] value 0\n" + kFigures + "ERROR my move [" + moved +
                  "]\n" + moved + "\n");
    int stones = 0;
    for (const auto& row : protocol.manager_board.cell) {
      for (int cell : row) stones += cell != 0;
    }
    EXPECT_EQ(stones, 1) << moved;
    EXPECT_EQ(protocol.manager_board.cell[3][4], kOpponentSide);
  }
}

TEST(Event, AutoResetLetsOneWaitThroughPerSet) {
  Event event(Event::Reset::kAuto, false);
  std::atomic<int> woken = 0;
  std::thread waiter([&] {
    event.wait();
    ++woken;
    event.wait();
    ++woken;
  });
  event.set();
  while (woken == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(woken, 1);
  event.set();
  waiter.join();
  EXPECT_EQ(woken, 2);
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
  Event event(Event::Reset::kManual, true);
  event.wait();
  event.wait();
  event.reset();
  std::atomic<bool> woken = false;
  std::thread waiter([&] {
    event.wait();
    woken = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(woken);
  event.set();
  waiter.join();
  EXPECT_TRUE(woken);
}

}  // namespace
}  // namespace orin::test
