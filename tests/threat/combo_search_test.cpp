#include "threat/combo_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/board_text.h"
#include "common/clock.h"
#include "common/random.h"
#include "position/board.h"
#include "position/consistency.h"
#include "position/line_codes.h"
#include "position/window_eval.h"
#include "support/position_fixture.h"
#include "threat/combo_cache.h"

namespace orin {
namespace {

// One line per x, tokens are y. X (side 1) is the attacker unless a test says otherwise.

// A win by continuous fours seven plies deep: (7,7) fours on row 7, O blocks (7,6); (8,7)
// fours on column 7, O blocks (6,7); (8,4) fours twice, on row 8 and on the diagonal
// down to (11,1). (8,4) first wins too, but later in the list; the fours on row 2 and at
// (7,5) and (7,6) come earlier and do not win in seven plies.
constexpr std::string_view kFoursWin = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . O X X X . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . O . . . . . . . . . .
  . . . . . . . . X X X O . . .
  . . . O . X X . . . . . . . .
  . . . X . . . X . . . . . . .
  . . X . . . . X . . . . . . .
  . X . . . . . O . . . . . . .
  O . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
)";

// Two open twos that cross at (7,8): a double open three there wins in five plies, but
// no sequence of fours does.
constexpr std::string_view kThreeWin = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . X . . . . . .
  . . . . . . . . X . . O . . .
  . . . . . . X X . . . . . . .
  . . . . . . O . . O . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
)";

// X wins with threes in seven plies: a four on column 11 first, so that O's answer is
// forced, then the double three at (7,8), out of reach of O's stones in the corner.
// Those stones are a double four for O at (17,4): O wins by fours.
constexpr std::string_view kOpponentFoursWin = R"(
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . X . . . . . . . . . . .
  . . . . . . . . X . . O . . . . . . . .
  . . . . . . X X . . . . . . . . . . . .
  . . . . . . O . . O . . . . . . . . . .
  . . . . . . . . . . . X . . . . . . . .
  . . . . . . . . . . . X . . . . . . . .
  . . . . . . . . . . . X . . . . . . . .
  . . . . . . . . . . . O . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . O . . . . . . . . . . . . . . .
  X O O O . . . . . . . . . . . . . . . .
  . . . . O . . . . . . . . . . . . . . .
  . . . . O . . . . . . . . . . . . . . .
)";

// The same attack as above, with an open three of O's far away in its place.
constexpr std::string_view kDefenderOpenThree = R"(
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . X . . . . . . . . . . .
  . . . . . . . . X . . O . . . . . . . .
  . . . . . . X X . . . . . . . . . . . .
  . . . . . . O . . O . . . . . . . . . .
  . . . . . . . . . . . X . . . . . . . .
  . . . . . . . . . . . X . . . . . . . .
  . . . . . . . . . . . X . . . . . . . .
  . . . . . . . . . . . O . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . O O O . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . . . . . . .
)";
constexpr Point kDefenderThree[] = {{17, 2}, {17, 3}, {17, 4}};

// The double three of kThreeWin at (7,8), with a corner of O's far away: two closed
// threes, on column 2 and on row 12, that cross at the empty (12,2). Every block of X's
// threes loses as before, but O's fours are among its replies, and at (12,2) O makes two
// fours at once: X blocks one and O completes the other.
constexpr std::string_view kCounterFour = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . X . . . . . .
  . . . . . . . . X . . O . . .
  . . . . . . X X . . . . . . .
  . . X . . . O . . O . . . . .
  . . O . . . . . . . . . . . .
  . . O . . . . . . . . . . . .
  . . O . . . . . . . . . . . .
  . . . O O O X . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
)";
constexpr Point kCounterFourPoint = {12, 2};

// O's four on row 7 makes X block at (7,7), and that block makes two open threes for X,
// on column 7 and on the diagonal up to (5,9). With threes allowed they win; with fours
// only, O need not answer them, so the block forces nothing and wins nothing.
constexpr std::string_view kBlockMakesDoubleThree = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . X . X . . . . .
  . . . . . . . X X . . . . . .
  . . X O O O O . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
)";

// O has an open four on row 3. X's first block, (3,2), is a four of its own, but O
// simply completes five at (3,7).
constexpr std::string_view kDefenderFive = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . O O O O . . . . . . . .
  . . X . . . . . . . . . . . .
  . . X . . . . . . . . . . . .
  . . X . . . . . . . . . . . .
  . . O . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
)";

// Fives to complete at (2,6), (9,2) and (9,7).
constexpr std::string_view kFiveAtOnce = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . O X X X X . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . O . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . O . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . O . . . . . . .
  . . . X X X X . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
)";

constexpr std::int64_t kAmpleBudget = 600'000;

ComboResult find_combo_now(int side, int level) {
  return find_combo(side, level, now_ms(), kAmpleBudget);
}

// Readies the module state for a pass started by hand, as find_combo would.
void begin_pass(int depth) {
  combo_state.start_ms = now_ms();
  combo_state.budget_ms = kAmpleBudget;
  combo_state.root_depth = depth;
  combo_state.result = {};
}

// Reloads the position drawn last with keys of its own, so that no earlier search has
// left cache entries for the positions this one meets.
void reload_with_fresh_keys(std::uint32_t seed) {
  fix_random_seed_for_test(seed);
  load_position(*position.board);
  reset_window_counts(1);
}

ComboEntry entry_for(Key hash, int depth) { return combo_entry(hash, depth); }

// Everything the search changes while it plays, to compare before and after.
struct Snapshot {
  Key hash;
  Board board;
  LineCode codes[kMaxBoard][kMaxBoard][4];
  RowMask marks[kMaxBoard];
  std::uint8_t windows[4][kWindowLines][kWindowLineLength];
  int total;

  static Snapshot take() {
    Snapshot s;
    s.hash = position.hash;
    s.board = *position.board;
    std::memcpy(s.codes, side1_line_code, sizeof s.codes);
    std::memcpy(s.marks, position.marked_rows, sizeof s.marks);
    std::memcpy(s.windows, window_lines, sizeof s.windows);
    s.total = window_total;
    return s;
  }
};

void expect_same_position(const Snapshot& before) {
  const Snapshot after = Snapshot::take();
  EXPECT_EQ(after.hash, before.hash);
  EXPECT_EQ(board_to_text(after.board), board_to_text(before.board));
  EXPECT_EQ(std::memcmp(after.codes, before.codes, sizeof after.codes), 0) << "line codes";
  EXPECT_EQ(std::memcmp(after.marks, before.marks, sizeof after.marks), 0)
      << "marks";
  EXPECT_EQ(std::memcmp(after.windows, before.windows, sizeof after.windows), 0)
      << "window counts";
  EXPECT_EQ(after.total, before.total);
  EXPECT_TRUE(position_is_consistent(1));
}

// A clock that stands still for a given number of reads and then jumps far past any
// budget, so that a search runs out of time at a chosen node.
int reads_before_expiry = 0;
std::int64_t expiring_clock() {
  if (reads_before_expiry > 0) {
    --reads_before_expiry;
    return 0;
  }
  return 1'000'000'000;
}

std::int64_t stopped_time = 0;
std::int64_t stopped_clock() { return stopped_time; }

class ComboSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    combo_cache_resize(kComboCacheBits);
    // Some tests plant entries by hand, which probes see only in a backed region.
    while (combo_cache_back_next_region()) {
    }
  }
  void TearDown() override { set_clock_source_for_test(nullptr); }
};

TEST_F(ComboSearchTest, FindsTheFirstWinByFoursInListOrder) {
  test::setup_position(kFoursWin, 15);
  const ComboResult shallow = find_combo_now(1, 5);
  EXPECT_EQ(shallow.by_fours, 0) << "the fours need seven plies";

  const ComboResult r = find_combo_now(1, 7);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.by_fours, 1);
  EXPECT_EQ(r.timed_out, 0);
  EXPECT_EQ((Point{r.x, r.y}), (Point{7, 7}));
}

TEST_F(ComboSearchTest, WinThatNeedsAnOpenThreeComesFromTheThirdPass) {
  test::setup_position(kThreeWin, 15);
  EXPECT_EQ(find_combo_now(1, 3).found, 0);

  const ComboResult r = find_combo_now(1, 5);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.by_fours, 0);
  EXPECT_EQ((Point{r.x, r.y}), (Point{7, 8}));
}

TEST_F(ComboSearchTest, OpponentWinByFoursKeepsTheThreesPassFromRunning) {
  test::setup_position(kOpponentFoursWin, 20);
  const ComboResult r = find_combo_now(1, 7);
  EXPECT_EQ(r.found, 0);
  EXPECT_EQ(r.by_fours, 0);

  // The threes pass on its own would have found X's win.
  begin_pass(7);
  EXPECT_TRUE(combo_search(1, 1, 7, false, kNoMove, kNoMove));
  // And the win by fours is O's.
  begin_pass(7);
  EXPECT_TRUE(combo_search(2, 2, 7, true, kNoMove, kNoMove));
  EXPECT_EQ((Point{combo_state.result.x, combo_state.result.y}), (Point{17, 4}));
}

TEST_F(ComboSearchTest, DefenderFiveRefutesAttack) {
  test::setup_position(kDefenderFive, 15);
  begin_pass(7);
  const std::int64_t nodes = combo_state.nodes;
  EXPECT_FALSE(combo_search(1, 1, 7, true, kNoMove, kNoMove));
  // The root tries only the first block of O's four; the reply node has its own five
  // and looks no further, although X's block threatens five at (2,2).
  EXPECT_EQ(combo_state.nodes - nodes, 2);
  EXPECT_EQ(combo_state.result.leaves, 0);
  EXPECT_EQ(combo_state.result.found, 0);
}

// Against an open three the defender may answer with a four of its own, and here only
// that answer holds. With an X stone on (12,2) both of O's threes are dead and the double
// three wins again.
TEST_F(ComboSearchTest, DefenderCounterFourRefutesAnOpenThreeAttack) {
  Board board = board_from_text(kCounterFour, 15);
  Board fours_dead = board;
  fours_dead.cell[kCounterFourPoint.x][kCounterFourPoint.y] = 1;
  for (const int depth : {5, 7}) {
    SCOPED_TRACE(depth);
    test::setup_position(fours_dead);
    begin_pass(depth);
    EXPECT_TRUE(combo_search(1, 1, depth, false, kNoMove, kNoMove));
    EXPECT_EQ((Point{combo_state.result.x, combo_state.result.y}), (Point{7, 8}));

    test::setup_position(board);
    begin_pass(depth);
    EXPECT_FALSE(combo_search(1, 1, depth, false, kNoMove, kNoMove));
    EXPECT_EQ(combo_state.result.found, 0);
  }
}

TEST_F(ComboSearchTest, InFoursOnlyModeAnAttackerMoveThatMakesNoFourForcesNothing) {
  test::setup_position(kBlockMakesDoubleThree, 15);
  const struct {
    bool fours_only;
    bool wins;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fours_only ? "fours only" : "threes allowed");
    begin_pass(7);
    EXPECT_EQ(combo_search(1, 1, 7, c.fours_only, kNoMove, kNoMove), c.wins);
    if (c.wins) {
      EXPECT_EQ((Point{combo_state.result.x, combo_state.result.y}), (Point{7, 7}));
    }
  }
}

// A defender's node at the root, O to move against X's threats: against two five points
// it tries only the first block (X then completes the other: two nodes in all); against
// no threat at all it has no reply to try, and an attack that forces nothing is no win.
TEST_F(ComboSearchTest, DefenderBlocksOneFivePointAndOwesNothingToNoThreat) {
  const struct {
    const char* rule;
    std::string_view text;
    bool attacker_wins;
    int nodes;
  } cases[] = {
      {"an open four", R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . O O . . .
        . . . . X X X X . .
        . . . . . . O . . .
      )",
       true, 2},
      {"no threat", R"(
        . . . . . . . . . .
        . . . . . . . . . .
        . . . . . O O . . .
        . . . . X X . . X .
        . . . . . . O . . .
      )",
       false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    test::setup_position(c.text, 15);
    begin_pass(3);
    const std::int64_t nodes = combo_state.nodes;
    EXPECT_EQ(combo_search(2, 1, 3, true, kNoMove, kNoMove), c.attacker_wins);
    EXPECT_EQ(combo_state.nodes - nodes, c.nodes);
  }
}

// Deep in the tree an attacker looks first at the cells around the defender's reply, then
// at those around its own previous move. Both of X's threes win by an open four: the one
// near O's reply (5,6) is tried, and found, first; the one at X's previous move (10,7) lies
// out of that reply's reach.
TEST_F(ComboSearchTest, AnAttackerLooksFirstAroundTheDefendersReply) {
  test::setup_position(R"(
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . X X X . . . .
    . . . . . . . . . . . .
    . . . . . . O . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . . . . . . . .
    . . . . . X X X . . . .
  )",
                       15);
  begin_pass(3);
  EXPECT_TRUE(combo_search(1, 1, 3, true, Point{5, 6}, Point{10, 7}));
  EXPECT_EQ((Point{combo_state.result.x, combo_state.result.y}), (Point{3, 4}));
}

TEST_F(ComboSearchTest, DefenderOpenThreeLimitsTheAttackToFours) {
  Board board = board_from_text(kDefenderOpenThree, 20);
  Board without_three = board;
  for (const Point p : kDefenderThree) without_three.cell[p.x][p.y] = 0;

  // Without O's three, X's four and then its double three win.
  test::setup_position(without_three);
  begin_pass(7);
  EXPECT_TRUE(combo_search(1, 1, 7, false, kNoMove, kNoMove));

  // With it the root plays fours only, and so does every node below, although O's
  // three is out of reach of their candidates.
  test::setup_position(board);
  begin_pass(7);
  EXPECT_FALSE(combo_search(1, 1, 7, false, kNoMove, kNoMove));

  // At depth 1 every move tried is a leaf: fours and threes without the three, the two
  // fours on column 11 with it.
  test::setup_position(without_three);
  begin_pass(1);
  combo_search(1, 1, 1, false, kNoMove, kNoMove);
  EXPECT_EQ(combo_state.result.leaves, 13);
  test::setup_position(board);
  begin_pass(1);
  combo_search(1, 1, 1, false, kNoMove, kNoMove);
  EXPECT_EQ(combo_state.result.leaves, 2);
}

// The root of the attack above enters with threes allowed and leaves with fours only: it
// probes the table for threes and stores into the table for fours. Every node below it
// uses the fours table, so the root's probe is the only one the threes table sees.
TEST_F(ComboSearchTest, NodeThatSwitchedModeProbesOneTableAndStoresIntoTheOther) {
  test::setup_position(kDefenderOpenThree, 20);
  auto hits_of_search = [](std::uint32_t seed, bool root_known_in_threes_table) {
    reload_with_fresh_keys(seed);
    const Key root = position.hash;
    ComboEntry& threes_entry = combo_cache_entry(root, false, 1);
    ComboEntry& fours_entry = combo_cache_entry(root, true, 1);
    const ComboEntry planted = root_known_in_threes_table ? entry_for(root, 100) : ComboEntry{};
    threes_entry = planted;
    fours_entry = {};
    begin_pass(7);
    const std::uint32_t hit = combo_cache.hit;
    combo_search(1, 1, 7, false, kNoMove, kNoMove);
    const ComboEntry stored = entry_for(root, 7);
    EXPECT_EQ(std::memcmp(&fours_entry, &stored, sizeof(ComboEntry)), 0);
    EXPECT_EQ(std::memcmp(&threes_entry, &planted, sizeof(ComboEntry)), 0);
    return combo_cache.hit - hit;
  };
  EXPECT_EQ(hits_of_search(101, true) - hits_of_search(202, false), 1u);
}

// Leaves are never stored, but they do probe, with the position after the move.
TEST_F(ComboSearchTest, LeafProbesThePositionAfterItsMove) {
  test::setup_position(kFoursWin, 15);
  reload_with_fresh_keys(303);
  const Point four = {7, 7};
  apply_window_change(four.x, four.y, 1, 0, 1);
  set_cell(four.x, four.y, 1);
  const Key leaf = position.hash;
  apply_window_change(four.x, four.y, 0, 1, 1);
  set_cell(four.x, four.y, 0);
  combo_cache_entry(leaf, true, 1) = entry_for(leaf, 0);

  begin_pass(1);
  const std::uint32_t hit = combo_cache.hit;
  EXPECT_FALSE(combo_search(1, 1, 1, true, kNoMove, kNoMove));
  EXPECT_EQ(combo_cache.hit - hit, 1u);
  EXPECT_EQ(combo_state.result.leaves, 6) << "one per four: (2,5) (2,6) (7,5) (7,6) (7,7) (8,4)";
}

TEST_F(ComboSearchTest, FiveAtOnceIsReportedWithoutFurtherPasses) {
  test::setup_position(kFiveAtOnce, 15);
  const std::int64_t nodes = combo_state.nodes;
  const ComboResult r = find_combo_now(1, 35);
  EXPECT_EQ(r.found, 1);
  EXPECT_EQ(r.by_fours, 1);
  EXPECT_EQ((Point{r.x, r.y}), (Point{2, 6}));
  EXPECT_EQ(r.leaves, 0);
  EXPECT_EQ(combo_state.nodes - nodes, 1);
}

TEST_F(ComboSearchTest, EvenLevelSearchesAsDeepAsTheOddLevelAbove) {
  test::setup_position(kFoursWin, 15);
  for (const int even : {2, 4, 6}) {
    SCOPED_TRACE(even);
    std::int64_t nodes = combo_state.nodes;
    const ComboResult a = find_combo_now(1, even);
    const std::int64_t even_nodes = combo_state.nodes - nodes;
    nodes = combo_state.nodes;
    const ComboResult b = find_combo_now(1, even + 1);
    EXPECT_EQ(combo_state.nodes - nodes, even_nodes);
    EXPECT_EQ(a.found, b.found);
    EXPECT_EQ(a.by_fours, b.by_fours);
    EXPECT_EQ(a.leaves, b.leaves);
    EXPECT_EQ((Point{a.x, a.y}), (Point{b.x, b.y}));
  }
}

// Nodes deeper than 63 plies keep their threat lists on the stack instead of in the
// per-depth pool; the search must not notice.
TEST_F(ComboSearchTest, VeryDeepLevelFindsWhatLevel35Finds) {
  test::setup_position(kFoursWin, 15);
  const Snapshot before = Snapshot::take();
  std::int64_t nodes = combo_state.nodes;
  const ComboResult usual = find_combo_now(1, 35);
  const std::int64_t usual_nodes = combo_state.nodes - nodes;
  nodes = combo_state.nodes;
  const ComboResult deep = find_combo_now(1, 99);
  EXPECT_EQ(combo_state.nodes - nodes, usual_nodes);
  EXPECT_EQ(deep.found, 1);
  EXPECT_EQ(deep.by_fours, 1);
  EXPECT_EQ((Point{deep.x, deep.y}), (Point{usual.x, usual.y}));
  expect_same_position(before);
}

TEST_F(ComboSearchTest, SpentBudgetGivesUpAtEveryRootAndStoresNothing) {
  test::setup_position(kFoursWin, 15);
  stopped_time = 50'000;
  set_clock_source_for_test(stopped_clock);
  const struct {
    std::int64_t budget;
    bool spent;
  } cases[] = {{49'999, true}, {0, true}, {50'000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.budget);
    const Snapshot before = Snapshot::take();
    const std::uint32_t total = combo_cache.total;
    const std::uint32_t hit = combo_cache.hit;
    const std::int64_t nodes = combo_state.nodes;
    const ComboResult r = find_combo(1, 7, 0, c.budget);
    if (c.spent) {
      EXPECT_EQ(r.timed_out, 1);
      EXPECT_EQ(r.found, 0);
      EXPECT_EQ(r.leaves, 0);
      EXPECT_EQ(combo_cache.total, total);
      EXPECT_EQ(combo_cache.hit, hit);
      EXPECT_EQ(combo_state.nodes, nodes);
    } else {
      // Elapsed time equal to the budget still leaves the budget unspent.
      EXPECT_EQ(r.timed_out, 0);
      EXPECT_EQ(r.found, 1);
      EXPECT_NE(combo_cache.total, total);
    }
    expect_same_position(before);
  }
}

TEST_F(ComboSearchTest, PositionIsRestoredAfterEveryPass) {
  const struct {
    std::string_view board;
    int size;
    int level;
  } cases[] = {
      {kFoursWin, 15, 11},
      {kThreeWin, 15, 9},
      {kOpponentFoursWin, 20, 9},
      {kDefenderOpenThree, 20, 9},
  };
  for (const auto& c : cases) {
    // The window total was reset for side 1; the passes score it for either attacker.
    test::setup_position(c.board, c.size, 1);
    const Snapshot before = Snapshot::take();
    find_combo_now(1, c.level);
    expect_same_position(before);
    find_combo_now(2, c.level);
    expect_same_position(before);
  }
}

TEST_F(ComboSearchTest, PositionIsRestoredWhenTimeRunsOutMidSearch) {
  test::setup_position(kThreeWin, 15);
  set_clock_source_for_test(expiring_clock);
  for (const int reads : {1, 2, 9, 50, 400, 3000}) {
    SCOPED_TRACE(reads);
    const Snapshot before = Snapshot::take();
    reads_before_expiry = reads;
    const ComboResult r = find_combo(1, 9, 0, 1000);
    EXPECT_EQ(r.timed_out, 1);
    EXPECT_EQ(r.found, 0);
    expect_same_position(before);
  }
}

}  // namespace
}  // namespace orin
