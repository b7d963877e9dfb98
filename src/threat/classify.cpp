#include "threat/classify.h"

#include <cstdint>
#include <cstring>

#include "position/line_codes.h"
#include "position/shape_tables.h"

namespace orin {

namespace {

// Cells already classified in the current call. What a cell goes into depends on the
// cell alone, so a cell met again adds nothing to any list and is skipped whole. Every
// flag is set and unset within one call, so the board is all zero between calls.
bool classified[kMaxBoard][kMaxBoard];

enum : unsigned {
  kFive = 1u << 0,
  kFour = 1u << 1,
  kBlockFive = 1u << 2,
  kThree = 1u << 3,
  kBlockThree = 1u << 4,
};

// Few codes stop a three whatever lies beyond them; only for those are the two far cells
// worth reading.
bool may_stop_three(int code) {
  std::uint64_t group[2];
  std::memcpy(group, &shape_tables.three_defence[three_defence_index(code, 0, 0)], sizeof group);
  return (group[0] | group[1]) != 0;
}

unsigned threats_at(Point cell, int side) {
  const ShapeTables& tables = shape_tables;
  const LineCode* codes = line_code[side][cell.x][cell.y];
  unsigned found = 0;
  for (int d = 0; d < 4; ++d) {
    const int code = codes[d];
    if (tables.five[code]) found |= kFive;
    if (tables.four[code]) found |= kFour;
    if (tables.block_five[code]) found |= kBlockFive;
    if (tables.open_three[code]) found |= kThree;
    if (may_stop_three(code)) {
      const Point step = kDirections[d];
      const int back = cell_state(cell.x - 5 * step.x, cell.y - 5 * step.y, side);
      const int forward = cell_state(cell.x + 5 * step.x, cell.y + 5 * step.y, side);
      if (tables.three_defence[three_defence_index(code, back, forward)]) found |= kBlockThree;
    }
  }
  return found;
}

}  // namespace

ThreatLists classify_threats(int side, const MoveList& candidates) {
  ThreatLists lists;
  for (const Point cell : candidates) {
    if (classified[cell.x][cell.y]) continue;
    classified[cell.x][cell.y] = true;
    const unsigned found = threats_at(cell, side);
    if (found & kFive) lists.fives.push_back(cell);
    if (found & kFour) lists.fours.push_back(cell);
    if (found & kBlockFive) lists.block_fives.push_back(cell);
    if (found & kThree) lists.threes.push_back(cell);
    if (found & kBlockThree) lists.block_threes.push_back(cell);
  }
  for (const Point cell : candidates) classified[cell.x][cell.y] = false;
  return lists;
}

}  // namespace orin
