// Move filtering and ordering for the main search. Cuts the list to the one move that
// makes or stops a five, to the four-makers plus the answers to an opponent's open three,
// or else sorts it by shape score with the engine's exchange sort. Reads only the side
// to move's line codes, the shape tables and the far cells. Not reentrant: the scores
// live in one scratch array; the thinking thread never nests two calls.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace orin {

void order_moves(MoveList& list, int side);

// What order_moves_unsorted did with the list.
enum class Ordering {
  kUnsorted,  // no stage applied: the list waits as it came for its sort
  kCut,       // cut to the first five-block, or to the four-makers and three answers
  kFive,      // cut to its first move that makes five for the side to move
};

// order_moves short of its final sort, for a caller that may want only the first move.
// A cut list is in its final order. An unsorted one is left as it came, `keys` (room for
// list.count) holds each move's sort key, exchange_sort(list.data(), keys, list.count)
// finishes the order exactly as order_moves would, and `first_largest` is the position of
// the first of the largest keys, the move that sort puts first.
Ordering order_moves_unsorted(MoveList& list, int side, std::uint8_t* keys, int& first_largest);
// order_moves_unsorted for a list on which no move makes a five for `side` or blocks one
// of the opponent's. It returns what order_moves_unsorted would, but the keys are
// meaningful only when that is kUnsorted. The search calls gather_five_free_ordered
// instead; this is its plain form, which the tests hold it against.
Ordering order_five_free_moves_unsorted(MoveList& list, int side, std::uint8_t* keys,
                                        int& first_largest);
// The candidates and their order in one pass: `list` becomes gather_candidates(), or
// gather_candidates_after(move, move_side) when `move` is not kNoMove, and the call then
// does and returns what order_five_free_moves_unsorted(list, side, keys, first_largest)
// would; `first_largest`, like the keys, only when that is kUnsorted.
Ordering gather_five_free_ordered(MoveList& list, Point move, int move_side, int side,
                                  std::uint8_t* keys, int& first_largest);

// The exchange sort order_moves ends with, descending by key: for each i in turn, every j
// after i whose key beats the one at i swaps with it. Keys run from 0 to kMaxSortKey.
constexpr int kMaxSortKey = 124;
void exchange_sort(Point* moves, std::uint8_t* keys, int count);

// exchange_sort a move at a time, for a caller that may stop after the first few: after
// start, the k-th call of next() returns the move the whole sort leaves at position
// k - 1, and the list holds it there. A row first finds the largest key left, sixteen keys
// at a time, and ends once it holds it; it compares the keys on the way eight at a time.
class ExchangeSortRows {
 public:
  void start(Point* moves, std::uint8_t* keys, int count);
  Point next();

 private:
  Point* moves_;
  std::uint8_t* keys_;
  int count_;
  int next_;
  int top_;  // the largest key left, as the last row found it
};

// The moves after the first of a list whose first move was tried ahead of its sort: the
// order of sorting the whole list and bringing that move back to the front. The sort gives
// its rows one at a time, as moves are wanted, and the tried move is passed over where the
// sort puts it, which leaves the others in the same order, while a caller that stops early
// leaves the remaining rows undone. start takes the list with its tried move swapped to
// the front from position first_at (the list had each move once); next() is called at
// most count - 1 times.
class SortedAfterFirst {
 public:
  void start(MoveList& list, std::uint8_t* keys, int first_at);
  Point next() {
    const Point move = rows_.next();
    return move == tried_ ? rows_.next() : move;
  }

 private:
  Point tried_;
  ExchangeSortRows rows_;
};

}  // namespace orin
