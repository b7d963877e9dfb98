#include "threat/classify.h"

#include <cstdint>
#include <cstring>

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

}  // namespace

ThreatLists classify_threats(int side, const MoveList& candidates) {
  ThreatLists lists;
  const int n = candidates.count;
  // Every list gets room for all candidates up front, so a qualifying cell is written
  // without a capacity test; only a list longer than the inline storage needs it.
  if (n > MoveList::kInlineCapacity) {
    lists.fives.reserve(n);
    lists.fours.reserve(n);
    lists.block_fives.reserve(n);
    lists.threes.reserve(n);
    lists.block_threes.reserve(n);
  }
  if (++generation == 0) {
    std::memset(seen_in_call, 0, sizeof seen_in_call);
    generation = 1;
  }
  Point* const fives = lists.fives.data();
  Point* const fours = lists.fours.data();
  Point* const block_fives = lists.block_fives.data();
  Point* const threes = lists.threes.data();
  Point* const block_threes = lists.block_threes.data();
  int n_fives = 0, n_fours = 0, n_block_fives = 0, n_threes = 0, n_block_threes = 0;
  const Point* const cells = candidates.data();
  for (int i = 0; i < n; ++i) {
    const Point cell = cells[i];
    const unsigned found = threats_at(cell, side);
    if (found == 0) continue;
    std::uint32_t& seen = seen_in_call[cell.x][cell.y];
    if (seen == generation) continue;
    seen = generation;
    // Each slot past a list's end is free, so the cell is written to all five and the
    // counts move only where it belongs.
    fives[n_fives] = cell;
    fours[n_fours] = cell;
    block_fives[n_block_fives] = cell;
    threes[n_threes] = cell;
    block_threes[n_block_threes] = cell;
    n_fives += (found & kShapeFive) != 0;
    n_fours += (found & kShapeFour) != 0;
    n_block_fives += (found & kShapeBlockFive) != 0;
    n_threes += (found & kShapeOpenThree) != 0;
    n_block_threes += (found & kShapeThreeDefence) != 0;
  }
  lists.fives.count = n_fives;
  lists.fours.count = n_fours;
  lists.block_fives.count = n_block_fives;
  lists.threes.count = n_threes;
  lists.block_threes.count = n_block_threes;
  return lists;
}

}  // namespace orin
