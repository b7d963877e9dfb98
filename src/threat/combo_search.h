// The combo search: a forced win for the attacker by continuous fours, or, when the
// opponent has no win by fours, by fours and open threes. find_combo runs up to three
// passes under a time budget; combo_search is one recursive pass. Owned by the thinking
// thread. Invariant: the live position (hash, board, line codes, counts, window counts
// and total) is left exactly as found, also when a pass unwinds on a time-out.
#pragma once

#include <cstdint>

#include "common/types.h"

namespace orin {

struct ComboResult {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t timed_out = 0;
  std::uint8_t by_fours = 0;
  std::uint8_t found = 0;
  std::int32_t leaves = 0;
};

struct ComboState {
  std::int64_t start_ms = 0;
  std::int64_t budget_ms = 0;
  int root_depth = 0;
  ComboResult result;  // the working result the nodes write
};

extern ComboState combo_state;

bool combo_budget_spent();

ComboResult find_combo(int side, int level, std::int64_t start_ms, std::int64_t budget_ms);
// last_move and prev_move may be kNoMove (at the root both are).
bool combo_search(int to_move, int attacker, int depth, bool fours_only, Point last_move,
                  Point prev_move);

}  // namespace orin
