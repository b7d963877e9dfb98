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

// The exchange sort order_moves ends with, descending by key: for each i in turn, every j
// after i whose key beats the one at i swaps with it. Keys are below kMaxSortKey.
constexpr int kMaxSortKey = 124;
void exchange_sort(Point* moves, std::uint8_t* keys, int count);

}  // namespace orin
