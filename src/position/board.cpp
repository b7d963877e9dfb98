// STUB: placeholder until this module is built; replace the whole file.
#include "position/board.h"
namespace orin {
Position position;
void load_position(Board& board) { position.board = &board; position.board_size = board.size; }
void set_cell(int x, int y, int value) { position.board->cell[x][y] = value; }
void update_neighbourhood(int, int, bool, int) {}
}  // namespace orin
