// The main thread's half of the conversation with the manager: start-up, then one command
// line at a time, each answered at once or handed to the thinking thread (worker.h).
// Owns the manager's board and the time and memory settings. The board changes here only
// after wait_idle, so the two threads never touch it together; the settings may change at
// any moment, and a turn's budgets are fixed from them when the turn is asked for
// (wake_worker), so an INFO read after that counts from the next turn. Invariant: no cell
// outside the board held is ever read or written, whatever size the manager announced.
#pragma once

#include <atomic>
#include <cstdint>

#include "common/types.h"

namespace orin {

constexpr int kCommandLineSize = 256;  // a longer line keeps its first 255 characters

struct ProtocolState {
  char command_line[kCommandLineSize] = {};  // the line being handled; main thread only
  std::int64_t line_read_ms = 0;             // clock_ms when it was read; main thread only
  // The size the manager announced, 0 while none is recorded. Whenever the width is not
  // 0 the two equal the size of manager_board, since every size recorded comes with a new
  // board of that size (an accepted START or RECTSTART, or ensure_board's 20x20). They
  // differ only while the width is 0: a START that does not parse or is below 5 zeroes the
  // width alone, a RECTSTART refused so zeroes both, and each leaves the board as it was
  // until the next command that needs a board makes a 20x20 one; before the first board
  // both sizes are 0. A size past 20 is refused without touching either. Atomic because a
  // refused START zeroes the width at once, even while the thinking thread checks its move.
  std::atomic<int> board_width{0};
  std::atomic<int> board_height{0};
  // The board the engine plays on, of the size last accepted; 0 x 0 until the first board
  // is made.
  Board manager_board;
  std::atomic<int> timeout_turn{30000};    // ms per move
  std::atomic<int> time_left{1000000000};  // ms left in the match
  std::atomic<int> max_memory{0};          // bytes the engine may hold, 0 for no limit
};
extern ProtocolState protocol;

// Start-up and the command loop; ends the process on END or at the end of input.
[[noreturn]] void run_engine();

// Reads the next line of standard input into command_line, dropping the line end (and a
// carriage return before it). The end of input ends the process at once.
void read_line();
// Handles the line in command_line and sends its immediate answer, if any.
void handle_command();

// Formats like printf and writes the text, a newline and a flush as one unit, so lines of
// the two threads never mix.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void send_line(const char* format, ...);

Board new_board(int width, int height);
// Waits for the thinking thread to be idle; makes a 20x20 board (and says "OK") when no
// size is recorded yet.
void ensure_board();
// A cell of the board held, while a size is recorded: the board's own bounds are the only
// ones tested, and no cell is valid between a refused START or RECTSTART and the board
// the next command makes.
bool is_valid_pair(int x, int y);

// Ends the process with status 0 at once, whatever the thinking thread is doing: no line
// is started or cut after this point.
[[noreturn]] void end_process();

}  // namespace orin
