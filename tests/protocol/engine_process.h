// Test driver: runs the real pbrain-orin as a child process and talks to it through pipes,
// as a manager does. Every wait has a time limit, so a hung engine fails a test instead of
// hanging it; writes drain the engine's output meanwhile, so neither side can block the other.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orin::test {

class EngineProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // With `stdin_terminal` the engine reads from a pseudo-terminal, as when a person starts
  // it from a console, instead of a pipe. Two environment variables of the test harness
  // (never read by the engine) run another build under test: ORIN_ENGINE replaces `path`,
  // and ORIN_ENGINE_WRAPPER names a program that runs it, such as wine64 for the .exe.
  explicit EngineProcess(const char* path = ORIN_EXE, bool stdin_terminal = false);
  ~EngineProcess();  // kills the engine if it still runs
  EngineProcess(const EngineProcess&) = delete;
  EngineProcess& operator=(const EngineProcess&) = delete;

  // Writes `line` and a newline. False when the engine no longer reads (it has ended).
  bool send(std::string_view line);
  bool send_raw(std::string_view bytes);
  void close_input();

  // The next output line without its newline; nullopt at the end of output or after
  // `timeout_ms` without a whole line.
  std::optional<std::string> read_line(int timeout_ms);
  // Every remaining line up to the end of output; `complete` tells whether the end came
  // within `timeout_ms`.
  std::vector<std::string> read_all(int timeout_ms, bool* complete = nullptr);
  bool output_closed() const { return output_closed_; }
  // When the last line returned by read_line arrived.
  Clock::time_point last_line_time() const { return last_line_time_; }

  // The exit status (0-255), or -signal when a signal ended it; nullopt when the engine is
  // still running after `timeout_ms` (it is then killed).
  std::optional<int> wait_exit(int timeout_ms);
  long peak_rss_kib() const { return peak_rss_kib_; }
  // The engine's resident memory now, from /proc; -1 where that cannot be read, or when
  // the engine runs under a wrapper, whose process is not the engine's alone.
  long resident_kib() const;

 private:
  // Reads what is available into the buffer, waiting up to `timeout_ms`; false at the end.
  bool pump_output(int timeout_ms);

  int pid_ = -1;
  bool wrapped_ = false;
  int input_fd_ = -1;
  int output_fd_ = -1;
  bool output_closed_ = false;
  bool exited_ = false;
  long peak_rss_kib_ = 0;
  std::string pending_;
  Clock::time_point last_line_time_{};
};

// Milliseconds since `start`.
double elapsed_ms(EngineProcess::Clock::time_point start);

}  // namespace orin::test
