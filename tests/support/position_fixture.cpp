/*
 * Copies the given board into one process-wide board and loads the position from it, so a new
 * setup overwrites what earlier returned references show.
 */
#include "support/position_fixture.h"

#include "common/random.h"
#include "position/board.h"
#include "position/shape_tables.h"
#include "position/window_eval.h"

namespace orin::test {

namespace {
Board fixture_board;
bool tables_built = false;
}  // namespace

Board& setup_position(const Board& board, int perspective) {
  fix_random_seed_for_test(12345);
  if (!tables_built) {
    build_shape_tables();
    tables_built = true;
  }
  // Copied before loading, because the caller's board may be gone once this returns.
  fixture_board = board;
  load_position(fixture_board);
  reset_window_counts(perspective);
  return fixture_board;
}

Board& setup_position(std::string_view text, int size, int perspective) {
  return setup_position(board_from_text(text, size), perspective);
}

}  // namespace orin::test
