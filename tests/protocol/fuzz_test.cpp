// Random lines never hurt: seeded generators throw random bytes, keywords with random,
// huge and negative numbers, and BOARD lists cut short at real engines. The engine must
// answer every line with one of its own forms, never crash or hang, and end cleanly; the
// sanitizer builds run the same lines and catch any access outside the board.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "protocol/protocol_support.h"

namespace orin::test {
namespace {

class LineFuzzer {
 public:
  explicit LineFuzzer(unsigned seed) : random_(seed) {}

  // One generated line, or a BOARD line with its list.
  std::vector<std::string> next() {
    std::vector<std::string> lines;
    const int kind = pick(100);
    if (kind < 12) {
      lines.push_back(random_bytes());
    } else if (kind < 40) {
      lines.push_back(keyword({"turn", "play", "takeback"}) + blanks() + pair());
    } else if (kind < 50) {
      lines.push_back(pick(2) ? keyword({"start"}) + blanks() + number()
                              : keyword({"rectstart"}) + blanks() + number() + blanks() +
                                    separator() + number());
    } else if (kind < 62) {
      lines.push_back(keyword({"info"}) + blanks() +
                      keyword({"timeout_turn", "time_left", "max_memory", "timeout_match",
                               "game_type", "rule", "folder", "bogus"}) +
                      blanks() + number());
    } else if (kind < 67) {
      board_list(lines);
    } else if (kind < 72) {
      lines.push_back(keyword({"begin", "restart", "about"}) + random_tail());
    } else {
      lines.push_back(keyword({"info", "start", "rectstart", "restart", "turn", "play", "about",
                               "takeback", "done", "in", "sta", "rect", "hello"}) +
                      random_tail());
    }
    return lines;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::string keyword(std::initializer_list<const char*> words) {
    std::string word = *(words.begin() + pick(static_cast<int>(words.size())));
    for (char& c : word) {
      if (pick(3) == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return word;
  }

  std::string blanks() {
    static const char* kBlanks[] = {" ", "", "  ", "\t", " \v", "\r "};
    return kBlanks[pick(6)];
  }

  std::string separator() {
    static const char* kSeparators[] = {",", ",", ", ", " ,", " , ", ";", "", ",,"};
    return kSeparators[pick(8)];
  }

  // Mostly coordinates near and across the board's edges, sometimes anything at all.
  std::string number() {
    switch (pick(10)) {
      case 0: return std::to_string(static_cast<int>(random_()));
      case 1: {
        static const char* kExtremes[] = {"2147483647", "2147483648",  "-2147483648",
                                          "-2147483649", "99999999999999999999", "-0",
                                          "+7",         "-",           "+",
                                          "0x10",       "1e3",         ""};
        return kExtremes[pick(12)];
      }
      case 2: return std::string(static_cast<std::size_t>(1 + pick(40)), '9');
      default: return std::to_string(pick(26) - 3);
    }
  }

  std::string pair() { return number() + separator() + blanks() + number(); }

  std::string random_tail() {
    std::string tail;
    if (pick(2)) tail.append(" ").append(number()).append(separator()).append(number());
    return tail;
  }

  std::string random_bytes() {
    std::string bytes(static_cast<std::size_t>(pick(pick(8) == 0 ? 400 : 40)), ' ');
    for (char& c : bytes) {
      do {
        c = static_cast<char>(1 + pick(255));
      } while (c == '\n');
    }
    return bytes;
  }

  void board_list(std::vector<std::string>& lines) {
    lines.push_back(keyword({"board"}) + random_tail());
    const int entries = pick(3) == 0 ? pick(60) : pick(8);
    for (int i = 0; i < entries; ++i) {
      const std::string x = pick(10) == 0 ? number() : std::to_string(pick(22) - 1);
      const std::string y = pick(10) == 0 ? number() : std::to_string(pick(22) - 1);
      const std::string who = pick(10) == 0 ? number() : std::to_string(1 + pick(3));
      lines.push_back(x + "," + y + "," + who);
    }
    // Mostly closed properly; otherwise the next line, whatever it is, ends the list.
    if (pick(4) != 0) lines.push_back(keyword({"done"}));
  }

  std::mt19937 random_;
};

bool begins_with_end(const std::string& line) {
  if (line.size() < 3) return false;
  for (int i = 0; i < 3; ++i) {
    if ((line[i] | 0x20) != "end"[i]) return false;
  }
  return true;
}

bool begins_with_info(const std::string& line) {
  if (line.size() < 4) return false;
  for (int i = 0; i < 4; ++i) {
    if ((line[i] | 0x20) != "info"[i]) return false;
  }
  return true;
}

bool is_cell(const std::vector<int>& n) {
  return n[0] >= 0 && n[0] < kMaxBoard && n[1] >= 0 && n[1] < kMaxBoard;
}

// Every line the engine may ever send, apart from move reports (scrubbed before).
bool is_known_line(const std::string& line) {
  static const char* const kFixed[] = {
      "OK", "UNKNOWN command", "ERROR bad START parameter", "ERROR bad RECTSTART parameters",
      "ERROR Maximal board size is 20", "ERROR bad coordinates",
      "ERROR x,y,who or DONE expected after BOARD", "<move>", "ERROR my move <move>"};
  for (const char* fixed : kFixed) {
    if (line == fixed) return true;
  }
  static const char* const kCells[] = {"ERROR opponents's move [%d,%d]", "ERROR my move [%d,%d]",
                                       "ERROR winning move [%d,%d]", "%d,%d"};
  std::vector<int> n;
  for (const char* pattern : kCells) {
    if (match_line(line, pattern, &n)) return is_cell(n);
  }
  return line == kAboutLine || match_line(line, "MESSAGE time limit %d");
}

void fuzz_one_engine(unsigned seed, int line_count) {
  LineFuzzer fuzzer(seed);
  EngineProcess engine;
  // Turns must stay short whatever INFO the fuzzer sends: with no match time left, every
  // turn's limit is 0 or less.
  std::string input = "INFO time_left 0\n";
  int lines = 0;
  while (lines < line_count) {
    for (const std::string& line : fuzzer.next()) {
      if (begins_with_end(line)) continue;  // END would end the run early
      input += line + "\n";
      ++lines;
      if (begins_with_info(line)) input += "INFO time_left 0\n";
    }
    if (input.size() > 32768) {
      ASSERT_TRUE(engine.send_raw(input)) << "the engine stopped reading";
      input.clear();
    }
  }
  input += "done\nEND\n";
  ASSERT_TRUE(engine.send_raw(input)) << "the engine stopped reading";
  engine.close_input();
  bool complete = false;
  const std::vector<std::string> output = engine.read_all(kSanitized ? 300000 : 60000, &complete);
  EXPECT_TRUE(complete) << "the engine hung";
  EXPECT_EQ(engine.wait_exit(10000), 0);

  // Answers that the main thread gives without waiting may fall between a report's lines;
  // they are set aside before the reports are read.
  std::vector<std::string> turn_lines = output;
  std::erase_if(turn_lines, [](const std::string& line) {
    return line == kAboutLine || line == "UNKNOWN command" ||
           line == "ERROR bad START parameter" || line == "ERROR bad RECTSTART parameters";
  });
  std::vector<MoveReport> reports;
  const std::vector<std::string> scrubbed = scrub_reports(turn_lines, &reports);
  int unknown_forms = 0;
  int turns = 0;
  for (const std::string& line : scrubbed) {
    if (!is_known_line(line) && ++unknown_forms <= 5) ADD_FAILURE() << "unexpected: " << line;
    turns += line.rfind("MESSAGE time limit", 0) == 0;
  }
  EXPECT_EQ(unknown_forms, 0);
  // Every turn that began was reported in full.
  EXPECT_EQ(turns, static_cast<int>(reports.size()));
  for (const MoveReport& report : reports) {
    EXPECT_TRUE(report.move.x >= 0 && report.move.x < kMaxBoard && report.move.y >= 0 &&
                report.move.y < kMaxBoard);
  }
  std::cout << "seed " << seed << ": " << line_count << " lines, " << output.size()
            << " lines out, " << reports.size() << " turns\n";
}

// 4 x 25000 lines, in four engines so that each seed starts from a fresh process.
class Fuzz : public testing::TestWithParam<unsigned> {};

TEST_P(Fuzz, RandomLinesNeverHurtTheEngine) { fuzz_one_engine(GetParam(), 25000); }

INSTANTIATE_TEST_SUITE_P(Seeds, Fuzz, testing::Values(1u, 2u, 3u, 4u));

}  // namespace
}  // namespace orin::test
