// Measures the real executable as a strict manager sees it, each figure beside its limit:
// - the time from START to "OK" in a fresh process;
// - the time from TURN to the move line on a busy 20x20 middle game with a 1000 ms limit;
// - replies at short turn limits (0 to 1000 ms) in fresh processes, some with INFO
//   max_memory changed before a move, and how late the slowest came;
// - the peak memory of whole games between two engines (the children's ru_maxrss from
//   wait4), with no memory limit and under several INFO max_memory limits, and the
//   resident memory of an engine before and after a lower limit sent in the middle of a game;
// - a full-board game on a 20 s match clock charged as a manager charges it, and the
//   lowest each clock reached;
// - how fast a thinking engine exits on END or at the end of its input.
// Usage: protocol_bench [options] [path/to/pbrain-orin]; by default the engine of the same
// build. Options:
//   --turn MS      INFO timeout_turn of every memory game (1000); plays only those games
//   --match MS     a match clock for the memory games: INFO timeout_match, and before every
//                  move INFO time_left with what the mover's clock still holds (none);
//                  plays only those games
//   --limits L,..  the INFO max_memory of each memory game in bytes, 0 for none; plays only
//                  those games
//   --charge MS    what each move costs a match clock on top of the reply time (15)
//   --stress N     only the short-limit runs, N rounds, and how many replies came late
//   --only P,..    only these parts of the default run: startup, latency, short, games,
//                  lowered, clock, end
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "search/memory_limit.h"
#include "tools/protocol_bench/end_while_thinking.h"
#include "tools/protocol_bench/engine_process.h"
#include "tools/protocol_bench/games.h"
#include "tools/protocol_bench/short_limits.h"

namespace orin::protocol_bench {

namespace {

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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool startup(const std::string& path) {
  std::vector<double> times;
  for (int run = 0; run < kStartupRuns; ++run) {
    Engine engine(path);
    const auto asked = engine.send_timed("START 20");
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
    auto asked = engine.send_timed(board_command(position));
    const std::optional<orin::Point> move = engine.read_move();
    if (!move) return false;
    board_times.push_back(ms_since(asked));
    orin::Point reply = kReplies[run];
    if (reply == *move) reply = kReplies[4];
    asked = engine.send_timed("TURN " + move_text(reply));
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

// What a game under `limit` may peak at: the limit, or the engine's floor below it.
double allowed_mib(long long limit) {
  const double floor = orin::memory_peak_bytes(orin::kFloorMemorySizes) / kMiB;
  return limit > 0 ? std::max(limit / kMiB, floor) : kPeakLimitMiB;
}

bool memory_games(const std::string& path, const GameSettings& settings,
                  const std::vector<long long>& limits) {
  bool ok = true;
  for (const long long limit : limits) {
    const GameRecord game = play_game(path, settings, limit);
    if (game.legal) print_game(game, settings, limit);
    const double peak = game.legal ? std::max(game.peak_mib[0], game.peak_mib[1]) : -1;
    const bool within = game.legal && peak <= allowed_mib(limit);
    std::printf("  peak %.1f MiB, allowed %.1f MiB: %s\n", peak, allowed_mib(limit),
                within ? "within" : "OVER");
    ok = ok && within;
  }
  return ok;
}

bool lowered_limit_game(const std::string& path, const GameSettings& settings) {
  const GameRecord game = play_game(path, settings, kLoweredLimit, kMovesBeforeLowering);
  if (game.legal) print_lowered_game(game, kLoweredLimit, kMovesBeforeLowering);
  return game.legal;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) items.push_back(item);
  return items;
}

std::vector<long long> parse_limits(const std::string& text) {
  std::vector<long long> limits;
  for (const std::string& item : split(text)) limits.push_back(std::stoll(item));
  return limits;
}

// The parts of the default run, in the order they run.
constexpr const char* kParts[] = {"startup", "latency", "short", "games",
                                  "lowered", "clock",   "end"};

struct Options {
  GameSettings settings;
  std::vector<long long> limits{std::begin(kGameLimits), std::end(kGameLimits)};
  std::set<std::string> parts{std::begin(kParts), std::end(kParts)};
  int stress_rounds = 0;
  std::string path = default_engine_path();
};

Options parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--turn" && has_value) {
      options.settings.turn_ms = std::stoi(argv[++i]);
      options.parts = {"games"};
    } else if (arg == "--match" && has_value) {
      options.settings.match_ms = std::stoll(argv[++i]);
      options.parts = {"games"};
    } else if (arg == "--limits" && has_value) {
      options.limits = parse_limits(argv[++i]);
      options.parts = {"games"};
    } else if (arg == "--charge" && has_value) {
      options.settings.charge_ms = std::stoi(argv[++i]);
    } else if (arg == "--stress" && has_value) {
      options.stress_rounds = std::stoi(argv[++i]);
      options.parts = {};
    } else if (arg == "--only" && has_value) {
      const std::vector<std::string> parts = split(argv[++i]);
      options.parts = {parts.begin(), parts.end()};
      for (const std::string& part : parts) {
        if (std::find(std::begin(kParts), std::end(kParts), part) == std::end(kParts)) {
          std::fprintf(stderr, "no part named %s\n", part.c_str());
          std::exit(2);
        }
      }
    } else {
      options.path = arg;
    }
  }
  return options;
}

}  // namespace

int run(int argc, char** argv) {
  // A run at long time limits takes an hour: each figure is shown as soon as it is known.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const auto started = Clock::now();
  const Options options = parse_options(argc, argv);
  const std::string& path = options.path;
  const auto wanted = [&](const char* part) { return options.parts.count(part) > 0; };
  std::printf("engine: %s\n", path.c_str());
  std::printf("floor: %.1f MiB; no limit: at most %.1f MiB\n",
              orin::memory_peak_bytes(orin::kFloorMemorySizes) / kMiB,
              orin::memory_peak_bytes(orin::kFullMemorySizes) / kMiB);
  bool ok = true;
  if (wanted("startup")) ok = startup(path) && ok;
  if (wanted("latency")) {
    double peak_mib = 0;
    ok = move_latency(path, mixed_block_board(), &peak_mib) && ok;
    std::printf("peak memory of the latency run: %.1f MiB (limit %.0f MiB)\n", peak_mib,
                kPeakLimitMiB);
    ok = ok && peak_mib < kPeakLimitMiB;
  }
  if (wanted("short")) ok = short_limit_replies(path) && ok;
  if (options.stress_rounds > 0) ok = short_limit_stress(path, options.stress_rounds) && ok;
  if (wanted("games")) ok = memory_games(path, options.settings, options.limits) && ok;
  if (wanted("lowered")) ok = lowered_limit_game(path, options.settings) && ok;
  if (wanted("clock")) ok = full_board_match(path, options.settings.charge_ms) && ok;
  if (wanted("end")) ok = end_while_thinking(path) && ok;
  std::printf("run took %.0f s\n", ms_since(started) / 1000);
  std::printf("%s\n", ok ? "all within limits" : "OUT OF LIMITS");
  return ok ? 0 : 1;
}

}  // namespace orin::protocol_bench

int main(int argc, char** argv) {
  // An engine that dies mid-command must not kill the bench: the write fails instead.
  signal(SIGPIPE, SIG_IGN);
  return orin::protocol_bench::run(argc, argv);
}
