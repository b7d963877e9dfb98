// Whole conversations with the real executable: the manager's lines in, the engine's lines
// out, byte for byte. Every move report is scrubbed to "<move>" (its form and order are
// checked by the scrubber), since the search's choice and figures are not the protocol's.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "protocol/protocol_support.h"

namespace orin::test {
namespace {

// One conversation and its expected answer. It is a plain aggregate, so the tables below can list
// cases as nested braces in the order name, input, output.
struct Transcript {
  const char* name;
  std::vector<std::string> input;  // END is sent after it
  // What `converse` returns, already scrubbed. A whole report, with its win or loss mark, value
  // line and DEBUG lines, shrinks to "<move>", while the "MESSAGE time limit" line before it is
  // not part of the report and must be listed. Silent commands such as INFO contribute nothing.
  std::vector<std::string> output;
};

// Names the transcript in test listings instead of dumping its bytes.
void PrintTo(const Transcript& transcript, std::ostream* out) { *out << transcript.name; }

// These strings must stay above the tables, which copy them during static initialization: within
// one source file that runs in order of definition, so a table placed higher would copy strings
// not yet constructed.
const std::string kBadCoordinates = "ERROR bad coordinates";
// Expected once for each BOARD list broken by a line that is neither an entry nor DONE. That line
// is used up by the list: END there does not end the engine and ABOUT gets no about line. The turn
// is still played on the entries read so far.
const std::string kBoardListError = "ERROR x,y,who or DONE expected after BOARD";
// Sizes above 20 get this line, sizes below 5 the "bad ... parameter" one, and the two differ in
// effect. After START 15, a START 21 leaves the 15x15 game in play, so PLAY 15,3 is still refused;
// a START 4 drops it, so the next PLAY 19,19 first gets "OK" for a new 20x20 board.
const std::string kTooLarge = "ERROR Maximal board size is 20";
// Also the answer to an empty line and to a command with leading blanks. It comes without an "OK"
// when no game exists, since an unknown line does not create the default board.
const std::string kUnknown = "UNKNOWN command";

// A line of exactly `length` characters: `head`, blanks, then `tail`.
std::string padded(const std::string& head, std::size_t length, const std::string& tail) {
  // `length` must be at least the sizes of `head` and `tail` together, because the subtraction is
  // unsigned and would wrap round to a huge count. For ("PLAY 3,", 255, "4") it gives 255 - 7 - 1
  // = 247 blanks, so the 4 is the last character kept. At length 256 the final digit is the first
  // one cut off, which leaves a PLAY without its y.
  return head + std::string(length - head.size() - tail.size(), ' ') + tail;
}

// Each entry runs in its own engine, so settings such as timeout_turn do not carry over from one
// entry to the next. An "OK" with no START in the input comes from the first command that needs a
// board, which creates the 20x20 one; hence RESTART as first command gives two. The announced
// limit is the smaller of timeout_turn and time_left / 10, rounded toward zero: time_left 100000
// gives 10000, 9 gives 0 and -50 gives -5. Entries that make the engine search should set a small
// timeout_turn, as the default limit is 30000 ms.
const Transcript kCommands[] = {
    {"LowerCaseStartSizesTheBoard",
     {"start 15", "PLAY 14,14", "PLAY 15,0", "PLAY 0,15"},
     {"OK", "14,14", kBadCoordinates, kBadCoordinates}},
    {"StartRefusesBadSizes",
     {"START 4", "START", "START x", "START -7", "START 21", "START 2147483648"},
     {"ERROR bad START parameter", "ERROR bad START parameter", "ERROR bad START parameter",
      "ERROR bad START parameter", kTooLarge, kTooLarge}},
    {"FailedStartLeavesTheNextCommandA20x20Board",
     {"START 15", "START 4", "PLAY 19,19"},
     {"OK", "ERROR bad START parameter", "OK", "19,19"}},
    {"RectstartAllowsBlanksAroundTheComma",
     {"RECTSTART 20 , 15", "PLAY 19,14", "PLAY 0,15", "RECTSTART 20,15", "PLAY 19,14",
      "PLAY 20,0"},
     {"OK", "19,14", kBadCoordinates, "OK", "19,14", kBadCoordinates}},
    {"RectstartRefusesBadSizes",
     {"RECTSTART 4,10", "RECTSTART 10", "RECTSTART 10 15", "RECTSTART 21,10",
      "RECTSTART 10,21"},
     {"ERROR bad RECTSTART parameters", "ERROR bad RECTSTART parameters",
      "ERROR bad RECTSTART parameters", kTooLarge, kTooLarge}},
    {"TurnParsesXCommaY",
     {"START 15", "INFO timeout_turn 100", "TURN 7 ,8", "TURN -1,3", "TURN 3,15", "TURN a,b",
      "TURN 7, 8"},
     {"OK", kBadCoordinates, kBadCoordinates, kBadCoordinates, kBadCoordinates,
      "MESSAGE time limit 100", "<move>"}},
    {"TurnOnAnOccupiedCellIsReportedAndStillAnswered",
     {"START 15", "INFO timeout_turn 100", "PLAY 3,4", "TURN 3,4"},
     {"OK", "3,4", "ERROR opponents's move [3,4]", "MESSAGE time limit 100", "<move>"}},
    {"PlayEchoesThePairAsNumbers",
     {"START 15", "PLAY  07, 3", "PLAY 7,3", "PLAY +7,3trailing", "PLAY 15,0"},
     {"OK", "7,3", "ERROR my move [7,3]", "7,3", "ERROR my move [7,3]", "7,3",
      kBadCoordinates}},
    {"BoardAddsStonesUpToDone",
     {"START 15", "INFO timeout_turn 100", "PLAY 0,0", "BOARD", "1,1,1", "2,2,2", "3,3,3",
      "1,1,2", "2,2,3", "3,3,1", "Done", "PLAY 0,0", "PLAY 1,1", "PLAY 2,2", "PLAY 3,3"},
     {"OK", "0,0", "ERROR opponents's move [1,1]", "ERROR winning move [2,2]",
      "ERROR my move [3,3]", "MESSAGE time limit 100", "<move>", "ERROR my move [0,0]", "0,0",
      "ERROR my move [1,1]", "1,1", "ERROR my move [2,2]", "2,2", "ERROR my move [3,3]",
      "3,3"}},
    {"BoardListEndedByAnotherLineStillMoves",
     {"START 15", "INFO timeout_turn 100", "BOARD", "1,1,1", "END", "PLAY 1,1", "BOARD",
      "4,4,4", "BOARD", "15,1,1", "BOARD", "4,4", "BOARD", "ABOUT"},
     {"OK", kBoardListError, "MESSAGE time limit 100", "<move>", "ERROR my move [1,1]", "1,1",
      kBoardListError, "MESSAGE time limit 100", "<move>", kBoardListError,
      "MESSAGE time limit 100", "<move>", kBoardListError, "MESSAGE time limit 100", "<move>",
      kBoardListError, "MESSAGE time limit 100", "<move>"}},
    {"TakebackClearsOnlyAStone",
     {"START 15", "TAKEBACK 3,4", "PLAY 3,4", "TAKEBACK 3 ,4", "TAKEBACK 3,4", "TAKEBACK 3,4",
      "PLAY 3,4"},
     {"OK", kBadCoordinates, "3,4", kBadCoordinates, "OK", kBadCoordinates, "3,4"}},
    {"InfoSetsTheTimeLimitSilently",
     {"START 15", "INFO", "INFO foo 5", "INFO max_memory 83886080", "INFO timeout_turn 1000",
      "BEGIN", "RESTART", "INFO TIMEOUT_TURN 2000", "BEGIN", "RESTART", "INFO timeout_turn1000",
      "BEGIN", "RESTART", "INFO timeout_turn  -5x", "BEGIN", "RESTART", "INFO timeout_turn",
      "BEGIN"},
     {"OK", "MESSAGE time limit 1000", "<move>", "OK", "MESSAGE time limit 2000", "<move>", "OK",
      "MESSAGE time limit 1000", "<move>", "OK", "MESSAGE time limit -5", "<move>", "OK",
      "MESSAGE time limit 0", "<move>"}},
    {"OtherInfoKeysLeaveTheTimeLimitAlone",
     {"START 15", "INFO timeout_turn 300", "INFO max_memory 5", "INFO timeout_match 7",
      "INFO game_type 1", "INFO rule 1", "INFO folder 9", "BEGIN"},
     {"OK", "MESSAGE time limit 300", "<move>"}},
    // The memory limit changes the engine's tables, never a line of the conversation: no
    // answer to any value, in any case, before or during a game.
    {"InfoMaxMemoryIsNeverAnswered",
     {"INFO max_memory 33554432", "START 15", "INFO timeout_turn 100", "BEGIN",
      "INFO max_memory 1", "TURN 0,14", "INFO max_memory 0", "INFO MAX_MEMORY 367001600",
      "INFO max_memory 2147483648", "INFO max_memory -7", "INFO max_memory", "TURN 14,0"},
     {"OK", "MESSAGE time limit 100", "<move>", "MESSAGE time limit 100", "<move>",
      "MESSAGE time limit 100", "<move>"}},
    {"NumbersPastTheRangeOfIntSaturate",
     {"START 15", "INFO timeout_turn -99999999999", "BEGIN"},
     {"OK", "MESSAGE time limit -2147483648", "<move>"}},
    {"TimeLimitIsTheSmallerOfTimeoutTurnAndATenthOfTimeLeft",
     {"START 15", "BEGIN", "RESTART", "INFO time_left 100000", "BEGIN", "RESTART",
      "INFO timeout_turn 300", "INFO time_left 2147483647", "BEGIN", "RESTART",
      "INFO time_left 9", "BEGIN", "RESTART", "INFO time_left -50", "BEGIN"},
     {"OK", "MESSAGE time limit 30000", "<move>", "OK", "MESSAGE time limit 10000", "<move>",
      "OK", "MESSAGE time limit 300", "<move>", "OK", "MESSAGE time limit 0", "<move>", "OK",
      "MESSAGE time limit -5", "<move>"}},
    {"AboutAndUnknownLines",
     {"ABOUT", "about me", "", "HELLO", "  START 15", "STAR 15"},
     {kAboutLine, kAboutLine, kUnknown, kUnknown, kUnknown, kUnknown}},
    {"LineBeginningWithEndEndsTheEngine", {"START 15", "ENDGAME", "ABOUT"}, {"OK"}},
    {"FirstCommandMakesA20x20Board",
     {"INFO timeout_turn 100", "TURN 19,19"},
     {"OK", "MESSAGE time limit 100", "<move>"}},
    {"RestartAsFirstCommandSaysOkTwice", {"RESTART", "PLAY 19,19"}, {"OK", "OK", "19,19"}},
    {"RestartEmptiesTheBoardAndKeepsItsSize",
     {"START 15", "PLAY 7,7", "RESTART", "PLAY 7,7", "PLAY 14,14", "PLAY 15,15"},
     {"OK", "7,7", "OK", "7,7", "14,14", kBadCoordinates}},
    {"TakebackAsFirstCommand", {"TAKEBACK 0,0"}, {"OK", kBadCoordinates}},
    {"LongLineKeepsItsFirst255Characters",
     {"START 15", padded("PLAY 3,", 255, "4"), padded("PLAY 5,", 256, "6"),
      padded("PLAY 5,", 256, "6") + std::string(44, 'x')},
     {"OK", "3,4", kBadCoordinates, kBadCoordinates}},
    {"CarriageReturnLineEnds",
     {"START 15\r", "ABOUT\r", "PLAY 3,4\r", "INFO timeout_turn 100\r", "BOARD\r", "1,1,1\r",
      "DONE\r", "PLAY 1,1\r"},
     {"OK", kAboutLine, "3,4", "MESSAGE time limit 100", "<move>", "ERROR my move [1,1]",
      "1,1"}},
    {"NextGameStartsOnAnEmptyBoard",
     {"START 15", "INFO timeout_turn 100", "TURN 7,7", "START 15", "TURN 7,7"},
     {"OK", "MESSAGE time limit 100", "<move>", "OK", "MESSAGE time limit 100", "<move>"}},
    {"EmptyBoardListOpensTheGame",
     {"START 15", "BOARD", "done"},
     {"OK", "MESSAGE time limit 30000", "<move>"}},
};

// The edges of rectangular boards, and sizes refused: every cell inside the announced width
// and height is taken, by every command, and every cell past either is refused, so no cell
// outside the board held is ever touched. The BOARD entries lie at the far end of the board
// from the stones, where the engine's reply to the TURN before them cannot be.
const Transcript kBoardEdges[] = {
    {"TallRectangleTakesEveryCellOfItsWidthAndHeight",
     {"RECTSTART 5,20", "INFO timeout_turn 100", "PLAY 4,19", "PLAY 0,19", "PLAY 5,0",
      "PLAY 0,20", "TAKEBACK 4,19", "TAKEBACK 5,19", "TAKEBACK 4,20", "TURN 4,19", "TURN 5,3",
      "BOARD", "3,1,2", "2,0,1", "5,1,2", "TURN 3,20"},
     {"OK", "4,19", "0,19", kBadCoordinates, kBadCoordinates, "OK", kBadCoordinates,
      kBadCoordinates, "MESSAGE time limit 100", "<move>", kBadCoordinates, kBoardListError,
      "MESSAGE time limit 100", "<move>", kBadCoordinates}},
    {"WideRectangleTakesEveryCellOfItsWidthAndHeight",
     {"RECTSTART 20,5", "INFO timeout_turn 100", "PLAY 19,4", "PLAY 19,0", "PLAY 19,5",
      "PLAY 20,4", "TAKEBACK 19,4", "TAKEBACK 19,5", "TAKEBACK 20,0", "TURN 19,4", "TURN 10,5",
      "BOARD", "1,3,2", "0,4,1", "2,5,2", "TURN 20,4"},
     {"OK", "19,4", "19,0", kBadCoordinates, kBadCoordinates, "OK", kBadCoordinates,
      kBadCoordinates, "MESSAGE time limit 100", "<move>", kBadCoordinates, kBoardListError,
      "MESSAGE time limit 100", "<move>", kBadCoordinates}},
    {"RefusedSizeKeepsTheGameInPlay",
     {"START 15", "PLAY 14,14", "START 21", "PLAY 16,16", "PLAY 15,3", "PLAY 14,14",
      "RECTSTART 20,21", "PLAY 3,15", "PLAY 14,13"},
     {"OK", "14,14", kTooLarge, kBadCoordinates, kBadCoordinates, "ERROR my move [14,14]",
      "14,14", kTooLarge, kBadCoordinates, "14,13"}},
    {"RefusedSizeBeforeAnyGameLeavesThe20x20Default",
     {"START 21", "INFO timeout_turn 100", "TURN 19,19", "PLAY 20,0"},
     {kTooLarge, "OK", "MESSAGE time limit 100", "<move>", kBadCoordinates}},
};

// Carries only the parameter type. No state is shared between cases, since `converse` starts a
// fresh engine for each.
class TranscriptTest : public testing::TestWithParam<Transcript> {};

// Comparing the complete vectors makes a missing, extra or reordered line fail as much as a wrong
// one. `converse` itself fails the test if the engine hangs or ends with a status other than 0.
TEST_P(TranscriptTest, EngineAnswersLineForLine) {
  EXPECT_EQ(converse(GetParam().input), GetParam().output);
}

// GoogleTest builds the full test name from this, so a transcript's name may hold only letters,
// digits and underscores and must be unique within its table.
std::string transcript_name(const testing::TestParamInfo<Transcript>& info) {
  return info.param.name;
}

// A new entry in the table becomes a test of its own with no change here, listed as
// Commands/TranscriptTest.EngineAnswersLineForLine/ and the entry's name.
INSTANTIATE_TEST_SUITE_P(Commands, TranscriptTest, testing::ValuesIn(kCommands),
                         transcript_name);
// The prefix must differ from the one above, as both instantiate the same fixture; it also lets
// the board edges be filtered and run alone.
INSTANTIATE_TEST_SUITE_P(BoardEdges, TranscriptTest, testing::ValuesIn(kBoardEdges),
                         transcript_name);

// The manager may close the pipe at any point, also in the middle of a BOARD list: the
// engine then ends at once with status 0 and never moves on the half-sent position.
TEST(EndOfInput, InTheMiddleOfABoardListEndsTheEngineWithoutAMove) {
  // `rule` only labels a failure. `list` holds the exact bytes sent, including the newlines, so
  // that the last case can stop halfway through a line. A complete line "7,8" would break the list
  // and bring an error and a move; cut off by the end of input, it must bring neither.
  const struct {
    const char* rule;
    const char* list;
  } cases[] = {
      {"right after BOARD", "BOARD\n"},
      {"after two entries", "BOARD\n7,7,1\n7,8,2\n"},
      {"inside an entry", "BOARD\n7,7,1\n7,8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    EngineProcess engine;
    // The short time limit matters even though no move is expected: a turn started by mistake
    // would finish well within the 10 seconds of reading below, and its lines would show up in the
    // comparison.
    engine.send_raw(std::string("START 15\nINFO timeout_turn 100\n") + c.list);
    // Closing without sending END is the point of the test, and it must come before the reading:
    // with the pipe open the engine would go on waiting for the rest of the list.
    engine.close_input();
    // Starts false so that the check below passes only if `read_all` sets it. The expected "OK"
    // alone would not show that the output had come to its end.
    bool complete = false;
    // The single "OK" answers START; INFO and BOARD are silent. A turn would add at least its
    // "MESSAGE time limit 100" line, and a list treated as broken its error line.
    EXPECT_EQ(engine.read_all(10000, &complete), std::vector<std::string>{"OK"});
    EXPECT_TRUE(complete);
    EXPECT_EQ(engine.wait_exit(10000), 0);
  }
}

// With a terminal as its input the engine greets the user before any command, then talks as usual.
TEST(Console, StartedByHandTheEngineFirstPointsToAManager) {
  EngineProcess engine(ORIN_EXE, /*stdin_terminal=*/true);
  // Read before anything is sent, since the hint must come unprompted. The adjacent literals join
  // into one line.
  EXPECT_EQ(engine.read_line(10000),
            "MESSAGE Gomoku AI should not be started directly. Please install gomoku manager "
            "(https://gomocup.org/download-gomocup-manager/). Then enter path to this exe "
            "file in players settings.");
  // The about line must be the very next one, so the hint is a single line and does not replace
  // the normal command handling.
  engine.send("ABOUT");
  EXPECT_EQ(engine.read_line(10000), kAboutLine);
  // END is sent by hand because this test drives the engine directly instead of through
  // `converse`.
  engine.send("END");
  EXPECT_EQ(engine.wait_exit(10000), 0);
}

}  // namespace
}  // namespace orin::test
