#include "tools/protocol_bench/end_while_thinking.h"

#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <thread>

#include "tools/protocol_bench/engine_process.h"

namespace orin::protocol_bench {

namespace {

constexpr int kLongTurnMs = 60000;
constexpr int kThinkingBeforeEndMs = 1500;
constexpr double kExitLimitMs = 50;
// Past the long turn and then some: an engine that finishes its turn before it leaves is
// still measured, and one that never leaves is killed instead of hanging the bench.
constexpr int kKillAfterMs = 70000;

enum class Ending { kEnd, kEndThenEndOfInput, kEndOfInput };

const char* ending_name(Ending ending) {
  switch (ending) {
    case Ending::kEnd: return "END";
    case Ending::kEndThenEndOfInput: return "END, then end of input at once";
    case Ending::kEndOfInput: return "end of input alone";
  }
  return "";
}

// Ends the engine's input the chosen way; returns when the ending was given, the moment
// the exit time counts from.
Clock::time_point give_ending(Engine& engine, Ending ending) {
  if (ending == Ending::kEndOfInput) {
    const Clock::time_point given = Clock::now();
    engine.close_input();
    return given;
  }
  const Clock::time_point given = engine.send_timed("END");
  if (ending == Ending::kEndThenEndOfInput) engine.close_input();
  return given;
}

std::string status_text(int status) {
  if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended oddly";
}

bool try_ending(const std::string& path, Ending ending) {
  Engine engine(path);
  engine.send("START 20");
  engine.read_line();
  engine.send("INFO timeout_turn " + std::to_string(kLongTurnMs));
  const Clock::time_point board_sent = engine.send_timed(board_command(mixed_block_board()));
  // A move inside the wait means the ending meets an idle engine, which proves nothing.
  if (engine.read_move(kThinkingBeforeEndMs)) {
    std::printf("  %-32s the engine moved %.0f ms into its turn, before the ending: OVER\n",
                ending_name(ending), ms_since(board_sent));
    return false;
  }
  std::this_thread::sleep_until(board_sent + std::chrono::milliseconds(kThinkingBeforeEndMs));
  const Clock::time_point given = give_ending(engine, ending);
  const std::optional<ExitReport> exit = engine.wait_exit(kKillAfterMs);
  if (!exit) {
    std::printf("  %-32s still running %d s later, killed: OVER\n", ending_name(ending),
                kKillAfterMs / 1000);
    return false;
  }
  const double exit_ms = ms_between(given, exit->when);
  const bool moved = engine.read_move(0).has_value();
  const bool within =
      exit_ms <= kExitLimitMs && WIFEXITED(exit->status) && WEXITSTATUS(exit->status) == 0;
  std::printf("  %-32s exit after %.1f ms, %s, %s: %s\n", ending_name(ending), exit_ms,
              status_text(exit->status).c_str(),
              moved ? "a move line before the exit" : "no move line before the exit",
              within ? "within" : "OVER");
  return within;
}

}  // namespace

bool end_while_thinking(const std::string& path) {
  std::printf(
      "ending a thinking engine: INFO timeout_turn %d, the busy board by BOARD, the ending "
      "%d ms later;\n  exit timed to waitpid, limit %.0f ms and status 0\n",
      kLongTurnMs, kThinkingBeforeEndMs, kExitLimitMs);
  bool within = true;
  for (const Ending ending : {Ending::kEnd, Ending::kEndThenEndOfInput, Ending::kEndOfInput}) {
    within = try_ending(path, ending) && within;
  }
  return within;
}

}  // namespace orin::protocol_bench
