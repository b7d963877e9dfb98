// Test support: set the engine's live position up from a board drawn as text.
#pragma once

#include <string_view>

#include "common/board_text.h"
#include "common/types.h"

namespace orin::test {

// Draws `text` onto the fixture's board (see board_from_text), pins the random seed so
// keys repeat, builds the shape tables once, loads the position from the board and
// resets the window counts for `perspective`. Returns the board the position now uses.
Board& setup_position(std::string_view text, int size = 0, int perspective = 1);

// The same for a board made by the caller; the fixture keeps its own copy.
Board& setup_position(const Board& board, int perspective = 1);

}  // namespace orin::test
