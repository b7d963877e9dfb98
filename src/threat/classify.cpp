#include "threat/classify.h"

#include <cstdint>
#include <cstring>

#include "movegen/candidates.h"
#include "position/line_codes.h"
#include "position/shape_tables.h"

namespace orin {

namespace {

// What a cell goes into depends on the cell alone, so a cell met again in one call adds
// nothing and is skipped whole. A cell counts as seen in this call when its stamp equals
// the call's generation, which spares clearing the board after every call. Only cells
// that qualify for some list are stamped: a cell that qualifies for none adds nothing
// however often it is met.
std::uint32_t seen_in_call[kMaxBoard][kMaxBoard];
std::uint32_t generation = 0;

// The result bits reuse the shape-flag bits of the four plain tables; kShapeThreeDefence
// stands for a three actually stopped, the far cells taken into account.
constexpr unsigned kPlainThreats = kShapeFive | kShapeFour | kShapeBlockFive | kShapeOpenThree;

bool stops_three(Point cell, int d, int code, int side) {
  const Point step = kDirections[d];
  const int back = cell_state(cell.x - 5 * step.x, cell.y - 5 * step.y, side);
  const int forward = cell_state(cell.x + 5 * step.x, cell.y + 5 * step.y, side);
  return shape_tables.three_defence[three_defence_index(code, back, forward)] != 0;
}

// One packed flag byte per direction answers the four plain tables at once; the far
// cells are read only on a line where some three could be stopped.
unsigned threats_at(Point cell, int side) {
  const LineCode* codes = line_code[side][cell.x][cell.y];
  const std::uint8_t* flags = shape_tables.flags;
  const unsigned f0 = flags[codes[0]];
  const unsigned f1 = flags[codes[1]];
  const unsigned f2 = flags[codes[2]];
  const unsigned f3 = flags[codes[3]];
  const unsigned any = f0 | f1 | f2 | f3;
  unsigned found = any & kPlainThreats;
  if (any & kShapeThreeDefence) {
    if (((f0 & kShapeThreeDefence) && stops_three(cell, 0, codes[0], side)) ||
        ((f1 & kShapeThreeDefence) && stops_three(cell, 1, codes[1], side)) ||
        ((f2 & kShapeThreeDefence) && stops_three(cell, 2, codes[2], side)) ||
        ((f3 & kShapeThreeDefence) && stops_three(cell, 3, codes[3], side)))
      found |= kShapeThreeDefence;
  }
  return found;
}

// Fills the five lists of one call. Every list has room for all the cells it can be
// offered, so a qualifying cell is written without a capacity test.
class Collector {
 public:
  Collector(ThreatLists& lists, int side, int most) : side_(side) {
    // Only a list longer than the inline storage needs more room; the lists are written
    // through their storage as it stands after that.
    if (most > MoveList::kInlineCapacity) {
      lists.fives.reserve(most);
      lists.fours.reserve(most);
      lists.block_fives.reserve(most);
      lists.threes.reserve(most);
      lists.block_threes.reserve(most);
    }
    fives_ = lists.fives.data();
    fours_ = lists.fours.data();
    block_fives_ = lists.block_fives.data();
    threes_ = lists.threes.data();
    block_threes_ = lists.block_threes.data();
    if (++generation == 0) {
      std::memset(seen_in_call, 0, sizeof seen_in_call);
      generation = 1;
    }
  }

  void offer(Point cell) {
    const unsigned found = threats_at(cell, side_);
    if (found == 0) return;
    std::uint32_t& seen = seen_in_call[cell.x][cell.y];
    if (seen == generation) return;
    seen = generation;
    // Each slot past a list's end is free, so the cell is written to all five and the
    // counts move only where it belongs.
    fives_[n_fives_] = cell;
    fours_[n_fours_] = cell;
    block_fives_[n_block_fives_] = cell;
    threes_[n_threes_] = cell;
    block_threes_[n_block_threes_] = cell;
    n_fives_ += (found & kShapeFive) != 0;
    n_fours_ += (found & kShapeFour) != 0;
    n_block_fives_ += (found & kShapeBlockFive) != 0;
    n_threes_ += (found & kShapeOpenThree) != 0;
    n_block_threes_ += (found & kShapeThreeDefence) != 0;
  }

  void finish(ThreatLists& lists) const {
    lists.fives.count = n_fives_;
    lists.fours.count = n_fours_;
    lists.block_fives.count = n_block_fives_;
    lists.threes.count = n_threes_;
    lists.block_threes.count = n_block_threes_;
  }

 private:
  int side_;
  Point* fives_;
  Point* fours_;
  Point* block_fives_;
  Point* threes_;
  Point* block_threes_;
  int n_fives_ = 0, n_fours_ = 0, n_block_fives_ = 0, n_threes_ = 0, n_block_threes_ = 0;
};

}  // namespace

ThreatLists classify_threats(int side, const MoveList& candidates) {
  ThreatLists lists;
  const int n = candidates.count;
  Collector collector(lists, side, n);
  const Point* const cells = candidates.data();
  for (int i = 0; i < n; ++i) collector.offer(cells[i]);
  collector.finish(lists);
  return lists;
}

// The candidates of both walks go into one short list, the second's appended as they
// come: a cell that both walks meet stands twice, which the per-call marks make the same
// as standing once, so the lists hold what classify_threats gives for the merged list.
ThreatLists classify_local_threats(int side, Point around, Point also_around) {
  // Every cell is written and the count moves only past a candidate, which spares a hard
  // to predict branch per cell; two walks meet at most 64 cells.
  Point cells[64];
  int n = 0;
  auto gather = [&cells, &n](Point cell, bool candidate) {
    cells[n] = cell;
    n += static_cast<int>(candidate);
  };
  walk_local_cells(around.x, around.y, gather);
  if (!(also_around == kNoMove)) walk_local_cells(also_around.x, also_around.y, gather);
  ThreatLists lists;
  Collector collector(lists, side, n);
  for (int i = 0; i < n; ++i) collector.offer(cells[i]);
  collector.finish(lists);
  return lists;
}

}  // namespace orin
