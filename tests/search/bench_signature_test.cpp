#include <gtest/gtest.h>

#include "common/board_text.h"
#include "shared/bench_suite.h"

namespace orin {
namespace {

// The benchmark suite at its smaller limits must search exactly as many nodes as the
// reference records: a change means search behaviour changed. When that is intended, run
// `bench --quick` and `bench` and write both totals into bench/reference_signature.txt.
TEST(BenchSignature, TheQuickSuiteSearchesTheReferenceNodeCount) {
  const auto expected = bench::read_reference_signature("quick");
  ASSERT_TRUE(expected) << "no quick signature in " << bench::reference_signature_path();
  std::int64_t total = 0;
  for (const bench::BenchPosition& position : bench::bench_positions()) {
    const bench::BenchRun run = bench::run_bench_position(position, bench::kQuickLimits);
    EXPECT_TRUE(run.board_restored) << position.name;
    const Board board = board_from_text(position.board);
    if (run.result.level > 0 || run.result.value != 0) {  // a searched or won turn
      EXPECT_EQ(board.cell[run.result.x][run.result.y], 0) << position.name;
    }
    total += run.nodes;
  }
  EXPECT_EQ(total, *expected);
}

}  // namespace
}  // namespace orin
