// Whole 20x20 games between two engines, refereed as a manager does: each engine is told
// the other's last move, every reply is timed, an illegal or missing move ends the game,
// and with a match clock each engine's clock is charged its replies and sent to it before
// every move. Each game starts two fresh processes and ends them.
#pragma once

#include <string>
#include <vector>

namespace orin::protocol_bench {

struct GameSettings {
  int turn_ms = 1000;      // INFO timeout_turn
  long long match_ms = 0;  // INFO timeout_match and the clocks' start; 0: no match clock
  // What a manager's own handling costs the mover's clock on top of the reply time.
  int charge_ms = 15;
  // A referee that plays on after a five, until every cell is taken, so that a clock
  // must last a full board's worth of moves.
  bool to_full_board = false;
};

struct GameRecord {
  bool legal = true;  // every move came and was on an empty cell
  int moves = 0;
  int first_five = 0;  // the move that first made five, 1-based; 0 for none
  double slowest_ms = 0;
  // What each clock held at the end, its lowest, since a clock only runs down; negative
  // once it ran out. And the engine's own move (1-based) that took it below zero, 0 for none.
  double clock_left_ms[2] = {0, 0};
  int ran_out_at[2] = {0, 0};
  // Each clock after each of its engine's moves, in order; with a match clock only.
  std::vector<double> clock_after_move_ms[2];
  double peak_mib[2] = {0, 0};
  // With the limit lowered in the middle of the game: each engine's resident memory just
  // before the lower limit was sent and one move after it.
  double before_mib[2] = {0, 0};
  double after_mib[2] = {0, 0};
  double wall_s = 0;
};

// Plays a game with both engines under `limit` (0: no INFO max_memory). With lower_at > 0
// the game stops after that many moves instead: both engines are then sent `limit` and
// make one more move each.
GameRecord play_game(const std::string& path, const GameSettings& settings, long long limit,
                     int lower_at = 0);

// The memory game's line: moves, slowest reply and the two peaks beside the limit, and the
// clocks when there were any.
void print_game(const GameRecord& game, const GameSettings& settings, long long limit);
void print_lowered_game(const GameRecord& game, long long limit, int lower_at);

// A full-board game on a match clock, printed with the lowest each clock reached; true
// when every move came and neither clock went below zero.
bool full_board_match(const std::string& path, int charge_ms);

}  // namespace orin::protocol_bench
