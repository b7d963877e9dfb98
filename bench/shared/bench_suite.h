// The fixed suite of the search benchmark: openings, middle games and tactical positions on
// 15x15 and 20x20 boards, each played as one engine turn with the random seed pinned and
// budgets too large to bind, deepened up to a fixed depth. The pvs_search nodes summed over
// the suite are the search's signature: they move only when search behaviour moves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/types.h"

namespace orin::bench {

struct BenchPosition {
  const char* name;
  const char* kind;   // "opening", "middle" or "tactics"
  int depth;          // the deepening cap of the full run
  const char* board;  // board text, the engine (X) to move; its line count is the size
};

std::span<const BenchPosition> bench_positions();

// How far a run goes: the deepening stops at min(position depth, depth_cap) and the
// pre-search after combo_level.
struct SuiteLimits {
  int depth_cap;
  int combo_level;
};
// The bench run, and the smaller one the signature test repeats in a sanitizer build.
constexpr SuiteLimits kFullLimits = {20, 9};
constexpr SuiteLimits kQuickLimits = {4, 5};

struct BenchRun {
  SearchResult result;
  std::int64_t nodes = 0;         // pvs_search nodes summed over the completed iterations
  std::int64_t presearch_ms = 0;  // from the start of the turn to the start of the deepening
  std::int64_t search_ms = 0;     // the deepening
  std::int64_t cpu_nodes = 0;     // nodes of the iterations after the first...
  std::int64_t cpu_ms = 0;        // ...and the processor time they took: the speed on one core
  std::int64_t depth8_ms = -1;    // deepening time until depth 8 completed; -1 if it did not
  bool board_restored = false;    // the turn left the board exactly as it found it
};

// Plays `position` as one turn within `limits`.
BenchRun run_bench_position(const BenchPosition& position, SuiteLimits limits);

std::int64_t suite_signature(SuiteLimits limits);

// The signatures kept in bench/reference_signature.txt, one line "<name> <nodes>" each:
// "full" for kFullLimits, "quick" for kQuickLimits.
std::string reference_signature_path();
std::optional<std::int64_t> read_reference_signature(const std::string& name);

}  // namespace orin::bench
