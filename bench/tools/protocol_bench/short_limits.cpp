#include "tools/protocol_bench/short_limits.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/types.h"
#include "tools/protocol_bench/engine_process.h"

namespace orin::protocol_bench {

namespace {

// So large that a tenth of it never cuts the turn limit: the limit alone decides.
constexpr int kLargeTimeLeft = 1000000000;
constexpr int kTurnsAfterBoard = 4;
constexpr int kMovesPerRun = kTurnsAfterBoard + 1;
// What the bench itself adds to a reply: two pipe hops and the wake-ups on each side.
constexpr double kSlackMs = 2;
// At timeout_turn 0 the engine has no budget and moves as fast as it can; a manager
// still expects that to be at once, and this is how long "at once" may take.
constexpr double kAsFastAsItCanMs = 30;
// The lateness thresholds the stress run counts.
constexpr double kLateThresholdsMs[] = {2, 5, 20};
constexpr int kThresholdCount = static_cast<int>(std::size(kLateThresholdsMs));
constexpr long long kNoInfo = -1;

struct ShortLimitCase {
  const char* name;
  std::vector<int> turn_limits;
  // INFO max_memory sent before the move of the same index, the BOARD's move being move 0;
  // kNoInfo, or past the end: none.
  std::vector<long long> memory_before_move;
};

const std::vector<ShortLimitCase>& short_limit_cases() {
  static const std::vector<ShortLimitCase> cases = {
      {"no memory limit", {0, 1, 20, 50, 100, 1000}, {}},
      // The floor asked for before the tables exist, and then with them full and in use:
      // the second frees most of the engine's memory inside one move.
      {"max_memory 1 before the first move", {0, 20}, {1}},
      {"max_memory 1 after a move at full size", {0, 20}, {kNoInfo, 1}},
      // A shrink, then a grow back to full size, each inside a move.
      {"max_memory 0 -> 64 MiB -> 0", {20, 50}, {kNoInfo, 64 << 20, 0}},
  };
  return cases;
}

double allowed_ms(int timeout_turn) {
  return timeout_turn == 0 ? kAsFastAsItCanMs : timeout_turn + kSlackMs;
}

// The opponent's stone of each TURN, one beside each corner of the block. Before each TURN
// the last two moves are taken back, so that every TURN meets the block and one stone
// beside it, as busy as the first position: stones left to pile up soon give the engine a
// forced win, which it finds at once, and the TURN would time nothing.
constexpr Point kBesideBlock[kTurnsAfterBoard] = {{5, 5}, {5, 14}, {14, 5}, {14, 14}};

void take_back(Engine& engine, Board& board, Point p) {
  engine.send("TAKEBACK " + move_text(p));
  engine.read_line();
  board.cell[p.x][p.y] = 0;
}

// The replies of one fresh engine at `timeout_turn`, in order: the BOARD's move, then the
// TURNs'. Fewer than all when a move did not come or was not on an empty cell.
std::vector<double> fresh_run(const std::string& path, const ShortLimitCase& run_case,
                              int timeout_turn) {
  Engine engine(path);
  engine.send("START 20");
  engine.read_line();
  engine.send("INFO timeout_turn " + std::to_string(timeout_turn));
  engine.send("INFO time_left " + std::to_string(kLargeTimeLeft));
  Board board = mixed_block_board();
  Point engine_move = {0, 0};
  std::vector<double> replies;
  for (int move = 0; move < kMovesPerRun; ++move) {
    const std::size_t index = static_cast<std::size_t>(move);
    if (index < run_case.memory_before_move.size() &&
        run_case.memory_before_move[index] != kNoInfo) {
      engine.send("INFO max_memory " + std::to_string(run_case.memory_before_move[index]));
    }
    std::string command = board_command(board);
    if (move > 0) {
      take_back(engine, board, engine_move);
      if (move > 1) take_back(engine, board, kBesideBlock[move - 2]);
      const Point theirs = kBesideBlock[move - 1];
      board.cell[theirs.x][theirs.y] = 2;
      command = "TURN " + move_text(theirs);
    }
    const Clock::time_point asked = engine.send_timed(command);
    const std::optional<Point> reply = engine.read_move();
    const double took = ms_since(asked);
    if (!reply || !board.contains(reply->x, reply->y) || board.cell[reply->x][reply->y] != 0) {
      break;
    }
    replies.push_back(took);
    engine_move = *reply;
    board.cell[reply->x][reply->y] = 1;
  }
  engine.end();
  return replies;
}

// "BOARD" for the run's first move, "TURN k" for the others.
std::string move_name(int move) { return move == 0 ? "BOARD" : "TURN " + std::to_string(move); }

// Every reply of one case at one limit over all the rounds run, by the move it answered:
// a slow reply that always falls on the same move points at what that move does.
struct LimitReplies {
  const ShortLimitCase* run_case;
  int timeout_turn;
  std::vector<double> by_move_ms[kMovesPerRun];
  int missing = 0;  // replies that never came

  int count() const {
    int replies = 0;
    for (const std::vector<double>& times : by_move_ms) replies += static_cast<int>(times.size());
    return replies;
  }
  // The move whose replies include the slowest one.
  int slowest_move() const {
    int slowest = 0;
    for (int move = 1; move < kMovesPerRun; ++move) {
      if (slowest_of(move) > slowest_of(slowest)) slowest = move;
    }
    return slowest;
  }
  double slowest() const { return slowest_of(slowest_move()); }
  bool within() const { return missing == 0 && slowest() <= allowed_ms(timeout_turn); }
  int later_than(double lateness_ms) const {
    int late = 0;
    for (const std::vector<double>& times : by_move_ms) {
      late += static_cast<int>(std::count_if(
          times.begin(), times.end(), [&](double t) { return t - timeout_turn > lateness_ms; }));
    }
    return late;
  }

 private:
  double slowest_of(int move) const {
    const std::vector<double>& times = by_move_ms[move];
    return times.empty() ? 0 : *std::max_element(times.begin(), times.end());
  }
};

std::vector<LimitReplies> empty_results() {
  std::vector<LimitReplies> results;
  for (const ShortLimitCase& run_case : short_limit_cases()) {
    for (const int limit : run_case.turn_limits) results.push_back({&run_case, limit, {}});
  }
  return results;
}

void run_round(const std::string& path, std::vector<LimitReplies>& results) {
  for (LimitReplies& result : results) {
    const std::vector<double> replies = fresh_run(path, *result.run_case, result.timeout_turn);
    for (std::size_t move = 0; move < replies.size(); ++move) {
      result.by_move_ms[move].push_back(replies[move]);
    }
    result.missing += kMovesPerRun - static_cast<int>(replies.size());
  }
}

void print_rule() {
  std::printf(
      "  a reply is timed from just before the command's last byte to just after the move "
      "line,\n  and is over past timeout_turn + %.0f ms (the bench's own pipe and scheduling "
      "slack),\n  or past %.0f ms at timeout_turn 0, where the engine moves as fast as it "
      "can\n",
      kSlackMs, kAsFastAsItCanMs);
}

bool all_within(const std::vector<LimitReplies>& results) {
  return std::all_of(results.begin(), results.end(),
                     [](const LimitReplies& result) { return result.within(); });
}

}  // namespace

bool short_limit_replies(const std::string& path) {
  std::printf(
      "short limits, a fresh engine for each row: the busy 20x20 board by BOARD, then %d "
      "TURNs,\n  each on that board and one stone beside it (the moves before taken "
      "back);\n  INFO time_left %d\n",
      kTurnsAfterBoard, kLargeTimeLeft);
  print_rule();
  std::vector<LimitReplies> results = empty_results();
  run_round(path, results);
  for (const LimitReplies& result : results) {
    std::printf("  %-38s timeout_turn %4d: replies", result.run_case->name, result.timeout_turn);
    for (const std::vector<double>& times : result.by_move_ms) {
      for (const double t : times) std::printf(" %.1f", t);
    }
    if (result.missing > 0) std::printf(" (%d missing)", result.missing);
    std::printf(" ms\n    slowest %.1f ms (%s), lateness %+.1f ms, allowed %.0f ms: %s\n",
                result.slowest(), move_name(result.slowest_move()).c_str(),
                result.slowest() - result.timeout_turn, allowed_ms(result.timeout_turn),
                result.within() ? "within" : "OVER");
  }
  return all_within(results);
}

bool short_limit_stress(const std::string& path, int rounds) {
  std::printf(
      "short limits under stress: %d rounds, each a fresh engine for every case and "
      "limit\n",
      rounds);
  print_rule();
  std::vector<LimitReplies> results = empty_results();
  for (int round = 1; round <= rounds; ++round) {
    run_round(path, results);
    double latest = -1e9;
    for (const LimitReplies& result : results) {
      if (result.timeout_turn > 0)
        latest = std::max(latest, result.slowest() - result.timeout_turn);
    }
    std::printf("  round %d of %d: slowest lateness so far at limits above 0: %+.1f ms\n", round,
                rounds, latest);
  }
  std::printf("  %-38s %5s %8s", "case", "limit", "replies");
  for (const double threshold : kLateThresholdsMs) {
    char label[16];
    std::snprintf(label, sizeof label, ">%.0f ms", threshold);
    std::printf(" %7s", label);
  }
  std::printf(" %9s  at\n", "slowest");
  int counted = 0;
  int late[kThresholdCount] = {};
  for (const LimitReplies& result : results) {
    std::printf("  %-38s %5d %8d", result.run_case->name, result.timeout_turn, result.count());
    for (const double threshold : kLateThresholdsMs)
      std::printf(" %7d", result.later_than(threshold));
    std::printf(" %6.1f ms  %s%s%s\n", result.slowest(), move_name(result.slowest_move()).c_str(),
                result.missing > 0 ? "  MISSING" : "", result.within() ? "" : "  OVER");
    // At limit 0 every reply is "late" by its whole time: those rows stand apart.
    if (result.timeout_turn == 0) continue;
    counted += result.count();
    for (int i = 0; i < kThresholdCount; ++i) late[i] += result.later_than(kLateThresholdsMs[i]);
  }
  std::printf("  limits above 0: of %d replies,", counted);
  for (int i = 0; i < kThresholdCount; ++i) {
    std::printf("%s %d more than %.0f ms late", i == 0 ? "" : ",", late[i], kLateThresholdsMs[i]);
  }
  std::printf("\n  (at limit 0 lateness is the whole reply time; allowed %.0f ms)\n",
              kAsFastAsItCanMs);
  return all_within(results);
}

}  // namespace orin::protocol_bench
