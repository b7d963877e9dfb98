// Shared vocabulary of the engine: board geometry, the records that cross subsystem
// boundaries (Point, MoveList, MarkBoard, SearchResult, Board) and the values of a won
// or lost position. No module-level state lives here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orin {

constexpr int kMaxBoard = 20;  // every static array is sized and strided for 20x20
constexpr int kMinBoard = 5;
constexpr int kMaxCells = kMaxBoard * kMaxBoard;

// Where cell (x, y) lies in a board array of kMaxBoard x kMaxBoard entries taken as one
// array: arrays indexed [x][y] by the same cells share these indices.
constexpr int cell_index(int x, int y) { return x * kMaxBoard + y; }
constexpr int kWin = 100000;  // value of a won position for the side to move

constexpr int kEngineSide = 1;
constexpr int kOpponentSide = 2;
constexpr int kWinningLineStone = 3;  // a stone BOARD gives with who 3: nobody's stone

using Key = std::uint64_t;

struct Point {
  int x;
  int y;
  friend bool operator==(Point, Point) = default;
};

constexpr Point kNoMove = {-1, -1};  // an absent move (the combo search's last moves at the root)

// The four line directions, in the order every table of the engine uses.
constexpr Point kDirections[4] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}};
// The eight rays: the four directions, then their opposites.
constexpr Point kRays[8] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};

// The manager's board: `width` x `height` cells indexed [x][y] (x below the width, y below
// the height), stored with row stride 20. Cells hold 0 (empty), 1 (engine), 2 (opponent) or
// 3 (winning-line stone).
struct Board {
  int width = 0;
  int height = 0;
  int cell[kMaxBoard][kMaxBoard] = {};

  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

// A list of moves with an explicit count. Storage for a full board lives inline, so a
// search node never touches the heap; only a list grown past 400 entries (ordering can
// list a move once per qualifying direction) spills to the heap.
class MoveList {
 public:
  static constexpr int kInlineCapacity = kMaxCells;

  int count = 0;

  // Provided rather than defaulted: a value-initialised list (`MoveList()`) would otherwise
  // zero its 3 KiB of inline storage, which only `count` ever describes.
  MoveList() {}
  MoveList(const MoveList& other) { assign(other); }
  MoveList& operator=(const MoveList& other) {
    if (this != &other) assign(other);
    return *this;
  }

  Point* data() { return heap_ ? heap_.get() : inline_; }
  const Point* data() const { return heap_ ? heap_.get() : inline_; }
  Point& operator[](int i) { return data()[i]; }
  const Point& operator[](int i) const { return data()[i]; }
  Point* begin() { return data(); }
  Point* end() { return data() + count; }
  const Point* begin() const { return data(); }
  const Point* end() const { return data() + count; }

  int capacity() const { return capacity_; }
  bool empty() const { return count == 0; }
  void clear() { count = 0; }
  void push_back(Point p) {
    if (count == capacity_) grow(capacity_ * 2);
    data()[count++] = p;
  }
  // Makes room for n entries, keeping the first `count`.
  void reserve(int n) {
    if (n > capacity_) grow(n);
  }

 private:
  void assign(const MoveList& other);
  void grow(int new_capacity);

  std::unique_ptr<Point[]> heap_;
  int capacity_ = kInlineCapacity;
  Point inline_[kInlineCapacity];
};

// One flag per cell with a count of flags set; `clear` resets the width x height corner only.
struct MarkBoard {
  std::uint8_t flag[kMaxBoard][kMaxBoard];
  int count;

  void clear(int width, int height);
  bool test(int x, int y) const { return flag[x][y] != 0; }
  void set(int x, int y) {
    flag[x][y] = 1;
    ++count;
  }
};

// What a turn reports; the field order is part of the design. The node count has 64 bits:
// one long iteration at today's speed passes 2^31 nodes in minutes.
struct SearchResult {
  int x = 0;
  int y = 0;
  int speed = 0;
  int value = 0;
  std::int64_t nodes = 0;
  int level = 0;
  int combo = 0;
  int extend = 0;
  int hit = 0;
  int total = 0;
};
// The fields follow one another without a gap, the count where the order puts it.
static_assert(offsetof(SearchResult, nodes) == 4 * sizeof(int));
static_assert(offsetof(SearchResult, total) == 8 * sizeof(int) + sizeof(std::int64_t));

}  // namespace orin
