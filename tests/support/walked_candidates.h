// Test support: the cells the threat search's local walk reports as candidates, as a list.
#pragma once

#include "common/types.h"
#include "movegen/candidates.h"

namespace orin::test {

// The candidates walk_local_cells reports from (x, y), in its order: the cells a local
// classification reads.
inline MoveList walked_candidates(int x, int y) {
  MoveList list;
  walk_local_cells(x, y, [&list](Point cell, bool candidate) {
    if (candidate) list.push_back(cell);
  });
  return list;
}

}  // namespace orin::test
