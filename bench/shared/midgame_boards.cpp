/*
 * Holds the drawn boards that the micro benchmarks share and turns a drawing into a Board on
 * request. Benchmarks pick one by its index in kMidgameBoards and pass it to board_of, which
 * parses the text anew on each call, so callers get a board of their own to change.
 */
#include "shared/midgame_boards.h"

#include "common/board_text.h"

namespace orin::bench {

// The header's extern declaration gives this const external linkage; without it the name would be
// private to this file.
const DrawnBoard kMidgame15 = {"midgame15", 15, R"(
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . X X X O . . . . .
    . . . . . X X X O X . . . . .
    . . . . X X O O O . . . . . .
    . . . O O O X X O . . . . . .
    . . . . . X O O X O . . . . .
    . . . . . . O O X O . . . . .
    . . . . . . . . X . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
)"};

const DrawnBoard kLateMidgame15 = {"late_midgame15", 15, R"(
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . O X . . . . . .
    . . . X X O O O X O O O . . .
    . . . O O O X O X X X O . . .
    . . X O X O O X O O X O . . .
    . . X O X X X O X X X . . . .
    . . X X X O O O X . . . . . .
    . . . . O X X O X . . . . . .
    . . . . . . X X O . . . . . .
    . . . . . . . O O . . . . . .
    . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . .
)"};

const DrawnBoard kMidgame20 = {"midgame20", 20, R"(
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . X X X O . . . . . . .
    . . . . . . . . . X O X O X . . . . . .
    . . . . . . . . . X X O O O X . . . . .
    . . . . . . . . . O X O X X O O O . . .
    . . . . . . . . . X X X O X O X . . . .
    . . . . . . . . . . O X O O O X . . . .
    . . . . . . . . . . . O X X X O . . . .
    . . . . . . . . . . . . O O O . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
    . . . . . . . . . . . . . . . . . . . .
)"};

// The order is the benchmark argument, so reordering changes which board a given argument means.
// Raising kMidgameBoardCount without adding an entry leaves a null pointer that the benchmarks
// would dereference.
const DrawnBoard* const kMidgameBoards[kMidgameBoardCount] = {&kMidgame15, &kLateMidgame15,
                                                              &kMidgame20};

// The size must match the drawn rows, as callers also use it to bound their loops over the cells.
Board board_of(const DrawnBoard& drawn) { return board_from_text(drawn.text, drawn.size); }

}  // namespace orin::bench
