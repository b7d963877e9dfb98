/*
 * Turns drawn boards into Board cells and back. Parsing first collects the lines as rows of cell
 * values and only then settles the size, since a size of 0 is taken from the drawing, before it
 * checks the fit and copies the cells. The two token functions hold the same mapping in opposite
 * directions and must change together.
 */
#include "common/board_text.h"

#include <stdexcept>
#include <vector>

namespace orin {

namespace {

int cell_of_token(char token) {
  switch (token) {
    case '.': return 0;
    case 'X': return 1;
    case 'O': return 2;
    case '#': return 3;
    default: throw std::invalid_argument(std::string("board_from_text: bad token '") + token + "'");
  }
}

// A value outside 0 to 3 prints as '?', which cell_of_token refuses to read back.
char token_of_cell(int value) {
  static constexpr char kTokens[] = {'.', 'X', 'O', '#'};
  return value >= 0 && value <= 3 ? kTokens[value] : '?';
}

}  // namespace

Board board_from_text(std::string_view text, int size) {
  return board_from_text(text, size, size);
}

Board board_from_text(std::string_view text, int width, int height) {
  std::vector<std::vector<int>> rows;
  std::vector<int> row;
  for (char c : text) {
    if (c == '\n') {
      // Lines without tokens are dropped, so a blank line does not advance x.
      if (!row.empty()) rows.push_back(row);
      row.clear();
    } else if (c != ' ' && c != '\t' && c != '\r') {
      row.push_back(cell_of_token(c));
    }
  }
  // Keeps a last line that has no line break after it.
  if (!row.empty()) rows.push_back(row);

  Board board;
  board.width = width > 0 ? width : static_cast<int>(rows.size());
  // The height also falls back on the number of lines, not on their length.
  board.height = height > 0 ? height : static_cast<int>(rows.size());
  if (board.width < 1 || board.width > kMaxBoard || board.height < 1 ||
      board.height > kMaxBoard || static_cast<int>(rows.size()) > board.width)
    throw std::invalid_argument("board_from_text: drawing does not fit the board");
  for (int x = 0; x < static_cast<int>(rows.size()); ++x) {
    if (static_cast<int>(rows[x].size()) > board.height)
      throw std::invalid_argument("board_from_text: line too long");
    // Cells beyond the drawing keep the value Board was constructed with.
    for (int y = 0; y < static_cast<int>(rows[x].size()); ++y) board.cell[x][y] = rows[x][y];
  }
  return board;
}

std::string board_to_text(const Board& board) {
  std::string text;
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      if (y > 0) text += ' ';
      text += token_of_cell(board.cell[x][y]);
    }
    text += '\n';
  }
  return text;
}

}  // namespace orin
