#include "diag/trace.h"

#include <cstdarg>
#include <cstdio>

namespace orin {

bool verbose = false;

namespace {

// GB2312 pairs, written unconverted: middle dot, white circle (engine), black circle
// (opponent), black star (a winning-line stone or the move just found).
constexpr const char* kGlyphs[4] = {"\xA1\xA4", "\xA1\xF0", "\xA1\xF1", "\xA1\xEF"};

}  // namespace

void trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
}

void dump_marks(const MarkBoard& marks, int width, int height) {
  // A copy, so that a search running on the same flags later cannot see them change.
  const MarkBoard copy = marks;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      if (copy.test(x, y)) trace("%d,%d ", x, y);
    }
  }
  trace("\n");
}

void dump_board(const Board& board) {
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      const int value = board.cell[x][y];
      if (value >= 0 && value <= 3) std::fputs(kGlyphs[value], stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
}

}  // namespace orin
