/*
 * Plays drawn positions as single engine turns under pinned settings and turns what the search
 * reports into node counts and times. run_bench_position sets the seed, budgets and limits,
 * installs observe, calls run_turn and then puts the limits, seed and observer back; observe adds
 * up `gathered` while the turn is running. The two meet only in `gathered` and in search_state,
 * which are shared by the whole process, so runs must follow one another and never overlap.
 * suite_signature sums the nodes over the suite, and read_reference_signature fetches a stored sum
 * to hold against it.
 */
#include "shared/bench_suite.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/board_text.h"
#include "common/clock.h"
#include "common/random.h"
#include "search/combo_presearch.h"
#include "search/pvs.h"
#include "search/turn.h"

namespace orin::bench {

namespace {

// Node counts are comparable only between runs with the same seed, so a new value here can make
// the stored reference signatures stale.
constexpr std::uint32_t kBenchSeed = 20240611;
// One billion ms is about eleven and a half days, and still fits a 32-bit int, whose limit is
// 2,147,483,647.
constexpr int kLargeBudget = 1'000'000'000;  // ms: neither budget ever binds

// Positions from engine self-play, the engine (X) to move. The "lost" ones are a move
// before a forced loss, where the pre-search finds every candidate losing; "forced" is
// answered by the pre-search alone; "crowded" has many threats on a full centre.
const BenchPosition kPositions[] = {
    {"opening_diagonal_15", "opening", 8, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . O . . . . . . .
      . . . . . . . . O . . . . . .
      . . . . . . . . . X . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"opening_knight_20", "opening", 8, R"(
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . O . . . . . . . . .
      . . . . . . . . X O . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
    )"},
    {"middle_a_15", "middle", 8, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . O . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . X O O . X . . .
      . . . . . . . O X X O . . . .
      . . . . . . X . O O X . . . .
      . . . . . . O . O X . . . . .
      . . . . . . . X O O . . . . .
      . . . . . . . X X . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"middle_b_15", "middle", 8, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . X . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . X . O X . . . . . .
      . . . . . O X O X O . . . . .
      . . . . . X O O O X O . . . .
      . . . . . . O X X X O . . . .
      . . . . O . . O . X X X O . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . O . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"middle_c_15", "middle", 8, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . O . X X . . . . . .
      . . . . . . X O . . . . . . .
      . . . . X X O X O O O O X . .
      . . . . O O X O X X O O . . .
      . . . . O O X O X . X O . . .
      . . . X . . . X . . O . X . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"middle_a_20", "middle", 8, R"(
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . O . X . . . . . .
      . . . . . . . . . . . . X . O . . . . .
      . . . . . . . . . . . O . X X O . . . .
      . . . . . . . . . . . X O O X . . . . .
      . . . . . . . . . . . . O X O . O . . .
      . . . . . . . . . . . O X O X X . . . .
      . . . . . . . . . . . O X O X . . . . .
      . . . . . . . . . . . X O . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
    )"},
    {"middle_b_20", "middle", 8, R"(
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . X . . O . . . . . . . . . .
      . . . . X . O O . X X X O . . . . . . .
      . . . . . O . X O . . X . . . . . . . .
      . . . . . O . O X O O O X . . . . . . .
      . . . . . . . O X O X . . . . . . . . .
      . . . . . . . . O X . . . . . . . . . .
      . . . . . . . X . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
    )"},
    {"middle_c_20", "middle", 8, R"(
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . X . . O O X . . . . .
      . . . . . . . . O O X . X . . . . . . .
      . . . . . . . . X O O X O X O O . . . .
      . . . . . . . . X O X O O X O . . . . .
      . . . . . . . . X X X O X . . . . . . .
      . . . . . . . . O O O X . . . . . . . .
      . . . . . . . . . X . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
    )"},
    {"lost_15", "tactics", 6, R"(
      . . . . . . . . . O . . . . .
      . . . . . . . . X . . . . . .
      . . . . . . . X O . . . . . .
      . . . . . . X . X . . . . . .
      . . . . . X . O X . . . . . .
      . . . . O O X O X O . . . . .
      . . . . X X O O O X O . . . .
      . . . O . X O X X X O X . . .
      . . . . O . . O . X X X O . .
      . . . . . . . . . . . O . . .
      . . . . . . . . . O O . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"lost_20", "tactics", 8, R"(
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . X . . O . . . . . . . . . .
      . . . . X . O O . X X X O . . . . . . .
      . . . . . O X X O . . X . . . . . . . .
      . . . O O O X O X O O O X . . . . . . .
      . . . X O . . O X O X . . . . . . . . .
      . . . . . O . . O X . . . . . . . . . .
      . . . . . . . X . X . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . . . . . . .
    )"},
    {"forced_15", "tactics", 8, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . O . X X . . . . .
      . . . . . O X O X . . . . . .
      . . . . . O O X X X . . . . .
      . . . . . X . X O . O . . . .
      . . . . X O O O . O . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
    {"crowded_15", "tactics", 10, R"(
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
      . . . . . O . X X . O . . . .
      . . . . . . X O . . X X O . .
      . . . . X X O X O O O O X . .
      . . . . O O X O X X O O O . .
      . . . . O O X O X . X O . . .
      . . . X . . . X . . O . X . .
      . . . . . . . . . X . . . . .
      . . . . . . . . . . . . . . .
      . . . . . . . . . . . . . . .
    )"},
};

// What the iteration observer gathers for the running position.
// Processor time is read at the end of each iteration only, so the speed is taken over
// the iterations after the first (a few hundred nodes at most) and no clock is added to
// the search itself.
struct Gathered {
  // Includes the first iteration, unlike nodes_after_first, because the signature needs the whole
  // count.
  std::int64_t nodes = 0;
  // Wall time, with -1 for "depth 8 not completed", since 0 is a real result for a deepening that
  // gets there within a millisecond.
  std::int64_t depth8_ms = -1;
  bool first_done = false;
  // Start of the measured processor span: the end of the first iteration, not its beginning.
  std::clock_t first_end = 0;
  // Equals first_end after a single iteration, which makes the measured span zero.
  std::clock_t last_end = 0;
  // Must cover the same iterations as the span from first_end to last_end, or the speed on one
  // core comes out wrong.
  std::int64_t nodes_after_first = 0;
};
// Lives outside any function because observe receives nothing but the report and has no other
// place to keep its sums.
Gathered gathered;

// Adds one finished iteration to `gathered`. With iterations of 300, 2000 and 9000 nodes, nodes
// ends at 11300 and nodes_after_first at 11000, while first_end to last_end spans just the last
// two.
void observe(const IterationReport& report) {
  // Read before the bookkeeping, so that both branches use the same instant.
  const std::clock_t cpu = std::clock();
  if (!gathered.first_done) {
    gathered.first_done = true;
    gathered.first_end = cpu;
  } else {
    // The first iteration is left out here because no reading marks its beginning; counting its
    // nodes without its time would inflate the speed.
    gathered.nodes_after_first += report.nodes;
  }
  gathered.last_end = cpu;
  gathered.nodes += report.nodes;
  // Measured from the start of the deepening, so the pre-search is not part of it. A run capped
  // below 8, such as any under kQuickLimits, leaves the -1 in place.
  if (report.depth == 8) gathered.depth8_ms = now_ms() - search_state.search_start;
}

}  // namespace

// The span views a static array, so it stays valid for the life of the program.
std::span<const BenchPosition> bench_positions() { return kPositions; }

// The settings must be in place before run_turn and the results read after it. Not reentrant: a
// second call during the turn would reset `gathered` and the limits under the first.
BenchRun run_bench_position(const BenchPosition& position, SuiteLimits limits) {
  Board board = board_from_text(position.board);
  // Kept aside because run_turn works on `board` itself; the comparison at the end needs the
  // untouched position.
  const Board before = board;
  // Pinned again for each position rather than once for the suite, so that the random numbers one
  // turn draws do not shift those of the next.
  fix_random_seed_for_test(kBenchSeed);
  set_turn_budgets(kLargeBudget, kLargeBudget);
  // The tighter cap wins: a position of depth 8 stops at 8 under kFullLimits (cap 20) and at 4
  // under kQuickLimits (cap 4).
  set_max_depth_for_test(std::min(position.depth, limits.depth_cap));
  set_max_combo_level_for_test(limits.combo_level);
  // Cleared before the observer is installed, so no nodes or clock readings carry over from the
  // previous position.
  gathered = {};
  set_iteration_observer_for_test(observe);

  BenchRun run;
  constexpr std::int64_t kNoDeepening = -1;
  // search_state outlives a turn. Without this mark, a turn answered by the pre-search alone would
  // show the start time of an earlier position's deepening.
  search_state.search_start = kNoDeepening;  // stays so when the turn answers before it
  const std::int64_t turn_start = now_ms();
  run.result = run_turn(kEngineSide, board);
  const std::int64_t turn_end = now_ms();
  // Without a deepening the whole turn counts as pre-search. A turn from 1000 to 1040 then gives
  // 40 ms and 0 ms; with a deepening begun at 1015 it gives 15 ms and 25 ms.
  const std::int64_t search_start =
      search_state.search_start == kNoDeepening ? turn_end : search_state.search_start;

  // These settings outlast the call, so a later turn in the same process would otherwise still
  // report here and stop at this position's limits.
  set_iteration_observer_for_test(nullptr);
  set_max_depth_for_test(kMaxSearchDepth);
  set_max_combo_level_for_test(kMaxComboLevel);
  fix_random_seed_for_test(std::nullopt);

  run.nodes = gathered.nodes;
  run.depth8_ms = gathered.depth8_ms;
  run.cpu_nodes = gathered.nodes_after_first;
  // Widened to 64 bits and multiplied before dividing, so only the fraction of a millisecond is
  // lost: at 1,000,000 ticks a second, 2,500,000 ticks give 2500 ms. With fewer than two
  // iterations the result is 0, which a caller must not divide by.
  run.cpu_ms =
      static_cast<std::int64_t>(gathered.last_end - gathered.first_end) * 1000 / CLOCKS_PER_SEC;
  run.presearch_ms = search_start - turn_start;
  run.search_ms = turn_end - search_start;
  // Compared as text, so this vouches for what board_to_text prints and not for the structs byte
  // by byte.
  run.board_restored = board_to_text(board) == board_to_text(before);
  return run;
}

// Plays the whole suite again on each call, so it costs as much as a bench run with the same
// limits.
std::int64_t suite_signature(SuiteLimits limits) {
  std::int64_t total = 0;
  for (const BenchPosition& position : bench_positions())
    total += run_bench_position(position, limits).nodes;
  return total;
}

// Two steps up from this source file's directory entry: bench/shared/bench_suite.cpp leads to
// bench/. The path is fixed when compiling, so the source tree must still be there at run time,
// and moving this file to another depth breaks the lookup.
std::string reference_signature_path() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / "reference_signature.txt")
      .string();
}

// Returns the value of the first line whose name matches. A file that cannot be opened yields no
// lines and ends in nullopt, just like an unknown name, so callers cannot tell the two apart.
std::optional<std::int64_t> read_reference_signature(const std::string& name) {
  std::ifstream in(reference_signature_path());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    std::int64_t value = 0;
    // Both fields must parse before the name is compared, so blank lines and lines without a
    // number are passed over; anything after the number is ignored.
    if (fields >> key >> value && key == name) return value;
  }
  return std::nullopt;
}

}  // namespace orin::bench
