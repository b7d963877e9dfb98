// What real managers do: two engines refereed through whole games, the time settings that
// managers send before every move, and moves asked for with no time at all.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/protocol_support.h"

namespace orin::test {
namespace {

constexpr int kTurnLimitMs = 300;

std::string move_text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// The board of a game: START for a square, RECTSTART for any other shape.
struct Shape {
  int width;
  int height;
};

// Sends what a manager sends at the start of a game and expects the engine's "OK".
void open_game(EngineProcess& engine, Shape shape, int turn_limit_ms) {
  const std::string size = shape.width == shape.height
                               ? "START " + std::to_string(shape.width)
                               : "RECTSTART " + std::to_string(shape.width) + "," +
                                     std::to_string(shape.height);
  const std::vector<std::string> lines = {
      size,          "INFO timeout_turn " + std::to_string(turn_limit_ms),
      "INFO timeout_match 10000000",   "INFO max_memory 350000000",
      "INFO game_type 1",              "INFO rule 0",
      "INFO folder /tmp/gomoku"};
  for (const std::string& line : lines) engine.send(line);
  EXPECT_EQ(engine.read_line(10000), "OK");
}

// Plays one engine against another to a five or a full board. Every reply must be a legal
// move (inside the board's width and height, on a free cell) within the turn limit,
// preceded only by the time limit line.
void referee_game(Shape shape, int turn_limit_ms = kTurnLimitMs) {
  EngineProcess first;
  EngineProcess second;
  open_game(first, shape, turn_limit_ms);
  open_game(second, shape, turn_limit_ms);
  EngineProcess* players[2] = {&first, &second};
  GameBoard board(shape.width, shape.height);
  const std::string time_limit_line = "MESSAGE time limit " + std::to_string(turn_limit_ms);
  Point last = kNoMove;
  int moves = 0;
  double slowest = 0;
  const char* outcome = "a full board";
  for (;; ++moves) {
    EngineProcess& mover = *players[moves % 2];
    const int side = moves % 2 + 1;
    mover.send("INFO time_left 2147483647");
    const auto asked = EngineProcess::Clock::now();
    mover.send(last == kNoMove ? "BEGIN" : "TURN " + move_text(last));
    std::vector<std::string> before;
    const std::optional<MoveReport> report = read_report(mover, 20000, &before);
    ASSERT_TRUE(report) << "no move " << moves;
    const double took =
        std::chrono::duration<double, std::milli>(mover.last_line_time() - asked).count();
    slowest = std::max(slowest, took);
    EXPECT_LE(took, turn_limit_ms + kReplyMarginMs) << "move " << moves;
    EXPECT_EQ(before, std::vector<std::string>{time_limit_line}) << "move " << moves;
    EXPECT_FALSE(report->refused);
    ASSERT_TRUE(board.is_free(report->move)) << move_text(report->move) << " move " << moves;
    board.place(report->move, side);
    last = report->move;
    if (board.makes_five(last, side)) {
      outcome = side == 1 ? "a five of the first player" : "a five of the second player";
      ++moves;
      break;
    }
    if (board.full()) {
      ++moves;
      break;
    }
  }
  for (EngineProcess* player : players) {
    player->send("END");
    player->close_input();
    EXPECT_EQ(player->read_all(10000), std::vector<std::string>{});
    EXPECT_EQ(player->wait_exit(5000), 0);
  }
  std::cout << shape.width << "x" << shape.height << ": " << moves << " moves, ended by "
            << outcome << ", slowest reply " << slowest << " ms\n";
}

TEST(Referee, TwoEnginesPlayAWholeGameOn15x15) { referee_game({15, 15}); }

TEST(Referee, TwoEnginesPlayAWholeGameOn20x20) { referee_game({20, 20}); }

// Rectangles wider than tall and taller than wide: every move of both engines must lie on
// the board the manager announced, on a free cell. Short turns keep the long games quick;
// the search still reaches the edges of such narrow boards within them.
TEST(Referee, TwoEnginesPlayWholeGamesOnRectangles) {
  const Shape shapes[] = {{20, 5}, {5, 20}, {6, 5}, {5, 6}, {10, 6}, {6, 10}, {19, 12}, {12, 19}};
  for (const Shape shape : shapes) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
    referee_game(shape, 50);
  }
}

// With no time to think the engine still answers at once, and with a move on a free cell.
// The large tables are made ready between moves, not inside them: after a move the engine
// backs its whole threat-search cache while it waits, and a lower INFO max_memory sent
// while it waits shrinks the tables at once, with no move asked for.
TEST(RealManagers, TablesFollowTheMemoryLimitBetweenMoves) {
  EngineProcess engine;
  if (engine.resident_kib() < 0) GTEST_SKIP() << "no resident figure for this engine";
  constexpr long kCacheKib = 128 * 1024;
  engine.send_raw("START 15\nINFO timeout_turn 50\nBEGIN\n");
  ASSERT_EQ(engine.read_line(5000), "OK");
  ASSERT_TRUE(read_report(engine, 5000));
  auto resident_once = [&engine](auto done) {
    long kib = engine.resident_kib();
    for (int wait = 0; wait < 500 && !done(kib); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      kib = engine.resident_kib();
    }
    return kib;
  };
  const long backed = resident_once([](long kib) { return kib >= kCacheKib; });
  EXPECT_GE(backed, kCacheKib) << "the cache was not backed after the move";
  engine.send("INFO max_memory 33554432");
  const long shrunk = resident_once([backed](long kib) { return kib <= backed - 80 * 1024; });
  EXPECT_LE(shrunk, backed - 80 * 1024) << "the tables kept their size under the lower limit";
  engine.send("END");
  EXPECT_EQ(engine.wait_exit(10000), 0);
}

TEST(RealManagers, NoTimeLeftGivesAnImmediateLegalMove) {
  struct Case {
    const char* setting;
    int limit;
  };
  const Case cases[] = {
      {"INFO timeout_turn 0", 0},
      {"INFO time_left 9", 0},
      {"INFO time_left -1000", -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    EngineProcess engine;
    engine.send("START 15");
    ASSERT_EQ(engine.read_line(10000), "OK");
    engine.send(c.setting);
    GameBoard board(15);
    for (const std::string& line : board_command(kQuietPosition15)) engine.send(line);
    for (const std::string& entry : kQuietPosition15) {
      int x = 0, y = 0, who = 0;
      std::sscanf(entry.c_str(), "%d,%d,%d", &x, &y, &who);
      board.place({x, y}, who);
    }
    for (int turn = 0; turn < 4; ++turn) {
      const auto asked = EngineProcess::Clock::now();
      if (turn > 0) {
        // The opponent answers on the first free cell from the middle row on.
        Point reply = kNoMove;
        for (int i = 7 * 15; i < 7 * 15 + 225 && reply == kNoMove; ++i) {
          const Point p = {(i / 15) % 15, i % 15};
          if (board.is_free(p)) reply = p;
        }
        board.place(reply, 2);
        engine.send("TURN " + move_text(reply));
      }
      std::vector<std::string> before;
      const std::optional<MoveReport> report = read_report(engine, 10000, &before);
      ASSERT_TRUE(report);
      EXPECT_LE(elapsed_ms(asked), kReplyMarginMs) << "turn " << turn;
      EXPECT_EQ(before, std::vector<std::string>{"MESSAGE time limit " + std::to_string(c.limit)});
      EXPECT_FALSE(report->refused);
      ASSERT_TRUE(board.is_free(report->move)) << move_text(report->move);
      board.place(report->move, 1);
    }
    engine.send("END");
    EXPECT_EQ(engine.wait_exit(5000), 0);
  }
}

}  // namespace
}  // namespace orin::test
