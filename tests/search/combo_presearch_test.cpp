#include "search/combo_presearch.h"

#include <gtest/gtest.h>

#include "movegen/candidates.h"
#include "movegen/ordering.h"
#include "search/search_fixture.h"
#include "support/position_fixture.h"

namespace orin {
namespace {

using test::position_restored;
using test::setup_position;

// The engine's open three: an open four wins by fours at combo level 3.
constexpr const char* kOwnOpenThree = R"(
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . O . . . . .
  . . . . . X X X . .
  . . . . . . . . O .
)";

// (5, 7) makes two open threes at once: a win that needs threes.
constexpr const char* kOwnDoubleThree = R"(
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . X X . . . . .
  . . . . . . . X . . . .
  . . . . . . . X . . O .
  . . . . . . . . . O . .
)";

using test::kOneSafeBlock;
using test::kOpponentDoubleThree;

class ComboPresearch : public test::SearchTest {
 protected:
  // Loads the drawing and runs the pre-search over its ordered candidates, checking that
  // every stone it tried was lifted again.
  PresearchOutcome run(const char* text, SearchResult& result) {
    Board& board = setup_position(text, 15, 1);
    const Board before = board;
    const Key hash = position.hash;
    const int total = window_total;
    candidates = gather_candidates();
    order_moves(candidates, 1);
    const PresearchOutcome outcome = combo_presearch(1, candidates, result);
    EXPECT_TRUE(position_restored(before, hash, total));
    return outcome;
  }

  MoveList candidates;
};

TEST_F(ComboPresearch, AnOwnWinByFoursIsAnsweredAtTheFirstLevelThatFindsIt) {
  SearchResult result;
  const PresearchOutcome outcome = run(kOwnOpenThree, result);
  EXPECT_TRUE(outcome.answered);
  EXPECT_EQ(result.value, kWin);
  EXPECT_TRUE((Point{result.x, result.y} == Point{5, 4}) ||
              (Point{result.x, result.y} == Point{5, 8}));
  EXPECT_EQ(result.combo, 0);  // found at level 3: no level had finished
}

TEST_F(ComboPresearch, AWinThatNeedsThreesIsAnsweredOnceThePresearchHasEnded) {
  set_max_combo_level_for_test(9);
  SearchResult result;
  const PresearchOutcome outcome = run(kOwnDoubleThree, result);
  EXPECT_TRUE(outcome.answered);
  EXPECT_EQ((Point{result.x, result.y}), (Point{5, 7}));
  EXPECT_EQ(result.value, kWin);
  EXPECT_EQ(result.combo, 9);
}

TEST_F(ComboPresearch, TheOneMoveOutsideTheLosesetIsAnsweredWithValueZero) {
  SearchResult result;
  const PresearchOutcome outcome = run(kOneSafeBlock, result);
  ASSERT_EQ(candidates.count, 4);
  EXPECT_TRUE(outcome.answered);
  EXPECT_EQ((Point{result.x, result.y}), (Point{7, 5}));
  EXPECT_EQ(result.value, 0);
  EXPECT_EQ(loseset.count, 3);
  EXPECT_TRUE(loseset.test(7, 4) && loseset.test(7, 9) && loseset.test(7, 10));
}

TEST_F(ComboPresearch, WhenEveryMoveLosesTheLosesetIsEmptiedForTheMainSearch) {
  SearchResult result;
  const PresearchOutcome outcome = run(kOpponentDoubleThree, result);
  EXPECT_GE(candidates.count, 2);
  EXPECT_FALSE(outcome.answered);
  EXPECT_TRUE(outcome.all_lose);
  EXPECT_EQ(loseset.count, 0);
  EXPECT_GE(result.combo, 3);
}

TEST_F(ComboPresearch, ASpentBudgetEndsItAtItsFirstSearch) {
  set_turn_budgets(test::kUnboundedBudget, -1);
  loseset.set(3, 3);  // a stale mark from an earlier turn
  SearchResult result;
  const PresearchOutcome outcome = run(kOwnOpenThree, result);
  EXPECT_FALSE(outcome.answered);
  EXPECT_FALSE(outcome.all_lose);
  EXPECT_EQ(result.combo, 0);
  EXPECT_EQ(loseset.count, 0);
  EXPECT_FALSE(loseset.test(3, 3));
}

}  // namespace
}  // namespace orin
