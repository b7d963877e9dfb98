// Candidate moves: empty cells whose neighbour count is at least 1. gather_candidates
// scans the bounding box (x, then y, ascending); gather_local_candidates walks the eight
// rays from one cell, one to four steps, passing over stones and zero-count cells.
// Both read the live position on the thinking thread and change nothing.
#pragma once

#include "common/types.h"

namespace orin {

MoveList gather_candidates();
MoveList gather_local_candidates(int x, int y);

}  // namespace orin
