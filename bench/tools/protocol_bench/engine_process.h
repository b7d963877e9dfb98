// The manager's side of the pipes: a pbrain-orin child process driven line by line, the
// clock every figure is read from, and the texts of the commands the benchmarks send.
// Each Engine owns its child: the destructor kills one that is still running, so no
// measurement that gives up leaves a process behind. Single-threaded.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "common/types.h"

namespace orin::protocol_bench {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point start, Clock::time_point end);
double ms_since(Clock::time_point start);

// How a child ended, and when the bench saw it end.
struct ExitReport {
  Clock::time_point when;
  int status;  // as waitpid gives it
};

class Engine {
 public:
  explicit Engine(const std::string& path);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Writes `text` (one or more lines) and a newline.
  void send(const std::string& text);
  // As send, and returns the moment just before the newline that completes the command
  // was written: the engine cannot act on a command before then, and a manager starts
  // the reply's clock there.
  Clock::time_point send_timed(const std::string& text);

  // The next line, without its newline; nothing when none comes within timeout_ms or the
  // engine closed its output. Lines already read count first, whatever the timeout.
  std::optional<std::string> read_line(int timeout_ms = 60000);
  // Reads up to the move line, "x,y", and returns the move; ERROR lines on the way are
  // shown on stderr.
  std::optional<Point> read_move(int timeout_ms = 60000);

  // End of input, as a manager that closes the pipe gives it.
  void close_input();
  // Waits for the child to end, keeping what it writes meanwhile for read_line; nothing
  // when it is still running after timeout_ms (it is then killed).
  std::optional<ExitReport> wait_exit(int timeout_ms);

  // The resident memory now, in MiB, from /proc; 0 where there is none.
  double resident_mib() const;
  // Sends END, closes the input and returns the peak resident memory in MiB.
  double end();

 private:
  // Appends what the child has written; false at the end of its output.
  bool read_available();
  std::optional<ExitReport> wait_exit_by_polling(Clock::time_point deadline);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

// The engine of the same build, or "pbrain-orin" on the search path.
std::string default_engine_path();

std::string move_text(Point p);
// The BOARD command for `position` through its DONE line: 1 marks the engine's stones,
// 2 the opponent's.
std::string board_command(const Board& position);

// A dense block in the middle whose lines all mix both sides: nothing is forced, and the
// search spends its whole budget on the open cells around it.
Board mixed_block_board();

}  // namespace orin::protocol_bench
