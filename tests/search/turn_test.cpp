#include "search/turn.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "movegen/candidates.h"
#include "movegen/ordering.h"
#include "search/memory_limit.h"
#include "search/search_fixture.h"
#include "support/position_fixture.h"

namespace orin {
namespace {

using test::DrivenClock;

// Every completed iteration, as the driver reports it; `on_iteration` lets a test act
// between iterations (move the clock, look at the loseset).
std::vector<IterationReport> iterations;
std::function<void(const IterationReport&)> on_iteration;

void observe(const IterationReport& report) {
  iterations.push_back(report);
  if (on_iteration) on_iteration(report);
}

std::vector<int> depths_completed() {
  std::vector<int> depths;
  for (const IterationReport& report : iterations) depths.push_back(report.depth);
  return depths;
}

class RunTurn : public test::SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    iterations.clear();
    on_iteration = nullptr;
    set_iteration_observer_for_test(observe);
  }
  void TearDown() override {
    on_iteration = nullptr;
    SearchTest::TearDown();
  }

  // Plays one turn for the engine on the drawing and checks the board came back as it was.
  SearchResult play(const char* text, int size) { return play(text, size, size); }
  SearchResult play(const char* text, int width, int height) {
    Board board = board_from_text(text, width, height);
    const Board before = board;
    const SearchResult result = run_turn(kEngineSide, board);
    EXPECT_EQ(board_to_text(board), board_to_text(before));
    return result;
  }

  static MoveList ordered_candidates(const char* text, int size) {
    test::setup_position(text, size, 1);
    MoveList list = gather_candidates();
    order_moves(list, 1);
    return list;
  }
};

// 5x5 and nearly full: three empty cells, no five possible for anyone, so every depth
// is cheap and the deepening runs to its end.
constexpr const char* kThreeEmptyCells = R"(
  . X O O X
  O . X X O
  X X . O X
  O O X X O
  X X O O .
)";

// A quiet 15x15 middle game, drawn once in the benchmark suite.
const char* middle_game() { return test::bench_board("middle_a_15"); }

constexpr const char* kOwnOpenThree = R"(
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . O . . . . .
  . . . . . X X X . .
  . . . . . . . . O .
)";

using test::kOpponentDoubleThree;

TEST_F(RunTurn, WithoutCandidatesTheAnswerIsTheCentre) {
  struct Case {
    const char* text;
    int width, height;
    Point centre;
  };
  const Case cases[] = {{".", 15, 15, {7, 7}},
                        {".", 20, 20, {10, 10}},
                        {".", 5, 5, {2, 2}},
                        {".", 20, 5, {10, 2}},
                        {".", 5, 20, {2, 10}}};
  for (const Case& c : cases) {
    const SearchResult result = play(c.text, c.width, c.height);
    EXPECT_EQ((Point{result.x, result.y}), c.centre);
    EXPECT_EQ(result.value, 0);
    EXPECT_EQ(result.level, 0);
    EXPECT_EQ(result.nodes, 0);
  }
}

// On a rectangle the cells past its width or height are beyond the edge: a four that points
// at them makes no five there. Each board has two fours of the engine: one whose only open
// end lies past the edge (and which a scan in board order meets first), and one that can be
// completed inside the board, the only winning move.
TEST_F(RunTurn, OnARectangleTheOnlyFiveIsTheOneInsideIt) {
  struct Case {
    const char* name;
    const char* text;
    int width, height;
    Point five;
  };
  const Case cases[] = {
      {"wide: the four along y ends at the last row", R"(
        . O X X X X
        . . . . . .
        O . . . . .
        X . . . . .
        X . . . . .
        X . . . . .
        X . . . . .
        . . . . . .
        . . . . . .
        . . . . . .
      )",
       10, 6, {7, 0}},
      {"tall: the four along x ends at the last column", R"(
        . . O X X X X . . .
        O . . . . . . . . .
        X . . . . . . . . .
        X . . . . . . . . .
        X . . . . . . . . .
        X . . . . . . . . .
      )",
       6, 10, {0, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SearchResult result = play(c.text, c.width, c.height);
    EXPECT_EQ((Point{result.x, result.y}), c.five);
  }
}

// A limit set between turns resizes the tables only when the next turn starts, also a turn
// answered without any search; a lower one first, then none again.
TEST_F(RunTurn, TheTablesTakeTheLimitsSizesWhenTheNextTurnStarts) {
  set_memory_limit(0);
  play(".", 15);
  const struct {
    long long limit;
    MemorySizes sizes;
  } cases[] = {{32 << 20, {18, 19}}, {1, kFloorMemorySizes}, {0, kFullMemorySizes}};
  MemorySizes before = kFullMemorySizes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    set_memory_limit(c.limit);
    EXPECT_EQ(combo_cache_slot_bits(), before.cache_bits) << "nothing changes until the turn";
    EXPECT_EQ(best_move_memory.max_bits(), before.map_bits);
    play(".", 15);
    EXPECT_EQ(combo_cache_slot_bits(), c.sizes.cache_bits);
    EXPECT_EQ(best_move_memory.max_bits(), c.sizes.map_bits);
    before = c.sizes;
  }
}

TEST_F(RunTurn, AFullBoardGetsTheCentreToo) {
  const SearchResult result = play(R"(
    X X O O X
    O O X X O
    X X O O X
    O O X X O
    X X O O X
  )",
                                   5);
  EXPECT_EQ((Point{result.x, result.y}), (Point{2, 2}));
  EXPECT_TRUE(iterations.empty());
}

TEST_F(RunTurn, ASingleForcedMoveIsAnsweredWithoutSearching) {
  const SearchResult result = play(R"(
    . . . . . . . .
    . O O O O X . .
    . X . . . . . .
    . X . . . . . .
  )",
                                   15);
  EXPECT_EQ((Point{result.x, result.y}), (Point{1, 0}));
  EXPECT_EQ(result.value, 0);
  EXPECT_EQ(result.level, 0);
  EXPECT_EQ(result.combo, 0);
  EXPECT_TRUE(iterations.empty());
}

TEST_F(RunTurn, APresearchWinByFoursNeedsNoMainSearch) {
  const SearchResult result = play(kOwnOpenThree, 15);
  EXPECT_EQ(result.value, kWin);
  EXPECT_EQ(result.level, 0);
  EXPECT_EQ(result.nodes, 0);
  EXPECT_EQ(result.combo, 0);
  EXPECT_TRUE(iterations.empty());
}

// Of four blocks of an open three only (7, 5) holds (see the pre-search's tests).
TEST_F(RunTurn, ALoneSafeMoveIsAnsweredWithoutSearching) {
  const SearchResult result = play(test::kOneSafeBlock, 15);
  EXPECT_EQ((Point{result.x, result.y}), (Point{7, 5}));
  EXPECT_EQ(result.value, 0);
  EXPECT_EQ(result.level, 0);
  EXPECT_TRUE(iterations.empty());
}

TEST_F(RunTurn, TheDeepeningRunsTwoToTwentyAndNoFurther) {
  const SearchResult result = play(kThreeEmptyCells, 5);
  EXPECT_EQ(depths_completed(), (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  EXPECT_EQ(result.level, 20);
  EXPECT_EQ(result.nodes, iterations.back().nodes);
  EXPECT_EQ((Point{result.x, result.y}), iterations.back().move);
  EXPECT_EQ(result.extend, 0);  // reported, and nothing raises it
}

TEST_F(RunTurn, NoIterationStartsOnceAThirdOfTheBudgetHasPassed) {
  set_turn_budgets(3000, test::kUnboundedBudget);
  on_iteration = [](const IterationReport& report) {
    // Exactly a third after depth 4 still allows depth 6; a millisecond more does not.
    if (report.depth == 4) DrivenClock::now = search_state.search_start + 1000;
    if (report.depth == 6) DrivenClock::now = search_state.search_start + 1001;
  };
  const SearchResult result = play(kThreeEmptyCells, 5);
  EXPECT_EQ(depths_completed(), (std::vector<int>{2, 4, 6}));
  EXPECT_EQ(result.level, 6);
}

// An iteration's best moves are read by the next one only, and none starts past a third
// of the budget, so the search stops recording there. Both sides of that edge: an
// iteration that ends at the third exactly is followed by one that must find every move it
// recorded (its node count tells, since the remembered moves order the search), and one
// that runs past the third keeps only what it recorded before, without changing its own
// result.
TEST_F(RunTurn, BestMovesAreRecordedUntilAThirdOfTheBudgetAndNoLonger) {
  set_max_depth_for_test(6);
  set_max_combo_level_for_test(5);
  int depth4_records = 0;
  on_iteration = [&](const IterationReport& report) {
    if (report.depth == 4) depth4_records = best_move_memory.current_size();
  };
  play(middle_game(), 15);
  const std::vector<IterationReport> unhurried = iterations;
  const int unhurried_records = depth4_records;
  ASSERT_EQ(unhurried.size(), 3u);
  ASSERT_GT(unhurried_records, 500);

  struct Case {
    const char* what;
    std::int64_t leap_reads;  // readings into depth 4 before the clock passes the third
    std::size_t depths;       // iterations completed
  };
  for (const Case c : {Case{"at the third throughout", -1, 3}, Case{"past it early", 100, 2}}) {
    SCOPED_TRACE(c.what);
    iterations.clear();
    set_turn_budgets(3000, test::kUnboundedBudget);
    on_iteration = [&](const IterationReport& report) {
      if (report.depth == 2) {
        DrivenClock::now = search_state.search_start + 1000;
        if (c.leap_reads >= 0) DrivenClock::leap_after(c.leap_reads, 1);
      }
      if (report.depth == 4) depth4_records = best_move_memory.current_size();
    };
    play(middle_game(), 15);
    ASSERT_EQ(iterations.size(), c.depths);
    for (std::size_t i = 0; i < c.depths; ++i) {
      EXPECT_EQ(iterations[i].nodes, unhurried[i].nodes) << "depth " << iterations[i].depth;
      EXPECT_EQ(iterations[i].move, unhurried[i].move);
      EXPECT_EQ(iterations[i].value, unhurried[i].value);
    }
    if (c.leap_reads < 0) {
      EXPECT_EQ(depth4_records, unhurried_records);
    } else {
      EXPECT_GT(depth4_records, 0);
      EXPECT_LT(depth4_records, unhurried_records / 2);
    }
  }
}

TEST_F(RunTurn, AnIterationCutByTheBudgetIsDiscarded) {
  set_turn_budgets(3000, test::kUnboundedBudget);
  set_max_combo_level_for_test(5);  // a middle game's pre-search grows fast with the level
  on_iteration = [](const IterationReport& report) {
    if (report.depth == 4) DrivenClock::leap_after(200, 5000);  // well inside depth 6
  };
  const SearchResult result = play(middle_game(), 15);
  ASSERT_EQ(depths_completed(), (std::vector<int>{2, 4}));
  EXPECT_EQ(result.level, 4);
  EXPECT_EQ(result.nodes, iterations.back().nodes);
  EXPECT_EQ((Point{result.x, result.y}), iterations.back().move);
  EXPECT_EQ(result.value, iterations.back().value);
}

// Told to end while it thinks, the engine stops the turn as a spent budget stops it, at the
// search's next look at the clock, and still answers the last completed iteration's move.
TEST_F(RunTurn, EndingEveryBudgetStopsTheTurnAsASpentBudgetDoes) {
  set_turn_budgets(test::kUnboundedBudget, test::kUnboundedBudget);
  set_max_combo_level_for_test(5);
  set_max_depth_for_test(8);  // should the budgets not end, depth 8 shows so, and soon
  on_iteration = [](const IterationReport& report) {
    if (report.depth == 4) end_every_budget();
  };
  const SearchResult result = play(middle_game(), 15);
  ASSERT_EQ(depths_completed(), (std::vector<int>{2, 4}));
  EXPECT_EQ(result.level, 4);
  EXPECT_EQ((Point{result.x, result.y}), iterations.back().move);
}

TEST_F(RunTurn, WhenTheFirstIterationIsCutTheFirstOrderedCandidateIsPlayed) {
  const MoveList order = ordered_candidates(middle_game(), 15);
  set_turn_budgets(0, test::kUnboundedBudget);
  set_max_combo_level_for_test(5);
  DrivenClock::step = 1;  // the root's own reading already exceeds a budget of 0
  const SearchResult result = play(middle_game(), 15);
  EXPECT_TRUE(iterations.empty());
  EXPECT_EQ((Point{result.x, result.y}), order[0]);
  EXPECT_EQ(result.level, 0);
  EXPECT_EQ(result.value, 0);
}

TEST_F(RunTurn, AWinFoundByTheSearchEndsTheDeepening) {
  set_turn_budgets(test::kUnboundedBudget, -1);  // no pre-search to find it first
  set_max_depth_for_test(6);  // should the win not end it, depth 6 shows so, and soon
  const SearchResult result = play(kOwnOpenThree, 15);
  EXPECT_EQ(depths_completed(), (std::vector<int>{2, 4}));
  EXPECT_EQ(result.level, 4);
  EXPECT_EQ(result.value, kWin);
  EXPECT_TRUE((Point{result.x, result.y} == Point{5, 4}) ||
              (Point{result.x, result.y} == Point{5, 8}));
}

// Depth 4 sees every move lose, so the answer is depth 2's move with the losing value.
TEST_F(RunTurn, WhenEveryMoveLosesAfterDepthFourDepthTwosMoveIsKept) {
  set_turn_budgets(test::kUnboundedBudget, -1);
  const SearchResult result = play(kOpponentDoubleThree, 15);
  ASSERT_EQ(depths_completed(), std::vector<int>{2});
  EXPECT_EQ(result.value, -kWin);
  EXPECT_EQ(result.level, 2);
  EXPECT_EQ((Point{result.x, result.y}), iterations[0].move);
}

// The pre-search already knows every move loses: the main search still runs over all of
// them, and the turn's value is the loss whatever the search found.
TEST_F(RunTurn, WhenThePresearchFindsEveryMoveLosingTheMainSearchStillChooses) {
  static int loseset_at_depth_two = -1;
  on_iteration = [](const IterationReport& report) {
    if (report.depth == 2) loseset_at_depth_two = loseset.count;
  };
  const SearchResult result = play(kOpponentDoubleThree, 15);
  EXPECT_EQ(loseset_at_depth_two, 0);
  ASSERT_FALSE(iterations.empty());
  EXPECT_EQ(result.value, -kWin);
  EXPECT_GT(iterations[0].value, -kWin);  // depth 2 alone does not see the loss
  EXPECT_EQ((Point{result.x, result.y}), iterations[0].move);
}

// Depth 2 alone does not see the loss that the pre-search found: the turn's value is the
// loss all the same.
TEST_F(RunTurn, ALossFoundByThePresearchStandsWhateverTheSearchFinds) {
  set_max_depth_for_test(2);
  const SearchResult result = play(kOpponentDoubleThree, 15);
  ASSERT_EQ(depths_completed(), std::vector<int>{2});
  EXPECT_GT(iterations[0].value, -kWin);
  EXPECT_EQ(result.value, -kWin);
  EXPECT_EQ((Point{result.x, result.y}), iterations[0].move);
}

// A pre-search that finds nothing and takes a second of the clock per threat search.
ComboResult slow_empty_search(int, int, std::int64_t, std::int64_t) {
  DrivenClock::now += 1000;
  return {};
}

// The search budget counts from the end of the pre-search: a pre-search that took longer
// than the whole search budget leaves the deepening its full time.
TEST_F(RunTurn, ThePresearchsTimeIsNotChargedToTheSearch) {
  set_turn_budgets(3000, test::kUnboundedBudget);
  set_threat_search_for_test(slow_empty_search);
  const SearchResult result = play(kThreeEmptyCells, 5);
  EXPECT_GT(DrivenClock::now - DrivenClock::kStart, 3000);
  EXPECT_EQ(depths_completed(), (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  EXPECT_EQ(result.level, 20);
}

// The engine reads the clock on one node check in kNodeClockStride and repeats the last
// reading in between, and that reading may be seconds old when a turn begins: it is the
// previous turn's last one. So every budget must start from a fresh reading; one started
// from the node clock would be charged the idle time and seen spent at the first real read.
// These two run the node clock at the engine's stride, which the fixture's clock does not.
TEST_F(RunTurn, AtTheEnginesStrideThePresearchBudgetStartsFromAFreshReading) {
  set_max_depth_for_test(2);
  set_max_combo_level_for_test(7);
  const int unhurried = play(middle_game(), 15).combo;  // the clock stands still
  ASSERT_GT(unhurried, 3);
  set_clock_source_for_test(&DrivenClock::read, kNodeClockStride);
  set_turn_budgets(test::kUnboundedBudget, 1000);
  now_ms();                  // the previous turn's last reading
  DrivenClock::now += 5000;  // five idle seconds before this turn
  EXPECT_EQ(play(middle_game(), 15).combo, unhurried);
}

TEST_F(RunTurn, AtTheEnginesStrideTheSearchBudgetStartsFromAFreshReading) {
  set_clock_source_for_test(&DrivenClock::read, kNodeClockStride);
  set_turn_budgets(3000, test::kUnboundedBudget);
  // Threat searches of a second each that never read the clock: the pre-search's own start
  // is then the node clock's last reading when the deepening begins, seconds old.
  set_threat_search_for_test(slow_empty_search);
  const SearchResult result = play(kThreeEmptyCells, 5);
  EXPECT_GT(DrivenClock::now - DrivenClock::kStart, 3000);
  EXPECT_EQ(depths_completed(), (std::vector<int>{2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
  EXPECT_EQ(result.level, 20);
}

// Speed is thousands of nodes per second of the last completed iteration: depth 4 here
// takes two seconds by the test's clock, which leaps as its root is entered.
TEST_F(RunTurn, SpeedIsThousandsOfNodesPerSecondOfTheLastIteration) {
  set_max_depth_for_test(4);
  set_max_combo_level_for_test(5);
  on_iteration = [](const IterationReport& report) {
    // The next two readings are the budget check and the start of depth 4.
    if (report.depth == 2) DrivenClock::leap_after(2, 2000);
  };
  const SearchResult result = play(middle_game(), 15);
  ASSERT_EQ(depths_completed(), (std::vector<int>{2, 4}));
  EXPECT_GE(result.nodes, 2000);
  EXPECT_EQ(result.speed, result.nodes / 2000);
}

TEST_F(RunTurn, TheSameTurnGivesTheSameMoveValueAndNodes) {
  set_max_depth_for_test(6);
  set_max_combo_level_for_test(7);
  const SearchResult first = play(middle_game(), 15);
  const SearchResult second = play(middle_game(), 15);
  EXPECT_EQ(first.level, 6);
  EXPECT_GT(first.nodes, 0);
  EXPECT_EQ((Point{first.x, first.y}), (Point{second.x, second.y}));
  EXPECT_EQ(first.value, second.value);
  EXPECT_EQ(first.nodes, second.nodes);
  EXPECT_EQ(first.combo, second.combo);
}

}  // namespace
}  // namespace orin
