/*
 * Pins down the text form of boards in both directions, drawing to cells and back, along with its
 * rejections, then how a move list grows and how far clearing a mark board reaches.
 */
#include "common/board_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orin {
namespace {

TEST(BoardText, LinesAreXAndTokensAreY) {
  // The raw string opens with a newline and indents its rows, yet X must land in cell[0][1]: the
  // blank line and the indentation count for nothing.
  const Board b = board_from_text(R"(
    . X .
    O # .
    . . .
  )");
  EXPECT_EQ(b.width, 3);
  EXPECT_EQ(b.height, 3);
  EXPECT_EQ(b.cell[0][1], 1);
  EXPECT_EQ(b.cell[1][0], 2);
  EXPECT_EQ(b.cell[1][1], 3);
  EXPECT_EQ(board_to_text(b), ". X .\nO # .\n. . .\n");
}

TEST(BoardText, SmallDrawingSitsInTheCornerOfALargerBoard) {
  const Board b = board_from_text("X .\n. O\n", 15);
  EXPECT_EQ(b.width, 15);
  EXPECT_EQ(b.height, 15);
  EXPECT_EQ(b.cell[0][0], 1);
  EXPECT_EQ(b.cell[1][1], 2);
  EXPECT_EQ(b.cell[14][14], 0);
}

TEST(BoardText, RejectsUnknownTokensAndOversizedDrawings) {
  EXPECT_THROW(board_from_text("X ?\n"), std::invalid_argument);
  // Three tokens on one line cannot fit a board of size 2.
  EXPECT_THROW(board_from_text("X X X\n", 2), std::invalid_argument);
}

TEST(MoveList, GrowsPastTheInlineCapacityKeepingItsEntries) {
  MoveList list;
  for (int i = 0; i < MoveList::kInlineCapacity + 50; ++i) list.push_back({i, -i});
  EXPECT_EQ(list.count, MoveList::kInlineCapacity + 50);
  EXPECT_GT(list.capacity(), MoveList::kInlineCapacity);
  for (int i = 0; i < list.count; ++i) ASSERT_EQ(list[i], (Point{i, -i}));
  // Copied after the growth, so the entry checked at kInlineCapacity + 10 lies beyond the inline
  // part.
  const MoveList copy = list;
  EXPECT_EQ(copy.count, list.count);
  EXPECT_EQ(copy[MoveList::kInlineCapacity + 10], (Point{MoveList::kInlineCapacity + 10, -(MoveList::kInlineCapacity + 10)}));
}

TEST(MarkBoard, ClearResetsOnlyTheBoardSquare) {
  MarkBoard marks;
  // Written directly rather than through set, so the count of 1 below comes from set(3, 4) alone.
  marks.flag[19][19] = 1;
  marks.clear(15, 15);
  marks.set(3, 4);
  EXPECT_TRUE(marks.test(3, 4));
  EXPECT_EQ(marks.count, 1);
  EXPECT_EQ(marks.flag[19][19], 1);  // outside the 15x15 square: nobody reads it
}

}  // namespace
}  // namespace orin
