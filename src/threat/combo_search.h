// The combo search: a forced win for the attacker by continuous fours, or, when the
// opponent has no win by fours, by fours and open threes. find_combo runs up to three
// passes under a time budget; combo_search is one recursive pass. Owned by the thinking
// thread. Invariant: the live position (hash, board, line codes, counts, window counts
// and total) is left exactly as found, also when a pass unwinds on a time-out.
#pragma once

#include <cstdint>

#include "common/clock.h"
#include "common/types.h"

namespace orin {

struct ComboResult {
  std::int32_t x = 0;  // the winning first move; meaningful only when `found`
  std::int32_t y = 0;
  std::uint8_t timed_out = 0;  // the last pass that ran stopped on the budget
  std::uint8_t by_fours = 0;   // the win came from the fours-only pass
  std::uint8_t found = 0;
  std::int32_t leaves = 0;  // nodes of the last pass that ran which reached depth 0
};

struct ComboState {
  std::int64_t start_ms = 0;
  std::int64_t budget_ms = 0;
  int root_depth = 0;  // depth the current pass started with: the root's depth
  ComboResult result;  // the working result the nodes write
  // Diagnostic only: nodes entered within the budget, over the life of the process.
  // Nothing in the search reads it; measure a call by the difference.
  std::int64_t nodes = 0;
};

extern ComboState combo_state;

// Whether the budget of the current find_combo is spent at the clock reading `now_ms`.
inline bool combo_budget_spent_at(std::int64_t now_ms) {
  return now_ms - combo_state.start_ms > combo_state.budget_ms;
}
// The same at the node clock's reading, so a spent budget is seen at most
// kNodeClockStride checks late.
inline bool combo_budget_spent() { return combo_budget_spent_at(node_clock_ms()); }

// Depth is `level` rounded up to odd, so the attacker moves at odd depths down to 1.
ComboResult find_combo(int side, int level, std::int64_t start_ms, std::int64_t budget_ms);
// True when `attacker` wins within `depth` plies with `to_move` to play. last_move and
// prev_move are the two cells played last, the later first; kNoMove when absent (at the
// root both are, at its children prev_move is).
bool combo_search(int to_move, int attacker, int depth, bool fours_only, Point last_move,
                  Point prev_move);

}  // namespace orin
