// Measures the combo search on a fixed suite of tactical positions: find_combo at the
// deepest level with an ample budget and a pinned random seed, per position and in total,
// then the process's peak memory (the combo cache is the bulk of it).
#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/board_text.h"
#include "common/clock.h"
#include "common/random.h"
#include "position/board.h"
#include "position/shape_tables.h"
#include "position/window_eval.h"
#include "threat/combo_cache.h"
#include "threat/combo_search.h"

namespace {

using namespace orin;

constexpr int kLevel = 35;
// Counted from the reading handed to each find_combo call, so every position gets the whole two
// minutes. A search that uses them up is reported as "time", and its node count then depends on
// the speed of the machine.
constexpr std::int64_t kBudgetMs = 120'000;
constexpr std::uint32_t kSeed = 20240601;
// Tested strictly: a peak of exactly 320.0 already fails the run.
constexpr double kPeakLimitMiB = 320.0;

struct SuitePosition {
  const char* name;
  // Width and height alike. A drawing with more lines than this, or a line with more tokens, makes
  // board_from_text throw, which ends the run.
  int size;
  int side;  // the side whose win is sought
  // A view of a string literal, which lives as long as the program. The line break that opens the
  // raw string and the indented closing line hold no tokens, so the parser skips them.
  std::string_view board;
};

// One text line per x, tokens are y; X is side 1, O side 2.
constexpr SuitePosition kSuite[] = {
    {"fours-chain-15", 15, 1, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . O X X X . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . O . . . . . . . . . .
      . . . . . . . . X X X O . . .
      . . . O . X X . . . . . . . .
      . . . X . . . X . . . . . . .
      . . X . . . . X . . . . . . .
      . X . . . . . O . . . . . . .
      O . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"double-three-15", 15, 1, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . X . . . . . .
      . . . . . . . . X . . O . . .
      . . . . . . X X . . . . . . .
      . . . . . . O . . O . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"scattered-15-a", 15, 1, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . O X . X . O . . . . .
      . . . . . . . . X O . . . . .
      . . . . . . . . . . . . . . .
      . . . . . O . . . . O . . . .
      . . . . X . . X X . . O . . .
      . . . . . . . X . . . O . . .
      . . . . . . . . X . . . . . .
      . . . . O . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"scattered-15-b", 15, 2, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . X . X . . . . . . . .
      . . . . X . . . . . . . . . .
      . . . . . X . . . . . . . . .
      . . . . . . O . X . . . . . .
      . . . O . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . O . . . . . O . . . .
      . . . O O . . O . . . . . . .
      . . . . . . . . X . X . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"opponent-fours-20", 20, 1, R"(
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . X . . . . . . . . . . .
      . . . . . . . . X . . O . . . . . . . .
      . . . . . . X X . . . . . . . . . . . .
      . . . . . . O . . O . . . . . . . . . .
      . . . . . . . . . . . X . . . . . . . .
      . . . . . . . . . . . X . . . . . . . .
      . . . . . . . . . . . X . . . . . . . .
      . . . . . . . . . . . O . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . O . . . . . . . . . . . . . . .
      X O O O . . . . . . . . . . . . . . . .
      . . . . O . . . . . . . . . . . . . . .
      . . . . O . . . . . . . . . . . . . . .
    )"},
    {"scattered-20-a", 20, 1, R"(
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . O . . . . . . . O X . . . . .
      . . . . . . O X . . . . . . . . . . . .
      . . . . . O . . . . . . O . . . . . . .
      . . . . . X . . . . . . . X O . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . X . . . . . . . . . . . . .
      . . . . . . . . O . . O . . . X . . . .
      . . . . . X . . . . O . . X . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . X . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
    )"},
    {"scattered-20-b", 20, 1, R"(
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . O X . . . . . . . . .
      . . . . . . . . . . O . . . . . . . . .
      . . . . . . X X . . . . . O . . . . . .
      . . . . . . . . . . . . . O O . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . O . . . . . . . . . . . . . .
      . . . . . . O X X . . . . X . . . . . .
      . . . . . . X . X . O . . . O . . . . .
      . . . . . . . . . . . X . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
    )"},
};

// Makes p the current position. The board is assigned whole, so no stone of the previous position
// stays, and this must happen before load_position is given it. The window counts are reset last,
// for the side whose win is about to be sought.
void load(const SuitePosition& p, Board& board) {
  board = board_from_text(p.board, p.size);
  load_position(board);
  reset_window_counts(p.side);
}

// Reads the kernel's high-water mark for this process, which never falls, so one reading at the
// end covers the tables, the cache and every search. A mark of 262144 KiB comes out as 256.0.
double peak_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

}  // namespace

int main() {
  // Pinned before the tables and the cache are set up, so that no random draw made there or in the
  // searches can precede it.
  fix_random_seed_for_test(kSeed);
  build_shape_tables();
  // The engine's own cache size, as a turn without a memory limit gives it.
  combo_cache_resize(kComboCacheBits);

  std::printf("combo suite: find_combo level %d, budget %lld ms, seed %u\n", kLevel,
              static_cast<long long>(kBudgetMs), kSeed);
  std::printf("nodes/s is per second of process CPU time, the fair measure on a shared machine\n");
  // The widths match those of the row and total formats below; a column changed in one must be
  // changed in all three.
  std::printf("%-20s %4s %5s %6s %10s %9s %9s %10s\n", "position", "side", "win", "move",
              "nodes", "wall ms", "cpu ms", "nodes/s");

  static Board board;
  std::int64_t all_nodes = 0;
  double all_wall = 0;
  double all_cpu = 0;
  for (const SuitePosition& p : kSuite) {
    load(p, board);
    // The counter is read before and after and subtracted, which relies on it running on across
    // searches: 5000 before and 12000 after are 7000 nodes for this position.
    const std::int64_t nodes_before = combo_state.nodes;
    // Both clocks start after load, so preparing the board is not timed. The CPU clock starts last
    // and is read first at the end, so its interval lies inside the wall interval.
    const auto wall_start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    // The budget's start is read as the call is made, so loading and earlier positions take
    // nothing from it.
    const ComboResult r = find_combo(p.side, kLevel, now_ms(), kBudgetMs);
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    const std::int64_t nodes = combo_state.nodes - nodes_before;
    all_nodes += nodes;
    all_wall += wall;
    all_cpu += cpu;

    // The dash stays unless a win was found. Coordinates on these boards have at most two digits,
    // so "19,19" is the longest text.
    char move[16] = "-";
    if (r.found) std::snprintf(move, sizeof move, "%d,%d", r.x, r.y);
    // The timeout is tested first: a search cut short shows "time" even if found is set, and "no"
    // means that it ended without a win and without timing out.
    const char* win = r.timed_out ? "time" : r.found ? (r.by_fours ? "fours" : "three") : "no";
    // A search shorter than one step of the CPU clock can measure 0 seconds; the rate is then
    // printed as 0 instead of dividing by it.
    std::printf("%-20s %4d %5s %6s %10lld %9.1f %9.1f %10.0f\n", p.name, p.side, win, move,
                static_cast<long long>(nodes), wall * 1000.0, cpu * 1000.0,
                cpu > 0 ? static_cast<double>(nodes) / cpu : 0.0);
  }
  // The total rate divides summed nodes by summed CPU time, so it is not the mean of the rates
  // above: 1000 nodes in 1 s and 1000 in 4 s give 2000 / 5 = 400, not 625.
  std::printf("%-20s %4s %5s %6s %10lld %9.1f %9.1f %10.0f\n", "total", "", "", "",
              static_cast<long long>(all_nodes), all_wall * 1000.0, all_cpu * 1000.0,
              all_cpu > 0 ? static_cast<double>(all_nodes) / all_cpu : 0.0);
  std::printf("combo cache total %u hit %u\n", combo_cache.total, combo_cache.hit);

  const double peak = peak_mib();
  std::printf("peak memory %.1f MiB (limit %.0f MiB): %s\n", peak, kPeakLimitMiB,
              peak < kPeakLimitMiB ? "ok" : "OVER");
  // Only the memory figure sets the exit status; wins, timeouts and speeds are printed for
  // comparison.
  return peak < kPeakLimitMiB ? 0 : 1;
}
