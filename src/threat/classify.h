// Threat classification: sorts candidate cells for one side into five lists by what a
// stone of that side would make or stop there. Each list keeps candidate order and holds
// a cell at most once. Keeps nothing between calls that a later call could see (its one
// scratch board of cells already seen is stamped per call), but calls must not overlap;
// reads the side's line codes, the packed shape flags and the board on the thinking thread.
#pragma once

#include "common/types.h"

namespace orin {

struct ThreatLists {
  MoveList fives;         // the side completes five
  MoveList fours;         // the side makes a four
  MoveList block_fives;   // the opponent would complete five
  MoveList threes;        // the side makes an open three
  MoveList block_threes;  // the cell stops an open three of the opponent
};

ThreatLists classify_threats(int side, const MoveList& candidates);
// classify_threats over gather_local_candidates(around) followed by the candidates of
// gather_local_candidates(also_around) that the first list lacks; also_around may be
// kNoMove, for the first list alone.
ThreatLists classify_local_threats(int side, Point around, Point also_around);

}  // namespace orin
