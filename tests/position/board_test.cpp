/*
 * Checks the state the engine derives from a board and keeps in the global position: the bounding
 * box, the marked cells, the hash and the random keys behind it. A test builds a board from text
 * or cell by cell, loads it through setup_position, and reads position afterwards. Some then
 * change cells with set_cell, which updates that loaded state in place, so a load has to come
 * first. The tests share position, so each one loads its own board before checking it.
 */
#include "position/board.h"

#include <gtest/gtest.h>

#include <string>

#include "common/random.h"
#include "support/position_fixture.h"

namespace orin {
namespace {

using test::setup_position;

// The marks as text, one line per x: '+' for a marked cell, '.' otherwise.
std::string marks_text() {
  std::string text;
  for (int x = 0; x < position.width; ++x) {
    // Bit y of marked_rows[x] is cell (x, y), so the lowest bit prints leftmost and the text reads
    // like the board drawings.
    for (int y = 0; y < position.height; ++y)
      text += (position.marked_rows[x] >> y & 1) != 0 ? '+' : '.';
    text += '\n';
  }
  return text;
}

// Both ends are inclusive, and a minimum above its maximum means an empty box. The defaulted
// comparison is what lets EXPECT_EQ compare whole boxes.
struct Box {
  int min_x, max_x, min_y, max_y;
  friend bool operator==(const Box&, const Box&) = default;
};

Box box() { return {position.min_x, position.max_x, position.min_y, position.max_y}; }

// Sets only the dimensions and relies on a new Board having every cell empty.
Board empty_board(int size) {
  Board board;
  board.width = board.height = size;
  return board;
}

TEST(Board, OpponentOfSwapsSidesAndRejectsEverythingElse) {
  EXPECT_EQ(opponent_of(1), 2);
  EXPECT_EQ(opponent_of(2), 1);
  // Neither 0, an empty cell, nor 3, a winning-line stone, has an opponent; both give 0.
  EXPECT_EQ(opponent_of(0), 0);
  EXPECT_EQ(opponent_of(3), 0);
}

TEST(Board, EmptyBoardLoadsWithEmptyBoxZeroHashAndNoMarks) {
  setup_position(empty_board(15));
  // The box is inverted, minimum 14 and maximum 0, so a loop from minimum to maximum visits no
  // cell.
  EXPECT_EQ(box(), (Box{14, 0, 14, 0}));
  EXPECT_EQ(position.hash, 0u);
  for (int x = 0; x < 15; ++x) ASSERT_EQ(position.marked_rows[x], 0u) << x;
}

TEST(Board, BoxGrowsByTwoAroundAStoneClampedToTheBoard) {
  struct Case {
    Point stone;
    Box expected;
  };
  // The last case clamps on both axes: x would run from -2 to 2 and becomes 0..2, y would run from
  // 11 to 15 and becomes 11..14.
  const Case cases[] = {
      {{7, 7}, {5, 9, 5, 9}},
      {{0, 0}, {0, 2, 0, 2}},
      {{14, 14}, {12, 14, 12, 14}},
      {{0, 13}, {0, 2, 11, 14}},
  };
  for (const Case& c : cases) {
    Board board = empty_board(15);
    board.cell[c.stone.x][c.stone.y] = 1;
    setup_position(board);
    EXPECT_EQ(box(), c.expected) << "stone at " << c.stone.x << "," << c.stone.y;
  }
}

TEST(Board, LoneStoneMarksItsEightNeighbours) {
  setup_position(R"(
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . X . . . . . . .
  )",
                 15);
  // A lone stone reaches one cell in each direction, and its own cell stays unmarked.
  EXPECT_EQ(marks_text(),
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "......+++......\n"
            "......+.+......\n"
            "......+++......\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n");
}

// A pair marks the cells two beyond either end, as well as the cells next to its stones.
constexpr const char* kPairMarks =
    "...............\n"
    "...............\n"
    "...............\n"
    "...............\n"
    "...............\n"
    "...............\n"
    "......++++.....\n"
    ".....++..++....\n"
    "......++++.....\n"
    "...............\n"
    "...............\n"
    "...............\n"
    "...............\n"
    "...............\n"
    "...............\n";

// In row 7 the marks fall on y 5, 6, 9 and 10: the two cells past each end, with the stones at 7
// and 8 left out.
TEST(Board, LoadedPairMarksTheCellsTwoBeyondItsEnds) {
  Board board = empty_board(15);
  board.cell[7][7] = board.cell[7][8] = 1;
  setup_position(board);
  EXPECT_EQ(marks_text(), kPairMarks);
}

// Built with set_cell, the second stone marks the pair's ends; each stone keeps the mark its
// cell had when it was filled, none for the first stone and one for the second, where a
// load leaves stones unmarked.
TEST(Board, PairBuiltWithSetCellMarksTheSameEmptyCells) {
  setup_position(empty_board(15));
  set_cell(7, 7, 1);
  // Cell (7, 8) was marked as a neighbour of the first stone and keeps that mark when filled. The
  // new stone does not mark (7, 7), which is already occupied, so row 7 shows y 5, 6, 8, 9 and 10.
  set_cell(7, 8, 1);
  EXPECT_EQ(marks_text(),
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "......++++.....\n"
            ".....++.+++....\n"
            "......++++.....\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n");
}

// Only two stones of the same value reach two cells out. Here (7, 5) and (7, 10) stay unmarked,
// and row 7 has just y 6 and 9.
TEST(Board, StonesOfDifferentSidesAddOnlyAdjacency) {
  Board board = empty_board(15);
  board.cell[7][7] = 1;
  board.cell[7][8] = 2;
  setup_position(board);
  EXPECT_EQ(marks_text(),
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "......++++.....\n"
            "......+..+.....\n"
            "......++++.....\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n"
            "...............\n");
}

TEST(Board, WinningLineStonesCountAsAPairButLeaveTheHashAlone) {
  Board board = empty_board(15);
  board.cell[7][7] = board.cell[7][8] = 3;
  setup_position(board);
  EXPECT_EQ(marks_text(), kPairMarks);
  EXPECT_EQ(position.hash, 0u);

  // With a side 1 stone added, the hash equals that stone's key alone, so the two winning-line
  // stones contribute nothing to it.
  board.cell[3][3] = 1;
  setup_position(board);
  EXPECT_EQ(position.hash, position.zobrist[1][3][3]);
}

TEST(Board, PlaceAndLiftRestoreEverythingButTheGrownBox) {
  Board& board = setup_position(R"(
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . X X . . . . . .
  )",
                                15);
  EXPECT_EQ(box(), (Box{5, 9, 5, 10}));
  // board refers to the live board that set_cell changes, so the comparison needs a copy taken
  // beforehand.
  const Board board_before = board;
  const Key hash_before = position.hash;
  const std::string marks_before = marks_text();

  set_cell(6, 6, 2);
  // A stone's key is combined by exclusive or, so lifting the stone applies the same key again and
  // brings back the earlier hash.
  EXPECT_EQ(position.hash, hash_before ^ position.zobrist[2][6][6]);
  EXPECT_EQ(board.cell[6][6], 2);
  set_cell(6, 6, 0);

  EXPECT_EQ(position.hash, hash_before);
  EXPECT_EQ(marks_text(), marks_before);
  for (int x = 0; x < 15; ++x)
    for (int y = 0; y < 15; ++y) ASSERT_EQ(board.cell[x][y], board_before.cell[x][y]);
  // The stone at (6, 6) needs x 4..8 and y 4..8. Joined with the earlier 5..9 and 5..10 that gives
  // 4..9 and 4..10, and the lift does not shrink it again.
  EXPECT_EQ(box(), (Box{4, 9, 4, 10}));
}

// Keys take four 15-bit draws each, side 1 and side 2 alternating per cell, the first draw
// highest; the top four bits carry over from the key before the load.
TEST(Board, KeysAreTheSeededDrawsInBoardOrder) {
  setup_position(empty_board(15));
  // A load rewrites the keys in place, so the old ones must be copied before the seeded load
  // below.
  Key before[3][kMaxBoard][kMaxBoard];
  std::copy(&position.zobrist[0][0][0], &position.zobrist[0][0][0] + 3 * kMaxCells,
            &before[0][0][0]);
  fix_random_seed_for_test(4242);
  Board board = empty_board(15);
  load_position(board);

  // Restarting the generator from the same seed replays the draws the load made, provided the
  // loops below ask for them in the same order.
  seed_random(4242);
  constexpr Key kLow60 = (Key{1} << 60) - 1;
  for (int x = 0; x < 15; ++x) {
    for (int y = 0; y < 15; ++y) {
      Key expected1 = 0, expected2 = 0;
      for (int round = 0; round < 4; ++round) {
        // One draw for each side per round: the two keys of a cell use eight consecutive draws,
        // side 1 taking the odd ones. Swapping these two lines would mismatch every key.
        expected1 = (expected1 << 15) | static_cast<Key>(next_random());
        expected2 = (expected2 << 15) | static_cast<Key>(next_random());
      }
      ASSERT_EQ(position.zobrist[1][x][y] & kLow60, expected1) << x << "," << y;
      ASSERT_EQ(position.zobrist[2][x][y] & kLow60, expected2) << x << "," << y;
      // Four shifts by 15 move the old key up 60 bits, so its lowest four bits end up as the top
      // four of the new one.
      ASSERT_EQ(position.zobrist[1][x][y] >> 60, before[1][x][y] & 15) << x << "," << y;
      ASSERT_EQ(position.zobrist[2][x][y] >> 60, before[2][x][y] & 15) << x << "," << y;
    }
  }
  // Clears the fixed seed so that later loads in this process do not repeat these keys.
  fix_random_seed_for_test(std::nullopt);
}

#ifndef NDEBUG
// set_cell patches the tables for a place on an empty cell and a lift of a stone only; a
// debug build stops at any other change rather than leave them wrong.
TEST(BoardDeathTest, SetCellStopsAtAnyOtherChange) {
  struct Case {
    const char* name;
    int x, y, value;
  };
  // Each change is tried on a side 1 stone at (7, 7), a winning-line stone at (7, 8) and an empty
  // cell at (7, 9). A value of 3 may be loaded but neither placed nor lifted.
  const Case cases[] = {
      {"a stone replaced by the other side's", 7, 7, 2},
      {"a stone placed on a stone of its side", 7, 7, 1},
      {"a winning-line stone placed", 7, 9, 3},
      {"a winning-line stone lifted", 7, 8, 0},
      {"an empty cell lifted", 7, 9, 0},
  };
  for (const Case& c : cases) {
    Board board;
    board.width = board.height = 15;
    board.cell[7][7] = 1;
    board.cell[7][8] = 3;
    setup_position(board);
    // The call runs in a child process, so the abort does not end the test run. The empty pattern
    // accepts whatever message the child prints.
    EXPECT_DEATH(set_cell(c.x, c.y, c.value), "") << c.name;
  }
}
#endif

}  // namespace
}  // namespace orin
