/*
 * Checks the exact text the diagnostic printers write to standard output. Each test runs a printer
 * inside capture_stdout and compares the captured string in full, so spaces and line ends count
 * too.
 */
#include "diag/trace.h"

#include <gtest/gtest.h>

#include <string>

#include "common/board_text.h"
#include "protocol/capture_stdout.h"

namespace orin::test {
namespace {

const std::string kDot = "\xA1\xA4";
const std::string kWhite = "\xA1\xF0";
const std::string kBlack = "\xA1\xF1";
const std::string kStar = "\xA1\xEF";

TEST(DumpMarks, ListsTheSetFlagsRowByRow) {
  MarkBoard marks;
  marks.clear(kMaxBoard, kMaxBoard);
  EXPECT_EQ(capture_stdout([&] { dump_marks(marks, 15, 15); }), "\n");

  // Set out of order but listed by x, then y, each pair followed by a space. The count covers all
  // four marks, including the one the listing leaves out.
  marks.set(3, 1);
  marks.set(0, 14);
  marks.set(3, 0);
  marks.set(15, 15);  // outside the 15x15 board: not listed
  EXPECT_EQ(capture_stdout([&] { dump_marks(marks, 15, 15); }), "0,14 3,0 3,1 \n");
  EXPECT_EQ(marks.count, 4);
}

TEST(DumpBoard, DrawsEveryCellAsAGlyphPair) {
  std::string empty_row;
  for (int y = 0; y < 15; ++y) empty_row += kDot;
  std::string empty_board;
  for (int x = 0; x < 15; ++x) empty_board += empty_row + "\n";
  EXPECT_EQ(capture_stdout([] { dump_board(board_from_text("", 15)); }), empty_board);

  // The text covers fewer cells than the 5x5 board, and the rest must print as kDot.
  const Board board = board_from_text(R"(
    X . O
    . # .
  )", 5);
  const std::string row = kDot + kDot + kDot + kDot + kDot + "\n";
  EXPECT_EQ(capture_stdout([&] { dump_board(board); }),
            kWhite + kDot + kBlack + kDot + kDot + "\n" + kDot + kStar + kDot + kDot + kDot +
                "\n" + row + row + row);
}

TEST(Trace, WritesTheFormattedTextAsItIs) {
  EXPECT_FALSE(verbose);
  EXPECT_EQ(capture_stdout([] { trace("level %d, time %lld ms\n", 4, 12LL); }),
            "level 4, time 12 ms\n");
}

}  // namespace
}  // namespace orin::test
