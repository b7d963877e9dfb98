/*
 * Copies and grows move lists by their used entries only, and clears mark boards row by row.
 */
#include "common/types.h"

#include <algorithm>
#include <cstring>

namespace orin {

void MoveList::assign(const MoveList& other) {
  // Zeroed first so that growing in reserve copies no stale entries.
  count = 0;
  reserve(other.count);
  std::copy(other.data(), other.data() + other.count, data());
  count = other.count;
}

void MoveList::grow(int new_capacity) {
  auto bigger = std::make_unique<Point[]>(static_cast<std::size_t>(new_capacity));
  // Must precede the move into heap_, which frees any old block.
  std::copy(data(), data() + count, bigger.get());
  heap_ = std::move(bigger);
  capacity_ = new_capacity;
}

void MarkBoard::clear(int width, int height) {
  for (int x = 0; x < width; ++x) std::memset(flag[x], 0, static_cast<std::size_t>(height));
  count = 0;
}

}  // namespace orin
