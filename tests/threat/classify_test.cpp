#include "threat/classify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "movegen/candidates.h"
#include "position/board.h"
#include "support/move_cells.h"
#include "support/plain_threats.h"
#include "support/position_fixture.h"
#include "support/random_stones.h"
#include "support/walked_candidates.h"

namespace orin {
namespace {

using test::Cells;
using test::cells_of;
using test::list_of;

//   row 2 and the O column on y = 5: (2, 5) completes X's five and O's five alike;
//   (7, 5) completes O's column;
//   row 7 with the X diagonal (4, 8) (5, 9) (6, 10): (7, 11) makes a four along two
//   lines, (7, 7) along one;
//   row 9: O's open three, stopped at (9, 7) and (9, 11); (9, 7) also makes X's split
//   three with (7, 9) and (6, 10).
constexpr const char* kThreats = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . X X X X . . . . . . . . . .
  . . . . . O . . . . . . . . .
  . . . . . O . . X . . . . . .
  . . . . . O . . . X . . . . .
  . . . . . O . . . . X . . . .
  . . . . . . . . X X X . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . O O O . . . .
)";

void expect_lists(const ThreatLists& got, const Cells& fives, const Cells& fours,
                  const Cells& block_fives, const Cells& threes, const Cells& block_threes) {
  EXPECT_EQ(cells_of(got.fives), fives);
  EXPECT_EQ(cells_of(got.fours), fours);
  EXPECT_EQ(cells_of(got.block_fives), block_fives);
  EXPECT_EQ(cells_of(got.threes), threes);
  EXPECT_EQ(cells_of(got.block_threes), block_threes);
}

TEST(ClassifyThreats, ListsKeepCandidateOrderAndHoldACellOnce) {
  test::setup_position(kThreats, 15);
  // (7, 11) and (2, 5) stand twice; (7, 11) also qualifies for fours twice.
  const MoveList candidates =
      list_of({{7, 11}, {2, 5}, {9, 7}, {7, 11}, {7, 5}, {9, 11}, {7, 7}, {2, 5}});
  const ThreatLists lists = test::plain_threat_lists(1, candidates);
  expect_lists(lists, /*fives=*/{{2, 5}}, /*fours=*/{{7, 11}, {2, 5}, {7, 7}},
               /*block_fives=*/{{2, 5}, {7, 5}}, /*threes=*/{{9, 7}},
               /*block_threes=*/{{9, 7}, {9, 11}});
  EXPECT_EQ(candidates.count, 8);  // the candidates are read, not changed
}

TEST(ClassifyThreats, EmptyCandidateListGivesEmptyLists) {
  test::setup_position(kThreats, 15);
  expect_lists(test::plain_threat_lists(1, MoveList{}), {}, {}, {}, {}, {});
}

// Over every candidate of the board, listed twice over: the second copy changes nothing,
// and the two sides' fives and five-blocks are each other's.
TEST(ClassifyThreats, SidesSwapFivesAndFiveBlocks) {
  test::setup_position(kThreats, 15);
  const MoveList once = gather_candidates();
  MoveList twice = once;
  for (const Point p : once) twice.push_back(p);

  for (const int side : {1, 2}) {
    const ThreatLists a = test::plain_threat_lists(side, once);
    const ThreatLists b = test::plain_threat_lists(side, twice);
    expect_lists(b, cells_of(a.fives), cells_of(a.fours), cells_of(a.block_fives),
                 cells_of(a.threes), cells_of(a.block_threes));
  }
  const ThreatLists x = test::plain_threat_lists(1, once);
  const ThreatLists o = test::plain_threat_lists(2, once);
  EXPECT_EQ(cells_of(x.fives), (Cells{{2, 0}, {2, 5}}));
  EXPECT_EQ(cells_of(o.fives), (Cells{{2, 5}, {7, 5}}));
  EXPECT_EQ(cells_of(x.fives), cells_of(o.block_fives));
  EXPECT_EQ(cells_of(o.fives), cells_of(x.block_fives));
}

// O's broken three O _ O O ahead of (2, 4), (4, 5), (6, 5) and (8, 5) needs the cell five
// steps back free: off the board and an X stone are not; a winning-line stone and an
// empty cell are.
TEST(ClassifyThreats, FarCellsOffBoardAndWinningLineStones) {
  test::setup_position(R"(
    . . . . . . . . . .
    . . . . . . . . . .
    O . O O . . . . . .
    . . . . . . . . . .
    # O . O O . . . . .
    . . . . . . . . . .
    X O . O O . . . . .
    . . . . . . . . . .
    . O . O O . . . . .
  )", 15);
  const ThreatLists lists = test::plain_threat_lists(1, list_of({{2, 4}, {4, 5}, {6, 5}, {8, 5}}));
  EXPECT_EQ(cells_of(lists.block_threes), (Cells{{4, 5}, {8, 5}}));
}

// The plain form of classify_local_threats: the candidates around the first cell, then
// those around the second that the first list lacks, merged into one list and classified.
ThreatLists plain_local_threats(int side, Point around, Point also_around) {
  MoveList merged = test::walked_candidates(around.x, around.y);
  if (!(also_around == kNoMove)) {
    const int first = merged.count;
    for (const Point p : test::walked_candidates(also_around.x, also_around.y))
      if (std::find(merged.begin(), merged.begin() + first, p) == merged.begin() + first)
        merged.push_back(p);
  }
  return test::plain_threat_lists(side, merged);
}

constexpr ThreatNode kNodes[] = {ThreatNode::attacker, ThreatNode::attacker_fours_only,
                                 ThreatNode::defender, ThreatNode::defender_fours_only};

// What a node of the threat search reads of its lists, written out in the order the
// node reads it: each kind's branches as the search takes them, so two classifications
// a node cannot tell apart write the same text.
std::string node_reads(const ThreatLists& lists, ThreatNode node) {
  std::ostringstream out;
  auto cell = [&out](Point p) { out << '(' << p.x << ',' << p.y << ')'; };
  auto all = [&out, &cell](const char* name, const MoveList& list) {
    out << ' ' << name;
    for (const Point p : list) cell(p);
  };
  const bool attacker = node == ThreatNode::attacker || node == ThreatNode::attacker_fours_only;
  // An open three stopped switches an attacker to fours only, and its node is stored
  // under that mode even when the attacker has a five.
  const bool fours_only = node != ThreatNode::attacker || !lists.block_threes.empty();
  if (node == ThreatNode::attacker) out << (fours_only ? "three stopped;" : "no three stopped;");
  if (!lists.fives.empty()) {
    out << " five";
    if (attacker) cell(lists.fives[0]);  // the root reports it
    return out.str();
  }
  if (!lists.block_fives.empty()) {
    out << " block";
    cell(lists.block_fives[0]);
    return out.str();
  }
  if (attacker) {
    all("fours", lists.fours);
    if (!fours_only) all("threes", lists.threes);
  } else if (node == ThreatNode::defender) {
    all("three-stops", lists.block_threes);
    if (!lists.block_threes.empty()) all("fours", lists.fours);
  }
  return out.str();
}

bool leads(const MoveList& part, const MoveList& whole) {
  return part.count <= whole.count && std::equal(part.begin(), part.end(), whole.begin());
}

// Every list of `part` is a leading part of the same list of `whole`.
bool leads_every_list(const ThreatLists& part, const ThreatLists& whole) {
  return leads(part.fives, whole.fives) && leads(part.fours, whole.fours) &&
         leads(part.block_fives, whole.block_fives) && leads(part.threes, whole.threes) &&
         leads(part.block_threes, whole.block_threes);
}

// Random boards of every size, crowded enough for fours, threes and fives, then random
// last-in-first-out places and lifts: for every kind of node, classifying as the rays are
// walked reads what the plain classification of the merged candidate lists gives, for
// either side, with and without a second cell, the two cells also the same or neighbours.
TEST(ClassifyThreats, LocalWalkListsWhatTheMergedCandidatesGive) {
  std::mt19937 random(4417);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int qualifying = 0;
  for (int round = 0; round < 300; ++round) {
    const Board start = test::random_board(5, 40, 20, below);
    Board& board = test::setup_position(start);
    std::vector<Point> placed;
    for (int step = 0; step < 40; ++step) {
      const Point around = {below(start.width), below(start.height)};
      Point also = {below(start.width), below(start.height)};
      if (step % 5 == 0) also = kNoMove;
      if (step % 7 == 0) also = around;
      if (step % 11 == 0 && around.x + 1 < start.width) also = {around.x + 1, around.y};
      for (const int side : {1, 2}) {
        const ThreatLists want = plain_local_threats(side, around, also);
        for (const ThreatNode node : kNodes) {
          const ThreatLists got = classify_local_threats(side, around, also, node);
          const std::string where = "round " + std::to_string(round) + " step " +
                                    std::to_string(step) + " side " + std::to_string(side) +
                                    " node " + std::to_string(static_cast<int>(node));
          ASSERT_EQ(node_reads(got, node), node_reads(want, node)) << where;
          ASSERT_TRUE(leads_every_list(got, want)) << where;
        }
        qualifying += want.fives.count + want.fours.count + want.block_fives.count +
                      want.threes.count + want.block_threes.count;
      }
      const Point at = {below(start.width), below(start.height)};
      test::place_or_lift(board, at, placed, below);
    }
  }
  EXPECT_GE(qualifying, 20000);  // the lists compared are seldom empty
}

// Random boards as above, classified over the whole board's candidates (as at the root)
// and around one or two cells (as deeper down): for every kind of node the lists filled
// only as far as the node reads them read the same as the full lists, and each list is
// a leading part of the full one. The counts check that the boards reach the cases where
// a node stops reading early.
TEST(ClassifyThreats, EachNodeReadsOfItsListsWhatTheFullListsGive) {
  std::mt19937 random(9127);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int fives_with_three_stopped = 0;
  int blocks_with_three_stopped = 0;
  int threes_with_three_stopped = 0;
  for (int round = 0; round < 300; ++round) {
    const Board start = test::random_board(5, 40, 20, below);
    test::setup_position(start);
    for (int step = 0; step < 12; ++step) {
      const Point around = {below(start.width), below(start.height)};
      const Point also = step % 3 == 0 ? kNoMove : Point{below(start.width), below(start.height)};
      for (const int side : {1, 2}) {
        const bool whole_board = step == 0;
        const ThreatLists full = whole_board ? test::plain_threat_lists(side, gather_candidates())
                                             : plain_local_threats(side, around, also);
        fives_with_three_stopped += !full.fives.empty() && !full.block_threes.empty();
        blocks_with_three_stopped += !full.block_fives.empty() && !full.block_threes.empty();
        threes_with_three_stopped += !full.threes.empty() && !full.block_threes.empty();
        for (const ThreatNode node : kNodes) {
          const ThreatLists got = whole_board ? classify_threats(side, gather_candidates(), node)
                                              : classify_local_threats(side, around, also, node);
          const std::string where = "round " + std::to_string(round) + " step " +
                                    std::to_string(step) + " side " + std::to_string(side) +
                                    " node " + std::to_string(static_cast<int>(node));
          ASSERT_EQ(node_reads(got, node), node_reads(full, node)) << where;
          EXPECT_TRUE(leads_every_list(got, full)) << where;
        }
      }
    }
  }
  EXPECT_GE(fives_with_three_stopped, 100);
  EXPECT_GE(blocks_with_three_stopped, 150);
  EXPECT_GE(threes_with_three_stopped, 500);
}

}  // namespace
}  // namespace orin
