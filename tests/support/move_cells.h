// Test support: move lists as plain vectors of (x, y) pairs, so that expected lists read
// as literals and failures print every cell.
#pragma once

#include <utility>
#include <vector>

#include "common/types.h"

namespace orin::test {

using Cells = std::vector<std::pair<int, int>>;

inline Cells cells_of(const MoveList& list) {
  Cells cells;
  for (int i = 0; i < list.count; ++i) cells.emplace_back(list[i].x, list[i].y);
  return cells;
}

inline MoveList list_of(const Cells& cells) {
  MoveList list;
  for (const auto& [x, y] : cells) list.push_back({x, y});
  return list;
}

}  // namespace orin::test
