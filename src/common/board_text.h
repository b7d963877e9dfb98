// Boards drawn as text, for tests, benchmarks and fixtures. One text line is one x (the
// first protocol coordinate), its tokens are y = 0, 1, ...; tokens are '.' empty, 'X' the
// engine (1), 'O' the opponent (2), '#' a winning-line stone (3), blanks between them.
#pragma once

#include <string>
#include <string_view>

#include "common/types.h"

namespace orin {

// The drawing fills the top-left corner of a `size` x `size` board; a size of 0 takes the
// number of drawn lines. Throws std::invalid_argument on an unknown token or a drawing
// larger than the board.
Board board_from_text(std::string_view text, int size = 0);
// The same on a `width` x `height` board: width lines of height tokens at most.
Board board_from_text(std::string_view text, int width, int height);

// The inverse: `width` lines of `height` blank-separated tokens.
std::string board_to_text(const Board& board);

}  // namespace orin
