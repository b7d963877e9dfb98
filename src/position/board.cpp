#include "position/board.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "common/random.h"
#include "position/line_codes.h"

namespace orin {

Position position;

namespace {

inline RowMask bit_of(int y) { return RowMask{1} << y; }

// The cells a pair draws attention to: a stone at (x, y) with a neighbour of its side one
// step along (dx, dy) marks the cells two steps beyond either end of the pair, three steps
// ahead of the stone and two behind it.
template <typename Mark>
inline void mark_pair_ends(int x, int y, int dx, int dy, Mark&& mark) {
  mark(x + 3 * dx, y + 3 * dy);
  mark(x - 2 * dx, y - 2 * dy);
}

// Adds to `rows` the cells a stone of `side` on (x, y) marks; `checked` is false when every
// cell within three steps of (x, y) is on the board. The eight neighbours are taken a row
// at a time, their marks gathered in a register and written with one OR.
template <bool checked>
inline void mark_rays(const Board& board, int x, int y, int side, RowMask* rows) {
  for (int dx = -1; dx <= 1; ++dx) {
    const int nx = x + dx;
    if (checked && (nx < 0 || nx >= position.width)) continue;
    RowMask marks = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0) continue;
      const int ny = y + dy;
      if (checked && (ny < 0 || ny >= position.height)) continue;
      const int v = board.cell[nx][ny];
      marks |= static_cast<RowMask>(v == 0) << ny;
      if (v == side) {
        mark_pair_ends(x, y, dx, dy, [&board, rows](int cx, int cy) {
          if ((!checked || on_board(cx, cy)) && board.cell[cx][cy] == 0) rows[cx] |= bit_of(cy);
        });
      }
    }
    rows[nx] |= marks;
  }
}

void mark_cells(const Board& board, int x, int y, int side, RowMask* rows) {
  if (clear_of_edges(x, y, 3))
    mark_rays<false>(board, x, y, side, rows);
  else
    mark_rays<true>(board, x, y, side, rows);
}

// The first of the kSavedRows rows kept for a stone in row x: they cover every row within
// three of x and stay within the array.
constexpr int first_saved_row(int x) {
  const int first = x - 3;
  return first < 0 ? 0 : first > kMaxBoard - Position::kSavedRows ? kMaxBoard - Position::kSavedRows
                                                                  : first;
}

// The box holds every growth, lifts included, until the next load.
inline void grow_box(int x, int y) {
  Position& p = position;
  p.min_y = std::max(0, std::min(p.min_y, y - 2));
  p.max_y = std::min(p.height - 1, std::max(p.max_y, y + 2));
  p.min_x = std::max(0, std::min(p.min_x, x - 2));
  p.max_x = std::min(p.width - 1, std::max(p.max_x, x + 2));
}

// Shifts 15 fresh bits into a key; the oldest bits fall off the top.
inline Key shift_in(Key key, int draw) { return (key << 15) | static_cast<Key>(draw); }

}  // namespace

void load_position(Board& board) {
  Position& p = position;
  p.board = &board;
  if (++p.loads == 0) p.loads = 1;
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
    p.marked_rows[x] = 0;
    p.stone_rows[x] = 0;
  }
  p.marking_stones = 0;

  // Every stone is already on the board here, so both stones of a pair see each other.
  // Winning-line stones mark cells too, and pairs of them.
  p.hash = 0;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      const int v = board.cell[x][y];
      if (v == 0) continue;
      p.stone_rows[x] |= bit_of(y);
      if (v == 1 || v == 2) p.hash ^= p.zobrist[v][x][y];
      grow_box(x, y);
      mark_cells(board, x, y, v, p.marked_rows);
    }
  }

  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      for (int d = 0; d < 4; ++d) compute_line_code(x, y, d);
    }
  }
}

namespace {

template <bool marking>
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
  if constexpr (marking) {
    Position& p = position;
    const int first = first_saved_row(x);
    if (value != 0) {
      grow_box(x, y);
      Position::SavedRows& saved = p.saved_rows[p.marking_stones++];
      saved.first = first;
      // memcpy rather than copy_n: copy_n allows for overlapping ranges, so it calls the C
      // library's memmove at every place and lift (a call into another module on Windows),
      // while a memcpy of known size between two separate arrays is a few moves in line.
      std::memcpy(saved.rows, p.marked_rows + first, sizeof saved.rows);
      mark_cells(*p.board, x, y, value, p.marked_rows);
    } else {
      // The box keeps what the place grew it by. Only a stone placed since the load may be
      // lifted, the last first.
      assert(p.marking_stones > 0);
      const Position::SavedRows& saved = p.saved_rows[--p.marking_stones];
      assert(saved.first == first);
      std::memcpy(p.marked_rows + first, saved.rows, sizeof saved.rows);
    }
  } else {
    grow_box(x, y);
  }
  if (value == 0)
    lift_from_line_codes(x, y);
  else
    place_in_line_codes(x, y, value);
}

}  // namespace

void set_cell(int x, int y, int value) { change_cell<true>(x, y, value); }

void set_cell_unmarked(int x, int y, int value) { change_cell<false>(x, y, value); }

void add_cells_marked_by(int x, int y, int side, RowMask rows[kMaxBoard]) {
  mark_cells(*position.board, x, y, side, rows);
}

}  // namespace orin
