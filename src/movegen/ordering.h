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

// order_moves short of its final sort, for a caller that may want only the first move.
// True when a stage has cut the list, which is then in its final order. False when no
// stage applied: the list is left as it came, `keys` (room for list.count) holds each
// move's sort key, and exchange_sort(list.data(), keys, list.count) finishes the order
// exactly as order_moves would; first_of_largest names the move that sort puts first.
bool order_moves_unsorted(MoveList& list, int side, std::uint8_t* keys);
// The same, also naming in `first_largest` (when the list is left unsorted) the position
// first_of_largest would name, found in the same pass.
bool order_moves_unsorted(MoveList& list, int side, std::uint8_t* keys, int& first_largest);
int first_of_largest(const std::uint8_t* keys, int count);

// The exchange sort order_moves ends with, descending by key: for each i in turn, every j
// after i whose key beats the one at i swaps with it. Keys are below kMaxSortKey.
constexpr int kMaxSortKey = 124;
void exchange_sort(Point* moves, std::uint8_t* keys, int count);

}  // namespace orin
