#include "tools/protocol_bench/games.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "common/rules.h"
#include "common/types.h"
#include "tools/protocol_bench/engine_process.h"

namespace orin::protocol_bench {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

void start_player(Engine& player, const GameSettings& settings, long long limit) {
  player.send("START 20");
  player.read_line();
  player.send("INFO timeout_turn " + std::to_string(settings.turn_ms));
  if (settings.match_ms > 0) player.send("INFO timeout_match " + std::to_string(settings.match_ms));
  if (limit > 0) player.send("INFO max_memory " + std::to_string(limit));
}

// What the mover is told its clock holds: whole milliseconds, and 0 once it ran out. A
// strict manager would have ended the game there; the bench plays on to see the rest of
// the game, and an engine told 0 must still move at once.
long long time_left_to_send(double clock_ms) {
  return std::max(0LL, static_cast<long long>(std::floor(clock_ms)));
}

std::string limit_text(long long limit) {
  if (limit <= 0) return "none";
  char text[64];
  std::snprintf(text, sizeof text, "%lld (%.1f MiB)", limit, static_cast<double>(limit) / kMiB);
  return text;
}

// How a clock ran down: what it held after every 25th of its engine's moves.
void print_clock_course(const std::vector<double>& clock_after_move_ms, const char* which) {
  constexpr std::size_t kEvery = 25;
  std::printf("  %s engine's clock after its move", which);
  const char* separator = " ";
  for (std::size_t move = kEvery; move <= clock_after_move_ms.size(); move += kEvery) {
    std::printf("%s%zu: %.0f", separator, move, clock_after_move_ms[move - 1]);
    separator = ", ";
  }
  std::printf(" ms\n");
}

}  // namespace

GameRecord play_game(const std::string& path, const GameSettings& settings, long long limit,
                     int lower_at) {
  const auto started = Clock::now();
  Engine first(path);
  Engine second(path);
  Engine* players[2] = {&first, &second};
  for (Engine* player : players) start_player(*player, settings, lower_at > 0 ? 0 : limit);
  GameRecord game;
  double clock_ms[2] = {static_cast<double>(settings.match_ms),
                        static_cast<double>(settings.match_ms)};
  Board board;
  board.width = board.height = 20;
  const int cells = board.width * board.height;
  const int last_move = lower_at > 0 ? lower_at + 2 : cells;
  orin::Point last = {-1, -1};
  for (bool over = false; !over; ++game.moves) {
    const int side = game.moves % 2;
    Engine& mover = *players[side];
    if (lower_at > 0 && game.moves == lower_at) {
      for (int i = 0; i < 2; ++i) {
        game.before_mib[i] = players[i]->resident_mib();
        players[i]->send("INFO max_memory " + std::to_string(limit));
      }
    }
    if (settings.match_ms > 0) {
      mover.send("INFO time_left " + std::to_string(time_left_to_send(clock_ms[side])));
    }
    const auto asked = mover.send_timed(last.x < 0 ? "BEGIN" : "TURN " + move_text(last));
    const std::optional<Point> move = mover.read_move();
    const double took = ms_since(asked);
    if (!move || !board.contains(move->x, move->y) || board.cell[move->x][move->y] != 0) {
      std::printf("whole game: illegal or missing move after %d moves\n", game.moves);
      game.legal = false;
      return game;
    }
    game.slowest_ms = std::max(game.slowest_ms, took);
    clock_ms[side] -= took + settings.charge_ms;
    if (settings.match_ms > 0) {
      game.clock_after_move_ms[side].push_back(clock_ms[side]);
      if (clock_ms[side] < 0 && game.ran_out_at[side] == 0)
        game.ran_out_at[side] = game.moves / 2 + 1;
    }
    board.cell[move->x][move->y] = side + 1;
    last = *move;
    const bool five = makes_five(board, last, side + 1);
    if (five && game.first_five == 0) game.first_five = game.moves + 1;
    over = game.moves + 1 == last_move || (five && !settings.to_full_board);
  }
  game.after_mib[0] = first.resident_mib();
  game.after_mib[1] = second.resident_mib();
  game.peak_mib[0] = first.end();
  game.peak_mib[1] = second.end();
  game.clock_left_ms[0] = clock_ms[0];
  game.clock_left_ms[1] = clock_ms[1];
  game.wall_s = ms_since(started) / 1000;
  return game;
}

void print_game(const GameRecord& game, const GameSettings& settings, long long limit) {
  std::printf(
      "whole 20x20 game, limit %s: %d moves, slowest reply %.1f ms, peak memory %.1f and "
      "%.1f MiB\n",
      limit_text(limit).c_str(), game.moves, game.slowest_ms, game.peak_mib[0], game.peak_mib[1]);
  if (settings.match_ms > 0) {
    std::printf("  match clocks left (each move charged its reply + %d ms): %.0f and %.0f ms\n",
                settings.charge_ms, game.clock_left_ms[0], game.clock_left_ms[1]);
  }
}

void print_lowered_game(const GameRecord& game, long long limit, int lower_at) {
  std::printf(
      "limit lowered to %s after %d moves: resident %.1f -> %.1f MiB and %.1f -> %.1f MiB "
      "one move later (peaks %.1f and %.1f MiB)\n",
      limit_text(limit).c_str(), lower_at, game.before_mib[0], game.after_mib[0],
      game.before_mib[1], game.after_mib[1], game.peak_mib[0], game.peak_mib[1]);
}

bool full_board_match(const std::string& path, int charge_ms) {
  // A turn limit far above what the clock allows, so that the match clock alone decides
  // how long each move may take.
  GameSettings settings;
  settings.turn_ms = 5000;
  settings.match_ms = 20000;
  settings.charge_ms = charge_ms;
  settings.to_full_board = true;
  std::printf(
      "full-board game on a match clock: timeout_match %lld, timeout_turn %d, each move "
      "charged\n  its reply + %d ms, played on after a five until all 400 cells are taken\n",
      settings.match_ms, settings.turn_ms, settings.charge_ms);
  const GameRecord game = play_game(path, settings, 0);
  if (!game.legal) return false;
  std::printf("  %d moves in %.1f s, first five at move %d, slowest reply %.1f ms\n", game.moves,
              game.wall_s, game.first_five, game.slowest_ms);
  bool within = true;
  for (int side = 0; side < 2; ++side) {
    print_clock_course(game.clock_after_move_ms[side], side == 0 ? "first" : "second");
    std::printf("    at its lowest (the end): %.1f ms", game.clock_left_ms[side]);
    if (game.ran_out_at[side] > 0) {
      std::printf(", below zero from its move %d of %d: BELOW ZERO\n", game.ran_out_at[side],
                  (game.moves + 1 - side) / 2);
    } else {
      std::printf(" (limit 0): within\n");
    }
    within = within && game.ran_out_at[side] == 0;
  }
  return within;
}

}  // namespace orin::protocol_bench
