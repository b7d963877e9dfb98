// The two threads at once: the main thread keeps answering while the engine thinks, every
// line leaves whole, and the commands that need the board wait for the move.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "protocol/protocol_support.h"

namespace orin::test {
namespace {

// Starts an engine thinking on the quiet 15x15 position with the given limit; the lines
// are all sent in one write, so whatever follows reaches the engine while it thinks.
std::string think_on_quiet_position(int timeout_turn) {
  std::string bytes = "START 15\nINFO timeout_turn " + std::to_string(timeout_turn) + "\n";
  for (const std::string& line : board_command(kQuietPosition15)) bytes += line + "\n";
  return bytes;
}

std::size_t index_of(const std::vector<std::string>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(
      std::find_if(lines.begin(), lines.end(),
                   [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }) -
      lines.begin());
}

TEST(Thinking, AboutInfoAndUnknownAreAnsweredMeanwhile) {
  EngineProcess engine;
  engine.send_raw(think_on_quiet_position(1000));
  std::vector<std::string> lines;
  // The turn has read its settings once its time limit is out.
  while (lines.empty() || lines.back() != "MESSAGE time limit 1000") {
    std::optional<std::string> line = engine.read_line(10000);
    ASSERT_TRUE(line) << testing::PrintToString(lines);
    lines.push_back(*line);
  }
  // BOARD with no entries wakes the engine again, on the same position.
  engine.send_raw("ABOUT\nHELLO\nINFO timeout_turn 200\nBOARD\ndone\nEND\n");
  engine.close_input();
  bool complete = false;
  const std::vector<std::string> rest_of_lines = engine.read_all(30000, &complete);
  lines.insert(lines.end(), rest_of_lines.begin(), rest_of_lines.end());
  ASSERT_TRUE(complete);
  EXPECT_EQ(engine.wait_exit(5000), 0);

  std::vector<MoveReport> reports;
  const std::vector<std::string> scrubbed = scrub_reports(lines, &reports);
  ASSERT_EQ(reports.size(), 2u) << testing::PrintToString(lines);
  if (reports[0].level == 0) GTEST_SKIP() << "the search answered without thinking";
  // The move comes after both answers, and the INFO sent meanwhile counts from the next turn.
  const std::size_t about = index_of(scrubbed, kAboutLine);
  const std::size_t unknown = index_of(scrubbed, "UNKNOWN command");
  const std::size_t move = index_of(scrubbed, "<move>");
  EXPECT_LT(about, move);
  EXPECT_LT(unknown, move);
  std::vector<std::string> rest = scrubbed;
  std::erase(rest, kAboutLine);
  std::erase(rest, std::string("UNKNOWN command"));
  EXPECT_EQ(rest, (std::vector<std::string>{"OK", "MESSAGE time limit 1000", "<move>",
                                            "MESSAGE time limit 200", "<move>"}));
}

// The INFO lines arrive in the same write as the BEGIN, so the main thread reads the one
// behind it while the thinking thread is still waking: the turn must keep the limit that
// stood when it was asked for, every time.
TEST(Thinking, InfoRightBehindTheTurnCountsFromTheNextTurn) {
  constexpr int kTurns = 50;
  std::string bytes = "START 15\n";
  std::vector<std::string> expected = {"OK"};
  for (int i = 0; i < kTurns; ++i) {
    const int asked = i % 2 == 0 ? 30 : 40;
    bytes += "RESTART\nINFO timeout_turn " + std::to_string(asked) +
             "\nBEGIN\nINFO timeout_turn 999999\nINFO time_left 1000000000\n";
    expected.insert(expected.end(),
                    {"OK", "MESSAGE time limit " + std::to_string(asked), "<move>"});
  }
  EngineProcess engine;
  engine.send_raw(bytes + "END\n");
  engine.close_input();
  bool complete = false;
  const std::vector<std::string> lines = engine.read_all(30000, &complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(engine.wait_exit(5000), 0);
  EXPECT_EQ(scrub_reports(lines), expected);
}

TEST(Thinking, TurnSentMeanwhileIsHandledAfterTheMove) {
  EngineProcess engine;
  // 7,10 is where the engine usually plays in this position; the TURN then finds the
  // engine's stone there, which shows that it waited for the move.
  engine.send_raw(think_on_quiet_position(300) + "TURN 7,10\nEND\n");
  engine.close_input();
  bool complete = false;
  const std::vector<std::string> lines = engine.read_all(30000, &complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(engine.wait_exit(5000), 0);
  std::vector<MoveReport> reports;
  std::vector<std::string> scrubbed = scrub_reports(lines, &reports);
  ASSERT_EQ(reports.size(), 2u) << testing::PrintToString(lines);
  std::vector<std::string> expected = {"OK", "MESSAGE time limit 300", "<move>"};
  if (reports[0].move == Point{7, 10}) expected.push_back("ERROR opponents's move [7,10]");
  expected.insert(expected.end(), {"MESSAGE time limit 300", "<move>"});
  EXPECT_EQ(scrubbed, expected);
  EXPECT_NE(reports[1].move, reports[0].move);
  EXPECT_NE(reports[1].move, (Point{7, 10}));
}

TEST(Thinking, EndWaitsForTheMove) {
  EngineProcess engine;
  engine.send_raw(think_on_quiet_position(300) + "END\n");
  engine.close_input();
  bool complete = false;
  const std::vector<std::string> lines = engine.read_all(30000, &complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(engine.wait_exit(5000), 0);
  EXPECT_EQ(scrub_reports(lines),
            (std::vector<std::string>{"OK", "MESSAGE time limit 300", "<move>"}));
}

// END is obeyed while the engine thinks: the turn stops as on a spent budget and sends its
// move, and the engine ends, long before the minute the turn could have taken. The same
// with the end of input right behind END, when nothing is left to read.
TEST(Thinking, EndWhileThinkingStopsTheTurnSendsItsMoveAndEnds) {
  for (const bool input_ends : {false, true}) {
    SCOPED_TRACE(input_ends);
    EngineProcess engine;
    engine.send_raw(think_on_quiet_position(60000));
    ASSERT_EQ(engine.read_line(5000), "OK");
    ASSERT_EQ(engine.read_line(5000), "MESSAGE time limit 60000");
    engine.send("END");
    if (input_ends) engine.close_input();
    bool complete = false;
    const std::vector<std::string> rest = engine.read_all(20000, &complete);
    ASSERT_TRUE(complete) << "END was not obeyed";
    EXPECT_EQ(engine.wait_exit(5000), 0);
    EXPECT_EQ(scrub_reports(rest), std::vector<std::string>{"<move>"});
  }
}

TEST(Thinking, EndOfInputEndsTheEngineAtOnceWithoutItsMove) {
  EngineProcess engine;
  engine.send_raw(think_on_quiet_position(3000));
  ASSERT_EQ(engine.read_line(5000), "OK");
  // Closing only once the turn has begun: the engine is then certainly thinking.
  ASSERT_EQ(engine.read_line(5000), "MESSAGE time limit 3000");
  const auto closed = EngineProcess::Clock::now();
  engine.close_input();
  EXPECT_EQ(engine.wait_exit(10000), 0);
  const double took = elapsed_ms(closed);
  const std::vector<std::string> rest = engine.read_all(1000);
  std::vector<MoveReport> reports;
  scrub_reports(rest, &reports);
  if (!reports.empty() && reports[0].level == 0) {
    GTEST_SKIP() << "the search answered without thinking";
  }
  EXPECT_EQ(rest, std::vector<std::string>{});
  // The search would go on for over a second.
  EXPECT_LT(took, kSanitized ? 800 : 250);
}

TEST(Thinking, LinesOfTheTwoThreadsNeverMix) {
  constexpr int kAsked = 400;
  std::string questions;
  for (int i = 0; i < kAsked; ++i) questions += "ABOUT\nhello\n";
  EngineProcess engine;
  engine.send_raw(think_on_quiet_position(300) + questions + "END\n");
  engine.close_input();
  bool complete = false;
  std::vector<std::string> lines = engine.read_all(30000, &complete);
  ASSERT_TRUE(complete);
  EXPECT_EQ(engine.wait_exit(5000), 0);
  const auto abouts = std::erase(lines, kAboutLine);
  const auto unknowns = std::erase(lines, std::string("UNKNOWN command"));
  EXPECT_EQ(abouts, static_cast<std::size_t>(kAsked));
  EXPECT_EQ(unknowns, static_cast<std::size_t>(kAsked));
  // What is left is exactly the turn's own lines, each whole and in order.
  EXPECT_EQ(scrub_reports(lines),
            (std::vector<std::string>{"OK", "MESSAGE time limit 300", "<move>"}));
}

}  // namespace
}  // namespace orin::test
