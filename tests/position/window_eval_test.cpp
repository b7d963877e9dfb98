#include "position/window_eval.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "position/board.h"
#include "position/consistency.h"
#include "support/position_fixture.h"

namespace orin {
namespace {

struct Stone {
  int x, y, value;
};

TEST(WindowEval, TotalsOfLoadedBoards) {
  struct Case {
    const char* name;
    std::vector<Stone> stones;  // on an empty 15 x 15 board
    int perspective;
    int total;
  };
  const Case cases[] = {
      {"empty board", {}, 1, 0},
      {"lone stone", {{7, 7, 1}}, 1, 200},
      {"lone stone, other perspective", {{7, 7, 1}}, 2, -200},
      {"corner stone", {{0, 0, 1}}, 1, 30},
      {"pair", {{7, 7, 1}, {7, 8, 1}}, 1, 520},
      {"mixed pair", {{7, 7, 1}, {7, 8, 2}}, 1, 0},
      {"mixed pair, other perspective", {{7, 7, 1}, {7, 8, 2}}, 2, 0},
      {"four in a row", {{7, 7, 1}, {7, 8, 1}, {7, 9, 1}, {7, 10, 1}}, 1, 1320},
      {"five in a row", {{7, 7, 1}, {7, 8, 1}, {7, 9, 1}, {7, 10, 1}, {7, 11, 1}}, 1, 1440},
      {"winning-line stone counts for nobody", {{7, 7, 1}, {7, 8, 3}}, 1, 200},
  };
  for (const Case& c : cases) {
    Board board;
    board.width = board.height = 15;
    for (const Stone& s : c.stones) board.cell[s.x][s.y] = s.value;
    test::setup_position(board, c.perspective);
    EXPECT_EQ(window_total, c.total) << c.name;
  }
}

TEST(WindowEval, WindowScoreCountsOnlyUncontestedWindowsBelowFive) {
  struct Case {
    int count1, count2, side, score;
  };
  const Case cases[] = {
      {0, 0, 1, 0}, {1, 0, 1, 10}, {2, 0, 1, 50},  {3, 0, 1, 100}, {4, 0, 1, 200},
      {5, 0, 1, 0}, {0, 5, 2, 0},  {0, 2, 1, -50}, {0, 2, 2, 50},  {3, 0, 2, -100},
      {1, 1, 1, 0}, {2, 3, 2, 0},  {4, 0, 0, 0},   {4, 0, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_score(c.count1, c.count2, c.side), c.score)
        << c.count1 << "/" << c.count2 << " for " << c.side;
}

TEST(WindowEval, CountsAreTheStonesOfEachSideInTheWindowEndingAtACell) {
  Board board;
  board.width = board.height = 15;
  board.cell[7][7] = 1;
  board.cell[7][8] = 3;
  board.cell[7][9] = 2;
  board.cell[1][7] = 1;
  test::setup_position(board);
  // Direction 0 runs along y: the window ending at (7, 11) covers y = 7..11.
  EXPECT_EQ(window_count(1, 7, 11, 0), 1);
  EXPECT_EQ(window_count(2, 7, 11, 0), 1);
  EXPECT_EQ(window_count(1, 7, 6, 0), 0);
  // Direction 2 runs along x: (1, 7) is in the window ending at (5, 7), while the one that
  // would end at (2, 7) starts off the board, does not exist and counts nothing.
  EXPECT_EQ(window_count(1, 5, 7, 2), 1);
  EXPECT_EQ(window_count(1, 2, 7, 2), 0);
}

// A four window is one whose fifth cell a stone of its side can fill: a winning-line stone
// in the window rules it out, wherever it lies, whether the fourth stone came with the
// board or was placed by a search.
TEST(WindowEval, AWinningLineStoneInAWindowKeepsItFromBeingAFourWindow) {
  struct Case {
    const char* name;
    const char* board;  // row x = 7 of a 15 x 15 board, y from 3 on; the search plays (7, 7)
    int fours;
    Point five_point;
  };
  const Case cases[] = {
      {"open four", ". X X X . . .", 2, {7, 3}},
      {"four against the stone", "# X X X . . .", 1, {7, 8}},
      {"four with the stone inside", ". X X # . X .", 0, kNoMove},
      {"four closed by the stone", "O X X X . # .", 0, kNoMove},
  };
  const Point move = {7, 7};
  for (const Case& c : cases) {
    std::string drawn;
    for (int x = 0; x < 7; ++x) drawn += ". . . . . . . . . . . . . . .\n";
    drawn += std::string(". . . ") + c.board + " . . . . .\n";
    Board& board = test::setup_position(drawn, 15);
    EXPECT_EQ(four_windows[1], 0) << c.name;

    apply_window_change(move.x, move.y, 1, 0, 1);
    set_cell(move.x, move.y, 1);
    EXPECT_EQ(four_windows[1], c.fours) << c.name;
    EXPECT_EQ(has_five_point(1), c.fours > 0) << c.name;
    EXPECT_EQ(first_five_point(1, move), c.five_point) << c.name;
    EXPECT_EQ(first_five_point(1), c.five_point) << c.name;
    EXPECT_TRUE(position_is_consistent(1)) << c.name;

    // The same board loaded with the stone on it.
    const Board with_move = board;
    test::setup_position(with_move);
    EXPECT_EQ(four_windows[1], c.fours) << c.name;
    EXPECT_EQ(first_five_point(1), c.five_point) << c.name;
    EXPECT_TRUE(position_is_consistent(1)) << c.name;
  }
}

// A square board of `size` drawn cell by cell, each draw one of `draws`: two in that many a
// stone of side 1, two of side 2, one a winning-line stone, the rest empty.
Board mixed_board(int size, int draws, std::mt19937& random) {
  Board board;
  board.width = board.height = size;
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) {
      const int draw = static_cast<int>(random() % static_cast<unsigned>(draws));
      board.cell[x][y] = draw < 2 ? 1 : draw < 4 ? 2 : draw < 5 ? 3 : 0;
    }
  return board;
}

// The total a leaf reads below a move, computed without placing the stone, must be the total
// that placing it gives; the reference places and lifts it. Small boards put most cells
// near an edge, where windows run off the board.
TEST(WindowEval, TotalAfterAPlacementIsTheTotalThatPlacingGives) {
  std::mt19937 random(2024);
  for (const int size : {5, 7, 15, 20}) {
    for (int round = 0; round < 8; ++round) {
      const Board board = mixed_board(size, 10, random);
      for (const int perspective : {1, 2}) {
        test::setup_position(board, perspective);
        for (int x = 0; x < size; ++x)
          for (int y = 0; y < size; ++y) {
            if (board.cell[x][y] != 0) continue;
            for (const int stone : {1, 2}) {
              const int predicted = window_total_after(x, y, stone, perspective);
              const int before = window_total;
              apply_window_change(x, y, stone, 0, perspective);
              ASSERT_EQ(predicted, window_total) << size << "x" << size << " (" << x << ", " << y
                                                 << ") stone " << stone << " for " << perspective;
              apply_window_change(x, y, 0, stone, perspective);
              ASSERT_EQ(window_total, before);
            }
          }
        ASSERT_TRUE(position_is_consistent(perspective));
      }
    }
  }
}

// A stone taken back by putting back the window state saved before it was placed, as the
// search does, against the state as it stood before the place: random boards of every size,
// winning-line stones among their stones, and random runs of places and lifts up to eight
// deep, each lift of the last stone placed. Every count, the total and both sides' four
// windows must come back exactly.
TEST(WindowEval, PuttingBackTheSavedStateUndoesAPlace) {
  struct State {
    std::vector<std::uint8_t> counts;
    int total, fours_of_1, fours_of_2;
    bool operator==(const State&) const = default;
  };
  auto state_now = [] {
    const auto* first = &window_lines[0][0][0];
    return State{
        {first, first + sizeof window_lines}, window_total, four_windows[1], four_windows[2]};
  };
  struct Placed {
    Point at;
    int stone;
    WindowsBefore saved;
    State before;
  };
  std::mt19937 random(4242);
  for (const int size : {5, 7, 15, 20}) {
    for (int round = 0; round < 6; ++round) {
      const Board board = mixed_board(size, 12, random);
      const int perspective = 1 + round % 2;
      Board& live = test::setup_position(board, perspective);
      std::vector<Placed> placed;
      for (int step = 0; step < 400; ++step) {
        const Point at = {static_cast<int>(random() % size), static_cast<int>(random() % size)};
        if (placed.size() < 8 && live.cell[at.x][at.y] == 0 && random() % 3 != 0) {
          const int stone = 1 + static_cast<int>(random() % 2);
          placed.push_back({at, stone, save_windows(at.x, at.y), state_now()});
          apply_window_change(at.x, at.y, stone, 0, perspective);
          set_cell(at.x, at.y, stone);
        } else if (!placed.empty()) {
          const Placed& last = placed.back();
          restore_windows(last.at.x, last.at.y, last.saved);
          set_cell(last.at.x, last.at.y, 0);
          ASSERT_TRUE(state_now() == last.before)
              << size << "x" << size << " round " << round << " step " << step;
          placed.pop_back();
        }
      }
      ASSERT_TRUE(position_is_consistent(perspective));
    }
  }
}

}  // namespace
}  // namespace orin
