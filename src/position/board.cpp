#include "position/board.h"

#include <algorithm>
#include <cassert>

#include "common/random.h"
#include "position/line_codes.h"

namespace orin {

Position position;

namespace {

inline RowMask bit_of(int y) { return RowMask{1} << y; }

// Adds delta (+1 or -1) to the count of (x, y) and keeps its row mask in step. The mask
// bit says "count >= 1" and was right before, so a rise can only set it and a fall can
// only clear it: one OR or one AND, whatever the count was.
template <int delta>
inline void add_to_count(int x, int y) {
  const int count = position.neighbour_count[x][y] += delta;
  if constexpr (delta > 0)
    position.counted_rows[x] |= bit_of(y);
  else
    position.counted_rows[x] &= ~(static_cast<RowMask>(count == 0) << y);
}

// The cells a pair draws attention to: a stone at (x, y) with a neighbour of its side one
// step along (dx, dy) counts the cells two steps beyond either end of the pair, three steps
// ahead of the stone and two behind it.
template <typename Count>
inline void count_pair_ends(int x, int y, int dx, int dy, Count&& count) {
  count(x + 3 * dx, y + 3 * dy);
  count(x - 2 * dx, y - 2 * dy);
}

// Adds delta to the count of (x, y) if that cell is empty, and on the board unless the
// caller knows it is.
template <bool checked, int delta>
inline void count_if_empty(const Board& board, int x, int y) {
  if ((!checked || on_board(x, y)) && board.cell[x][y] == 0) add_to_count<delta>(x, y);
}

// The count updates of the eight rays; `checked` is false when every cell within three
// steps of (x, y) is on the board. The eight neighbours are taken a row at a time: each
// row's mask bits are gathered in a register and written with one OR or AND, rather than
// one read-modify-write of the same word per cell, which would wait on the one before.
// A count moves only for an empty cell, so a neighbour holding a stone adds 0.
template <bool checked, int delta>
inline void update_rays(const Board& board, int x, int y, int side) {
  for (int dx = -1; dx <= 1; ++dx) {
    const int nx = x + dx;
    if (checked && (nx < 0 || nx >= position.width)) continue;
    RowMask changed = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      const int ny = y + dy;
      if (checked && (ny < 0 || ny >= position.height)) continue;
      const int v = board.cell[nx][ny];
      const bool empty = v == 0;
      const int count = position.neighbour_count[nx][ny] += delta * static_cast<int>(empty);
      // A rise can only set a mask bit and a fall to 0 only clear it.
      if constexpr (delta > 0)
        changed |= static_cast<RowMask>(empty) << ny;
      else
        changed |= static_cast<RowMask>(empty && count == 0) << ny;
      if (v == side) {
        count_pair_ends(x, y, dx, dy,
                        [&board](int cx, int cy) { count_if_empty<checked, delta>(board, cx, cy); });
      }
    }
    if constexpr (delta > 0)
      position.counted_rows[nx] |= changed;
    else
      position.counted_rows[nx] &= ~changed;
  }
}

template <bool checked>
inline void update_rays(const Board& board, int x, int y, int side, bool placing) {
  if (placing)
    update_rays<checked, 1>(board, x, y, side);
  else
    update_rays<checked, -1>(board, x, y, side);
}

// Shifts 15 fresh bits into a key; the oldest bits fall off the top.
inline Key shift_in(Key key, int draw) { return (key << 15) | static_cast<Key>(draw); }

}  // namespace

void load_position(Board& board) {
  Position& p = position;
  p.board = &board;
  p.width = board.width;
  p.height = board.height;
  const int width = p.width;
  const int height = p.height;

  p.min_x = width - 1;
  p.min_y = height - 1;
  p.max_x = p.max_y = 0;

  // Keys are topped up, not cleared: four draws per key push most of the old value out.
  seed_random_from_clock();
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      for (int round = 0; round < 4; ++round) {
        p.zobrist[1][x][y] = shift_in(p.zobrist[1][x][y], next_random());
        p.zobrist[2][x][y] = shift_in(p.zobrist[2][x][y], next_random());
      }
    }
  }

  for (int x = 0; x < width; ++x) {
    p.counted_rows[x] = 0;
    p.stone_rows[x] = 0;
    for (int y = 0; y < height; ++y) p.neighbour_count[x][y] = 0;
  }

  // Every stone is already on the board here, so both stones of a pair see each other.
  p.hash = 0;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const int v = board.cell[x][y];
      if (v == 0) continue;
      p.stone_rows[x] |= bit_of(y);
      if (v == 1 || v == 2) p.hash ^= p.zobrist[v][x][y];
      update_neighbourhood(x, y, true, v);
    }
  }

  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      for (int d = 0; d < 4; ++d) compute_line_code(x, y, d);
    }
  }
}

namespace {

// The box holds every growth, lifts included, until the next load.
inline void grow_box(int x, int y) {
  Position& p = position;
  p.min_y = std::max(0, std::min(p.min_y, y - 2));
  p.max_y = std::min(p.height - 1, std::max(p.max_y, y + 2));
  p.min_x = std::max(0, std::min(p.min_x, x - 2));
  p.max_x = std::min(p.width - 1, std::max(p.max_x, x + 2));
}

template <bool counted>
inline void change_cell(int x, int y, int value) {
  int& cell = position.board->cell[x][y];
  const int old = cell;
  // The line codes are patched for these two changes only: any other would leave them
  // wrong.
  assert(((value == 1 || value == 2) && old == 0) || (value == 0 && (old == 1 || old == 2)));
  const int side = value != 0 ? value : old;
  if (side == 1 || side == 2) position.hash ^= position.zobrist[side][x][y];
  cell = value;
  RowMask& stones = position.stone_rows[x];
  stones = (stones & ~bit_of(y)) | (static_cast<RowMask>(value != 0) << y);
  if constexpr (counted)
    update_neighbourhood(x, y, value != 0, side);
  else
    grow_box(x, y);
  if (value == 0)
    lift_from_line_codes(x, y);
  else
    place_in_line_codes(x, y, value);
}

}  // namespace

void set_cell(int x, int y, int value) { change_cell<true>(x, y, value); }

void set_cell_uncounted(int x, int y, int value) { change_cell<false>(x, y, value); }

void update_neighbourhood(int x, int y, bool placing, int side) {
  grow_box(x, y);
  const int last_x = position.width - 1;
  const int last_y = position.height - 1;
  const Board& board = *position.board;
  if (x >= 3 && y >= 3 && x <= last_x - 3 && y <= last_y - 3)
    update_rays<false>(board, x, y, side, placing);
  else
    update_rays<true>(board, x, y, side, placing);
}

void add_cells_counted_by(int x, int y, int side, RowMask rows[kMaxBoard]) {
  const Board& board = *position.board;
  auto add_if_empty = [&](int cx, int cy) {
    if (on_board(cx, cy) && board.cell[cx][cy] == 0) rows[cx] |= bit_of(cy);
  };
  for (const Point ray : kRays) {
    const int nx = x + ray.x;
    const int ny = y + ray.y;
    if (!on_board(nx, ny)) continue;
    const int v = board.cell[nx][ny];
    if (v == 0) {
      rows[nx] |= bit_of(ny);
    } else if (v == side) {
      count_pair_ends(x, y, ray.x, ray.y, add_if_empty);
    }
  }
}

}  // namespace orin
