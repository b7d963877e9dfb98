#include "movegen/candidates.h"

#include "position/board.h"

namespace orin {

namespace {

bool is_candidate(int x, int y) {
  return position.neighbour_count[x][y] >= 1 && position.board->cell[x][y] == 0;
}

}  // namespace

MoveList gather_candidates() {
  MoveList list;
  for (int x = position.min_x; x <= position.max_x; ++x)
    for (int y = position.min_y; y <= position.max_y; ++y)
      if (is_candidate(x, y)) list.push_back({x, y});
  return list;
}

MoveList gather_local_candidates(int x, int y) {
  MoveList list;
  for (const Point ray : kRays) {
    // A stone or a cold cell does not end the ray: what lies behind it still counts.
    for (int t = 1; t <= 4; ++t) {
      const int cx = x + t * ray.x;
      const int cy = y + t * ray.y;
      if (!on_board(cx, cy)) break;
      if (is_candidate(cx, cy)) list.push_back({cx, cy});
    }
  }
  return list;
}

}  // namespace orin
