// order_moves against a plain reading of its rules: the three stages run one after the
// other straight from the six shape tables, and the exchange sort compares every pair on
// int scores. Random boards and lists must come out identical, entry for entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "movegen/candidates.h"
#include "movegen/ordering.h"
#include "position/board.h"
#include "position/line_codes.h"
#include "position/shape_tables.h"
#include "position/window_eval.h"
#include "support/position_fixture.h"
#include "support/random_stones.h"

namespace orin {
namespace {

enum class Stage { kFive, kBlock, kForced, kSorted };

template <typename Score>
void reference_exchange_sort(Point* move, Score* score, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i; j < n; ++j)
      if (score[i] < score[j]) {
        std::swap(move[i], move[j]);
        std::swap(score[i], score[j]);
      }
}

// The plain reading of "the move the sort puts first": the first of the largest keys.
int first_of_largest(const std::uint8_t* keys, int count) {
  int first = 0;
  for (int i = 1; i < count; ++i)
    if (keys[i] > keys[first]) first = i;
  return first;
}

Stage reference_order_moves(MoveList& list, int side) {
  const ShapeTables& t = shape_tables;
  auto code_of = [side](Point m, int d) { return line_code(side, m.x, m.y, d); };
  for (int i = 0; i < list.count; ++i)
    for (int d = 0; d < 4; ++d)
      if (t.five[code_of(list[i], d)]) {
        list[0] = list[i];
        list.count = 1;
        return Stage::kFive;
      }
  std::vector<Point> fours;
  std::vector<Point> answers;
  for (int i = 0; i < list.count; ++i) {
    const Point m = list[i];
    for (int d = 0; d < 4; ++d) {
      const int code = code_of(m, d);
      if (t.block_five[code]) {
        list[0] = m;
        list.count = 1;
        return Stage::kBlock;
      }
      if (t.four[code]) fours.push_back(m);
      const Point s = kDirections[d];
      const int back = cell_state(m.x - 5 * s.x, m.y - 5 * s.y, side);
      const int forward = cell_state(m.x + 5 * s.x, m.y + 5 * s.y, side);
      if (t.three_defence[three_defence_index(code, back, forward)]) answers.push_back(m);
    }
  }
  if (!answers.empty()) {
    list.count = 0;
    for (Point m : fours) list.push_back(m);
    for (Point m : answers) list.push_back(m);
    return Stage::kForced;
  }
  std::vector<int> score(list.count);
  for (int i = 0; i < list.count; ++i)
    for (int d = 0; d < 4; ++d) {
      const int code = code_of(list[i], d);
      score[i] += 1000 * t.four[code] + 100 * t.open_three[code] + 20 * t.two[code];
    }
  reference_exchange_sort(list.data(), score.data(), list.count);
  return Stage::kSorted;
}

std::vector<Point> points_of(const MoveList& list) { return {list.begin(), list.end()}; }

// The flag and order tables are indexed by the stored code, side 1's view of the line, and
// answer for either side: side 2's entry must be the plain tables' answer for the code as
// side 2 sees it.
TEST(ShapeFlags, FlagsAndOrderEntriesAgreeWithTheTablesForEveryCodeAndSide) {
  test::setup_position("", 15);
  const ShapeTables& t = shape_tables;
  for (int side = 1; side <= 2; ++side) {
    for (int side1_code = 0; side1_code < kLineCodes; ++side1_code) {
      const int code = line_code_seen_by(side, static_cast<LineCode>(side1_code));
      int three_defence = 0;
      for (int i = 0; i < 16; ++i) three_defence |= t.three_defence[code * 16 + i];
      const int expected = (t.five[code] ? kShapeFive : 0) | (t.four[code] ? kShapeFour : 0) |
                           (t.block_five[code] ? kShapeBlockFive : 0) |
                           (t.open_three[code] ? kShapeOpenThree : 0) |
                           (t.two[code] ? kShapeTwo : 0) |
                           (three_defence ? kShapeThreeDefence : 0);
      ASSERT_EQ(t.flags[side - 1][side1_code], expected) << "side " << side << " code " << code;
      const int key =
          kFourKey * t.four[code] + kOpenThreeKey * t.open_three[code] + kTwoKey * t.two[code];
      ASSERT_EQ(t.order_entry[side - 1][side1_code],
                key + ((expected & kOrderAlarmFlags) ? kOrderAlarmBit : 0))
          << "side " << side << " code " << code;
    }
  }
}

// Few distinct keys make long runs of ties, where the order among equals is most at risk;
// lengths run up to 900 positions, longer than any list the engine builds, so that a row's
// larger key lies in the eight-key words the sort reads as often as in the bytes after them.
TEST(ExchangeSort, MatchesThePairwiseSortOnRandomKeys) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 20000; ++round) {
    const int n = round < 19900 ? static_cast<int>(rng() % 140) : static_cast<int>(rng() % 900);
    const int distinct = round % 5 == 0 ? kMaxSortKey + 1 : 1 + static_cast<int>(rng() % 8);
    std::vector<std::uint8_t> values(distinct);
    for (auto& v : values) v = static_cast<std::uint8_t>(rng() % (kMaxSortKey + 1));
    if (round % 7 == 0) values[0] = kMaxSortKey;
    std::vector<Point> moves(n), expected_moves(n);
    std::vector<std::uint8_t> keys(n), expected_keys(n);
    for (int i = 0; i < n; ++i) {
      moves[i] = expected_moves[i] = {i, static_cast<int>(rng() % 20)};
      keys[i] = expected_keys[i] = values[rng() % distinct];
    }
    reference_exchange_sort(expected_moves.data(), expected_keys.data(), n);
    if (n > 0) {
      ASSERT_EQ(moves[first_of_largest(keys.data(), n)], expected_moves[0]) << "round " << round;
    }
    // A move at a time, stopped after a random number of rows: the rows done match.
    std::vector<Point> row_moves = moves;
    std::vector<std::uint8_t> row_keys = keys;
    ExchangeSortRows rows;
    rows.start(row_moves.data(), row_keys.data(), n);
    const int wanted = n > 0 ? static_cast<int>(rng() % static_cast<unsigned>(n + 1)) : 0;
    for (int i = 0; i < wanted; ++i) {
      ASSERT_EQ(rows.next(), expected_moves[i]) << "round " << round << " row " << i;
      ASSERT_EQ(row_moves[i], expected_moves[i]) << "round " << round << " row " << i;
    }
    exchange_sort(moves.data(), keys.data(), n);
    ASSERT_EQ(moves, expected_moves) << "round " << round;
    ASSERT_EQ(keys, expected_keys) << "round " << round;
  }
}

// The moves after a first tried ahead of the sort, against the plain order: the whole list
// sorted, then the tried move rotated back to the front. Lists of distinct moves with few
// distinct keys, up to 300 moves; the tried move is any of them.
TEST(ExchangeSort, MovesAfterATriedFirstMatchSortingThenBringingItToTheFront) {
  std::mt19937 rng(8086);
  for (int round = 0; round < 5000; ++round) {
    const int n = 1 + static_cast<int>(rng() % (round % 10 == 0 ? 300 : 100));
    const int distinct = 1 + static_cast<int>(rng() % 6);
    MoveList list;
    std::vector<std::uint8_t> keys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      list.push_back({i / 20, i % 20});
      keys[i] = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(distinct) * 20);
    }
    const int first_at = static_cast<int>(rng() % static_cast<unsigned>(n));
    std::vector<Point> expected = points_of(list);
    std::vector<std::uint8_t> expected_keys = keys;
    reference_exchange_sort(expected.data(), expected_keys.data(), n);
    const Point tried = list[first_at];
    std::rotate(expected.begin(), std::find(expected.begin(), expected.end(), tried),
                std::find(expected.begin(), expected.end(), tried) + 1);

    std::swap(list[0], list[first_at]);  // the tried move in front, as the search puts it
    SortedAfterFirst rest;
    rest.start(list, keys.data(), first_at);
    std::vector<Point> got = {tried};
    const int wanted = static_cast<int>(rng() % static_cast<unsigned>(n));
    for (int i = 0; i < wanted; ++i) got.push_back(rest.next());
    expected.resize(got.size());
    ASSERT_EQ(got, expected) << "round " << round;
  }
}

// Random boards of every shape, 2 to 41 percent of their cells holding a stone, some of
// them winning-line stones, and lists of random empty cells, repeats included. Sparse
// boards reach the sort, crowded ones the forced stages; each stage must be met often
// enough for the comparison to mean something.
TEST(OrderMoves, MatchesThePlainRulesOnRandomBoards) {
  std::mt19937 rng(77031);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int stages[4] = {};
  for (int round = 0; round < 6000; ++round) {
    const Board board = test::random_board(2, 40, 50, below);
    std::vector<Point> empty;
    for (int x = 0; x < board.width; ++x)
      for (int y = 0; y < board.height; ++y)
        if (board.cell[x][y] == 0) empty.push_back({x, y});
    if (empty.empty()) continue;
    test::setup_position(board);
    const int side = 1 + static_cast<int>(rng() % 2);
    MoveList list;
    const int n = static_cast<int>(rng() % (std::min<std::size_t>(empty.size(), 60) + 1));
    for (int i = 0; i < n; ++i) list.push_back(empty[rng() % empty.size()]);
    MoveList expected = list;
    const Stage stage = reference_order_moves(expected, side);
    // The deferred form: a cut list is final, an uncut one waits unchanged for its sort,
    // a list cut to a five says so, and the move named first (by the scan, and by a plain
    // search for the first largest key) is the one the sort puts first.
    MoveList deferred = list;
    std::vector<std::uint8_t> keys(static_cast<std::size_t>(list.count));
    int first_largest = -1;
    const Ordering ordering = order_moves_unsorted(deferred, side, keys.data(), first_largest);
    const bool cut = ordering != Ordering::kUnsorted;
    ASSERT_EQ(cut, stage != Stage::kSorted) << "round " << round;
    ASSERT_EQ(ordering == Ordering::kFive, stage == Stage::kFive) << "round " << round;
    if (!cut) {
      ASSERT_EQ(points_of(deferred), points_of(list)) << "round " << round;
      if (list.count > 0) {
        ASSERT_EQ(first_largest, first_of_largest(keys.data(), list.count)) << "round " << round;
        ASSERT_EQ(deferred[first_largest], expected[0]) << "round " << round;
      }
      exchange_sort(deferred.data(), keys.data(), deferred.count);
    }
    ASSERT_EQ(points_of(deferred), points_of(expected)) << "round " << round;
    order_moves(list, side);
    ASSERT_EQ(points_of(list), points_of(expected)) << "round " << round;
    ++stages[static_cast<int>(stage)];
  }
  for (int s = 0; s < 4; ++s) EXPECT_GE(stages[s], 150) << "stage " << s;
}

// The main search asks the four windows, not ordering, whether the side to move has a five
// (has_five_point) and which cell it must block. The plain answers come from ordering the
// candidates by the shape tables: a five among them, else the first five-block in candidate
// order. Random boards, winning-line stones among the stones, then random last-in-first-out
// places and lifts made as the search makes them (window counts first), for both sides.
TEST(OrderMoves, FourWindowsNameTheFiveAndTheBlockOrderingFinds) {
  std::mt19937 rng(5150);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int fives = 0, blocks = 0, forced = 0;
  for (int round = 0; round < 400; ++round) {
    const Board start = test::random_board(10, 40, 15, below);
    Board& board = test::setup_position(start);
    std::vector<std::pair<Point, int>> placed;
    for (int step = 0; step < 40; ++step) {
      const MoveList candidates = gather_candidates();
      for (const int side : {1, 2}) {
        const std::string where = "round " + std::to_string(round) + " step " +
                                  std::to_string(step) + " side " + std::to_string(side);
        bool five = false;
        Point block = kNoMove;
        for (const Point m : candidates)
          for (int d = 0; d < 4; ++d) {
            const int code = line_code(side, m.x, m.y, d);
            five = five || shape_tables.five[code];
            if (shape_tables.block_five[code] && block == kNoMove) block = m;
          }
        ASSERT_EQ(has_five_point(side), five) << where;
        ASSERT_TRUE(four_windows[opponent_of(side)] > 0 || block == kNoMove) << where;
        // Whichever cell the search names as the last move: the one placed last, some
        // other cell, or none.
        const Point last = placed.empty() ? kNoMove : placed.back().first;
        const Point other = {below(start.width), below(start.height)};
        for (const Point near : {last, other, kNoMove}) {
          ASSERT_EQ(first_five_point(side, near) != kNoMove, five) << where;
          ASSERT_EQ(first_five_point(opponent_of(side), near), block) << where;
        }
        if (!five && !(block == kNoMove)) {
          // Ordering cuts the list to that block.
          MoveList list = candidates;
          std::vector<std::uint8_t> keys(static_cast<std::size_t>(list.count));
          int first_largest = 0;
          ASSERT_EQ(order_moves_unsorted(list, side, keys.data(), first_largest), Ordering::kCut)
              << where;
          ASSERT_EQ(points_of(list), std::vector<Point>{block}) << where;
          ++blocks;
        }
        if (!five && block == kNoMove) {
          // Without a five or a five-block, ordering that may stop at the first answer to
          // a three orders as ordering does.
          MoveList want = candidates;
          MoveList got = candidates;
          std::vector<std::uint8_t> want_keys(static_cast<std::size_t>(want.count) + 1);
          std::vector<std::uint8_t> got_keys(want_keys.size());
          int want_first = -1, got_first = -1;
          const Ordering ordering = order_moves_unsorted(want, side, want_keys.data(), want_first);
          ASSERT_EQ(order_five_free_moves_unsorted(got, side, got_keys.data(), got_first), ordering)
              << where;
          ASSERT_EQ(points_of(got), points_of(want)) << where;
          if (ordering == Ordering::kUnsorted) {
            ASSERT_EQ(got_first, want_first) << where;
            ASSERT_EQ(got_keys, want_keys) << where;
          } else {
            ++forced;
          }
        }
        fives += five;
      }
      const Point at = {below(start.width), below(start.height)};
      if (board.cell[at.x][at.y] == 0 && below(3) != 0) {
        const int stone = 1 + below(2);
        apply_window_change(at.x, at.y, stone, 0, 1);
        set_cell(at.x, at.y, stone);
        placed.push_back({at, stone});
      } else if (!placed.empty()) {
        const auto [p, stone] = placed.back();
        apply_window_change(p.x, p.y, 0, stone, 1);
        set_cell(p.x, p.y, 0);
        placed.pop_back();
      }
    }
  }
  EXPECT_GE(fives, 2000);
  EXPECT_GE(blocks, 2000);
  EXPECT_GE(forced, 2000);
}

// Gathering and ordering in one pass, as the main search does, against the gather and then
// the ordering: random boards and places and lifts, for both sides, with the plain gather
// and with a stone placed without marks (gather_candidates_after), fives and five-blocks
// included. The list, what was done with it and, for a list left to sort, the keys and the
// first largest must come out the same. Lists of every length meet the largest key in the
// first sixteen, in a later chunk and in the chunk moved back to end with the list.
TEST(OrderMoves, GatheringAndOrderingInOnePassDoesWhatTheTwoDo) {
  std::mt19937 rng(5151);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  int unsorted = 0, cut = 0, five = 0;
  for (int round = 0; round < 300; ++round) {
    const Board start = test::random_board(5, 40, 15, below);
    Board& board = test::setup_position(start);
    std::vector<Point> placed;
    for (int step = 0; step < 30; ++step) {
      // Half the steps with a stone of either side placed without marks on a free cell.
      Point move = kNoMove;
      int move_side = 0;
      if (step % 2 == 1) {
        const Point at = {below(start.width), below(start.height)};
        if (board.cell[at.x][at.y] == 0) {
          move = at;
          move_side = 1 + below(2);
          set_cell_unmarked(at.x, at.y, move_side);
        }
      }
      for (const int side : {1, 2}) {
        const std::string where = "round " + std::to_string(round) + " step " +
                                  std::to_string(step) + " side " + std::to_string(side);
        MoveList want =
            move == kNoMove ? gather_candidates() : gather_candidates_after(move, move_side);
        std::vector<std::uint8_t> want_keys(static_cast<std::size_t>(want.count) + 1);
        std::vector<std::uint8_t> got_keys(want_keys.size());
        int want_first = -1, got_first = -1;
        const Ordering ordering =
            order_five_free_moves_unsorted(want, side, want_keys.data(), want_first);
        MoveList got;
        got.push_back({0, 0});  // a list that held something before
        ASSERT_EQ(gather_five_free_ordered(got, move, move_side, side, got_keys.data(), got_first),
                  ordering)
            << where;
        ASSERT_EQ(points_of(got), points_of(want)) << where;
        if (ordering == Ordering::kUnsorted) {
          ASSERT_EQ(got_keys, want_keys) << where;
          ASSERT_EQ(got_first, want_first) << where;
        }
        unsorted += ordering == Ordering::kUnsorted;
        cut += ordering == Ordering::kCut;
        five += ordering == Ordering::kFive;
      }
      if (!(move == kNoMove)) set_cell_unmarked(move.x, move.y, 0);
      test::place_or_lift(board, {below(start.width), below(start.height)}, placed, below);
    }
  }
  // The boards reach every outcome.
  EXPECT_GE(unsorted, 1000);
  EXPECT_GE(cut, 1000);
  EXPECT_GE(five, 1000);
}

}  // namespace
}  // namespace orin
