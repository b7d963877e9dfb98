// Referees one game between two different engine programs, as a manager would: the
// Windows build (run through a wrapper under wine) against the Linux build, say. Every
// reply must be a whole, well-formed report ending in a legal move within the turn limit,
// preceded only by the time limit line; both engines must end cleanly on END.
// Usage: referee FIRST SECOND [size]; FIRST opens with BEGIN. Exits 1 on any fault.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/protocol_support.h"

namespace orin::test {
namespace {

constexpr int kTurnLimitMs = 300;

std::string move_text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

struct Player {
  const char* path;
  EngineProcess engine;
  double slowest_ms = 0;
  int marks = 0;  // win or loss marks, whose GB2312 bytes must arrive unchanged
};

int faults = 0;

void fault(const char* who, int move, const std::string& what) {
  ++faults;
  std::fprintf(stderr, "referee: %s, move %d: %s\n", who, move, what.c_str());
}

bool open_game(Player& player, int size) {
  player.engine.send("START " + std::to_string(size));
  player.engine.send("INFO timeout_turn " + std::to_string(kTurnLimitMs));
  player.engine.send("INFO timeout_match 10000000");
  const std::optional<std::string> answer = player.engine.read_line(30000);
  if (answer != "OK") fault(player.path, 0, "START answered " + answer.value_or("nothing"));
  return answer == "OK";
}

// Plays to a five or a full board; false when a reply is missing or illegal.
bool play(Player* players[2], int size) {
  GameBoard board(size);
  Point last = kNoMove;
  for (int moves = 0;; ++moves) {
    Player& mover = *players[moves % 2];
    const int side = moves % 2 + 1;
    mover.engine.send("INFO time_left 2147483647");
    const auto asked = EngineProcess::Clock::now();
    mover.engine.send(last == kNoMove ? "BEGIN" : "TURN " + move_text(last));
    std::vector<std::string> before;
    const std::optional<MoveReport> report = read_report(mover.engine, 30000, &before);
    if (!report) {
      fault(mover.path, moves, "no well-formed report");
      return false;
    }
    const double took =
        std::chrono::duration<double, std::milli>(mover.engine.last_line_time() - asked).count();
    mover.slowest_ms = std::max(mover.slowest_ms, took);
    if (took > kTurnLimitMs + kReplyMarginMs) fault(mover.path, moves, "slow reply");
    if (before != std::vector<std::string>{"MESSAGE time limit 300"}) {
      fault(mover.path, moves, "unexpected lines before the report");
    }
    if (report->value == kWin || report->value == -kWin) ++mover.marks;
    if (report->refused || !board.is_free(report->move)) {
      fault(mover.path, moves, "illegal move " + move_text(report->move));
      return false;
    }
    board.place(report->move, side);
    last = report->move;
    const bool five = board.makes_five(last, side);
    if (five || board.full()) {
      std::printf("referee: %d moves, ended by %s\n", moves + 1,
                  five ? (side == 1 ? "a five of the first" : "a five of the second")
                       : "a full board");
      return true;
    }
  }
}

}  // namespace
}  // namespace orin::test

int main(int argc, char** argv) {
  using namespace orin::test;
  if (argc < 3) {
    std::fprintf(stderr, "usage: referee FIRST SECOND [size]\n");
    return 2;
  }
  const int size = argc > 3 ? std::atoi(argv[3]) : 20;
  Player first{argv[1], EngineProcess(argv[1])};
  Player second{argv[2], EngineProcess(argv[2])};
  Player* players[2] = {&first, &second};
  if (open_game(first, size) && open_game(second, size)) play(players, size);
  for (Player* player : players) {
    player->engine.send("END");
    player->engine.close_input();
    const std::vector<std::string> rest = player->engine.read_all(10000);
    if (!rest.empty()) fault(player->path, -1, "output after END: " + rest.front());
    if (player->engine.wait_exit(10000) != 0) fault(player->path, -1, "no clean exit on END");
    std::printf("referee: %s: slowest reply %.1f ms, %d win/loss marks\n", player->path,
                player->slowest_ms, player->marks);
  }
  std::printf("referee: %s\n", faults == 0 ? "game passed" : "game FAILED");
  return faults == 0 ? 0 : 1;
}
