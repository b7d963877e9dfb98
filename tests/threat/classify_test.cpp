#include "threat/classify.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "movegen/candidates.h"
#include "support/move_cells.h"
#include "support/position_fixture.h"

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
  const ThreatLists lists = classify_threats(1, candidates);
  expect_lists(lists, /*fives=*/{{2, 5}}, /*fours=*/{{7, 11}, {2, 5}, {7, 7}},
               /*block_fives=*/{{2, 5}, {7, 5}}, /*threes=*/{{9, 7}},
               /*block_threes=*/{{9, 7}, {9, 11}});
  EXPECT_EQ(candidates.count, 8);  // the candidates are read, not changed
}

TEST(ClassifyThreats, EmptyCandidateListGivesEmptyLists) {
  test::setup_position(kThreats, 15);
  expect_lists(classify_threats(1, MoveList{}), {}, {}, {}, {}, {});
}

// Over every candidate of the board, listed twice over: the second copy changes nothing,
// and the two sides' fives and five-blocks are each other's.
TEST(ClassifyThreats, SidesSwapFivesAndFiveBlocks) {
  test::setup_position(kThreats, 15);
  const MoveList once = gather_candidates();
  MoveList twice = once;
  for (const Point p : once) twice.push_back(p);

  for (const int side : {1, 2}) {
    const ThreatLists a = classify_threats(side, once);
    const ThreatLists b = classify_threats(side, twice);
    expect_lists(b, cells_of(a.fives), cells_of(a.fours), cells_of(a.block_fives),
                 cells_of(a.threes), cells_of(a.block_threes));
  }
  const ThreatLists x = classify_threats(1, once);
  const ThreatLists o = classify_threats(2, once);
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
  const ThreatLists lists = classify_threats(1, list_of({{2, 4}, {4, 5}, {6, 5}, {8, 5}}));
  EXPECT_EQ(cells_of(lists.block_threes), (Cells{{4, 5}, {8, 5}}));
}

}  // namespace
}  // namespace orin
