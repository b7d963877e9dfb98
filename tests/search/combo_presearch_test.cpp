#include "search/combo_presearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    const PresearchOutcome outcome = combo_presearch(1, candidates, result, now_ms());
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

// The level loop's own rules, whatever the threat trees hold: a scripted threat search
// stands in for find_combo and logs each search the loop asks for, as "<level> own" for
// the engine's own search and "<level> A" for the opponent's search once the engine has
// played candidate A. Three empty cells of an empty board stand in for the candidates.
constexpr Point kScriptedCandidates[] = {{7, 7}, {7, 9}, {9, 9}};
constexpr const char* kCandidateNames[] = {"A", "B", "C"};

struct LevelScript {
  const char* rule;
  // Leaves reported at levels 3, 5, 7, 9, 11: by the engine's own search, and by the
  // opponent's search after A, B and C.
  std::vector<int> own, after_a, after_b, after_c;
  std::vector<std::string> wins;  // searches that find a win; the own one's move is A
  bool own_win_by_fours;
  std::string out_of_time;  // the search that finds the budget spent, if any
  std::vector<std::string> searches;  // what the loop must ask for, in order
  int combo;
};

const LevelScript* script = nullptr;
std::vector<std::string> searches;

ComboResult scripted_search(int side, int level, std::int64_t, std::int64_t) {
  std::string name = "own";
  const std::vector<int>* leaves = &script->own;
  if (side != kEngineSide) {  // the candidate tried is the engine's stone on the board
    const std::vector<int>* after[] = {&script->after_a, &script->after_b, &script->after_c};
    for (int i = 0; i < 3; ++i) {
      const Point p = kScriptedCandidates[i];
      if (position.board->cell[p.x][p.y] == kEngineSide) {
        name = kCandidateNames[i];
        leaves = after[i];
      }
    }
  }
  const std::string search = std::to_string(level) + " " + name;
  searches.push_back(search);
  ComboResult r;
  const std::size_t step = static_cast<std::size_t>(level - 3) / 2;
  r.leaves = step < leaves->size() ? (*leaves)[step] : -1;
  r.timed_out = search == script->out_of_time;
  if (std::find(script->wins.begin(), script->wins.end(), search) != script->wins.end()) {
    r.found = 1;
    r.by_fours = name == "own" && script->own_win_by_fours;
    r.x = kScriptedCandidates[0].x;
    r.y = kScriptedCandidates[0].y;
  }
  return r;
}

class ScriptedPresearch : public test::SearchTest {
 protected:
  PresearchOutcome run(const LevelScript& level_script, SearchResult& result) {
    script = &level_script;
    searches.clear();
    set_threat_search_for_test(scripted_search);
    set_max_combo_level_for_test(11);
    setup_position(".", 15, 1);
    MoveList candidates;
    for (const Point p : kScriptedCandidates) candidates.push_back(p);
    return combo_presearch(1, candidates, result, now_ms());
  }
};

// Levels 3 to 11 run while a part's leaves figure keeps changing. A part stops for good
// once the figure repeats from one level to the next (the own figure, or the sum over the
// loseset pass), each part on its own; as the figures start at 0, a part whose first
// search reaches no leaf runs at level 3 only. combo is the last level at which a part
// finished, also when the loop goes on with nothing left to run.
TEST_F(ScriptedPresearch, EachPartDeepensUntilItsLeavesRepeat) {
  const LevelScript cases[] = {
      {"own part stops once its figure repeats",
       {4, 9, 9, 20, 30}, {1, 2, 3, 4, 5}, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}, {}, false, "",
       {"3 own", "3 A", "3 B", "3 C", "5 own", "5 A", "5 B", "5 C", "7 own", "7 A", "7 B",
        "7 C", "9 A", "9 B", "9 C", "11 A", "11 B", "11 C"},
       11},
      {"loseset part stops once its sum repeats, though no candidate's figure does",
       {1, 2, 3, 4, 5}, {2, 3, 1, 6, 6}, {1, 1, 3, 1, 1}, {0, 0, 0, 0, 0}, {}, false, "",
       {"3 own", "3 A", "3 B", "3 C", "5 own", "5 A", "5 B", "5 C", "7 own", "7 A", "7 B",
        "7 C", "9 own", "11 own"},
       11},
      {"own search without a leaf runs at level 3 only",
       {0, 5, 6, 7, 8}, {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {}, false, "",
       {"3 own", "3 A", "3 B", "3 C", "5 A", "5 B", "5 C", "7 A", "7 B", "7 C", "9 A",
        "9 B", "9 C", "11 A", "11 B", "11 C"},
       11},
      {"loseset searches without a leaf run at level 3 only",
       {1, 2, 3, 4, 5}, {0, 1, 1, 1, 1}, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, {}, false, "",
       {"3 own", "3 A", "3 B", "3 C", "5 own", "7 own", "9 own", "11 own"},
       11},
      {"both parts stopped: combo stays at the last level a part finished",
       {2, 2, 7, 8, 9}, {1, 1, 5, 6, 7}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {}, false, "",
       {"3 own", "3 A", "3 B", "3 C", "5 own", "5 A", "5 B", "5 C"},
       5},
      {"a candidate known to lose is not searched again",
       {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 5, 6, 7}, {"5 B"}, false, "",
       {"3 own", "3 A", "3 B", "3 C", "5 own", "5 A", "5 B", "5 C", "7 own", "7 A", "7 C",
        "9 own", "9 A", "9 C", "11 own", "11 A", "11 C"},
       11},
      {"own search out of time: no more searches, combo from the level before",
       {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {}, false, "7 own",
       {"3 own", "3 A", "3 B", "3 C", "5 own", "5 A", "5 B", "5 C", "7 own"},
       5},
      {"out of time in the middle of a loseset pass: that level does not count",
       {0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {}, false, "5 A",
       {"3 own", "3 A", "3 B", "3 C", "5 A"},
       3},
      {"a win by fours is answered at the level that finds it",
       {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {"5 own"}, true, "",
       {"3 own", "3 A", "3 B", "3 C", "5 own"},
       3},
  };
  for (const LevelScript& c : cases) {
    SCOPED_TRACE(c.rule);
    SearchResult result;
    const PresearchOutcome outcome = run(c, result);
    EXPECT_EQ(searches, c.searches);
    EXPECT_EQ(result.combo, c.combo);
    EXPECT_EQ(outcome.answered, c.own_win_by_fours);
  }
}

// A win that needs threes is noted when found and played only once the loop is over, and
// only if the loseset, built meanwhile and deeper, does not hold its first move.
TEST_F(ScriptedPresearch, AWinThatNeedsThreesIsPlayedOnlyOutsideTheLoseset) {
  const std::vector<int> growing = {1, 2, 3, 4, 5};
  const struct {
    const char* rule;
    const char* opponent_wins_after;
    bool answered;
  } cases[] = {
      {"A loses to a deeper threat: no answer", "7 A", false},
      {"B loses, A does not: A is played", "7 B", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    const LevelScript level_script = {
        c.rule, growing, growing, growing, growing, {"5 own", c.opponent_wins_after},
        false,  "",      {},      11};
    SearchResult result;
    const PresearchOutcome outcome = run(level_script, result);
    EXPECT_EQ(searches.size(), 5u * 4u - 2u) << "the loop ran to its last level";
    EXPECT_EQ(loseset.count, 1);
    EXPECT_EQ(outcome.answered, c.answered);
    if (c.answered) {
      EXPECT_EQ((Point{result.x, result.y}), kScriptedCandidates[0]);
      EXPECT_EQ(result.value, kWin);
    } else {
      EXPECT_TRUE(loseset.test(kScriptedCandidates[0].x, kScriptedCandidates[0].y));
      EXPECT_EQ(result.value, 0);
    }
  }
}

}  // namespace
}  // namespace orin
