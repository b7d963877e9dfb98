// Measures the real executable as a manager sees it: the time from START to "OK" in a
// fresh process, the time from TURN to the move line on a busy 20x20 middle game with a
// 1000 ms limit, and the peak memory of a whole game between two engines (the children's
// ru_maxrss from wait4). Usage: protocol_bench [path/to/pbrain-orin]; by default the
// engine of the same build.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/rules.h"
#include "common/types.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartupRuns = 20;
constexpr double kStartupLimitMs = 20;
constexpr int kTurnLimitMs = 1000;
constexpr double kMoveLimitMs = 1050;
constexpr int kTurnsPerPosition = 4;  // TURNs timed on the busy position
constexpr double kPeakLimitMiB = 320;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A pbrain-orin child on two pipes.
class Engine {
 public:
  explicit Engine(const std::string& path) {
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
  ~Engine() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(output_);
    if (input_ >= 0) close(input_);
  }

  void send(const std::string& line) {
    const std::string bytes = line + "\n";
    if (write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      std::fprintf(stderr, "the engine stopped reading\n");
      std::exit(2);
    }
  }

  std::optional<std::string> read_line(int timeout_ms = 60000) {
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
      if (left <= 0 || poll(&fd, 1, left) <= 0) return std::nullopt;
      char chunk[4096];
      const ssize_t got = read(output_, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  // Reads up to the move line, "x,y", and returns the move.
  std::optional<orin::Point> read_move() {
    while (std::optional<std::string> line = read_line()) {
      orin::Point move;
      char rest = 0;
      if (std::sscanf(line->c_str(), "%d,%d%c", &move.x, &move.y, &rest) == 2) return move;
      if (line->rfind("ERROR", 0) == 0) std::fprintf(stderr, "engine: %s\n", line->c_str());
    }
    return std::nullopt;
  }

  // Sends END and returns the peak resident memory in MiB.
  double end() {
    send("END");
    close(input_);
    input_ = -1;
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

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

std::string move_text(orin::Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool startup(const std::string& path) {
  std::vector<double> times;
  for (int run = 0; run < kStartupRuns; ++run) {
    Engine engine(path);
    const auto asked = Clock::now();
    engine.send("START 20");
    if (engine.read_line() != "OK") return false;
    times.push_back(ms_since(asked));
    engine.end();
  }
  const double worst = *std::max_element(times.begin(), times.end());
  std::printf("START -> OK in a fresh process: median %.2f ms, max %.2f ms over %d runs "
              "(limit %.0f ms)\n",
              median(times), worst, kStartupRuns, kStartupLimitMs);
  return worst < kStartupLimitMs;
}

// A dense block in the middle whose lines all mix both sides: nothing is forced, and the
// search spends its whole budget on the open cells around it.
orin::Board mixed_block_board() {
  orin::Board board;
  board.width = board.height = 20;
  for (int x = 6; x < 14; ++x) {
    for (int y = 6; y < 14; ++y) board.cell[x][y] = (x + 2 * y) % 4 < 2 ? 1 : 2;
  }
  return board;
}

// Sends the position with BOARD; once the engine has answered, times a TURN on one of the
// cells next to the block's corners. Each measurement starts again from the position, so
// that every TURN meets the same busy board.
bool move_latency(const std::string& path, const orin::Board& position, double* peak_mib) {
  static constexpr orin::Point kReplies[] = {{5, 5}, {5, 14}, {14, 5}, {14, 14}, {5, 9}};
  Engine engine(path);
  engine.send("START 20");
  engine.read_line();
  engine.send("INFO timeout_turn " + std::to_string(kTurnLimitMs));
  std::vector<double> board_times;
  std::vector<double> turn_times;
  for (int run = 0; run < kTurnsPerPosition; ++run) {
    engine.send("RESTART");
    engine.read_line();
    engine.send("BOARD");
    for (int x = 0; x < 20; ++x) {
      for (int y = 0; y < 20; ++y) {
        if (position.cell[x][y] != 0) {
          engine.send(move_text({x, y}) + "," + std::to_string(position.cell[x][y]));
        }
      }
    }
    auto asked = Clock::now();
    engine.send("done");
    const std::optional<orin::Point> move = engine.read_move();
    if (!move) return false;
    board_times.push_back(ms_since(asked));
    orin::Point reply = kReplies[run];
    if (reply == *move) reply = kReplies[4];
    asked = Clock::now();
    engine.send("TURN " + move_text(reply));
    if (!engine.read_move()) return false;
    turn_times.push_back(ms_since(asked));
  }
  *peak_mib = std::max(*peak_mib, engine.end());
  // The first BOARD also covers the one-off build of the shape tables.
  std::printf("busy 20x20 middle game (64 stones), timeout_turn %d:\n  BOARD -> move",
              kTurnLimitMs);
  for (double t : board_times) std::printf(" %.1f", t);
  std::printf(" ms\n  TURN -> move");
  for (double t : turn_times) std::printf(" %.1f", t);
  const double worst = std::max(*std::max_element(turn_times.begin(), turn_times.end()),
                                *std::max_element(board_times.begin(), board_times.end()));
  std::printf(" ms (max of all %.1f, limit %.0f)\n", worst, kMoveLimitMs);
  return worst <= kMoveLimitMs;
}

// Two engines play a 20x20 game to the end with the turn limit of the latency test.
bool whole_game(const std::string& path, double* peak_mib) {
  Engine first(path);
  Engine second(path);
  Engine* players[2] = {&first, &second};
  for (Engine* player : players) {
    player->send("START 20");
    player->read_line();
    player->send("INFO timeout_turn " + std::to_string(kTurnLimitMs));
  }
  orin::Board board;
  board.width = board.height = 20;
  orin::Point last = {-1, -1};
  int moves = 0;
  double slowest = 0;
  for (bool over = false; !over; ++moves) {
    Engine& mover = *players[moves % 2];
    const auto asked = Clock::now();
    mover.send(last.x < 0 ? "BEGIN" : "TURN " + move_text(last));
    const std::optional<orin::Point> move = mover.read_move();
    if (!move || !board.contains(move->x, move->y) || board.cell[move->x][move->y] != 0) {
      std::printf("whole game: illegal or missing move after %d moves\n", moves);
      return false;
    }
    slowest = std::max(slowest, ms_since(asked));
    board.cell[move->x][move->y] = moves % 2 + 1;
    last = *move;
    over = orin::makes_five(board, last, moves % 2 + 1) || moves + 1 == 400;
  }
  const double first_mib = first.end();
  const double second_mib = second.end();
  *peak_mib = std::max({*peak_mib, first_mib, second_mib});
  std::printf("whole 20x20 game: %d moves, slowest reply %.1f ms, peak memory %.1f and "
              "%.1f MiB\n",
              moves, slowest, first_mib, second_mib);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::string path = argc > 1 ? argv[1] : default_engine_path();
  std::printf("engine: %s\n", path.c_str());
  bool ok = startup(path);
  double peak_mib = 0;
  ok = move_latency(path, mixed_block_board(), &peak_mib) && ok;
  ok = whole_game(path, &peak_mib) && ok;
  std::printf("peak memory: %.1f MiB (limit %.0f MiB)\n", peak_mib, kPeakLimitMiB);
  ok = ok && peak_mib < kPeakLimitMiB;
  std::printf("%s\n", ok ? "all within limits" : "OUT OF LIMITS");
  return ok ? 0 : 1;
}
