// Move ordering and threat classification on one mid-game position: the per-node work of
// the main search and of the combo search. Each iteration starts again from the gathered
// candidate list, so every run orders or classifies the same 40 moves.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "common/board_text.h"
#include "movegen/candidates.h"
#include "movegen/ordering.h"
#include "position/board.h"
#include "position/shape_tables.h"
#include "threat/classify.h"

// Counts every heap allocation in this executable, so that the cases below can report
// whether a node paid for one. MoveList keeps a full board inline: the answer should be 0.
// The library's own operator delete releases these blocks: it frees with std::free.
namespace {
std::atomic<long> heap_allocations{0};
}  // namespace

// Kept out of line: inlined, the compiler would pair the malloc inside with the library's
// delete at call sites and warn of a mismatch that is not there.
[[gnu::noinline]] void* operator new(std::size_t size) {
  heap_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

namespace orin {
namespace {

// Eight stones a side around the centre of a 15 x 15 board; no five, four or open three
// for either side, so ordering scores and sorts the whole list.
constexpr const char* kMidGame = R"(
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . O . X . . . . . .
  . . . . . X . X . . . . . . .
  . . . . . O X O . . . . . . .
  . . . . . . X O X . . . . . .
  . . . . . O . X O . . . . . .
  . . . . . . O . . X . . . . .
  . . . . . . . . . O . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
  . . . . . . . . . . . . . . .
)";

Board mid_game_board;

const MoveList& mid_game_candidates() {
  static const MoveList candidates = [] {
    build_shape_tables();
    mid_game_board = board_from_text(kMidGame);
    load_position(mid_game_board);
    return gather_candidates();
  }();
  return candidates;
}

void report_allocations(benchmark::State& state, long before) {
  state.counters["heap_allocs_per_op"] = benchmark::Counter(
      static_cast<double>(heap_allocations.load() - before),
      benchmark::Counter::kAvgIterations);
}

void BM_OrderMovesMidGame(benchmark::State& state) {
  const MoveList& candidates = mid_game_candidates();
  MoveList list;
  const long before = heap_allocations.load();
  list = candidates;
  order_moves(list, 1);
  if (list.count != candidates.count) state.SkipWithError("the position forces play: no sort");
  for (auto _ : state) {
    list = candidates;
    order_moves(list, 1);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  report_allocations(state, before);
  state.counters["candidates"] = candidates.count;
  state.counters["ordered"] = list.count;
}
BENCHMARK(BM_OrderMovesMidGame);

// The same 40 moves in 256 fixed shuffles, taken in turn: one list repeated lets the branch
// predictor learn the whole sort, which a search, meeting a new list at every node, never
// allows. This case is the one that tracks the search.
void BM_OrderMovesMidGameShuffled(benchmark::State& state) {
  const MoveList& candidates = mid_game_candidates();
  static const std::vector<MoveList> shuffles = [&] {
    std::mt19937 rng(4242);
    std::vector<MoveList> lists(256, candidates);
    for (MoveList& list : lists) std::shuffle(list.begin(), list.end(), rng);
    return lists;
  }();
  MoveList list;
  const long before = heap_allocations.load();
  std::size_t next = 0;
  for (auto _ : state) {
    list = shuffles[next];
    next = (next + 1) % shuffles.size();
    order_moves(list, 1);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  report_allocations(state, before);
  state.counters["candidates"] = candidates.count;
}
BENCHMARK(BM_OrderMovesMidGameShuffled);

void BM_ClassifyThreatsMidGame(benchmark::State& state) {
  const MoveList& candidates = mid_game_candidates();
  const long before = heap_allocations.load();
  int listed = 0;
  for (auto _ : state) {
    const ThreatLists lists = classify_threats(1, candidates, ThreatNode::attacker);
    listed = lists.fives.count + lists.fours.count + lists.block_fives.count +
             lists.threes.count + lists.block_threes.count;
    benchmark::DoNotOptimize(listed);
  }
  report_allocations(state, before);
  state.counters["candidates"] = candidates.count;
  state.counters["listed"] = listed;
}
BENCHMARK(BM_ClassifyThreatsMidGame);

void BM_GatherCandidatesMidGame(benchmark::State& state) {
  mid_game_candidates();
  const long before = heap_allocations.load();
  for (auto _ : state) {
    const MoveList list = gather_candidates();
    benchmark::DoNotOptimize(list.count);
  }
  report_allocations(state, before);
}
BENCHMARK(BM_GatherCandidatesMidGame);

}  // namespace
}  // namespace orin
