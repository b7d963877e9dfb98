#include "search/combo_presearch.h"

#include <cstdint>

#include "common/clock.h"
#include "diag/trace.h"
#include "position/board.h"
#include "position/window_eval.h"
#include "threat/combo_cache.h"
#include "threat/combo_search.h"

namespace orin {

MarkBoard loseset = {};
int combo_time = 10000;

namespace {

int max_combo_level = kMaxComboLevel;
ThreatSearch threat_search = find_combo;

PresearchOutcome answer(SearchResult& result, Point move, int value) {
  result.x = move.x;
  result.y = move.y;
  result.value = value;
  return {.answered = true, .all_lose = false};
}

// Whether the opponent wins by force once `side` has played `move`.
ComboResult combo_after(int side, Point move, int level, std::int64_t turn_start) {
  apply_window_change(move.x, move.y, side, 0, side);
  set_cell(move.x, move.y, side);
  const ComboResult r = threat_search(opponent_of(side), level, turn_start, combo_time);
  apply_window_change(move.x, move.y, 0, side, side);
  set_cell(move.x, move.y, 0);
  return r;
}

}  // namespace

void set_max_combo_level_for_test(int level) { max_combo_level = level; }

void set_threat_search_for_test(ThreatSearch search) {
  threat_search = search != nullptr ? search : find_combo;
}

PresearchOutcome combo_presearch(int side, const MoveList& candidates, SearchResult& result,
                                 std::int64_t turn_start) {
  // One deadline for every search of the turn; the loseset starts empty.
  bool own_stable = false;
  bool lose_stable = false;
  int previous_leaves = 0;
  int previous_sum = 0;
  MoveList three_wins;
  loseset.clear(position.width, position.height);

  // Deepen both parts two levels at a time. A part stops for the rest of the turn once its
  // leaves figure is the same at two levels in a row: its threat tree has stopped growing
  // with depth, so deeper levels are taken to find nothing new. As both figures start at
  // 0, a part whose first search reaches no leaf runs at level 3 only. A time-out ends the
  // whole pre-search, and the combo figure keeps the last level that finished.
  bool timed_out = false;
  for (int level = 3; level <= max_combo_level && !timed_out; level += 2) {
    // Own part: a win by fours is played at once, one that needs threes is noted.
    if (!own_stable) {
      const ComboResult r = threat_search(side, level, turn_start, combo_time);
      if (r.found) {
        if (r.by_fours) return answer(result, {r.x, r.y}, kWin);
        three_wins.push_back({r.x, r.y});
      }
      if (r.leaves == previous_leaves) own_stable = true;
      if (r.timed_out) break;
      previous_leaves = r.leaves;
      result.combo = level;
    }

    // Loseset part: every candidate not yet known to lose is tried once more, deeper.
    if (!lose_stable) {
      int sum = 0;
      for (const Point& move : candidates) {
        if (loseset.test(move.x, move.y)) continue;
        const ComboResult r = combo_after(side, move, level, turn_start);
        if (r.found) loseset.set(move.x, move.y);
        sum += r.leaves;
        if (r.timed_out) {
          timed_out = true;
          break;
        }
      }
      if (timed_out) break;
      if (sum == previous_sum) lose_stable = true;
      previous_sum = sum;
      result.combo = level;
    }

    if (verbose)
      trace("combo level %d finish %lld ms\n", level,
            static_cast<long long>(now_ms() - turn_start));
  }

  // What the pre-search found.
  if (verbose) {
    trace("three wins ");
    for (const Point& move : three_wins) trace("%d,%d ", move.x, move.y);
    trace("\n");
    trace("loseset ");
    dump_marks(loseset, position.width, position.height);
    trace("combo cache total %d hit %d\n", static_cast<int>(combo_cache.total),
          static_cast<int>(combo_cache.hit));
  }

  // A win with threes stands unless the opponent wins by force after it.
  for (const Point& move : three_wins)
    if (!loseset.test(move.x, move.y)) return answer(result, move, kWin);

  // A lone move outside the loseset needs no search.
  if (loseset.count == candidates.count - 1) {
    for (const Point& move : candidates)
      if (!loseset.test(move.x, move.y)) return answer(result, move, 0);
  }

  // When every move loses, the main search gets them all back to choose the longest
  // resistance.
  PresearchOutcome outcome;
  if (loseset.count == candidates.count) {
    loseset.clear(position.width, position.height);
    outcome.all_lose = true;
  }
  return outcome;
}

}  // namespace orin
