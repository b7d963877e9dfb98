#include "movegen/ordering.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/move_cells.h"
#include "support/position_fixture.h"

namespace orin {
namespace {

using test::Cells;
using test::cells_of;
using test::list_of;

// Forcing shapes, far enough apart not to touch:
//   row 2: X four on y 1..4, so (2, 0) and (2, 5) make five for X;
//   row 4: O four on y 1..4, so (4, 0) and (4, 5) block it;
//   row 7: X three on y 8..10, and the X diagonal (4, 8) (5, 9) (6, 10) also points at
//          (7, 11), which therefore makes a four along two lines; (7, 7) makes one four;
//   row 9: O open three on y 8..10, answered at (9, 7) and (9, 11).
constexpr const char* kForcing = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . X X X X . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . O O O O . . . X . . . . . .
  . . . . . . . . . X . . . . .
  . . . . . . . . . . X . . . .
  . . . . . . . . X X X . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . O O O . . . .
)";

// O's broken three O _ O O ahead of the cells (2, 4), (4, 5), (6, 5) and (8, 5) is
// answered there only while the cell five steps back is free: off the board (row 2) and an
// own stone (row 6) are not free, a winning-line stone (row 4) and an empty cell (row 8) are.
constexpr const char* kFarCells = R"(
  . . . . . . . . . .
  . . . . . . . . . .
  O . O O . . . . . .
  . . . . . . . . . .
  # O . O O . . . . .
  . . . . . . . . . .
  X O . O O . . . . .
  . . . . . . . . . .
  . O . O O . . . . .
)";

// An X pair on (7, 7) (7, 8): (7, 6) scores 120 (open three and two), (6, 9) and
// (8, 6) score 20 (one two each), (8, 8) 40.
constexpr const char* kPair = R"(
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . . .
  . . . . . . . X X
)";

// An X three on (7, 7) .. (7, 9) and no O stone: (7, 6) and (7, 11) make fours (1020
// each), (8, 8) scores 60 and (6, 6) 20; nothing needs answering.
constexpr const char* kThree = R"(
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . . . .
  . . . . . . . X X X
)";

struct OrderCase {
  const char* name;
  const char* board;
  int side;
  Cells moves;
  Cells expected;

  friend void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }
};

const OrderCase kOrderCases[] = {
    {"EmptyListStaysEmpty", kForcing, 1, {}, {}},
    // Stage 1: an own five anywhere in the list wins.
    {"FirstOfSeveralFivesAlone", kForcing, 1, {{9, 7}, {2, 5}, {4, 0}, {2, 0}}, {{2, 5}}},
    {"OwnFiveBeatsAnEarlierFiveBlock", kForcing, 1, {{4, 5}, {7, 7}, {2, 0}}, {{2, 0}}},
    {"SideTwoReadsItsOwnCodes", kForcing, 2, {{2, 5}, {4, 0}}, {{4, 0}}},
    // Stage 2: the first five-block stands alone, whatever fours and answers came first.
    {"FirstFiveBlockAloneOverFoursAndAnswers", kForcing, 1,
     {{7, 7}, {9, 7}, {4, 5}, {4, 0}, {9, 11}}, {{4, 5}}},
    // Fours first, then answers, each in list order and once per qualifying direction;
    // the list grows past its old count.
    {"FoursThenAnswersTheTwoLineFourTwice", kForcing, 1, {{9, 7}, {7, 11}, {7, 7}, {9, 11}},
     {{7, 11}, {7, 11}, {7, 7}, {9, 7}, {9, 11}}},
    {"FarCellOffBoardIsNotFreeWinningLineStoneIs", kFarCells, 1,
     {{2, 4}, {4, 5}, {6, 5}, {8, 5}}, {{4, 5}, {8, 5}}},
    // Stage 3: no answer needed, so nothing is dropped; fours lead.
    {"WithoutAnswersFoursLeadTheSortedWholeList", kThree, 1, {{6, 6}, {7, 11}, {8, 8}, {7, 6}},
     {{7, 11}, {7, 6}, {8, 8}, {6, 6}}},
    // The exchange sort: 20, 20, 120 ends as 120, the second 20, the first; 20, 120, 20
    // keeps the two 20s in their order.
    {"ExchangeSortPassesEqualsWhenSwappingBack", kPair, 1, {{6, 9}, {8, 6}, {7, 6}},
     {{7, 6}, {8, 6}, {6, 9}}},
    {"ExchangeSortKeepsEqualsThatNeverMove", kPair, 1, {{6, 9}, {7, 6}, {8, 6}},
     {{7, 6}, {6, 9}, {8, 6}}},
    {"ExchangeSortMixedScores", kPair, 1, {{6, 9}, {8, 8}, {8, 6}, {7, 6}},
     {{7, 6}, {8, 8}, {8, 6}, {6, 9}}},
};

class OrderTest : public testing::TestWithParam<OrderCase> {};

TEST_P(OrderTest, RewritesTheList) {
  const OrderCase& c = GetParam();
  test::setup_position(c.board, 15);
  MoveList list = list_of(c.moves);
  order_moves(list, c.side);
  EXPECT_EQ(cells_of(list), c.expected);
}

INSTANTIATE_TEST_SUITE_P(OrderMoves, OrderTest, testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lists longer than the engine ever builds must still come out right, not overrun the
// inline storage or the score array.
TEST(OrderMoves, OversizedListsStaySound) {
  test::setup_position(kForcing, 15);
  MoveList forced;
  for (int i = 0; i < 300; ++i) forced.push_back({7, 11});
  forced.push_back({9, 7});
  order_moves(forced, 1);
  ASSERT_EQ(forced.count, 601);
  for (int i = 0; i < 600; ++i) ASSERT_EQ(forced[i], (Point{7, 11})) << i;
  EXPECT_EQ(forced[600], (Point{9, 7}));

  test::setup_position(kPair, 15);
  // (6, 9) only makes a two with (7, 8) on the anti-diagonal, a shape score of 20; (7, 6)
  // turns the pair into an open three, whose line counts as a three and a two, 120. The
  // sort must bring every (7, 6) ahead of every (6, 9), keeping the equals in list order.
  MoveList sorted;
  for (int i = 0; i < 1700; ++i) {
    sorted.push_back({6, 9});
    sorted.push_back({7, 6});
  }
  order_moves(sorted, 1);
  ASSERT_EQ(sorted.count, 3400);
  for (int i = 0; i < 3400; ++i) ASSERT_EQ(sorted[i], (Point{i < 1700 ? 7 : 6, i < 1700 ? 6 : 9})) << i;
}

}  // namespace
}  // namespace orin
