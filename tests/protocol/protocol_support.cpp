/*
 * Turns engine output into values that tests can compare. parse_report recognises one whole move
 * report, using match_line for the lines with numbers. scrub_reports applies it to finished output
 * and puts placeholders where the moves vary, while read_report applies it to a live engine each
 * time a bare move line arrives. converse runs a complete session on top of these, from the first
 * input line to the exit status.
 */
#include "protocol/protocol_support.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/rules.h"

namespace orin::test {

namespace {

std::string move_text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

}  // namespace

// The whole line must match: "-12,7" against "%d,%d" gives {-12, 7}, but a trailing blank fails.
// `numbers` is replaced on success and left untouched on failure, so one vector can serve several
// calls.
bool match_line(std::string_view line, std::string_view pattern, std::vector<int>* numbers) {
  std::vector<int> found;
  std::size_t at = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 2) != "%d") {
      if (at >= line.size() || line[at] != pattern[i]) return false;
      ++at;
      continue;
    }
    ++i;
    const bool negative = at < line.size() && line[at] == '-';
    if (negative) ++at;
    const std::size_t digits = at;
    long long value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
      value = value * 10 + (line[at] - '0');
      // One above INT_MAX is let through so that -2147483648 can be read; without the minus sign
      // it is rejected below. Checking at each digit also keeps a long run of digits from
      // overflowing `value`.
      if (value > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (at == digits) return false;
    if (negative) value = -value;
    if (value > INT_MAX) return false;
    found.push_back(static_cast<int>(value));
  }
  if (at != line.size()) return false;
  if (numbers != nullptr) *numbers = std::move(found);
  return true;
}

// `at` moves past the report only on success, so after a failure the caller can treat the same
// line as something else.
std::optional<MoveReport> parse_report(const std::vector<std::string>& lines, std::size_t& at) {
  std::size_t i = at;
  // Null past the last line, which makes a report that is cut short fail at whichever step lacks
  // its line.
  auto next = [&]() -> const std::string* { return i < lines.size() ? &lines[i++] : nullptr; };
  const std::string* line = next();
  if (line == nullptr) return std::nullopt;
  const bool star = *line == kStarLine;
  const bool triangle = *line == kTriangleLine;
  if (star || triangle) line = next();
  std::vector<int> n;
  if (line == nullptr || !match_line(*line, "MESSAGE [%d,%d] value %d", &n)) return std::nullopt;
  MoveReport report{{n[0], n[1]}, n[2], 0, false};
  // Marker and value must agree both ways: a star without kWin fails, and so does kWin without a
  // star.
  if (star != (report.value == kWin) || triangle != (report.value == -kWin)) return std::nullopt;
  line = next();
  if (line == nullptr || !match_line(*line, "DEBUG level %d, extend %d, combo %d", &n)) {
    return std::nullopt;
  }
  report.level = n[0];
  line = next();
  if (line == nullptr || !match_line(*line, "DEBUG nodes %d, speed %d k")) return std::nullopt;
  line = next();
  if (line == nullptr || !match_line(*line, "DEBUG combo cache total %d ,combo cache hit %d")) {
    return std::nullopt;
  }
  line = next();
  if (line != nullptr && *line == "ERROR my move [" + move_text(report.move) + "]") {
    report.refused = true;
    line = next();
  }
  // The closing line must repeat the announced cell: after "MESSAGE [7,8] value 5" only "7,8" is
  // accepted.
  if (line == nullptr || *line != move_text(report.move)) return std::nullopt;
  at = i;
  return report;
}

std::vector<std::string> scrub_reports(const std::vector<std::string>& lines,
                                       std::vector<MoveReport>* reports) {
  std::vector<std::string> scrubbed;
  std::size_t at = 0;
  while (at < lines.size()) {
    if (std::optional<MoveReport> report = parse_report(lines, at)) {
      if (report->refused) scrubbed.push_back("ERROR my move <move>");
      scrubbed.push_back("<move>");
      if (reports != nullptr) reports->push_back(*report);
    } else {
      // Parsing starts afresh at the following line, so other answers ahead of a report pass
      // through unchanged.
      scrubbed.push_back(lines[at++]);
    }
  }
  return scrubbed;
}

std::vector<std::string> converse(const std::vector<std::string>& input,
                                  std::vector<MoveReport>* reports) {
  EngineProcess engine;
  for (const std::string& line : input) engine.send(line);
  // END is added here, so callers leave it out of `input`.
  engine.send("END");
  engine.close_input();
  bool complete = false;
  std::vector<std::string> output = engine.read_all(kSanitized ? 60000 : 20000, &complete);
  EXPECT_TRUE(complete) << "the engine did not end after END";
  EXPECT_EQ(engine.wait_exit(5000), 0);
  return scrub_reports(output, reports);
}

std::optional<MoveReport> read_report(EngineProcess& engine, int timeout_ms,
                                      std::vector<std::string>* before) {
  const auto start = EngineProcess::Clock::now();
  std::vector<std::string> lines;
  for (;;) {
    // The time limit covers the whole call, so lines that are not part of a report use it up too.
    const int left = timeout_ms - static_cast<int>(elapsed_ms(start));
    std::optional<std::string> line = engine.read_line(left > 0 ? left : 0);
    if (!line) return std::nullopt;
    lines.push_back(*line);
    if (!match_line(*line, "%d,%d")) continue;
    // The report is the tail of what was read: find where it begins.
    constexpr std::size_t kLongestReport = 7;
    // Seven is a marker, four MESSAGE and DEBUG lines, a refusal and the move. With 10 lines read,
    // the search begins at index 3.
    const std::size_t earliest = lines.size() > kLongestReport ? lines.size() - kLongestReport : 0;
    for (std::size_t begin = earliest; begin < lines.size(); ++begin) {
      std::size_t at = begin;
      std::optional<MoveReport> report = parse_report(lines, at);
      // The report must end exactly at the newest line; whatever precedes it goes to `before`.
      if (report && at == lines.size()) {
        if (before != nullptr) before->assign(lines.begin(), lines.begin() + begin);
        return report;
      }
    }
    // A move line outside a report (PLAY's echo): keep reading.
  }
}

// The qualified name is needed because the member hides the free function of the same name.
bool GameBoard::makes_five(Point p, int side) const { return orin::makes_five(board, p, side); }

// Looks only inside the width and height in use: a 20x5 board is full after 100 stones.
bool GameBoard::full() const {
  for (int x = 0; x < board.width; ++x) {
    for (int y = 0; y < board.height; ++y) {
      if (board.cell[x][y] == 0) return false;
    }
  }
  return true;
}

// Entries are x,y,who, with four stones for each side and no cell used twice.
const std::vector<std::string> kQuietPosition15 = {
    "6,9,1", "9,6,2", "7,9,1", "8,9,2", "5,8,1", "6,6,2", "9,8,1", "5,5,2",
};

std::vector<std::string> board_command(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {"BOARD"};
  lines.insert(lines.end(), entries.begin(), entries.end());
  lines.push_back("done");
  return lines;
}

}  // namespace orin::test
