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

// The exchange sort order_moves ends with, descending by key: for each i in turn, every j
// after i whose key beats the one at i swaps with it. Keys run from 0 to kMaxSortKey.
constexpr int kMaxSortKey = 124;
void exchange_sort(Point* moves, std::uint8_t* keys, int count);

}  // namespace orin
