// The combo pre-search: find_combo at levels 3, 5, ... 35 before the main search, to play a
// forced win at once, note wins that need threes, and fill the loseset with the candidates
// after which the opponent wins by force. Owned by the thinking thread; every stone it
// places is lifted again.
#pragma once

#include <cstdint>

#include "common/types.h"
#include "threat/combo_cache.h"
#include "threat/combo_search.h"

namespace orin {

constexpr int kMaxComboLevel = 35;  // max_combo_level
// find_combo rounds a level up to odd, and the cache records every depth a search has.
static_assert(kMaxComboLevel + 1 <= kComboCacheMaxDepth);

extern MarkBoard loseset;  // root moves known to lose; also read and extended by pvs_search
extern int combo_time;     // budget of the pre-search, ms

struct PresearchOutcome {
  bool answered = false;  // result.x, y and value hold the move to play
  bool all_lose = false;  // every candidate lost; the loseset was emptied again
};

// `candidates` is the ordered root list (at least two moves); sets result.combo. Every
// search of the pre-search counts combo_time from `turn_start`.
PresearchOutcome combo_presearch(int side, const MoveList& candidates, SearchResult& result,
                                 std::int64_t turn_start);

// Test and benchmark seam, never reached by the protocol: the last combo level searched
// (kMaxComboLevel restores it), so that a run with unbounded budgets still ends.
void set_max_combo_level_for_test(int level);

// Test seam, never reached by the protocol: the threat search called in place of
// find_combo (nullptr restores it), so that a test can script what each search reports
// and watch which searches the level loop runs.
using ThreatSearch = ComboResult (*)(int side, int level, std::int64_t start_ms,
                                     std::int64_t budget_ms);
void set_threat_search_for_test(ThreatSearch search);

}  // namespace orin
