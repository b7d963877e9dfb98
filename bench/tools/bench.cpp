// The search benchmark: plays every position of the fixed suite as one turn, seed pinned and
// budgets unbounded, deepening to each position's fixed depth, and prints per position and
// in total the pvs_search nodes (the signature), the search speed and the time the
// deepening needed to complete depth 8.
//
//   bench           the full run, checked against the "full" reference signature
//   bench --quick   the smaller run that the search tests repeat ("quick")
//
// Speed is given twice: over wall time, and over the processor time of the iterations after
// the first, which is what one core achieves when the machine is shared.

#include <cstdio>
#include <cstring>

#include "common/board_text.h"
#include "shared/bench_suite.h"

using namespace orin;
using namespace orin::bench;

namespace {

double knps(std::int64_t nodes, std::int64_t ms) {
  return ms > 0 ? static_cast<double>(nodes) / static_cast<double>(ms) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  SuiteLimits limits = kFullLimits;
  const char* reference = "full";
  if (argc == 2 && std::strcmp(argv[1], "--quick") == 0) {
    limits = kQuickLimits;
    reference = "quick";
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: bench [--quick]\n");
    return 2;
  }

  std::printf("%-20s %-8s %4s %5s %6s %7s %10s %8s %9s %8s %8s %9s\n", "position", "kind", "size",
              "level", "move", "value", "nodes", "combo_ms", "search_ms", "knps", "cpu_knps",
              "depth8_ms");
  std::int64_t total_nodes = 0, total_search_ms = 0, total_presearch_ms = 0;
  std::int64_t total_cpu_nodes = 0, total_cpu_ms = 0;
  std::int64_t slowest_depth8 = -1;
  bool restored = true;
  for (const BenchPosition& position : bench_positions()) {
    const BenchRun run = run_bench_position(position, limits);
    const SearchResult& r = run.result;
    char move[24];
    std::snprintf(move, sizeof move, "%d,%d", r.x, r.y);
    char depth8[24] = "-";
    if (run.depth8_ms >= 0) std::snprintf(depth8, sizeof depth8, "%lld", (long long)run.depth8_ms);
    std::printf("%-20s %-8s %4d %5d %6s %7d %10lld %8lld %9lld %8.0f %8.0f %9s\n", position.name,
                position.kind, board_from_text(position.board).width, r.level, move, r.value,
                (long long)run.nodes, (long long)run.presearch_ms, (long long)run.search_ms,
                knps(run.nodes, run.search_ms), knps(run.cpu_nodes, run.cpu_ms), depth8);
    std::fflush(stdout);
    total_nodes += run.nodes;
    total_search_ms += run.search_ms;
    total_presearch_ms += run.presearch_ms;
    total_cpu_nodes += run.cpu_nodes;
    total_cpu_ms += run.cpu_ms;
    if (std::strcmp(position.kind, "middle") == 0 && run.depth8_ms > slowest_depth8)
      slowest_depth8 = run.depth8_ms;
    restored = restored && run.board_restored;
  }
  std::printf("\nTotal: %lld nodes, search %lld ms (%.0f knps), pre-search %lld ms\n",
              (long long)total_nodes, (long long)total_search_ms,
              knps(total_nodes, total_search_ms), (long long)total_presearch_ms);
  std::printf("One core: %lld nodes in %lld ms of processor time (%.0f knps)\n",
              (long long)total_cpu_nodes, (long long)total_cpu_ms,
              knps(total_cpu_nodes, total_cpu_ms));
  if (slowest_depth8 >= 0)
    std::printf("Slowest middle game to complete depth 8: %lld ms\n", (long long)slowest_depth8);
  if (!restored) std::printf("A turn did not leave its board as it found it\n");
  if (const auto expected = read_reference_signature(reference))
    std::printf("Reference %s: %lld (%s)\n", reference, (long long)*expected,
                *expected == total_nodes ? "matches" : "differs");
  std::printf("Bench: %lld\n", (long long)total_nodes);
  return restored ? 0 : 1;
}
