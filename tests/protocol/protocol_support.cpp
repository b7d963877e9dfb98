#include "protocol/protocol_support.h"

#include <gtest/gtest.h>

#include <regex>

namespace orin::test {

namespace {

const std::regex kValueLine(R"(MESSAGE \[(-?\d+),(-?\d+)\] value (-?\d+))");
const std::regex kLevelLine(R"(DEBUG level (\d+), extend (-?\d+), combo (\d+))");
const std::regex kNodesLine(R"(DEBUG nodes (\d+), speed (\d+) k)");
const std::regex kCacheLine(R"(DEBUG combo cache total (\d+) ,combo cache hit (\d+))");

std::string move_text(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

}  // namespace

std::optional<MoveReport> parse_report(const std::vector<std::string>& lines, std::size_t& at) {
  std::size_t i = at;
  auto next = [&]() -> const std::string* { return i < lines.size() ? &lines[i++] : nullptr; };
  const std::string* line = next();
  if (line == nullptr) return std::nullopt;
  const bool star = *line == kStarLine;
  const bool triangle = *line == kTriangleLine;
  if (star || triangle) line = next();
  std::smatch m;
  if (line == nullptr || !std::regex_match(*line, m, kValueLine)) return std::nullopt;
  MoveReport report{{std::stoi(m[1]), std::stoi(m[2])}, std::stoi(m[3]), 0, false};
  if (star != (report.value == kWin) || triangle != (report.value == -kWin)) return std::nullopt;
  line = next();
  if (line == nullptr || !std::regex_match(*line, m, kLevelLine)) return std::nullopt;
  report.level = std::stoi(m[1]);
  line = next();
  if (line == nullptr || !std::regex_match(*line, kNodesLine)) return std::nullopt;
  line = next();
  if (line == nullptr || !std::regex_match(*line, kCacheLine)) return std::nullopt;
  line = next();
  if (line != nullptr && *line == "ERROR my move [" + move_text(report.move) + "]") {
    report.refused = true;
    line = next();
  }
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
      scrubbed.push_back(lines[at++]);
    }
  }
  return scrubbed;
}

std::vector<std::string> converse(const std::vector<std::string>& input,
                                  std::vector<MoveReport>* reports) {
  EngineProcess engine;
  for (const std::string& line : input) engine.send(line);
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
  static const std::regex kMoveLine(R"(-?\d+,-?\d+)");
  const auto start = EngineProcess::Clock::now();
  std::vector<std::string> lines;
  for (;;) {
    const int left = timeout_ms - static_cast<int>(elapsed_ms(start));
    std::optional<std::string> line = engine.read_line(left > 0 ? left : 0);
    if (!line) return std::nullopt;
    lines.push_back(*line);
    if (!std::regex_match(*line, kMoveLine)) continue;
    // The report is the tail of what was read: find where it begins.
    constexpr std::size_t kLongestReport = 7;
    const std::size_t earliest = lines.size() > kLongestReport ? lines.size() - kLongestReport : 0;
    for (std::size_t begin = earliest; begin < lines.size(); ++begin) {
      std::size_t at = begin;
      std::optional<MoveReport> report = parse_report(lines, at);
      if (report && at == lines.size()) {
        if (before != nullptr) before->assign(lines.begin(), lines.begin() + begin);
        return report;
      }
    }
    // A move line outside a report (PLAY's echo): keep reading.
  }
}

bool GameBoard::makes_five(Point p, int side) const {
  for (const Point d : kDirections) {
    int run = 1;
    for (int sign : {1, -1}) {
      for (int k = 1; board.contains(p.x + sign * k * d.x, p.y + sign * k * d.y) &&
                      board.cell[p.x + sign * k * d.x][p.y + sign * k * d.y] == side;
           ++k) {
        ++run;
      }
    }
    if (run >= 5) return true;
  }
  return false;
}

bool GameBoard::full() const {
  for (int x = 0; x < board.size; ++x) {
    for (int y = 0; y < board.size; ++y) {
      if (board.cell[x][y] == 0) return false;
    }
  }
  return true;
}

const std::vector<std::string> kQuietPosition15 = {
    "8,5,1",  "9,3,2",  "4,11,1", "4,8,2",   "3,11,1",  "6,3,2",  "4,9,1",  "9,4,2",
    "6,4,1",  "11,9,2", "3,4,1",  "11,5,2",  "7,9,1",   "5,11,2", "4,7,1",  "4,6,2",
    "8,4,1",  "11,4,2", "3,6,1",  "10,11,2", "9,8,1",   "10,10,2", "6,5,1", "7,11,2",
};

const std::vector<std::string> kQuietPosition20 = {
    "10,16,1", "11,16,2", "15,10,1", "10,11,2", "16,12,1", "6,5,2",   "15,11,1", "10,13,2",
    "12,15,1", "5,4,2",   "10,7,1",  "11,15,2", "14,13,1", "3,12,2",  "9,10,1",  "13,14,2",
    "12,13,1", "5,12,2",  "3,16,1",  "11,4,2",  "3,3,1",   "6,6,2",   "12,3,1",  "8,10,2",
    "6,11,1",  "6,13,2",  "3,13,1",  "4,10,2",  "13,7,1",  "9,11,2",  "16,4,1",  "14,7,2",
    "8,15,1",  "7,3,2",   "4,12,1",  "15,4,2",  "9,4,1",   "16,7,2",  "13,3,1",  "9,14,2",
    "9,9,1",   "15,13,2", "7,8,1",   "4,7,2",   "8,3,1",   "4,5,2",   "6,14,1",  "5,13,2",
    "9,13,1",  "7,16,2",  "9,16,1",  "15,12,2", "8,16,1",  "12,8,2",  "12,10,1", "9,5,2",
    "7,6,1",   "11,6,2",  "4,9,1",   "3,4,2",
};

std::vector<std::string> board_command(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = {"BOARD"};
  lines.insert(lines.end(), entries.begin(), entries.end());
  lines.push_back("done");
  return lines;
}

}  // namespace orin::test
