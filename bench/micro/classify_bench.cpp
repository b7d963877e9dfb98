// The combo search's per-node work around the last moves: gathering the candidates on the
// eight rays from a stone, then classifying them for the side to move. Every stone of a
// shared mid-game board stands in for a last move, so one iteration covers open and
// crowded neighbourhoods, the board's edges included.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "movegen/candidates.h"
#include "position/board.h"
#include "position/shape_tables.h"
#include "shared/midgame_boards.h"
#include "threat/classify.h"

namespace orin {
namespace {

Board local_board;

// Loads the board `state.range(0)` names and returns its stones, the last moves to look
// around.
std::vector<Point> load_stones(benchmark::State& state) {
  const bench::DrawnBoard& drawn = *bench::kMidgameBoards[state.range(0)];
  state.SetLabel(std::string(drawn.name));
  build_shape_tables();
  local_board = bench::board_of(drawn);
  load_position(local_board);
  std::vector<Point> stones;
  for (int x = 0; x < drawn.size; ++x)
    for (int y = 0; y < drawn.size; ++y)
      if (local_board.cell[x][y] != 0) stones.push_back({x, y});
  return stones;
}

// The candidates around (x, y) that the threat search classifies, as a list.
MoveList walked_candidates(int x, int y) {
  MoveList list;
  for (std::uint32_t bits = local_candidate_bits(x, y); bits != 0; bits &= bits - 1)
    list.push_back(local_cell({x, y}, std::countr_zero(bits)));
  return list;
}

void BM_GatherLocalCandidates(benchmark::State& state) {
  const std::vector<Point> stones = load_stones(state);
  for (auto _ : state) {
    int listed = 0;
    for (const Point s : stones) listed += walked_candidates(s.x, s.y).count;
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(stones.size()));
}
BENCHMARK(BM_GatherLocalCandidates)->DenseRange(0, bench::kMidgameBoardCount - 1);

void BM_ClassifyLocalCandidates(benchmark::State& state) {
  const std::vector<Point> stones = load_stones(state);
  std::vector<MoveList> lists;
  for (const Point s : stones) lists.push_back(walked_candidates(s.x, s.y));
  for (auto _ : state) {
    int listed = 0;
    for (const MoveList& list : lists) {
      for (int side = 1; side <= 2; ++side) {
        const ThreatLists threats = classify_threats(side, list, ThreatNode::attacker);
        listed += threats.fives.count + threats.fours.count + threats.block_fives.count +
                  threats.threes.count + threats.block_threes.count;
      }
    }
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(2 * lists.size()));
}
BENCHMARK(BM_ClassifyLocalCandidates)->DenseRange(0, bench::kMidgameBoardCount - 1);

}  // namespace
}  // namespace orin
