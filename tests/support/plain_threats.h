// Test support: the plain reference of the threat classification, written for reading
// rather than speed, which the differential tests hold the engine's read plans against.
#pragma once

#include "common/types.h"
#include "position/board.h"
#include "position/line_codes.h"
#include "position/shape_tables.h"
#include "threat/classify.h"

namespace orin::test {

// Every list whole, cell by cell from the shape tables: a cell goes into a list when one of
// its four lines says so, and a cell met again adds nothing.
inline ThreatLists plain_threat_lists(int side, const MoveList& candidates) {
  ThreatLists lists;
  bool seen[kMaxBoard][kMaxBoard] = {};
  for (const Point cell : candidates) {
    if (seen[cell.x][cell.y]) continue;
    seen[cell.x][cell.y] = true;
    bool five = false, four = false, block_five = false, three = false, block_three = false;
    for (int d = 0; d < 4; ++d) {
      const LineCode code = line_code(side, cell.x, cell.y, d);
      five = five || shape_tables.five[code] != 0;
      four = four || shape_tables.four[code] != 0;
      block_five = block_five || shape_tables.block_five[code] != 0;
      three = three || shape_tables.open_three[code] != 0;
      block_three = block_three || stops_three(cell, d, side1_line_code[cell.x][cell.y][d], side);
    }
    if (five) lists.fives.push_back(cell);
    if (four) lists.fours.push_back(cell);
    if (block_five) lists.block_fives.push_back(cell);
    if (three) lists.threes.push_back(cell);
    if (block_three) lists.block_threes.push_back(cell);
  }
  return lists;
}

}  // namespace orin::test
