// Measures the real executable as a manager sees it: the time from START to "OK" in a
// fresh process, the time from TURN to the move line on a busy 20x20 middle game with a
// 1000 ms limit, and the peak memory of whole games between two engines (the children's
// ru_maxrss from wait4), with no memory limit and under several INFO max_memory limits,
// each peak printed beside its limit; and the resident memory of an engine before and
// after a lower limit sent in the middle of a game.
// Usage: protocol_bench [options] [path/to/pbrain-orin]; by default the engine of the same
// build. Options, for measuring games at other conditions (only the games are played):
//   --turn MS      INFO timeout_turn of every game (1000)
//   --match MS     a match clock: INFO timeout_match, and before every move INFO time_left
//                  with what the mover's clock still holds (none)
//   --limits L,..  the INFO max_memory of each game in bytes, 0 for none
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
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/rules.h"
#include "common/types.h"
#include "search/memory_limit.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartupRuns = 20;
constexpr double kStartupLimitMs = 20;
constexpr int kTurnLimitMs = 1000;
constexpr double kMoveLimitMs = 1050;
constexpr int kTurnsPerPosition = 4;  // TURNs timed on the busy position
constexpr double kPeakLimitMiB = 320;
constexpr double kMiB = 1024.0 * 1024.0;
// The limits of the default run: a few users' choices and the tournaments' 350 MiB.
constexpr long long kGameLimits[] = {0, 32 << 20, 64 << 20, 128 << 20, 367001600};
constexpr int kMovesBeforeLowering = 30;  // moves played before the limit is lowered
constexpr long long kLoweredLimit = 32 << 20;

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

  // The resident memory now, in MiB, from /proc; 0 where there is none.
  double resident_mib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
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

struct GameSettings {
  int turn_ms = kTurnLimitMs;
  long long match_ms = 0;  // 0: no match clock
};

// Two engines play a 20x20 game to the end, both under `limit` (0: no INFO max_memory).
// With lower_at > 0 the game stops after that many moves instead: both engines are then
// sent `limit` and make one more move each, and their resident memory before and after is
// printed. Returns the larger of the two engines' peaks in MiB, or a negative number when
// a move was missing or illegal.
double play_game(const std::string& path, const GameSettings& settings, long long limit,
                 int lower_at = 0) {
  Engine first(path);
  Engine second(path);
  Engine* players[2] = {&first, &second};
  long long clock_ms[2] = {settings.match_ms, settings.match_ms};
  for (Engine* player : players) {
    player->send("START 20");
    player->read_line();
    player->send("INFO timeout_turn " + std::to_string(settings.turn_ms));
    if (settings.match_ms > 0)
      player->send("INFO timeout_match " + std::to_string(settings.match_ms));
    if (limit > 0 && lower_at == 0) player->send("INFO max_memory " + std::to_string(limit));
  }
  orin::Board board;
  board.width = board.height = 20;
  orin::Point last = {-1, -1};
  int moves = 0;
  double slowest = 0;
  double before_mib[2] = {0, 0};
  const int last_move = lower_at > 0 ? lower_at + 2 : 400;
  for (bool over = false; !over; ++moves) {
    const int side = moves % 2;
    Engine& mover = *players[side];
    if (moves == lower_at && lower_at > 0) {
      for (int i = 0; i < 2; ++i) {
        before_mib[i] = players[i]->resident_mib();
        players[i]->send("INFO max_memory " + std::to_string(limit));
      }
    }
    if (settings.match_ms > 0) mover.send("INFO time_left " + std::to_string(clock_ms[side]));
    const auto asked = Clock::now();
    mover.send(last.x < 0 ? "BEGIN" : "TURN " + move_text(last));
    const std::optional<orin::Point> move = mover.read_move();
    if (!move || !board.contains(move->x, move->y) || board.cell[move->x][move->y] != 0) {
      std::printf("whole game: illegal or missing move after %d moves\n", moves);
      return -1;
    }
    const double took = ms_since(asked);
    slowest = std::max(slowest, took);
    clock_ms[side] -= static_cast<long long>(took);
    board.cell[move->x][move->y] = side + 1;
    last = *move;
    over = orin::makes_five(board, last, side + 1) || moves + 1 == last_move;
  }
  const double after_mib[2] = {first.resident_mib(), second.resident_mib()};
  const double first_mib = first.end();
  const double second_mib = second.end();
  char limit_text[64] = "none";
  if (limit > 0)
    std::snprintf(limit_text, sizeof limit_text, "%lld (%.1f MiB)", limit, limit / kMiB);
  if (lower_at > 0) {
    std::printf(
        "limit lowered to %s after %d moves: resident %.1f -> %.1f MiB and %.1f -> "
        "%.1f MiB one move later (peaks %.1f and %.1f MiB)\n",
        limit_text, lower_at, before_mib[0], after_mib[0], before_mib[1], after_mib[1], first_mib,
        second_mib);
  } else {
    std::printf(
        "whole 20x20 game, limit %s: %d moves, slowest reply %.1f ms, peak memory "
        "%.1f and %.1f MiB\n",
        limit_text, moves, slowest, first_mib, second_mib);
  }
  if (settings.match_ms > 0) {
    std::printf("  match clocks left: %lld and %lld ms\n", clock_ms[0], clock_ms[1]);
  }
  return std::max(first_mib, second_mib);
}

// What a game under `limit` may peak at: the limit, or the engine's floor below it.
double allowed_mib(long long limit) {
  const double floor = orin::memory_peak_bytes(orin::kFloorMemorySizes) / kMiB;
  return limit > 0 ? std::max(limit / kMiB, floor) : kPeakLimitMiB;
}

std::vector<long long> parse_limits(const std::string& text) {
  std::vector<long long> limits;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) limits.push_back(std::stoll(item));
  return limits;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  // A run at long time limits takes an hour: each figure is shown as soon as it is known.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  GameSettings settings;
  std::vector<long long> limits(std::begin(kGameLimits), std::end(kGameLimits));
  bool games_only = false;
  std::string path = default_engine_path();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--turn" && i + 1 < argc) {
      settings.turn_ms = std::stoi(argv[++i]);
      games_only = true;
    } else if (arg == "--match" && i + 1 < argc) {
      settings.match_ms = std::stoll(argv[++i]);
      games_only = true;
    } else if (arg == "--limits" && i + 1 < argc) {
      limits = parse_limits(argv[++i]);
      games_only = true;
    } else {
      path = arg;
    }
  }
  std::printf("engine: %s\n", path.c_str());
  std::printf("floor: %.1f MiB; no limit: at most %.1f MiB\n",
              orin::memory_peak_bytes(orin::kFloorMemorySizes) / kMiB,
              orin::memory_peak_bytes(orin::kFullMemorySizes) / kMiB);
  bool ok = true;
  if (!games_only) {
    ok = startup(path);
    double peak_mib = 0;
    ok = move_latency(path, mixed_block_board(), &peak_mib) && ok;
    std::printf("peak memory of the latency run: %.1f MiB (limit %.0f MiB)\n", peak_mib,
                kPeakLimitMiB);
    ok = ok && peak_mib < kPeakLimitMiB;
  }
  for (const long long limit : limits) {
    const double peak = play_game(path, settings, limit);
    const bool within = peak >= 0 && peak <= allowed_mib(limit);
    std::printf("  peak %.1f MiB, allowed %.1f MiB: %s\n", peak, allowed_mib(limit),
                within ? "within" : "OVER");
    ok = ok && within;
  }
  if (!games_only) {
    ok = play_game(path, settings, kLoweredLimit, kMovesBeforeLowering) >= 0 && ok;
  }
  std::printf("%s\n", ok ? "all within limits" : "OUT OF LIMITS");
  return ok ? 0 : 1;
}
