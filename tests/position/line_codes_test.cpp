#include "position/line_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "position/board.h"
#include "support/position_fixture.h"
#include "support/random_stones.h"

namespace orin {
namespace {

struct Stone {
  int x, y, value;
};

struct LineCodeCase {
  const char* name;
  std::vector<Stone> stones;  // loaded on an empty 15 x 15 board
  int x, y, d;
  LineCode side1, side2;
};

TEST(LineCodes, LoadedCodesEncodeTheEightCellsAroundEachCell) {
  const LineCodeCase cases[] = {
      {"empty centre", {}, 7, 7, 0, 0x0000, 0x0000},
      {"empty centre diagonal", {}, 7, 7, 3, 0x0000, 0x0000},
      {"corner along y", {}, 0, 0, 0, 0xFF00, 0xFF00},
      {"corner diagonal", {}, 0, 0, 1, 0xFF00, 0xFF00},
      {"corner along x", {}, 0, 0, 2, 0xFF00, 0xFF00},
      {"corner anti-diagonal", {}, 0, 0, 3, 0xFFFF, 0xFFFF},
      {"own stone one step forward", {{7, 8, 1}}, 7, 7, 0, 0x0040, 0x0080},
      {"opponent four steps back", {{7, 3, 2}}, 7, 7, 0, 0x8000, 0x4000},
      {"winning-line stone reads empty", {{7, 8, 3}, {7, 9, 1}}, 7, 7, 0, 0x0010, 0x0020},
      {"far edge along x", {{12, 7, 1}}, 13, 7, 2, 0x013F, 0x023F},
      {"anti-diagonal runs to lower y", {{8, 6, 2}, {6, 8, 1}}, 7, 7, 3, 0x0180, 0x0240},
  };
  for (const LineCodeCase& c : cases) {
    Board board;
    board.width = board.height = 15;
    for (const Stone& s : c.stones) board.cell[s.x][s.y] = s.value;
    test::setup_position(board);
    EXPECT_EQ(line_code(1, c.x, c.y, c.d), c.side1) << c.name;
    EXPECT_EQ(line_code(2, c.x, c.y, c.d), c.side2) << c.name;
  }
}

// Side 2's codes are read from side 1's by turning fields 1 and 2 into each other: every
// code, alone and in each of the four places of a word holding a cell's four codes.
TEST(LineCodes, SideTwoSeesEveryFieldOneAsTwoAndTwoAsOne) {
  auto seen_by_side_2 = [](unsigned code) {
    constexpr unsigned kSwapped[4] = {0, 2, 1, 3};
    unsigned out = 0;
    for (int shift = 0; shift < 16; shift += 2) out |= kSwapped[(code >> shift) & 3] << shift;
    return out;
  };
  for (unsigned code = 0; code < 65536; ++code) {
    const unsigned lanes[4] = {code, ~code & 0xFFFF, (code * 40503u) & 0xFFFF, code ^ 0x5A5A};
    std::uint64_t word = 0;
    for (int d = 0; d < 4; ++d) word |= std::uint64_t{lanes[d]} << (16 * d);
    const std::uint64_t swapped = swap_sides_of_fields(word);
    for (int d = 0; d < 4; ++d)
      ASSERT_EQ((swapped >> (16 * d)) & 0xFFFF, seen_by_side_2(lanes[d])) << code << " lane " << d;
    ASSERT_EQ(line_code_seen_by(2, static_cast<LineCode>(code)), seen_by_side_2(code)) << code;
    ASSERT_EQ(line_code_seen_by(1, static_cast<LineCode>(code)), code) << code;
  }
}

TEST(LineCodes, EveryCodeOfTheEmptyCentreIsZero) {
  Board board;
  board.width = board.height = 15;
  test::setup_position(board);
  for (int side = 1; side <= 2; ++side)
    for (int d = 0; d < 4; ++d) EXPECT_EQ(line_code(side, 7, 7, d), 0) << side << "/" << d;
}

// A place writes the field of the changed cell only, and a lift clears it again; a cell
// holding 3 keeps reading as empty beside them.
TEST(LineCodes, APlacePatchesOneFieldAndALiftClearsIt) {
  test::setup_position(R"(
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . .
    . . . . . . . . #
  )",
                       15);
  EXPECT_EQ(line_code(1, 7, 7, 0), 0x0000);

  set_cell(7, 6, 2);
  EXPECT_EQ(line_code(1, 7, 7, 0), 0x0200);
  EXPECT_EQ(line_code(2, 7, 7, 0), 0x0100);
  EXPECT_EQ(line_code(1, 7, 4, 0), 0x0020);  // (7, 6) at +2 from (7, 4)

  set_cell(7, 6, 0);
  EXPECT_EQ(line_code(1, 7, 7, 0), 0x0000);
  EXPECT_EQ(line_code(2, 7, 4, 0), 0x0000);
}


// The far cells of a three-stop read from the line codes of the cells four steps out against
// the plain reading from the board: every empty cell, line and side of random boards of every
// size, winning-line stones among the stones, and after random places and lifts.
TEST(LineCodes, ThreeStopsFromTheCodesAreThoseTheBoardGives) {
  std::mt19937 random(2718);
  auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int stops = 0;
  for (int round = 0; round < 200; ++round) {
    Board& board = test::setup_position(test::random_board(10, 50, 15, below));
    std::vector<Point> placed;
    for (int step = 0; step < 3; ++step) {
      for (int x = 0; x < board.width; ++x) {
        for (int y = 0; y < board.height; ++y) {
          if (board.cell[x][y] != 0) continue;
          const LineCode* codes = all_line_codes() + line_code_index(x, y);
          for (int d = 0; d < 4; ++d) {
            for (int side = 1; side <= 2; ++side) {
              const bool plain = stops_three({x, y}, d, codes[d], side);
              ASSERT_EQ(stops_three_from_codes(codes, d, side), plain)
                  << "round " << round << " cell " << x << "," << y << " d " << d << " side "
                  << side;
              stops += plain;
            }
          }
        }
      }
      for (int move = 0; move < 6; ++move)
        test::place_or_lift(board, {below(board.width), below(board.height)}, placed, below);
    }
  }
  EXPECT_GT(stops, 1000) << "the boards must hold threes to stop";
}

}  // namespace
}  // namespace orin
