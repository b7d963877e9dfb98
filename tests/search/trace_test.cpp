// What a turn writes when the verbose switch is on, and that it writes nothing when off.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "search/search_fixture.h"
#include "support/move_cells.h"

namespace orin {
namespace {

// A lone opponent stone: the pre-search finds nothing at any level and never times out.
constexpr const char* kLoneStone = R"(
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . .
  . . . . . . . O
)";

class VerboseTurn : public test::SearchTest {
 protected:
  // The turn's output, line by line.
  std::vector<std::string> play_capturing(Board& board) {
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    result = run_turn(kEngineSide, board);
    std::fflush(stdout);
    std::istringstream out(::testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
  }

  SearchResult result;
};

TEST_F(VerboseTurn, NothingIsWrittenWhileTheSwitchIsOff) {
  set_max_depth_for_test(4);
  Board board = board_from_text(kLoneStone, 15);
  EXPECT_TRUE(play_capturing(board).empty());
}

TEST_F(VerboseTurn, ThePresearchThenEachIterationDescribeThemselves) {
  set_max_depth_for_test(2);
  verbose = true;
  Board board = board_from_text(kLoneStone, 15);
  const std::vector<std::string> lines = play_capturing(board);

  std::vector<std::string> expected;
  for (int level = 3; level <= kMaxComboLevel; level += 2)
    expected.push_back("combo level " + std::to_string(level) + " finish 0 ms");
  expected.push_back("three wins ");
  expected.push_back("loseset ");
  // The main search leaves the combo cache alone, so the result's counters are the ones
  // the pre-search ended with.
  expected.push_back("combo cache total " + std::to_string(result.total) + " hit " +
                     std::to_string(result.hit));
  ASSERT_GE(lines.size(), expected.size() + 8 + 1 + 15);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;

  // One line per root move (the eight neighbours of the stone), then the iteration's line
  // and the board with the chosen move starred.
  std::size_t at = expected.size();
  for (int move = 0; move < 8; ++move, ++at) EXPECT_EQ(lines[at].rfind("(", 0), 0u) << lines[at];
  EXPECT_EQ(lines[at].rfind("level 2, extend 0, value ", 0), 0u) << lines[at];
  EXPECT_NE(lines[at].find(", speed 0 k, time 0 ms"), std::string::npos) << lines[at];
  const std::string star = "\xA1\xEF";
  int stars = 0;
  for (std::size_t row = at + 1; row < at + 1 + 15; ++row)
    for (std::size_t p = lines[row].find(star); p != std::string::npos;
         p = lines[row].find(star, p + 1))
      ++stars;
  EXPECT_EQ(stars, 1);
  EXPECT_EQ(board_to_text(board), board_to_text(board_from_text(kLoneStone, 15)));
}

std::vector<Point> chosen_moves;
void record_choice(const IterationReport& report) { chosen_moves.push_back(report.move); }

// The root traces one line per move it searches, so the trace shows each iteration's
// order: the move the iteration before chose comes first, the others keep their order.
TEST_F(VerboseTurn, EachIterationSearchesThePreviousChoiceFirst) {
  set_max_depth_for_test(4);
  chosen_moves.clear();
  set_iteration_observer_for_test(record_choice);
  verbose = true;
  Board board = board_from_text(kLoneStone, 15);
  const std::vector<std::string> lines = play_capturing(board);

  std::vector<test::Cells> searched(1);  // the root's moves, one list per iteration
  for (const std::string& line : lines) {
    int x = 0, y = 0;
    if (line.rfind("level ", 0) == 0) {
      searched.emplace_back();
    } else if (std::sscanf(line.c_str(), "(%d, %d) value:", &x, &y) == 2) {
      searched.back().emplace_back(x, y);
    }
  }
  searched.pop_back();  // nothing follows the last iteration's line
  ASSERT_EQ(searched.size(), 2u);
  ASSERT_EQ(chosen_moves.size(), 2u);
  const std::pair<int, int> choice = {chosen_moves[0].x, chosen_moves[0].y};
  ASSERT_NE(searched[0].front(), choice) << "depth 2 chose its first move; nothing to see";
  test::Cells expected = {choice};
  for (const auto& move : searched[0])
    if (move != choice) expected.push_back(move);
  EXPECT_EQ(searched[1], expected);
}

}  // namespace
}  // namespace orin
