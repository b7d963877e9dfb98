/*
 * Checks the shape tables, which are indexed by a 16-bit line code, in two ways: totals over the
 * whole code range, and exact table membership for a few drawn codes. The suite setup loads an
 * empty board so the tables are filled before the first test reads them. Two helpers condense the
 * entries of one code into an integer, so a single comparison covers set and unset entries alike.
 */
#include "position/shape_tables.h"

#include <gtest/gtest.h>

#include "support/position_fixture.h"

namespace orin {
namespace {

class ShapeTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Board board;
    board.width = board.height = 15;
    test::setup_position(board);  // builds the tables once per process
  }
};

// The three-defence entries of one code as a 16-bit mask, bit (back * 4 + forward).
int three_defence_mask(int code) {
  int mask = 0;
  // Entries must be 0 or 1 here, since a larger value would spill into the bits of later indexes.
  for (int i = 0; i < 16; ++i) mask |= shape_tables.three_defence[code * 16 + i] << i;
  return mask;
}

constexpr int kAll = 0xFFFF;
// Back value 0 leaves indexes 0 to 3, one per forward value, hence the low four bits.
constexpr int kBackEmpty = 0x000F;     // the cell five steps back is empty
constexpr int kForwardEmpty = 0x1111;  // the cell five steps forward is empty

TEST_F(ShapeTablesTest, CountsMatchTheDesign) {
  EXPECT_EQ(count_shape_tables(), kExpectedShapeTableCounts);

  int all = 0, back = 0, forward = 0, either = 0, other = 0;
  for (int code = 0; code < kLineCodes; ++code) {
    switch (three_defence_mask(code)) {
      case 0: break;
      case kAll: ++all; break;
      case kBackEmpty: ++back; break;
      case kForwardEmpty: ++forward; break;
      // The union is 0x111F: at least one of the two outer cells is empty.
      case kBackEmpty | kForwardEmpty: ++either; break;
      default: ++other;
    }
  }
  EXPECT_EQ(all, 256);
  EXPECT_EQ(back, 1419);
  EXPECT_EQ(forward, 1419);
  EXPECT_EQ(either, 32);
  EXPECT_EQ(other, 0);
}

TEST_F(ShapeTablesTest, BuildingAgainChangesNothing) {
  // Runs over tables already filled, so a build that added to old entries would shift the counts.
  build_shape_tables();
  EXPECT_EQ(count_shape_tables(), kExpectedShapeTableCounts);
}

enum Flag { kFive = 1, kFour = 2, kBlockFive = 4, kOpenThree = 8, kTwo = 16 };

int flags_of(int code) {
  return (shape_tables.five[code] ? kFive : 0) | (shape_tables.four[code] ? kFour : 0) |
         (shape_tables.block_five[code] ? kBlockFive : 0) |
         (shape_tables.open_three[code] ? kOpenThree : 0) | (shape_tables.two[code] ? kTwo : 0);
}

// Codes drawn as c0..c7 around the centre (·): X own, O opponent, _ empty, | off board.
TEST_F(ShapeTablesTest, ListedCodesSetExactlyTheirTables) {
  struct Case {
    const char* drawing;
    int code;
    int flags;
    int three_defence;
  };
  // Drawings read from the top two bits down, with _ 0, X 1, O 2 and | 3: "| | | X · X _ _ _"
  // gives 11 11 11 01 01 00 00 00, or 0xFD40.
  const Case cases[] = {
      {"_ _ _ _ · _ _ _ _", 0x0000, 0, 0},
      {"_ _ X X · _ _ _ _", 0x0500, kOpenThree | kTwo, 0},
      {"_ X X X · _ _ _ _", 0x1500, kFour | kTwo, 0},
      {"X X X X · _ _ _ _", 0x5500, kFive | kFour | kTwo, 0},
      {"_ _ X X · X X _ _", 0x0550, kFive | kFour, 0},
      {"_ _ _ _ · O O O O", 0x00AA, kBlockFive, 0},
      {"| | | X · X _ _ _", 0xFD40, kTwo, 0},
      {"_ _ X X · _ | | |", 0x053F, kOpenThree, 0},
      {"_ O O O · _ _ _ _", 0x2A00, 0, kAll},
      {"_ O O O · X _ _ _", 0x2A40, kTwo, kBackEmpty},
      {"O _ O O · _ _ _ _", 0x8A00, 0, kBackEmpty},
      {"_ _ _ _ · O O _ O", 0x00A2, 0, kForwardEmpty},
      {"_ _ _ O · O O _ _", 0x02A0, 0, kAll},
      {"_ _ _ O · O O X _", 0x02A4, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flags_of(c.code), c.flags) << c.drawing;
    EXPECT_EQ(three_defence_mask(c.code), c.three_defence) << c.drawing;
  }
}

}  // namespace
}  // namespace orin
