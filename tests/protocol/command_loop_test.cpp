// The command loop's pieces, run in-process: which coordinates it takes after the
// commands that set or refuse a board size.
#include "protocol/command_loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "protocol/capture_stdout.h"

namespace orin::test {
namespace {

void run_commands(const std::vector<const char*>& lines) {
  for (const char* line : lines) {
    std::snprintf(protocol.command_line, sizeof protocol.command_line, "%s", line);
    capture_stdout([] { handle_command(); });
  }
}

// Every cell of the board held is taken and no other, one past each edge included, on
// every shape; no cell at all between a refused START or RECTSTART and the board the next
// command makes.
TEST(CoordinateCheck, TakesEveryCellOfTheBoardHeldAndNoOther) {
  const struct {
    const char* rule;
    std::vector<const char*> commands;
    int width, height;  // of the cells taken, 0 x 0 for none
  } cases[] = {
      {"a square board", {"START 15"}, 15, 15},
      {"the smallest board", {"START 5"}, 5, 5},
      {"a wide rectangle", {"RECTSTART 20,5"}, 20, 5},
      {"a tall rectangle", {"RECTSTART 5,20"}, 5, 20},
      {"a size past 20 keeps the game in play", {"RECTSTART 7,12", "START 21"}, 7, 12},
      {"a START below 5 leaves no cell", {"RECTSTART 7,12", "START 4"}, 0, 0},
      {"a START that does not parse leaves no cell", {"START 15", "START x"}, 0, 0},
      {"a refused RECTSTART leaves no cell", {"START 15", "RECTSTART 4,10"}, 0, 0},
      {"the next command after a refused START makes a 20x20 board",
       {"RECTSTART 7,12", "START 4", "RESTART"}, 20, 20},
      {"the next command after a refused RECTSTART makes a 20x20 board",
       {"RECTSTART 7,12", "RECTSTART 4,4", "RESTART"}, 20, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    run_commands(c.commands);
    for (int x = -1; x <= kMaxBoard + 1; ++x) {
      for (int y = -1; y <= kMaxBoard + 1; ++y) {
        const bool inside = x >= 0 && y >= 0 && x < c.width && y < c.height;
        ASSERT_EQ(is_valid_pair(x, y), inside) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace orin::test
