#include "tools/protocol_bench/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace orin::protocol_bench {

double ms_between(Clock::time_point start, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double ms_since(Clock::time_point start) { return ms_between(start, Clock::now()); }

Engine::Engine(const std::string& path) {
  int in[2];
  int out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::exit(2);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    std::perror(path.c_str());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  output_ = out[0];
}

Engine::~Engine() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(output_);
  if (input_ >= 0) close(input_);
}

void Engine::send(const std::string& text) { send_timed(text); }

Clock::time_point Engine::send_timed(const std::string& text) {
  if (input_ < 0 || write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::fprintf(stderr, "the engine stopped reading\n");
    std::exit(2);
  }
  const Clock::time_point before_newline = Clock::now();
  if (write(input_, "\n", 1) != 1) {
    std::fprintf(stderr, "the engine stopped reading\n");
    std::exit(2);
  }
  return before_newline;
}

bool Engine::read_available() {
  char chunk[4096];
  const ssize_t got = read(output_, chunk, sizeof chunk);
  if (got <= 0) return false;
  buffer_.append(chunk, static_cast<std::size_t>(got));
  return true;
}

std::optional<std::string> Engine::read_line(int timeout_ms) {
  const auto start = Clock::now();
  for (;;) {
    const std::size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    pollfd fd = {output_, POLLIN, 0};
    const int left = timeout_ms - static_cast<int>(ms_since(start));
    if (left <= 0 || poll(&fd, 1, left) <= 0 || !read_available()) return std::nullopt;
  }
}

std::optional<Point> Engine::read_move(int timeout_ms) {
  const auto start = Clock::now();
  for (;;) {
    const int left = timeout_ms - static_cast<int>(ms_since(start));
    const std::optional<std::string> line = read_line(std::max(left, 0));
    if (!line) return std::nullopt;
    Point move;
    char rest = 0;
    if (std::sscanf(line->c_str(), "%d,%d%c", &move.x, &move.y, &rest) == 2) return move;
    if (line->rfind("ERROR", 0) == 0) std::fprintf(stderr, "engine: %s\n", line->c_str());
  }
}

void Engine::close_input() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::optional<ExitReport> Engine::wait_exit(int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // A process descriptor becomes readable the moment the child ends, so the exit is seen
  // to the microsecond; without one (an old kernel) the bench looks every millisecond.
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (process < 0) return wait_exit_by_polling(deadline);
  bool output_open = true;
  std::optional<ExitReport> report;
  while (!report) {
    const int left = static_cast<int>(ms_between(Clock::now(), deadline));
    if (left <= 0) break;
    pollfd fds[2] = {{process, POLLIN, 0}, {output_open ? output_ : -1, POLLIN, 0}};
    if (poll(fds, 2, left) < 0) break;
    if (fds[1].revents != 0) output_open = read_available();
    if (fds[0].revents != 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      report = ExitReport{Clock::now(), status};
    }
  }
  close(process);
  if (!report) return std::nullopt;  // the destructor kills it
  pid_ = -1;
  // Whatever the child wrote before it ended is still in the pipe.
  while (read_available()) {
  }
  return report;
}

std::optional<ExitReport> Engine::wait_exit_by_polling(Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      const ExitReport report{Clock::now(), status};
      pid_ = -1;
      while (read_available()) {
      }
      return report;
    }
    pollfd fd = {output_, POLLIN, 0};
    if (poll(&fd, 1, 1) > 0 && !read_available()) usleep(1000);
  }
  return std::nullopt;
}

double Engine::resident_mib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

double Engine::end() {
  send("END");
  close_input();
  int status = 0;
  rusage usage{};
  wait4(pid_, &status, 0, &usage);
  pid_ = -1;
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::string default_engine_path() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "pbrain-orin";
  std::string folder(self, static_cast<std::size_t>(length));
  folder.erase(folder.rfind('/') + 1);
  // The engine is built into the build's top folder, the tools one folder below it.
  for (const char* relative : {"pbrain-orin", "../pbrain-orin"}) {
    if (access((folder + relative).c_str(), X_OK) == 0) return folder + relative;
  }
  return "pbrain-orin";
}

std::string move_text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

std::string board_command(const Board& position) {
  std::string text = "BOARD\n";
  for (int x = 0; x < position.width; ++x) {
    for (int y = 0; y < position.height; ++y) {
      if (position.cell[x][y] != 0) {
        text += move_text({x, y}) + "," + std::to_string(position.cell[x][y]) + "\n";
      }
    }
  }
  return text + "DONE";
}

Board mixed_block_board() {
  Board board;
  board.width = board.height = 20;
  for (int x = 6; x < 14; ++x) {
    for (int y = 6; y < 14; ++y) board.cell[x][y] = (x + 2 * y) % 4 < 2 ? 1 : 2;
  }
  return board;
}

}  // namespace orin::protocol_bench
