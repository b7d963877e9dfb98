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

// The nodes of the threat search, by what each reads of its lists. With a five of its
// own side a node reads the first five and nothing else, except that an attacker still
// reads whether some open three of the opponent is stopped. With no five, they read:
// - attacker: the first five-block, whether some three is stopped and, only without a
//   five-block, all fours and, only if no three is stopped, all threes;
// - attacker_fours_only: the first five-block and, only without one, all fours;
// - defender: the first five-block and, only without one, all three-stops and all fours;
// - defender_fours_only: the first five-block.
enum class ThreatNode { attacker, attacker_fours_only, defender, defender_fours_only };

// The lists of `candidates`, filled only as far as `node` reads them: every list is a
// leading part of the full one, and whole wherever the node reads it whole.
ThreatLists classify_threats(int side, const MoveList& candidates, ThreatNode node);
// The same over the candidates local_candidate_bits gives around `around`, followed by
// those around `also_around` that the first set lacks; also_around may be kNoMove, for the
// first set alone.
ThreatLists classify_local_threats(int side, Point around, Point also_around, ThreatNode node);

}  // namespace orin
