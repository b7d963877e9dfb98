#include "movegen/candidates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "position/board.h"
#include "position/consistency.h"
#include "support/move_cells.h"
#include "support/position_fixture.h"
#include "support/random_stones.h"
#include "support/walked_candidates.h"

namespace orin {
namespace {

using test::Cells;
using test::cells_of;

constexpr const char* kEmpty = "";

// One stone at (7, 7).
constexpr const char* kSingle = R"(
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . X
)";

// The same cell holding a winning-line stone: a stone for the counts, never a candidate.
constexpr const char* kSingleWinningLine = R"(
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . #
)";

// A pair at (7, 7) and (7, 8): loaded together, it warms (7, 5) and (7, 10) too.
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

// (7, 7) and (7, 11): along ray 0 from (7, 7), (7, 9) is cold and (7, 11) occupied.
constexpr const char* kGap = R"(
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . . . . . .
  . . . . . . . X . . . O
)";

// A pair in the corner of a 20 x 20 board: from (0, 0) only rays 0, 1 and 2 stay on the
// board. The stone at (1, 18) warms cells that a ray wrapping past y = 0 would reach.
constexpr const char* kCorner = R"(
  X X
  . . . . . . . . . . . . . . . . . . X
)";

struct GatherCase {
  const char* name;
  const char* board;
  int size;
  bool local;  // the cells local_candidate_bits gives around `from`, not gather_candidates()
  Point from;
  Cells expected;

  friend void PrintTo(const GatherCase& c, std::ostream* os) { *os << c.name; }
};

const GatherCase kGatherCases[] = {
    {"EmptyBoardWhole", kEmpty, 15, false, {}, {}},
    {"EmptyBoardLocal", kEmpty, 15, true, {7, 7}, {}},
    {"SingleStoneWholeInBoxOrder", kSingle, 15, false, {},
     {{6, 6}, {6, 7}, {6, 8}, {7, 6}, {7, 8}, {8, 6}, {8, 7}, {8, 8}}},
    {"SingleStoneLocalInRayOrder", kSingle, 15, true, {7, 7},
     {{7, 8}, {8, 8}, {8, 7}, {8, 6}, {7, 6}, {6, 6}, {6, 7}, {6, 8}}},
    {"WinningLineStoneIsAStoneButNoCandidate", kSingleWinningLine, 15, false, {},
     {{6, 6}, {6, 7}, {6, 8}, {7, 6}, {7, 8}, {8, 6}, {8, 7}, {8, 8}}},
    {"LoadedPairWhole", kPair, 15, false, {},
     {{6, 6}, {6, 7}, {6, 8}, {6, 9}, {7, 5}, {7, 6}, {7, 9}, {7, 10}, {8, 6}, {8, 7}, {8, 8},
      {8, 9}}},
    {"LoadedPairLocalPassesOverTheStone", kPair, 15, true, {7, 7},
     {{7, 9}, {7, 10}, {8, 8}, {8, 7}, {8, 6}, {7, 6}, {7, 5}, {6, 6}, {6, 7}, {6, 8}}},
    {"LocalPassesOverAColdCellAndListsWhatLiesBehind", kGap, 15, true, {7, 7},
     {{7, 8}, {7, 10}, {8, 8}, {8, 7}, {8, 6}, {7, 6}, {6, 6}, {6, 7}, {6, 8}}},
    {"LocalFromTheCornerWalksThreeRays", kCorner, 20, true, {0, 0},
     {{0, 2}, {0, 3}, {1, 1}, {1, 0}}},
    {"LocalFromAnEmptyCellNeverListsItself", kSingle, 15, true, {6, 6},
     {{6, 7}, {6, 8}, {8, 8}, {7, 6}, {8, 6}}},
};

class GatherTest : public testing::TestWithParam<GatherCase> {};

TEST_P(GatherTest, ListsCandidatesInTheirOrder) {
  const GatherCase& c = GetParam();
  test::setup_position(c.board, c.size);
  const MoveList list = c.local ? test::walked_candidates(c.from.x, c.from.y) : gather_candidates();
  EXPECT_EQ(cells_of(list), c.expected);
  EXPECT_EQ(list.capacity(), MoveList::kInlineCapacity);
}

INSTANTIATE_TEST_SUITE_P(Candidates, GatherTest, testing::ValuesIn(kGatherCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Candidates, StonesPlacedInASearchCountAtOnce) {
  test::setup_position(kSingle, 15);
  set_cell(7, 8, 1);
  // A pair built one stone at a time warms the cells beyond it, as a loaded pair does.
  EXPECT_EQ(cells_of(gather_candidates()),
            (Cells{{6, 6}, {6, 7}, {6, 8}, {6, 9}, {7, 5}, {7, 6}, {7, 9}, {7, 10}, {8, 6}, {8, 7},
                   {8, 8}, {8, 9}}));
  set_cell(7, 8, 0);
  EXPECT_EQ(cells_of(gather_candidates()),
            (Cells{{6, 6}, {6, 7}, {6, 8}, {7, 6}, {7, 8}, {8, 6}, {8, 7}, {8, 8}}));
}

// The plain scan that gather_candidates replaces with row masks: every cell of the box, x
// then y ascending, that is empty and draws attention by the rule worked out from the board.
Cells plain_scan() {
  Cells cells;
  for (int x = position.min_x; x <= position.max_x; ++x)
    for (int y = position.min_y; y <= position.max_y; ++y)
      if (position.board->cell[x][y] == 0 && draws_attention(x, y)) cells.emplace_back(x, y);
  return cells;
}

// The plain walk that local_candidate_bits replaces with reads of the row masks: the
// eight rays in order, one to four steps while on the board, each cell that is empty and
// draws attention.
Cells plain_local(int x, int y) {
  Cells cells;
  for (const Point ray : kRays)
    for (int t = 1; t <= 4; ++t) {
      const int cx = x + t * ray.x;
      const int cy = y + t * ray.y;
      if (!on_board(cx, cy)) break;
      if (position.board->cell[cx][cy] == 0 && draws_attention(cx, cy)) cells.emplace_back(cx, cy);
    }
  return cells;
}

// Random boards of every width and height, square or not, then random last-in-first-out
// places and lifts (which set and restore marks and grow the box): the masked gathers list
// what the plain scans do.
TEST(Candidates, RowMaskGathersListWhatCellByCellScansList) {
  std::mt19937 random(77);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 200; ++round) {
    const Board start = test::random_board(0, 30, 12, below);
    Board& board = test::setup_position(start);
    std::vector<Point> placed;
    for (int step = 0; step < 60; ++step) {
      ASSERT_EQ(cells_of(gather_candidates()), plain_scan())
          << "round " << round << " step " << step;
      const Point at = {below(start.width), below(start.height)};
      ASSERT_EQ(cells_of(test::walked_candidates(at.x, at.y)), plain_local(at.x, at.y))
          << "round " << round << " step " << step << " from (" << at.x << ", " << at.y << ")";
      test::place_or_lift(board, at, placed, below);
    }
  }
}

// The nine neighbourhood rows read one cell at a time: bit 4 * r + t - 1 is the cell t steps
// along ray r, at row 4 + t * dx and bit 4 + t * dy.
std::uint32_t local_bits_cell_by_cell(const std::uint32_t (&near)[9]) {
  std::uint32_t bits = 0;
  for (int r = 0; r < 8; ++r)
    for (int t = 1; t <= 4; ++t)
      bits |= ((near[4 + t * kRays[r].x] >> (4 + t * kRays[r].y)) & 1u) << (4 * r + t - 1);
  return bits;
}

// The rays' bits are gathered four at a time by products that must neither lose a bit nor
// carry one into another: every single cell of the nine rows, then random rows, crowded and
// sparse, give what reading cell by cell gives.
TEST(Candidates, LocalBitsGatherTheRaysAsCellByCellReadingDoes) {
  for (int row = 0; row < 9; ++row)
    for (int bit = 0; bit < 9; ++bit) {
      std::uint32_t near[9] = {};
      near[row] = 1u << bit;
      ASSERT_EQ(detail::local_bits(near), local_bits_cell_by_cell(near))
          << "row " << row << " bit " << bit;
    }
  std::mt19937 random(79);
  for (int round = 0; round < 20000; ++round) {
    std::uint32_t near[9];
    for (std::uint32_t& row : near)
      row = (round % 2 == 0 ? random() | random() : random() & random()) & 0x1ffu;
    ASSERT_EQ(detail::local_bits(near), local_bits_cell_by_cell(near)) << "round " << round;
  }
}

// A node whose children are all leaves is made without touching the marks; its
// candidates, gathered from the marks before the stone and the stone itself, are those a
// marking placement gives, on random boards of every shape, at the edges too. Lifting the
// unmarking stone leaves the marks as they were.
TEST(Candidates, AnUnmarkedStoneGathersWhatAMarkingOneDoes) {
  std::mt19937 random(78);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 200; ++round) {
    const Board start = test::random_board(0, 30, 12, below);
    Board& board = test::setup_position(start);
    std::vector<Point> placed;
    for (int step = 0; step < 60; ++step) {
      const Point at = {below(start.width), below(start.height)};
      const int side = 1 + below(2);
      if (board.cell[at.x][at.y] == 0) {
        const Position before = position;
        set_cell(at.x, at.y, side);
        const Cells marked = cells_of(gather_candidates());
        set_cell(at.x, at.y, 0);
        set_cell_unmarked(at.x, at.y, side);
        ASSERT_EQ(cells_of(gather_candidates_after(at, side)), marked)
            << "round " << round << " step " << step << " at (" << at.x << ", " << at.y << ")";
        set_cell_unmarked(at.x, at.y, 0);
        ASSERT_EQ(std::memcmp(before.marked_rows, position.marked_rows,
                              sizeof before.marked_rows),
                  0);
      }
      // Marking places and lifts between the trials, so that marks come and go.
      if (board.cell[at.x][at.y] == 0 && below(3) != 0) {
        set_cell(at.x, at.y, side);
        placed.push_back(at);
      } else if (!placed.empty()) {
        set_cell(placed.back().x, placed.back().y, 0);
        placed.pop_back();
      }
    }
  }
}

}  // namespace
}  // namespace orin
