// Mid-game positions drawn as text, shared by the benchmarks: boards with enough stones
// that line codes, windows and candidate cells are all busy, none of them won yet.
#pragma once

#include <string_view>

#include "common/types.h"

namespace orin::bench {

struct DrawnBoard {
  std::string_view name;
  int size;
  std::string_view text;  // as board_from_text reads it
};

extern const DrawnBoard kMidgame15;      // 15 x 15, 30 stones around the centre
extern const DrawnBoard kLateMidgame15;  // 15 x 15, 56 stones, crowded
extern const DrawnBoard kMidgame20;      // 20 x 20, 44 stones off the centre

inline constexpr int kMidgameBoardCount = 3;
extern const DrawnBoard* const kMidgameBoards[kMidgameBoardCount];

Board board_of(const DrawnBoard& drawn);

}  // namespace orin::bench
