// Node memo: what the main search learned of a position it gathered and ordered, for the
// next time it meets that position, reached by another order of the same moves. A small
// direct-mapped table of positions, a newer position taking the slot; owned by the
// thinking thread.
//
// It holds facts that depend on the position alone, never on the window or the path:
// - the move the ordering puts first, how many moves the ordered list holds and what the
//   ordering did with it. Candidates are the marked empty cells, and the marks of a set of
//   stones come out the same whatever order the stones came in; the sort keys and the cuts
//   read only the line codes and the cells, so a node met again may try its first move
//   before gathering anything, and gathers only once a second move is wanted;
// - for a node whose children are leaves, the value of that first move, and once every
//   move was tried, the best value and the moves tied for it. A leaf's value is the window
//   total after its move, a function of the stones and of the side the search is for.
// An entry counts only for the load of the board it was learned on (the Zobrist keys are
// the load's, and so are the stones no key counts, which BOARD gives as nobody's) and for
// the same side to move and side searched for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "common/prefetch.h"
#include "common/types.h"
#include "movegen/ordering.h"
#include "position/board.h"
#include "search/best_move_memory.h"

namespace orin {

struct NodeMemoEntry {
  Key key;
  // Position::loads of the board it was learned on; 0, never a load, while unused.
  std::uint32_t load;
  std::uint8_t sides;  // the side to move and, two bits up, the side searched for
  std::uint8_t first_x, first_y;
  std::uint8_t ordering;  // an Ordering
  std::uint16_t count;    // moves on the ordered list
  // For a node whose children are leaves: whether first_value is known, and how many moves
  // tied for best_value when every move was tried (0: unknown; a node with more ties than
  // tie_x holds learns no best value).
  std::uint8_t first_known;
  std::uint8_t ties;
  std::int32_t first_value;
  std::int32_t best_value;
  std::uint8_t tie_x[2], tie_y[2];

  Point first_move() const { return {first_x, first_y}; }
  Point tie(int i) const { return {tie_x[i], tie_y[i]}; }
};
static_assert(sizeof(NodeMemoEntry) == 32);

// 2^13 entries, 256 KiB: small enough to stay in the processor's second-level cache beside
// the shape tables. A larger table finds more positions again but waits on memory for every
// node that looks one up: 2^15 entries ran no faster, and 2^17 ran 10% slower.
constexpr int kNodeMemoBits = 13;
alignas(64) extern NodeMemoEntry node_memo[std::size_t{1} << kNodeMemoBits];

constexpr std::uint8_t node_memo_sides(int side, int root_side) {
  return static_cast<std::uint8_t>(side | root_side << 2);
}

// A position's slot, from the high bits of its key spread as the best-move maps spread theirs.
inline NodeMemoEntry& node_memo_slot(Key key) {
  return node_memo[key * BestMoveMemory::kHomeMultiplier >> (64 - kNodeMemoBits)];
}

namespace detail {
extern bool node_memo_enabled;  // see enable_node_memo_for_test
}  // namespace detail

// Whether `entry` holds what the search learned of the position on the board now, whose
// key is `key`, for `side` to move in a search for `root_side`. Two positions of one key
// are taken never to meet, as everywhere in the search; should they, the first move must
// still be an empty cell, so that a stone is never placed on another.
inline bool node_memo_holds(const NodeMemoEntry& entry, Key key, int side, int root_side) {
  return detail::node_memo_enabled && entry.key == key && entry.load == position.loads &&
         entry.sides == node_memo_sides(side, root_side) &&
         position.board->cell[entry.first_x][entry.first_y] == 0;
}

// Makes `entry` the position's, with its ordered list's first move, length and ordering, and
// nothing known yet of the values of its moves.
inline void node_memo_learn_order(NodeMemoEntry& entry, Key key, int side, int root_side,
                                  Point first, int count, Ordering ordering) {
  entry.key = key;
  entry.load = position.loads;
  entry.sides = node_memo_sides(side, root_side);
  entry.first_x = static_cast<std::uint8_t>(first.x);
  entry.first_y = static_cast<std::uint8_t>(first.y);
  entry.ordering = static_cast<std::uint8_t>(ordering);
  entry.count = static_cast<std::uint16_t>(count);
  entry.first_known = 0;
  entry.ties = 0;
}

// For a node whose children are leaves: the value of the first move of its order.
inline void node_memo_learn_first_value(NodeMemoEntry& entry, int value) {
  entry.first_value = value;
  entry.first_known = 1;
}

// For a node whose children are leaves, once every move was tried: the best value and the
// moves tied for it, in the order tried, when there are no more than the entry holds.
inline void node_memo_learn_best(NodeMemoEntry& entry, int best, const MoveList& ties) {
  if (ties.count > static_cast<int>(std::size(entry.tie_x))) return;
  entry.best_value = best;
  entry.ties = static_cast<std::uint8_t>(ties.count);
  for (int t = 0; t < ties.count; ++t) {
    entry.tie_x[t] = static_cast<std::uint8_t>(ties[t].x);
    entry.tie_y[t] = static_cast<std::uint8_t>(ties[t].y);
  }
}

// Starts loading the slot of the position `key`, which the search is about to enter.
inline void node_memo_prefetch(Key key) { prefetch(&node_memo_slot(key)); }

// Tests only: with false, no entry is ever found, and the search runs as if it had no memo.
void enable_node_memo_for_test(bool enabled);

}  // namespace orin
