// Test support: the cells the threat search's local walk reports as candidates, as a list.
#pragma once

#include <bit>
#include <cstdint>

#include "common/types.h"
#include "movegen/candidates.h"

namespace orin::test {

// The candidates local_candidate_bits gives around (x, y), in the order of their bits: the
// cells a local classification reads.
inline MoveList walked_candidates(int x, int y) {
  MoveList list;
  for (std::uint32_t bits = local_candidate_bits(x, y); bits != 0; bits &= bits - 1)
    list.push_back(local_cell({x, y}, std::countr_zero(bits)));
  return list;
}

}  // namespace orin::test
