// Shared helpers of the protocol tests: the scrubbing of move reports, whole conversations
// with a fresh engine, a referee's board and the test positions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/types.h"
#include "protocol/engine_process.h"

namespace orin::test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Slack allowed on top of a move's time limit: pipes and the scheduler in a release
// build, the instrumentation's slowdown in a sanitizer build.
constexpr int kReplyMarginMs = kSanitized ? 1500 : 150;

inline const std::string kAboutLine =
    "name=\"Orin\", author=\"Mirel\", version=\"6.0\", country=\"China\", "
    "email=\"orin-engine@example.org\"";
inline const std::string kStarLine = "MESSAGE \xA1\xEF\xA1\xEF\xA1\xEF";
inline const std::string kTriangleLine = "MESSAGE \xA1\xF8\xA1\xF8\xA1\xF8";

// The line has the pattern's exact form, each "%d" standing for an int written as digits
// with an optional minus sign; the ints go to `numbers`.
bool match_line(std::string_view line, std::string_view pattern,
                std::vector<int>* numbers = nullptr);

// The engine's report of one move, as the manager reads it: the optional win or loss mark,
// the value line, three DEBUG lines, "ERROR my move [x,y]" when the move could not be
// played, and the move line.
struct MoveReport {
  Point move;
  int value;
  int level;
  bool refused;  // the engine sent "ERROR my move" for its own move
};

// Parses a whole report starting at lines[at]; on success `at` moves past it. The search's
// figures may be any numbers, but every line must have its exact form and order, the mark
// must agree with the value, and the move line must repeat the value line's move.
std::optional<MoveReport> parse_report(const std::vector<std::string>& lines, std::size_t& at);

// Replaces every report by "<move>" (preceded by "ERROR my move <move>" when refused), so
// that conversations compare byte for byte whatever the search chose or how fast it was.
std::vector<std::string> scrub_reports(const std::vector<std::string>& lines,
                                       std::vector<MoveReport>* reports = nullptr);

// Runs a fresh engine on `input`, then END, and returns all it wrote, scrubbed. Fails the
// running test when the engine hangs or does not end with status 0.
std::vector<std::string> converse(const std::vector<std::string>& input,
                                  std::vector<MoveReport>* reports = nullptr);

// Reads lines up to and including the next report; the lines before it (the time limit,
// errors, ABOUT lines...) go to `before`. nullopt when none comes within `timeout_ms`.
std::optional<MoveReport> read_report(EngineProcess& engine, int timeout_ms,
                                      std::vector<std::string>* before = nullptr);

// The referee's own view of a game.
struct GameBoard {
  explicit GameBoard(int size) : GameBoard(size, size) {}
  GameBoard(int width, int height) {
    board.width = width;
    board.height = height;
  }
  bool is_free(Point p) const { return board.contains(p.x, p.y) && board.cell[p.x][p.y] == 0; }
  void place(Point p, int side) { board.cell[p.x][p.y] = side; }
  // Five or more of `side` in a row through p.
  bool makes_five(Point p, int side) const;
  bool full() const;

  Board board;
};

// A quiet opening on 15x15 as a BOARD list (x,y,who with 1 the engine's stones): no threat
// and no forced win on either side, so the search thinks for its whole budget.
extern const std::vector<std::string> kQuietPosition15;

// "BOARD", the position's entries, "done".
std::vector<std::string> board_command(const std::vector<std::string>& entries);

}  // namespace orin::test
