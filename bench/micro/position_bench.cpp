// The position model's costs: building the shape tables once per process, loading a
// position at the start of a turn, and the place-and-lift pair that every search node pays
// (apply_window_change + set_cell to place, the same to lift).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "common/random.h"
#include "position/board.h"
#include "position/shape_tables.h"
#include "position/window_eval.h"
#include "shared/midgame_boards.h"

namespace orin {
namespace {

Board bench_board;

// Loads `drawn` as a turn would: fixed keys, tables built, window counts reset for side 1.
void load_drawn(const bench::DrawnBoard& drawn) {
  fix_random_seed_for_test(20240611);
  build_shape_tables();
  bench_board = bench::board_of(drawn);
  load_position(bench_board);
  reset_window_counts(1);
}

// The cells a search would try: empty and next to the stones.
std::vector<Point> candidate_cells() {
  std::vector<Point> cells;
  for (int x = 0; x < position.width; ++x)
    for (int y = 0; y < position.height; ++y)
      if (bench_board.cell[x][y] == 0 && ((position.marked_rows[x] >> y) & 1))
        cells.push_back({x, y});
  return cells;
}

void BM_BuildShapeTables(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::memset(&shape_tables, 0, sizeof shape_tables);  // a first build starts from zero
    state.ResumeTiming();
    build_shape_tables();
    benchmark::ClobberMemory();
  }
  if (!(count_shape_tables() == kExpectedShapeTableCounts))
    state.SkipWithError("the tables came out wrong");
}
BENCHMARK(BM_BuildShapeTables)->Unit(benchmark::kMillisecond);

// One iteration places a stone on the next candidate cell and lifts it again; the sides
// alternate from one cell to the next.
void BM_PlaceAndLift(benchmark::State& state) {
  const bench::DrawnBoard& drawn = *bench::kMidgameBoards[state.range(0)];
  load_drawn(drawn);
  const std::vector<Point> cells = candidate_cells();
  const int total_before = window_total;
  const Key hash_before = position.hash;
  std::size_t next = 0;
  int side = 1;
  for (auto _ : state) {
    const Point p = cells[next];
    apply_window_change(p.x, p.y, side, 0, 1);
    set_cell(p.x, p.y, side);
    apply_window_change(p.x, p.y, 0, side, 1);
    set_cell(p.x, p.y, 0);
    if (++next == cells.size()) next = 0;
    side = 3 - side;
  }
  benchmark::DoNotOptimize(window_total);
  if (window_total != total_before || position.hash != hash_before)
    state.SkipWithError("a lift did not undo its place");
  state.SetLabel(std::string(drawn.name));
  state.counters["cells"] = static_cast<double>(cells.size());
}
BENCHMARK(BM_PlaceAndLift)->DenseRange(0, bench::kMidgameBoardCount - 1);

// The start of a turn: keys, counts, hash and every line code, then the window counts.
void BM_LoadPosition(benchmark::State& state) {
  const bench::DrawnBoard& drawn = *bench::kMidgameBoards[state.range(0)];
  load_drawn(drawn);
  for (auto _ : state) {
    load_position(bench_board);
    reset_window_counts(1);
    benchmark::DoNotOptimize(window_total);
  }
  state.SetLabel(std::string(drawn.name));
}
BENCHMARK(BM_LoadPosition)
    ->DenseRange(0, bench::kMidgameBoardCount - 1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orin
